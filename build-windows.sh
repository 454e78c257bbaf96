#!/usr/bin/env bash
# Cross-builds TAMSEL for 64-bit Windows and writes the deliverables to
# build-windows/dist/: the VST3 bundle, the AAX bundle, tamsel-render.exe and
# the standalone TAMSEL.exe. Installs missing Debian packages first (as root,
# or through sudo).
#   ./build-windows.sh           the deliverables
#   ./build-windows.sh --tests   the deliverables and the Windows test programs
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/Builds/common.sh"
build="$root/build-windows"
preset=windows
case "${1:-}" in
    "") ;;
    --tests) preset=windows-tests ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/Builds/windows-packages.txt"
"$root/Builds/windows-dependencies.sh" "$build"

configure_preset "$preset"
build_preset "$preset"
load_identity "$build"

dist="$build/dist"
artefacts="$build/TAMSEL_artefacts/Release"
name=$TAMSEL_PRODUCT_NAME
rm -rf "$dist"
mkdir -p "$dist"
cp -r "$artefacts/VST3/$name.vst3" "$artefacts/AAX/$name.aaxplugin" "$dist/"
cp "$artefacts/Standalone/$name.exe" "$build/tools/tamsel-render/tamsel-render.exe" "$dist/"
echo "Windows deliverables in $dist:"
(cd "$dist" && find . -type f | sort | sed 's|^\./|  |')
