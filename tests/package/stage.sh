#!/usr/bin/env bash
# Builds the Debian package and checks it as a user's machine meets it:
# dpkg installs it into a throw-away root, the files sit where hosts and the
# desktop look, the installed VST3 loads through the VST3 host test and its
# installed presets restore their values through the preset test, lilv
# finds the installed LV2 and the installed renderer de-esses the demo clip;
# the installed app and renderer say what is wrong without a display and
# without a font; removing it leaves nothing behind; lintian finds no error.
# Then `cmake --install` after a build of only what setup.sh builds: refused
# before that build, complete after it. Usage: stage.sh <build folder>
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
# The build like setup.sh's sits beside the main one, where the main build's
# compiler cache, if it keeps one, finds the same compiles.
setup_build="$build-setup"
trap 'rm -rf "$work" "$setup_build"' EXIT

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
            "usr/share/doc/$package/copyright" \
            "usr/share/doc/$package/README.Debian"; do
    [ -f "$target/$file" ] || fail "missing /$file"
done
grep -qx "Exec=$name" "$target/usr/share/applications/$package.desktop" || fail "desktop entry does not start $name"
zcat "$target/usr/share/man/man1/tamsel-render.1.gz" | grep -q "^\.TH TAMSEL-RENDER 1 .*$TAMSEL_VERSION" \
    || fail "the manual page does not name the renderer and its version"

# The package asks for what its programs link, worked out by dpkg-shlibdeps,
# and for what JUCE opens at run time: the X11 libraries and a font.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libflac libfreetype6 libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 fonts-dejavu-core; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q "~/.lv2/$name.lv2" "$target/usr/share/doc/$package/README.Debian" \
    || fail "README.Debian does not tell of the copy setup.sh puts in ~/.lv2"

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
"$target/usr/bin/tamsel-render" --version | grep -qx "tamsel-render $TAMSEL_VERSION (.*)" \
    || fail "the installed renderer does not give its version"

# Without a display (a display number no server has) the app ends with one
# line; without a font (JUCE looks only where JUCE_FONT_PATH says) it warns,
# and the renderer renders but refuses the plot, which would hold no word.
mkdir "$work/home"
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || grep -q "/tmp/.X11-unix/X$display\$" /proc/net/unix; do display=$((display + 1)); done
status=0
HOME="$work/home" DISPLAY=":$display" timeout 20 "$target/usr/bin/$name" > /dev/null 2> "$work/app.err" || status=$?
[ "$status" = 1 ] || fail "without a display the app ends with status $status, not 1"
[ "$(wc -l < "$work/app.err")" = 1 ] && grep -q "^$name: cannot open the X display :$display" "$work/app.err" \
    || fail "without a display the app does not say so in one line: $(cat "$work/app.err")"

mkdir "$work/no-fonts"
status=0
HOME="$work/home" JUCE_FONT_PATH="$work/no-fonts" xvfb-run -a timeout 10 "$target/usr/bin/$name" 2> "$work/app.err" || status=$?
[ "$status" = 124 ] || fail "without a font the app did not open (status $status): $(cat "$work/app.err")"
grep -q "^$name: warning: no font is installed" "$work/app.err" || fail "without a font the app does not warn: $(cat "$work/app.err")"

status=0
JUCE_FONT_PATH="$work/no-fonts" "$target/usr/bin/tamsel-render" "$root/examples/sibilant-voice.wav" "$work/fontless.wav" \
    --plot "$work/fontless.png" > /dev/null 2> "$work/render.err" || status=$?
[ "$status" = 1 ] && [ -s "$work/fontless.wav" ] && [ ! -e "$work/fontless.png" ] \
    && grep -q "no font is installed" "$work/render.err" \
    || fail "without a font the renderer does not render and refuse the plot (status $status): $(cat "$work/render.err")"

dpkg --root="$target" --force-depends --force-not-root --log=/dev/null -r "$package" > "$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg cannot remove the package"; }
left=$(cd "$target" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[ -z "$left" ] || fail "left behind after removal: $left"
[ ! -d "$target/usr/lib/vst3/$name.vst3" ] || fail "the VST3 bundle's folder is left behind"

lintian --fail-on error "$deb" || fail "lintian reports errors"

# A build like setup.sh's, in a folder of its own: before it, cmake --install
# refuses and copies nothing; after it, it installs everything the package has.
rm -rf "$setup_build"
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
configure_preset release -B "$setup_build" ${launcher:+"-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"} > "$work/setup.log" 2>&1 || { cat "$work/setup.log"; fail "cannot configure a release build"; }
if cmake --install "$setup_build" --prefix "$work/prefix" > "$work/install.log" 2>&1; then
    fail "cmake --install succeeds before the build"
fi
grep -q "Nothing installed" "$work/install.log" || { cat "$work/install.log"; fail "cmake --install does not say what is missing"; }
[ ! -e "$work/prefix" ] || fail "cmake --install copied files before refusing: $(find "$work/prefix" -type f)"
cmake --build "$setup_build" -j"$jobs" --target tamsel-installed > "$work/setup.log" 2>&1 || { cat "$work/setup.log"; fail "the release build failed"; }
cmake --install "$setup_build" --prefix "$work/prefix/usr" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install fails after setup.sh's build"; }
installed=$(cd "$work/prefix" && find . -type f | sort)
packaged=$(dpkg-deb -c "$deb" | sed -n 's|^[^d].* \./|./|p' | sort)
[ "$installed" = "$packaged" ] || fail "cmake --install and the package differ: $(diff <(echo "$packaged") <(echo "$installed"))"
echo "package: $(basename "$deb") installs, loads, renders, says what it lacks, removes cleanly and passes lintian; cmake --install refuses a half build and installs a whole one"
