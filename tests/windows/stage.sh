#!/usr/bin/env bash
# The Windows deliverables: cross-builds them with the Windows test programs
# in build-windows/ (./build-windows.sh --tests) and runs those tests, the
# programs under Wine in a prefix of their own inside build-windows/:
#   tests/windows/stage.sh <main build folder>
# The main build folder is the Linux build that the outputs are compared with.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
main_build=$(cd "${1:?usage: $0 <main build folder>}" && pwd)
cross="$root/build-windows"

"$root/build-windows.sh" --tests
export TAMSEL_LINUX_BUILD="$main_build"
xvfb-run -a "$here/run-tests.sh" "$cross" -j"$(nproc)"
