#!/usr/bin/env bash
# Configures a sanitizer build tree of the whole project with clang:
#   tests/sanitizers/configure.sh asan|tsan <build folder>
# asan: AddressSanitizer with UndefinedBehaviorSanitizer and libFuzzer's
#       coverage hooks, so the same tree builds the tests and the fuzzers.
# tsan: ThreadSanitizer.
# Optimised lightly with line tables only: reports name lines, and the
# trees build far faster than with full debug information.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
kind=$1
build=$2

case "$kind" in
    asan)
        sanitize="-fsanitize=fuzzer-no-link,address,undefined"
        # The plug-in modules link with --no-undefined; the runtime as a
        # shared library gives them its symbols, and the tests that load
        # them share one runtime with them.
        runtime=$(dirname "$(clang -print-file-name=libclang_rt.asan-x86_64.so)")
        linking="$sanitize -shared-libsan -Wl,-rpath,$runtime"
        ;;
    tsan)
        sanitize="-fsanitize=thread"
        linking="$sanitize"
        ;;
    *) echo "usage: $0 asan|tsan <build folder>" >&2; exit 2 ;;
esac

flags="$sanitize -fno-sanitize-recover=all -fno-omit-frame-pointer"

# The file API tells the stage script which executables the tests are.
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="$linking" -DCMAKE_SHARED_LINKER_FLAGS="$linking" -DCMAKE_MODULE_LINKER_FLAGS="$linking" \
    -DTAMSEL_BUILD_TOOLS=OFF \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
