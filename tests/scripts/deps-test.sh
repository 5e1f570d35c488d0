#!/bin/bash
# scripts/deps.sh against a fake package manager: each case runs it with a PATH of its own in
# which apt-get, dpkg-query, id and sudo are stand-ins, and checks what it said, what it ran and
# how it ended. Real packages are never touched.
# usage: deps-test.sh SOURCE_TREE
set -u
tree=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The commands deps.sh and fonts.sh need, from this machine, into a bin of the case's own.
real_tools="bash sh cat dirname sed tr grep sort mktemp tee rm env sha256sum mkdir ls"

make_bin() {  # make_bin DIR UID LOCKED_TRIES WITH_SUDO
  local bin=$1 uid=$2 locked=$3 with_sudo=$4 t
  mkdir -p "$bin"
  for t in $real_tools; do ln -s "$(command -v "$t")" "$bin/$t"; done
  echo "$locked" >"$bin/.locked"
  printf '#!/bin/sh\necho %s\n' "$uid" >"$bin/id"
  printf '#!/bin/sh\nexit 0\n' >"$bin/sleep"
  printf '#!/bin/sh\necho npm\n' >"$bin/npm"
  cat >"$bin/dpkg-query" <<'FAKE'
#!/bin/sh
for p in $FAKE_MISSING; do [ "$p" = "$3" ] && exit 1; done
printf 'install ok installed'
FAKE
  cat >"$bin/apt-get" <<'FAKE'
#!/bin/sh
bin=$(dirname "$0")
echo "apt-get $*" >>"$bin/.calls"
left=$(cat "$bin/.locked")
if [ "$left" != 0 ]; then
  [ "$left" = forever ] || echo $((left - 1)) >"$bin/.locked"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  exit 100
fi
echo "Setting up $* ..."
FAKE
  if [ "$with_sudo" = yes ]; then
    cat >"$bin/sudo" <<'FAKE'
#!/bin/sh
[ "$1" = -n ] && exit 1
echo "sudo $*" >>"$(dirname "$0")/.calls"
exec "$@"
FAKE
  fi
  chmod +x "$bin"/*
}

# case NAME UID LOCKED WITH_SUDO MISSING WAIT STATUS SAID_PATTERN CALLS_PATTERN
run_case() {
  local name=$1 uid=$2 locked=$3 with_sudo=$4 missing=$5 wait=$6 want=$7 said=$8 calls=$9
  local bin=$work/$name/bin out got=0 problem=
  make_bin "$bin" "$uid" "$locked" "$with_sudo"
  out=$(PATH=$bin FAKE_MISSING=$missing QUILLIMORE_APT_WAIT=$wait "$bin/bash" "$tree/scripts/deps.sh" "${@:10}" 2>&1) || got=$?
  [ "$got" -eq "$want" ] || problem="exit status $got, expected $want"
  printf '%s\n' "$out" | grep -Eq -- "$said" || problem="${problem:+$problem; }output does not match /$said/"
  local ran
  ran=$(cat "$bin/.calls" 2>/dev/null | tr '\n' '|')
  printf '%s\n' "$ran" | grep -Eq -- "$calls" || problem="${problem:+$problem; }calls '$ran' do not match /$calls/"
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    printf 'FAIL: %s\n  %s\n  output:\n%s\n' "$name" "$problem" "$out"
  fi
}

# Nothing missing: apt is not asked at all.
run_case all-there 0 0 no "" 600 0 '.*' '^$'
# Missing, as root, the lock held twice: waits, says so, then installs with progress (no -qq).
run_case waits-for-the-lock 0 2 no "cmake" 600 0 \
  'waiting up to 600 s' '^apt-get -o DPkg::Lock::Timeout=10 update\|.*apt-get -o DPkg::Lock::Timeout=10 install -y --no-install-recommends cmake\|$'
# apt's own progress reaches the terminal: no -q or -qq anywhere.
run_case shows-progress 0 0 no "cmake ninja-build" 600 0 'Setting up .*install -y --no-install-recommends cmake ninja-build' '^[^q]*$'
# The lock never comes free: gives up after the bound, saying so, and fails.
run_case gives-up 0 forever no "cmake" 0 1 'kept the package manager busy for 0 s; gave up' '^apt-get .* update\|$'
# Not root and no sudo: says root is needed and what to install, runs nothing.
run_case needs-root 1000 0 no "cmake" 600 1 'needs root, and sudo is not installed' '^$'
# Not root with sudo: says sudo will ask, and installs through it.
run_case through-sudo 1000 0 yes "cmake" 600 0 'sudo will ask for your password' '^sudo env DEBIAN_FRONTEND=noninteractive apt-get .*update\|apt-get .*update\|sudo env'
# The fuzzing compiler is only installed by the command that names its list: set-up and the
# tests leave it out, the fuzzing run brings it.
run_case fuzz-compiler-left-out 0 0 no "clang" 600 0 '.*' '^$'
run_case fuzz-compiler-named 0 0 no "clang" 600 0 'install -y --no-install-recommends clang' \
  'install -y --no-install-recommends clang' "$tree/scripts/packages/extra/fuzz.txt"
[ "$failures" -eq 0 ]
