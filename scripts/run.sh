#!/usr/bin/env bash
# Sets up the machine, builds the two plug-in modules and quillimore-render (Release), installs
# both modules for this user (~/.vst3 and ~/.clap) and renders the demo phrase through the
# installed VST3 module to demo.wav. Tests and benchmarks are left to scripts/test.sh, which
# builds them in the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target quillimore_vst3_module quillimore_clap_module quillimore-render
bash scripts/install-modules.sh build/release

# The render loads the module as a host does, so it plays with this machine's memory and
# engraves it like any instance of the instrument. Through the CLAP module instead:
#   ./build/release/tools/render/quillimore-render --module ~/.clap/Quillimore.clap --out demo.wav
# Straight through the sound engine, without a module or the memory:
#   ./build/release/tools/render/quillimore-render --out demo.wav
# A MIDI file instead of the demo phrase: add --midi FILE.mid.
./build/release/tools/render/quillimore-render --module "$HOME/.vst3/Quillimore.vst3" --out demo.wav
echo "Rendered demo.wav"
