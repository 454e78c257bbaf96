#!/usr/bin/env bash
# Builds TAMSEL and runs the whole test suite. Installs what is missing first
# (as root, or through sudo), so it also works on a fresh Debian 12 machine.
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/Builds/common.sh"
build="$root/build"

# Each step says what it took, and the run ends with the table of them.
times=()
timed() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    "$@"
    times+=("$(printf '%-16s %4d s' "$name" $((SECONDS - start)))")
}

shopt -s nullglob
timed packages "$root/Builds/install-packages.sh" "$root/Builds/packages.txt" "$root/tests/packages.txt" "$root"/tests/*/packages.txt

# The main build keeps its compiles in a cache inside it, so that the package
# stage's build from scratch of what setup.sh builds compiles nothing again.
compiler_cache="env;CCACHE_DIR=$build/compiler-cache;CCACHE_BASEDIR=$root;CCACHE_DEPEND=1;ccache"
timed configure configure_preset tests -DCMAKE_CXX_COMPILER_LAUNCHER="$compiler_cache"
timed build build_preset tests
timed ctest bash -c 'cd "$1" && xvfb-run -a ctest --preset tests -j"$2"' ctest "$root" "$jobs"

# Areas that need a build of their own or hosts from outside bring a stage
# script; each gets the main build folder.
stages=(lv2 outside-hosts package sanitizers windows arm64)
for stage in "${stages[@]}"; do
    timed "$stage" "$root/tests/$stage/stage.sh" "$build"
done
printf '%s\n' "Time taken:" "${times[@]}" "$(printf '%-16s %4d s' total $SECONDS)"
echo "All tests passed."
