#!/bin/sh
# install-modules.sh into a temporary home: both modules land where hosts look, a second run
# replaces the first copy whole (a stale file inside the old bundle goes), and no temporary is
# left beside them.
# usage: install-modules-test.sh <source tree> <build folder>
set -eu
tree=$1 build=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.vst3/Quillimore.vst3/Contents"
echo stale >"$home/.vst3/Quillimore.vst3/Contents/stale.txt"
for run in 1 2; do
  HOME=$home bash "$tree/scripts/install-modules.sh" "$build" >/dev/null
done
cmp "$build/plugin/Quillimore.vst3/Contents/x86_64-linux/Quillimore.so" \
    "$home/.vst3/Quillimore.vst3/Contents/x86_64-linux/Quillimore.so"
cmp "$build/clap/Quillimore.clap" "$home/.clap/Quillimore.clap"
test ! -e "$home/.vst3/Quillimore.vst3/Contents/stale.txt"
test -z "$(ls -A "$home/.vst3" | grep -v '^Quillimore.vst3$' || true)"
test -z "$(ls -A "$home/.clap" | grep -v '^Quillimore.clap$' || true)"
