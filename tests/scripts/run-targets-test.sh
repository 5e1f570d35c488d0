#!/bin/sh
# The targets scripts/run.sh builds by name must exist in the build: a renamed target would only
# show when a user first runs the command.
# usage: run-targets-test.sh CMAKE BUILD_FOLDER RUN_SCRIPT
set -u
cmake=$1 build=$2 script=$3
targets=$(sed -n 's/.*--target //p' "$script")
[ -n "$targets" ] || { echo "no --target list in $script"; exit 1; }
known=$("$cmake" --build "$build" --target help) || exit 1
for t in $targets; do
  printf '%s\n' "$known" | grep -q "^$t:" || { echo "$script builds $t, which is no target of this build"; exit 1; }
done
