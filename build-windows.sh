#!/usr/bin/env bash
# Cross-builds TAMSEL for 64-bit Windows and writes the deliverables to
# build-windows/dist/: the installer and the portable zip, and the files in
# them (the VST3 bundle, the AAX bundle, the standalone TAMSEL.exe and
# tamsel-render.exe), stripped, with their debug information in
# build-windows/symbols/. Signs them when TAMSEL_SIGNING_CERTIFICATE and
# TAMSEL_SIGNING_PASSWORD_FILE name a certificate and its password file.
# Installs missing Debian packages first (as root, or through sudo).
#   ./build-windows.sh           the deliverables
#   ./build-windows.sh --tests   the deliverables and the Windows test programs
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/Builds/common.sh"
build="$root/build-windows"
preset=$(cross_preset windows "$@")

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/Builds/windows-packages.txt"
"$root/Builds/windows-dependencies.sh" "$build"

configure_preset "$preset"
build_preset "$preset"

"$root/Builds/windows-package.sh" "$build"
echo "Windows deliverables in $build/dist:"
(cd "$build/dist" && find . -maxdepth 1 -mindepth 1 | sort | sed 's|^\./|  |')
