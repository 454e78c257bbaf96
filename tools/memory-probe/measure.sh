#!/usr/bin/env bash
# Heap per TAMSEL instance: the probe's phase-by-phase figures for one and for
# 32 instances in one process (editors painted off screen, then 32 again with
# each editor in a window on a virtual display), then heaptrack's peak for 1
# and 32 as a cross-check (its difference over the 31 extra instances is one
# processor with its editor).
#
#   tools/memory-probe/measure.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
build=${1:-$root/build}

"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$here/packages.txt"
configure_preset tests -B "$build" > /dev/null
cmake --build "$build" --target tamsel-memory-probe >&2
probe="$build/tools/memory-probe/tamsel-memory-probe"

status=0
for n in 1 32; do
    echo
    "$probe" "$n" || status=1
done
echo
xvfb-run -a "$probe" 32 --window || status=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

peak() {
    heaptrack -o "$scratch/probe-$1" "$probe" "$1" > /dev/null 2>&1 || true
    heaptrack_print -f "$scratch"/probe-"$1".* 2> /dev/null | sed -n 's/^peak heap memory consumption: *//p'
}

# heaptrack prints decimal units (1M = 10^6 bytes).
to_bytes() {
    numfmt --from=si "${1%B}"
}

one=$(peak 1)
many=$(peak 32)
echo
echo "heaptrack, peak heap of the whole process: $one with 1 instance, $many with 32 instances;"
echo "per extra instance (processor and open editor): $(( ($(to_bytes "$many") - $(to_bytes "$one")) / 31 / 1024 )) KiB."
exit $status
