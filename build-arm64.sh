#!/usr/bin/env bash
# Cross-builds TAMSEL for 64-bit ARM Linux (aarch64) in build-arm64/: the
# VST3 bundle, the LV2 bundle, the standalone app, tamsel-render and the
# Debian package tamsel_<version>_arm64.deb. Installs missing Debian packages
# first (as root, or through sudo); the arm64 libraries come from Debian's
# arm64 packages, unpacked into build-arm64/sysroot.
#   ./build-arm64.sh           the deliverables
#   ./build-arm64.sh --tests   the deliverables and the tests that run under emulation
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build-arm64"
with_tests=OFF
case "${1:-}" in
    "") ;;
    --tests) with_tests=ON ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
jobs=${TAMSEL_JOBS:-$(nproc)}

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/Builds/arm64-packages.txt"
"$root/Builds/arm64-sysroot.sh" "$build"

# A warning in our own code fails the build in CI, as in test.sh.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
# The build machine's JUCE package: its CMake code and juceaide run here.
juce_dir=$(dirname "$(ls /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake | head -n 1)")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/Builds/aarch64-linux-gnu.cmake" \
    -DTAMSEL_ARM64_SYSROOT="$build/sysroot" \
    -DJUCE_DIR="$juce_dir" \
    -DTAMSEL_BUILD_TESTS=$with_tests \
    -DTAMSEL_WARNINGS_AS_ERRORS=$werror
# Only what is shipped, and the tests that tests/arm64/stage.sh runs.
targets=(TAMSEL_VST3 TAMSEL_LV2 TAMSEL_Standalone tamsel-render tamsel-install-files)
if [ "$with_tests" = ON ]; then
    targets+=(tamsel-engine-tests tamsel_vst3_host_test tamsel-lv2-host-tests tamsel-render-tests tamsel-render-table)
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# The package's dependencies: dpkg-shlibdeps reads this machine's package
# database, which holds no arm64 libraries, so each library the shipped
# programs and modules link is looked up in the sysroot's shlibs lines.
artefacts="$build/TAMSEL_artefacts/Release"
binaries=("$artefacts"/VST3/*.vst3/Contents/aarch64-linux/*.so "$artefacts"/LV2/*.lv2/*.so
          "$artefacts"/Standalone/* "$build/tools/tamsel-render/tamsel-render")
depends=$(for soname in $(aarch64-linux-gnu-readelf -d "${binaries[@]}" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
    line=$(awk -v name="${soname%%.so*}" -v version="${soname##*.so.}" \
        '$1 == name && $2 == version { $1 = ""; $2 = ""; sub(/^  /, ""); print; exit }' "$build/arm64-shlibs")
    [ -n "$line" ] || { echo "no arm64 package provides $soname" >&2; exit 1; }
    echo "$line"
done | sort -u | paste -sd, | sed 's/,/, /g')
(cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64 \
    -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF -D "CPACK_DEBIAN_PACKAGE_DEPENDS=$depends" >/dev/null)
echo "aarch64 deliverables in $artefacts (VST3, LV2, Standalone), $build/tools/tamsel-render/tamsel-render"
ls "$build"/*_arm64.deb
