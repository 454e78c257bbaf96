#!/usr/bin/env bash
# Runs every fuzz target for the given time each:
#   tests/fuzz/run-fuzzers.sh SECONDS [ASAN_BUILD_FOLDER]
# The folder (default build-asan in the repository) is configured with
# tests/sanitizers/configure.sh asan when it is not yet. New inputs found go
# to a scratch folder, not into the committed corpus; a crash leaves its
# input there and fails the script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:?usage: $0 SECONDS [ASAN_BUILD_FOLDER]}
build=${2:-$root/build-asan}

[ -f "$build/build.ninja" ] || "$root/tests/sanitizers/configure.sh" asan "$build"

targets=(tamsel-state-fuzzer:state)
[ -d "$root/Platforms/AAX" ] && targets+=(tamsel-aax-chunk-fuzzer:aax)

names=()
for entry in "${targets[@]}"; do names+=("${entry%%:*}"); done
cmake --build "$build" --target "${names[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}

for entry in "${targets[@]}"; do
    name=${entry%%:*}
    corpus=${entry#*:}
    mkdir -p "$scratch/$name"
    echo "== $name for $seconds s"
    if ! "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$scratch/$name/" "$scratch/$name" "$here/corpus/$corpus" > "$scratch/$name.log" 2>&1; then
        tail -n 60 "$scratch/$name.log"
        for crash in "$scratch/$name"/crash-* "$scratch/$name"/leak-* "$scratch/$name"/timeout-* "$scratch/$name"/oom-*; do
            [ -f "$crash" ] && { echo "input $(basename "$crash"):"; od -c "$crash" | head -n 20; }
        done
        exit 1
    fi
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$scratch/$name.log" || true
done
