#!/usr/bin/env bash
# The aarch64 build, proven under user-mode emulation: cross-builds it with
# its tests in build-arm64/ (./build-arm64.sh --tests), runs the engine,
# processor, state, render, VST3 host and LV2 host tests under qemu-aarch64,
# and checks that its renderer and processor give the same bits as the
# x86-64 build's:
#   tests/arm64/stage.sh <main build folder>
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/../../Builds/common.sh"
main_build=$(cd "${1:?usage: $0 <main build folder>}" && pwd)
cross="$root/build-arm64"

"$root/build-arm64.sh" --tests
(cd "$root" && ctest --preset arm64-tests -j"$jobs")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
emulated() { qemu-aarch64 -L "$cross/sysroot" "$@"; }
clip="$root/examples/sibilant-voice.wav"

# The demo clip through both renderers, as shipped and one sample a block.
for options in "" "--block 1 --frequency 6500 --threshold -44"; do
    # shellcheck disable=SC2086 # the options are words
    "$main_build/tools/tamsel-render/tamsel-render" "$clip" "$work/x86.wav" $options >/dev/null
    # shellcheck disable=SC2086
    emulated "$cross/tools/tamsel-render/tamsel-render" "$clip" "$work/arm64.wav" $options >/dev/null
    cmp "$work/x86.wav" "$work/arm64.wav"
    echo "demo clip${options:+ with $options}: the same bytes from both renderers"
done

# Real voice through the processor over the table of settings.
"$main_build/tests/arm64/tamsel-render-table" "$clip" "$work/x86.raw" &
x86=$!
emulated "$cross/tests/arm64/tamsel-render-table" "$clip" "$work/arm64.raw"
wait "$x86"
"$main_build/tests/arm64/tamsel-render-table" --compare "$work/x86.raw" "$work/arm64.raw"
