#!/usr/bin/env bash
# Builds every test with ThreadSanitizer (in build/tsan) and runs them all, as sanitize.sh does
# with AddressSanitizer and UndefinedBehaviorSanitizer. Any report fails the run: the options
# below stop at the first one with a failing exit status. The only reports suppressed are of
# what the libraries do in their own code (scripts/tsan-suppressions.txt: cairo's pool of freed
# objects, Xlib after a lost connection, libXau's authority-file name), never one of ours.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLIMORE_TSAN=ON
cmake --build build/tsan -j "$(nproc)"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
ctest --test-dir build/tsan -j "$(nproc)" --output-on-failure --timeout 1200
