#!/usr/bin/env bash
# Builds TAMSEL and runs the whole test suite. Installs what is missing first
# (as root, or through sudo), so it also works on a fresh Debian 12 machine.
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/Builds/common.sh"
build="$root/build"

shopt -s nullglob
"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/tests/packages.txt" "$root"/tests/*/packages.txt

configure_preset tests
build_preset tests
(cd "$root" && xvfb-run -a ctest --preset tests -j"$jobs")

# Areas that need a build of their own or hosts from outside bring a stage
# script; each gets the main build folder.
stages=(lv2 outside-hosts package sanitizers windows)
for stage in "${stages[@]}"; do
    echo "== $stage"
    "$root/tests/$stage/stage.sh" "$build"
done
echo "All tests passed."
