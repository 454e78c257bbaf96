#!/usr/bin/env bash
# Builds for Windows the libraries that Debian ships only for Linux (libpng,
# libjpeg, FLAC, and GoogleTest for the tests) from Debian's own sources, into
# a prefix inside the cross-build folder:
#   Builds/windows-dependencies.sh <cross-build folder>
# apt fetches the source packages through a private configuration inside that
# folder, pointed at the archive and keyring of the machine's own sources, so
# the machine's apt set-up is left as it was. Done once per folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(mkdir -p "${1:?usage: $0 <cross-build folder>}" && cd "$1" && pwd)
deps="$build/deps"
prefix="$deps/prefix"
stamp="$prefix/.complete"
[ -e "$stamp" ] && exit 0

jobs=${TAMSEL_JOBS:-$(nproc)}
apt_dir="$deps/apt"
src="$deps/src"
rm -rf "$apt_dir" "$src" "$prefix" "$deps"/build-*
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src"

# The machine's binary sources, turned into source entries.
for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] && sed -e 's/^Types:.*/Types: deb-src/' "$file" > "$apt_dir/sources/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] && sed -n -e 's/^deb \(.*\)/deb-src \1/p' "$file" > "$apt_dir/sources/$(basename "$file")"
done
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update
# A mirror may list a version that it does not hold yet: take the newest
# version that downloads.
fetch_source() {
    local version
    for version in $(apt-cache "${apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -rV); do
        (cd "$src" && apt-get "${apt_options[@]}" -qq source --download-only "$1=$version" >/dev/null 2>&1) && return 0
    done
    echo "cannot download the source package $1" >&2
    return 1
}
for package in libpng1.6 libjpeg-turbo flac; do
    fetch_source "$package"
done
for dsc in "$src"/*.dsc; do
    (cd "$src" && dpkg-source --no-check -x "$dsc" >/dev/null)
done

# One CMake build per library, static, release, with the project's toolchain.
build_library() {
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$deps/build-$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
        -DTAMSEL_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$deps/build-$name" -j"$jobs" >/dev/null
    cmake --install "$deps/build-$name" >/dev/null
    echo "built $name for Windows"
}
only() { find "$src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

build_library libpng "$(only libpng1.6)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
jpeg_source=$(only libjpeg-turbo)
build_library libjpeg "$jpeg_source" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# Debian's JUCE reads libjpeg's internal declarations, as Debian's libjpeg
# headers provide them.
cp "$jpeg_source/jpegint.h" "$prefix/include/"
# libjpeg's Windows configuration leaves "boolean" to <rpcndr.h> once that
# is read, but JUCE reads libjpeg inside a namespace of its own and looks for
# it there: declare it in any case, as the same unsigned char.
sed -i -e '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
build_library flac "$(only flac)" \
    -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
    -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
# A static FLAC must be compiled against without its DLL import markers;
# FLAC's pkg-config file does not say so.
sed -i -e 's/^Cflags: .*/& -DFLAC__NO_DLL/' "$prefix/lib/pkgconfig/flac.pc"
build_library googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF
touch "$stamp"
