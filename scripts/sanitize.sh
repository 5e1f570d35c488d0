#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer (in build/sanitize) and
# runs them all. Any report fails the run: the build makes every sanitizer check fatal, and the
# options below stop at the first error and look for leaks at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLIMORE_SANITIZE=ON
cmake --build build/sanitize -j "$(nproc)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir build/sanitize -j "$(nproc)" --output-on-failure --timeout 1200
