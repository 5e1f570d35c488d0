#!/usr/bin/env bash
# Builds everything and runs every test, in the folder scripts/run.sh builds in: what run.sh
# already built is not built again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"
ctest --test-dir build/release -j "$(nproc)" --output-on-failure --timeout 600
