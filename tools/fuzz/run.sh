#!/usr/bin/env bash
# Builds the parse fuzzer (clang++, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in build/fuzz
# and fuzzes for the given number of seconds (default 60) from the seed corpus. Usage: tools/fuzz/run.sh [seconds]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/fuzz"

generator="Unix Makefiles"
command -v ninja > /dev/null && generator=Ninja
cmake -S "$root" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVELKORO_TESTS=OFF -DVELKORO_FUZZ=ON -DVELKORO_SANITIZE=address,undefined -DVELKORO_ARCH="${ARCH:-native}" \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link > /dev/null
cmake --build "$build" --target parse_fuzzer

# New inputs go to a scratch folder; the checked-in seeds stay as they are.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tools/fuzz/parse_fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$build/" -print_final_stats=1 "$scratch" "$root/tools/fuzz/corpus"
