#!/usr/bin/env bash
# Builds TAMSEL, installs the VST3 and LV2 plug-ins for the current user
# (~/.vst3, ~/.lv2) and de-esses the bundled voice clip. Installs missing
# Debian packages first (as root, or through sudo).
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/Builds/common.sh"
build="$root/build"

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt"

configure_preset release
build_preset release
load_identity "$build"

# Run through sudo, the plug-ins still belong to the user who asked for them.
user=${SUDO_USER:-$(id -un)}
home=$(getent passwd "$user" | cut -d: -f6)
artefacts="$build/TAMSEL_artefacts/Release"
for format in vst3 lv2; do
    bundle="$artefacts/${format^^}/$TAMSEL_PRODUCT_NAME.$format"
    mkdir -p "$home/.$format"
    rm -rf "$home/.$format/$TAMSEL_PRODUCT_NAME.$format"
    cp -r "$bundle" "$home/.$format/"
    chown -R "$user": "$home/.$format"
    echo "Installed $home/.$format/$TAMSEL_PRODUCT_NAME.$format"
done

# VST3 hosts offer a maker's presets from ~/.vst3/presets/<maker>/<plug-in>/.
presets="$home/.vst3/presets/$TAMSEL_COMPANY_NAME/$TAMSEL_PRODUCT_NAME"
rm -rf "$presets"
mkdir -p "$presets"
cp "$build"/vst3-presets/*.vstpreset "$presets/"
chown -R "$user": "$home/.vst3/presets"
echo "Installed the factory presets in $presets"

# A system-wide copy (the Debian package's, or cmake --install's) beside
# these gives hosts two of each plug-in, one LV2 URI in two bundles; the
# user decides which goes.
for format in vst3 lv2; do
    for folder in /usr/lib/$format /usr/local/lib/$format; do
        if [ -e "$folder/$TAMSEL_PRODUCT_NAME.$format" ]; then
            echo "Note: $folder/$TAMSEL_PRODUCT_NAME.$format is installed too, so hosts see two copies of $TAMSEL_PRODUCT_NAME;" \
                 "keep one: rm -rf $home/.$format/$TAMSEL_PRODUCT_NAME.$format, or remove the other (sudo apt remove ${TAMSEL_PRODUCT_NAME,,})" >&2
        fi
    done
done

"$build/tools/tamsel-render/tamsel-render" "$root/examples/sibilant-voice.wav" "$build/sibilant-voice-deessed.wav"
echo "De-essed clip: $build/sibilant-voice-deessed.wav (original: examples/sibilant-voice.wav)"
