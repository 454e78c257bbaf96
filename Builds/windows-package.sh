#!/usr/bin/env bash
# Makes the Windows release from a cross-build: the shipped files stripped
# into <build>/dist/ with their debug information in <build>/symbols/ (each
# file's debug link names its NAME.debug there), signed when a certificate is
# given (Builds/windows-sign.sh), the factory presets beside them, then the
# portable zip and the installer:
#   Builds/windows-package.sh <cross-build folder>
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/common.sh"
here="$root/Builds"
build=$(cd "${1:?usage: $0 <cross-build folder>}" && pwd)
load_identity "$build"
name=$TAMSEL_PRODUCT_NAME
release="$name-$TAMSEL_VERSION-win64"
dist="$build/dist"
symbols="$build/symbols"
artefacts="$build/TAMSEL_artefacts/Release"
objcopy=x86_64-w64-mingw32-objcopy

rm -rf "$dist" "$symbols"
mkdir -p "$dist" "$symbols"
cp -r "$artefacts/VST3/$name.vst3" "$artefacts/AAX/$name.aaxplugin" "$dist/"
cp "$artefacts/Standalone/$name.exe" "$build/tools/tamsel-render/tamsel-render.exe" "$dist/"
cp /usr/share/common-licenses/GPL-3 "$dist/LICENSE.txt"
cp -r "$build/vst3-presets" "$dist/Presets"
programs=("$dist/$name.vst3/Contents/x86_64-win/$name.vst3" "$dist/$name.aaxplugin/Contents/x64/$name.aaxdll"
          "$dist/$name.exe" "$dist/tamsel-render.exe")

# The debug link holds the debug file's name and checksum; a debugger finds
# it beside the file or in a folder it is pointed at.
for program in "${programs[@]}"; do
    debug="$symbols/$(basename "$program").debug"
    "$objcopy" --only-keep-debug "$program" "$debug"
    "$objcopy" --strip-all "$program"
    (cd "$symbols" && "$objcopy" --add-gnu-debuglink="$(basename "$debug")" "$program")
done

sign=()
if [ -n "${TAMSEL_SIGNING_CERTIFICATE:-}" ]; then
    "$here/windows-sign.sh" "$build" "${programs[@]}"
    sign=("-DSIGN=\"$here/windows-sign.sh\" \"$build\"")
else
    echo "No code-signing certificate given (TAMSEL_SIGNING_CERTIFICATE): the Windows files are unsigned."
fi

# The installer names each preset file it puts down, so that its uninstaller
# removes those and leaves any other file in the folder.
presets="$build/installer-presets.nsh"
{
    echo '!macro InstallPresets'
    for preset in "$dist"/Presets/*.vstpreset; do echo "    File \"$preset\""; done
    echo '!macroend'
    echo '!macro RemovePresets FOLDER'
    for preset in "$dist"/Presets/*.vstpreset; do echo "    Delete \"\${FOLDER}\\$(basename "$preset")\""; done
    echo '!macroend'
} > "$presets"

rm -f "$dist/$release.zip" "$dist/$release-setup.exe"
(cd "$dist" && cmake -E tar cf "$release.zip" --format=zip -- "$name.vst3" "$name.aaxplugin" "$name.exe" tamsel-render.exe Presets LICENSE.txt)
makensis -V2 -NOCD "-DDIST=$dist" "-DPRESETS=$presets" "-DOUTFILE=$dist/$release-setup.exe" "${sign[@]}" "$build/installer.nsi"
