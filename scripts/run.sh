#!/usr/bin/env bash
# Sets up the machine, builds Release and renders a short demo phrase to demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"
./build/release/tools/render/quillimore-render --out demo.wav --seconds 8
echo "Rendered demo.wav"
