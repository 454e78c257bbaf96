#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine, headless and without
# installer dialogs, in a Wine prefix of its own inside build-windows/:
#   Builds/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# Wine's own diagnostics are silenced unless WINEDEBUG asks for them; the
# program's output and exit status pass through.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build-windows/wine}
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

# The first program to start creates the prefix; others wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
        "$wine" wineboot -i >/dev/null 2>&1
        /usr/lib/wine/wineserver -w 2>/dev/null || wineserver -w
    fi
) 9>"$WINEPREFIX.lock"

exec "$wine" "$@"
