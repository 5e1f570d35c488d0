#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# When another program is installing packages, waits for it (up to QUILLIMORE_APT_WAIT seconds,
# default 600) instead of failing on the package manager's lock.
set -euo pipefail

# Each room lists what it needs in scripts/packages/<room>.txt, one Debian package a line. Lists
# named as arguments come on top (scripts/packages/extra/: what only one command needs, such as
# the fuzzing compiler, so that building and playing the instrument does not install it).
mapfile -t packages < <(cat "$(dirname "$0")"/packages/*.txt "$@" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# npm fetches the panel fonts; some machines carry it inside their own nodejs build, which
# Debian's npm package would conflict with, so it is only installed when the command is missing.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

wait_limit=${QUILLIMORE_APT_WAIT:-600}
[[ $wait_limit =~ ^[0-9]+$ ]] || { echo "deps.sh: QUILLIMORE_APT_WAIT must be a number of seconds" >&2; exit 2; }

# Runs one apt-get command as root. While another program holds the package manager's lock,
# apt-get fails at once with "Could not get lock" (or waits itself, for the dpkg lock); either
# way this waits, saying for what, and tries again until wait_limit seconds have passed.
apt_as_root() {
  local deadline=$((SECONDS + wait_limit)) said=0 log status
  log=$(mktemp)
  while :; do
    # apt's progress goes to the terminal as it comes; its errors are kept too, to be read.
    set +e
    { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=10 "$@" 2>&1 1>&3 3>&- |
        tee "$log" >&2; } 3>&1
    status=${PIPESTATUS[0]}
    set -e
    if ((status == 0)); then rm -f "$log"; return 0; fi
    if ! grep -Eqi 'could not get lock|unable to acquire|unable to lock' "$log"; then rm -f "$log"; return "$status"; fi
    if ((SECONDS >= deadline)); then
      echo "deps.sh: another program kept the package manager busy for ${wait_limit} s; gave up." >&2
      echo "deps.sh: when it has finished, run this command again." >&2
      rm -f "$log"
      return 1
    fi
    if ((said == 0)); then
      echo "deps.sh: another program is installing packages (apt names it above);" \
           "waiting up to ${wait_limit} s for it to finish..." >&2
      said=1
    fi
    sleep 5
  done
}

if ((${#missing[@]})); then
  echo "deps.sh: missing Debian packages: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "deps.sh: installing packages needs root, and sudo is not installed." >&2
      echo "deps.sh: run this as root, or install them yourself:" >&2
      echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo -n true 2>/dev/null || echo "deps.sh: installing packages needs root: sudo will ask for your password."
    as_root=(sudo)
  fi
  echo "deps.sh: updating the package lists..."
  apt_as_root update
  echo "deps.sh: installing ${missing[*]}..."
  apt_as_root install -y --no-install-recommends "${missing[@]}"
fi

# The panel's fonts come from the npm registry, pinned and checked.
bash "$(dirname "$0")/fonts.sh"
