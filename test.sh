#!/usr/bin/env bash
# Builds TAMSEL and runs the whole test suite. Installs what is missing first
# (as root, or through sudo), so it also works on a fresh Debian 12 machine.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build"

shopt -s nullglob
"$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/tests/packages.txt" "$root"/tests/*/packages.txt

# In CI (CI set in the environment) a warning in our own code fails the build.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMSEL_BUILD_TESTS=ON -DTAMSEL_WARNINGS_AS_ERRORS=$werror
cmake --build "$build" -j"$(nproc)"
(cd "$build" && xvfb-run -a ctest --output-on-failure -j"$(nproc)")

# Areas that need a build of their own (sanitizers, fuzzing, outside hosts)
# bring a stage script; each gets the main build folder.
for stage in "$root"/tests/*/stage.sh; do
    echo "== $(basename "$(dirname "$stage")")"
    "$stage" "$build"
done
echo "All tests passed."
