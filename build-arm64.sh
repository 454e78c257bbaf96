#!/usr/bin/env bash
# Cross-builds TAMSEL for 64-bit ARM Linux (aarch64) in build-arm64/: the
# VST3 bundle, the LV2 bundle, the standalone app, tamsel-render and the
# Debian package tamsel_<version>_arm64.deb. Installs missing Debian packages
# first (as root, or through sudo); the arm64 libraries come from Debian's
# arm64 packages, unpacked into build-arm64/sysroot.
#   ./build-arm64.sh           the deliverables
#   ./build-arm64.sh --tests   the deliverables and the tests that run under emulation
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/Builds/common.sh"
build="$root/build-arm64"
preset=$(cross_preset arm64 "$@")

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/Builds/arm64-packages.txt"
"$root/Builds/arm64-sysroot.sh" "$build"

configure_preset "$preset"
build_preset "$preset"

# The package's dependencies beyond those Install.cmake names: dpkg-shlibdeps
# reads this machine's package database, which holds no arm64 libraries, so
# each library that the shipped programs and modules link is looked up in the
# sysroot's shlibs lines.
artefacts="$build/TAMSEL_artefacts/Release"
binaries=("$artefacts"/VST3/*.vst3/Contents/aarch64-linux/*.so "$artefacts"/LV2/*.lv2/*.so
          "$artefacts"/Standalone/* "$build/tools/tamsel-render/tamsel-render")
sonames=$(aarch64-linux-gnu-readelf -d "${binaries[@]}" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
depends=$(for soname in $sonames; do
    line=$(awk -v name="${soname%%.so*}" -v version="${soname##*.so.}" \
        '$1 == name && $2 == version { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' "$build/arm64-shlibs")
    [ -n "$line" ] || fail "no arm64 package provides $soname"
    echo "$line"
done | sort -u | paste -sd, | sed 's/,/, /g')
named=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
(cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64 \
    -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF -D "CPACK_DEBIAN_PACKAGE_DEPENDS=${named:+$named, }$depends" >/dev/null)

echo "aarch64 deliverables in $artefacts (VST3, LV2, Standalone), $build/tools/tamsel-render/tamsel-render and:"
ls "$build"/*_arm64.deb
