#!/usr/bin/env bash
# Cross-builds TAMSEL for 64-bit Windows and writes the deliverables to
# build-windows/dist/: the VST3 bundle, the AAX bundle, tamsel-render.exe and
# the standalone TAMSEL.exe. Installs missing Debian packages first (as root,
# or through sudo).
#   ./build-windows.sh           the deliverables
#   ./build-windows.sh --tests   the deliverables and the Windows test programs
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build-windows"
with_tests=OFF
case "${1:-}" in
    "") ;;
    --tests) with_tests=ON ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
jobs=${TAMSEL_JOBS:-$(nproc)}
export TAMSEL_JOBS=$jobs

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/Builds/windows-packages.txt"
"$root/Builds/windows-dependencies.sh" "$build"

# A warning in our own code fails the build in CI, as in test.sh.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
# The build machine's JUCE package: its CMake code and juceaide run here.
juce_dir=$(dirname "$(ls /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake | head -n 1)")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/Builds/mingw-w64-x86_64.cmake" \
    -DTAMSEL_WINDOWS_PREFIX="$build/deps/prefix" \
    -DJUCE_DIR="$juce_dir" \
    -DTAMSEL_BUILD_TESTS=$with_tests \
    -DTAMSEL_WARNINGS_AS_ERRORS=$werror \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/Builds/wine-run.sh" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
targets=(TAMSEL_VST3 TAMSEL_AAX TAMSEL_Standalone tamsel-render)
if [ "$with_tests" = ON ]; then
    cmake --build "$build" -j"$jobs"
else
    cmake --build "$build" -j"$jobs" --target "${targets[@]}"
fi

dist="$build/dist"
artefacts="$build/TAMSEL_artefacts/Release"
rm -rf "$dist"
mkdir -p "$dist"
cp -r "$artefacts/VST3/TAMSEL.vst3" "$artefacts/AAX/TAMSEL.aaxplugin" "$dist/"
cp "$artefacts/Standalone/TAMSEL.exe" "$build/tools/tamsel-render/tamsel-render.exe" "$dist/"
echo "Windows deliverables in $dist:"
(cd "$dist" && find . -type f | sort | sed 's|^\./|  |')
