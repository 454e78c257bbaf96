#!/usr/bin/env bash
# Installs the peer de-essers and lilv from Debian, builds the peer benchmark
# and runs it on the demo clip (looped) or, without one, on synthetic voice.
#
#   tools/peer-benchmark/run.sh [build folder] [--runs N] [--minutes M]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
build="$root/build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    build=$1
    shift
fi

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$here/packages.txt"

# Configuring again picks up lilv if it was just installed.
configure_preset tests -B "$build" > /dev/null
cmake --build "$build" --target tamsel-peer-benchmark >&2

shopt -s nullglob
clips=("$root"/examples/*.wav)
input=()
[ ${#clips[@]} -gt 0 ] && input=(--input "${clips[0]}")
"$build/tools/peer-benchmark/tamsel-peer-benchmark" "${input[@]}" "$@"
