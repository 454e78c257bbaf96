#!/usr/bin/env bash
# Runs every fuzz target for the given time, all at once:
#   tests/fuzz/run-fuzzers.sh SECONDS
# The fuzzers build in the tree of the asan preset (build-asan), configured
# here when it is not yet. New inputs found go to a scratch folder, not into
# the committed corpus; a crash leaves its input there and fails the script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
seconds=${1:?usage: $0 SECONDS}
build="$root/build-asan"

[ -f "$build/build.ninja" ] || configure_preset asan > /dev/null
build_preset fuzzers

# Each fuzzer with the corpus it starts from.
targets=(tamsel-state-fuzzer:state tamsel-aax-chunk-fuzzer:aax)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}

# The targets run side by side, each on a core of its own where there are two.
pids=()
for entry in "${targets[@]}"; do
    name=${entry%%:*}
    corpus=${entry#*:}
    mkdir -p "$scratch/$name"
    "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$scratch/$name/" "$scratch/$name" "$here/corpus/$corpus" > "$scratch/$name.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    name=${targets[i]%%:*}
    echo "== $name for $seconds s"
    if ! wait "${pids[i]}"; then
        tail -n 60 "$scratch/$name.log"
        for crash in "$scratch/$name"/crash-* "$scratch/$name"/leak-* "$scratch/$name"/timeout-* "$scratch/$name"/oom-*; do
            [ -f "$crash" ] && { echo "input $(basename "$crash"):"; od -c "$crash" | head -n 20; }
        done
        status=1
        continue
    fi
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$scratch/$name.log" || true
done
exit $status
