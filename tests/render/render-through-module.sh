#!/bin/sh
# Runs quillimore-render on a test build of a module with a temporary store folder and a region
# of its own, then removes both, so the test never touches this machine's memory.
# usage: render-through-module.sh <quillimore-render> <module> <out.wav> [more options...]
set -u
render=$1 module=$2 out=$3
shift 3
store=$(mktemp -d)
region="quillimore_test.render-cli.$$"
QUILLIMORE_TEST_STORE=$store QUILLIMORE_TEST_REGION=$region XDG_DATA_HOME=$store/xdg \
  "$render" --module "$module" --out "$out" "$@"
status=$?
rm -f "/dev/shm/$region"
rm -rf "$store"
[ "$status" -eq 0 ] && [ -s "$out" ] || exit 1
