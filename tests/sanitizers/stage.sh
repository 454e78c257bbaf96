#!/usr/bin/env bash
# The test suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency test built with ThreadSanitizer, and every fuzz target for
# a minute, in the build trees of the asan and tsan presets:
#   tests/sanitizers/stage.sh <main build folder>
# Any sanitizer report fails the stage.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
asan="$root/build-asan"
tsan="$root/build-tsan"
fuzz_seconds=60

symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${symbolizer:+:external_symbolizer_path=$symbolizer}"

# Configures a preset's tree quietly, with the file API asked for the targets.
configure_quietly() {
    mkdir -p "$2/.cmake/api/v1/query"
    touch "$2/.cmake/api/v1/query/codemodel-v2"
    configure_preset "$1" > "$2/configure.log" 2>&1 || { cat "$2/configure.log"; fail "cannot configure $1"; }
}

# The executables of the test areas, as the build tree's file API lists them.
test_targets() {
    local reply="$1/.cmake/api/v1/reply"
    local codemodel
    codemodel=$(ls "$reply"/codemodel-v2-*.json)
    jq -r '.configurations[0].targets[].jsonFile' "$codemodel" | while read -r file; do
        jq -r 'select(.type == "EXECUTABLE" and (.paths.source | startswith("tests/"))) | .name' "$reply/$file"
    done
}

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: the test suite"
configure_quietly asan "$asan"
mapfile -t targets < <(test_targets "$asan" | grep -v -- '-fuzzer$')
build_preset asan --target "${targets[@]}"
# Valgrind cannot run a binary built with ASan; its leak checks are covered
# here by LeakSanitizer, so tests run through valgrind are left out.
valgrind_tests=$(cd "$asan" && ctest --show-only=json-v1 | jq -r '[.tests[] | select(.command[0] | test("valgrind")) | .name] | join("|")')
(cd "$root" && xvfb-run -a ctest --preset asan -j"$jobs" ${valgrind_tests:+-E "^($valgrind_tests)\$"})

echo "== libFuzzer, $fuzz_seconds s per target"
"$root/tests/fuzz/run-fuzzers.sh" "$fuzz_seconds"

echo "== ThreadSanitizer: the concurrency test"
configure_quietly tsan "$tsan"
build_preset tsan
# The address-space layout that TSan expects is not always the one the
# kernel gives; running without randomisation avoids spurious failures.
setarch "$(uname -m)" -R xvfb-run -a "$tsan/tests/sanitizers/tamsel-concurrency-tests"
