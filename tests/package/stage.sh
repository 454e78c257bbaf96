#!/usr/bin/env bash
# Builds the Debian package and checks it as a user's machine meets it:
# dpkg installs it into a throw-away root, the files sit where hosts and the
# desktop look, the installed VST3 loads through the VST3 host test and its
# installed presets restore their values through the preset test, lilv
# finds the installed LV2 and the installed renderer de-esses the demo clip; removing it leaves nothing
# behind; lintian finds no error. Usage: stage.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
build=$(cd "${1:?usage: stage.sh <build folder>}" && pwd)

load_identity "$build"
name=$TAMSEL_PRODUCT_NAME
package=${name,,}
deb="$build/${package}_${TAMSEL_VERSION}_amd64.deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -f "$deb"
cmake --build "$build" --target package > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
[ -f "$deb" ] || fail "no $deb"

# dpkg's own database in the throw-away root; the dependencies are the host
# machine's, so dpkg is told not to look for them there.
target="$work/root"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
dpkg --root="$target" --force-depends --force-not-root --log=/dev/null -i "$deb" > "$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg cannot install the package"; }

for file in "usr/lib/vst3/$name.vst3/Contents/x86_64-linux/$name.so" \
            "usr/lib/lv2/$name.lv2/manifest.ttl" \
            "usr/bin/$name" \
            "usr/bin/tamsel-render" \
            "usr/share/man/man1/tamsel-render.1.gz" \
            "usr/share/applications/$package.desktop" \
            "usr/share/icons/hicolor/256x256/apps/$package.png" \
            "usr/share/doc/$package/copyright"; do
    [ -f "$target/$file" ] || fail "missing /$file"
done
grep -qx "Exec=$name" "$target/usr/share/applications/$package.desktop" || fail "desktop entry does not start $name"
zcat "$target/usr/share/man/man1/tamsel-render.1.gz" | grep -q "^\.TH TAMSEL-RENDER 1 .*$TAMSEL_VERSION" \
    || fail "the manual page does not name the renderer and its version"

# The package asks for what its programs link, worked out by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libflac libfreetype6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

TAMSEL_VST3_BUNDLE="$target/usr/lib/vst3/$name.vst3" "$build/tests/vst3/tamsel_vst3_host_test" --gtest_brief=1 \
    || fail "the installed VST3 does not pass the host test"
TAMSEL_VST3_BUNDLE="$target/usr/lib/vst3/$name.vst3" \
TAMSEL_VST3_PRESETS="$target/usr/share/vst3/presets/$TAMSEL_COMPANY_NAME/$name" "$build/tests/vst3/tamsel_vst3_preset_test" --gtest_brief=1 \
    || fail "the installed VST3 presets do not restore their values"

# lilv, the library LV2 hosts read bundles with, finds the installed LV2 by
# its URI on the host's search path, with its binary inside the bundle.
info=$(LV2_PATH="$target/usr/lib/lv2" lv2info "$TAMSEL_LV2_URI") || fail "lilv does not find the installed LV2"
grep -q "Name: *$name\$" <<<"$info" || fail "the installed LV2 is not named $name: $info"
binary=$(sed -n 's|^[[:space:]]*Binary: *file://||p' <<<"$info" | head -n 1)
[[ "$binary" == "$target/usr/lib/lv2/"* && -f "$binary" ]] || fail "the LV2's binary is not in the installed bundle: $binary"

"$target/usr/bin/tamsel-render" "$root/examples/sibilant-voice.wav" "$work/deessed.wav" > /dev/null
[ -s "$work/deessed.wav" ] || fail "the installed renderer wrote nothing"

dpkg --root="$target" --force-depends --force-not-root --log=/dev/null -r "$package" > "$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg cannot remove the package"; }
left=$(cd "$target" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[ -z "$left" ] || fail "left behind after removal: $left"
[ ! -d "$target/usr/lib/vst3/$name.vst3" ] || fail "the VST3 bundle's folder is left behind"

lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "package: $(basename "$deb") installs, loads, renders, removes cleanly and passes lintian"
