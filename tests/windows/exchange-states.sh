#!/usr/bin/env bash
# Saves a state with the Linux and with the Windows build of
# tamsel-state-exchange and restores each in the other build:
#   TAMSEL_LINUX_BUILD=DIR exchange-states.sh WINDOWS_EXCHANGE_EXE WINE_RUN WORK_DIR
# DIR is the Linux build folder; without it the exchange is skipped (77).
set -euo pipefail
windows_exchange=${1:?usage: $0 WINDOWS_EXCHANGE_EXE WINE_RUN WORK_DIR}
wine_run=${2:?}
work=${3:?}
if [ -z "${TAMSEL_LINUX_BUILD:-}" ]; then
    echo "TAMSEL_LINUX_BUILD names no Linux build to exchange states with"
    exit 77
fi
linux_exchange="$TAMSEL_LINUX_BUILD/tests/windows/tamsel-state-exchange"

rm -rf "$work"
mkdir -p "$work"
"$linux_exchange" save "$work" linux
"$wine_run" "$windows_exchange" save "$work" windows

# The same code on both sides saves the same bytes.
status=0
for kind in aaxchunk vst3state; do
    cmp "$work/linux.$kind" "$work/windows.$kind" || status=1
done

"$wine_run" "$windows_exchange" restore "$work" linux || status=1
"$linux_exchange" restore "$work" windows || status=1
[ $status -eq 0 ] && echo "states saved on Linux and on Windows restore in the other build and save back byte-identical"
exit $status
