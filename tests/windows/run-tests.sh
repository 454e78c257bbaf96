#!/usr/bin/env bash
# Runs the cross-build's tests with one Wine server for the whole run, started
# on this run's display and ended with it: a server left from another run
# keeps that run's display, and programs that open a window then hang.
#   tests/windows/run-tests.sh <cross-build folder> [ctest options]
set -euo pipefail
cross=$(cd "${1:?usage: $0 <cross-build folder> [ctest options]}" && pwd)
shift
export WINEPREFIX="$cross/wine"
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

"$wineserver" -k 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# The first Windows program in a fresh prefix makes Wine set the prefix up
# and build its caches; once, before the tests start in parallel.
root=$(cd "$(dirname "$0")/../.." && pwd)
time timeout 600 "$root/Builds/wine-run.sh" "$cross/tools/tamsel-render/tamsel-render.exe" --help >/dev/null \
    || { echo "windows: setting up the Wine prefix failed or outlasted 600 s" >&2; exit 1; }
cd "$cross" && ctest --output-on-failure "$@"
