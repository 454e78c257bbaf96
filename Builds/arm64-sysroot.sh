#!/usr/bin/env bash
# Fetches Debian's own arm64 packages of the libraries the aarch64 build
# compiles and links against, and unpacks them into a sysroot inside the
# cross-build folder (<folder>/sysroot, their shlibs lines in
# <folder>/arm64-shlibs):
#   Builds/arm64-sysroot.sh <cross-build folder>
# apt resolves their dependencies through a private configuration inside that
# folder (arm64 only, nothing installed), pointed at the archive and keyring
# of the machine's own sources, so the machine's apt set-up is left as it was.
# Done once per folder.
set -euo pipefail
build=$(mkdir -p "${1:?usage: $0 <cross-build folder>}" && cd "$1" && pwd)
sysroot="$build/sysroot"
stamp="$sysroot/.complete"
[ -e "$stamp" ] && exit 0

apt_dir="$build/arm64-apt"
rm -rf "$apt_dir" "$sysroot"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/state" "$sysroot"
: > "$apt_dir/status"

# The machine's binary sources, as they are.
for file in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] && cp "$file" "$apt_dir/sources/"
done
# A sources.list entry is read only from a file named *.list.
[ -e "$apt_dir/sources/sources.list" ] && mv "$apt_dir/sources/sources.list" "$apt_dir/sources/machine.list"
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
             -o "Dir::State=$apt_dir/state" -o "Dir::State::Lists=$apt_dir/lists"
             -o "Dir::State::status=$apt_dir/status" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Architecture=arm64 -o APT::Architectures::=arm64
             -o APT::Install-Recommends=false -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update

# What the build reads: the C and C++ libraries, JUCE's Linux libraries
# (ALSA, FreeType, X11's headers, libpng, libjpeg, zlib), FLAC, LV2 and lilv
# for the LV2 tests, GoogleTest and Google Benchmark.
packages=(libc6-dev libstdc++-12-dev
          libasound2-dev libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
          libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxrender-dev libxcomposite-dev
          libflac-dev lv2-dev liblilv-dev
          libgtest-dev libbenchmark-dev)
apt-get "${apt_options[@]}" -qq -y install --download-only "${packages[@]}" >/dev/null
# Each library package's shlibs lines name the package and version that a
# program linking its library depends on: gathered for the Debian package.
: > "$build/arm64-shlibs"
for deb in "$apt_dir"/cache/archives/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
    { dpkg-deb -I "$deb" shlibs 2>/dev/null || true; } | sed '/^udeb:/d' >> "$build/arm64-shlibs"
done

# Links that Debian makes absolute (a -dev package's .so pointing into /lib)
# would lead the linker to the build machine's own files: point them into the
# sysroot.
find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
done
touch "$stamp"
echo "arm64 sysroot in $sysroot ($(ls "$apt_dir"/cache/archives/*.deb | wc -l) packages)"
