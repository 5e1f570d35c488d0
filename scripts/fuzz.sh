#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, makes their starting corpus with our own
# writers, and runs each target over that corpus and the inputs that once found a fault
# (fuzz/regressions/<target>/), then fuzzes it for a bounded time: QUILLIMORE_FUZZ_SECONDS
# each, 30 by default. Any crash, hang, leak, sanitizer report or broken invariant fails it; the
# input that did it is left in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh scripts/packages/extra/fuzz.txt

seconds="${QUILLIMORE_FUZZ_SECONDS:-30}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: QUILLIMORE_FUZZ_SECONDS must be a whole number" >&2; exit 2; }

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLIMORE_FUZZ=ON
cmake --build build/fuzz --target quillimore_fuzz -j "$(nproc)"

out=build/fuzz
rm -rf "$out/corpus" "$out/artifacts"
mkdir -p "$out/artifacts"
"$out/fuzz/quillimore-fuzz-seeds" "$out/corpus" tests/render/phrase.mid

# The memory-file target writes and reads a file per input: on a RAM-backed folder when there
# is one, so file syncs cost nothing; removed with whatever a crash left in it.
fuzz_tmp=$(mktemp -d /dev/shm/quillimore-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$fuzz_tmp"' EXIT
export TMPDIR="$fuzz_tmp"

failed=()
targets=(state_chunk memory_file presets_text midi_file)
for target in "${targets[@]}"; do
  dirs=("$out/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && dirs+=("fuzz/regressions/$target")
  # A target's dictionary (tokens of its format) lets the fuzzer reach a reader's edges in seconds.
  options=()
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  echo "== fuzz_$target: ${dirs[*]}, ${seconds} s"
  # New inputs go to the first folder (the build's corpus); the committed ones are only read.
  if ! "$out/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" "${options[@]}" "${dirs[@]}"; then
    failed+=("$target")
  fi
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "fuzz.sh: faults found by: ${failed[*]} (inputs in $out/artifacts/)" >&2
  exit 1
fi
