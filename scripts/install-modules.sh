#!/usr/bin/env bash
# Installs the built plug-in modules for this user: Quillimore.vst3 into ~/.vst3/ and
# Quillimore.clap into ~/.clap/, where Linux hosts look for them, replacing older copies.
# usage: bash scripts/install-modules.sh [build folder]    (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
home=${HOME:?install-modules.sh: HOME is not set}

vst3="$build/plugin/Quillimore.vst3"
clap="$build/clap/Quillimore.clap"
[ -f "$vst3/Contents/x86_64-linux/Quillimore.so" ] || { echo "install-modules.sh: no built $vst3; build first" >&2; exit 1; }
[ -f "$clap" ] || { echo "install-modules.sh: no built $clap; build first" >&2; exit 1; }

# Temporaries left by a failed copy are removed on the way out.
leftovers=()
trap 'rm -rf "${leftovers[@]}"' EXIT

# The copy is made under a temporary name in the destination folder (same file system) and
# renamed into place, so a host scanning meanwhile never loads half a module. A file replaces
# the old one in a single rename; a bundle folder cannot, so the old bundle is renamed aside
# first and removed after, leaving only the instant between two renames without a copy.
install_one() {
  local src=$1 dir=$2
  local name
  name=$(basename "$src")
  mkdir -p "$dir"
  local fresh="$dir/.$name.new.$$" old="$dir/.$name.old.$$"
  leftovers+=("$fresh" "$old")
  rm -rf "$fresh"
  cp -R "$src" "$fresh"
  if [ -d "$fresh" ] && [ -e "$dir/$name" ]; then
    mv -T "$dir/$name" "$old"
  fi
  mv -T "$fresh" "$dir/$name"
  rm -rf "$old"
  echo "Installed $dir/$name"
}

install_one "$vst3" "$home/.vst3"
install_one "$clap" "$home/.clap"
