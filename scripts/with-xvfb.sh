#!/usr/bin/env bash
# Runs a command under an X server of its own: a private Xvfb on the first free display number,
# stopped when the command ends. The tests of the editor window and the picture tools use it.
#   bash scripts/with-xvfb.sh [--no-shm] <command> [args...]
# --no-shm: a server without shared-memory images, as a remote display is.
set -euo pipefail
server_args=()
if [ "${1:-}" = "--no-shm" ]; then
  server_args+=(-extension MIT-SHM)
  shift
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb is missing; install the package xvfb (bash scripts/deps.sh does)" >&2
  exit 1
fi
numfile=$(mktemp)
# -displayfd: the server picks a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 3200x2400x24 -nolisten tcp -noreset ${server_args[@]+"${server_args[@]}"} 3>"$numfile" 2>/dev/null &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$numfile"
}
trap cleanup EXIT
# A loaded machine (a whole test suite in parallel) can take long to start it: wait up to 60 s.
for _ in $(seq 1 600); do
  [ -s "$numfile" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$numfile" ]; then
  echo "with-xvfb: Xvfb gave no display number within 60 s" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$numfile")"
unset XAUTHORITY
set +e
"$@"
status=$?
set -e
exit "$status"
