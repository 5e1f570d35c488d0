#!/usr/bin/env bash
# Fetches the three panel fonts (OFL) from the npm registry into third_party_fonts/ and checks them.
# The build embeds these files; it stops with a message naming this script when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=third_party_fonts

# file in the package | package@version | sha256 of the file
fonts=(
  "fira-sans-condensed-latin-500-normal.woff|@fontsource/fira-sans-condensed@5.3.0|ad37129c5b8e2625e46eb646d0c2f5c860e7d1efbc9e4ed77507fc0cf18d9772"
  "fira-sans-condensed-latin-600-normal.woff|@fontsource/fira-sans-condensed@5.3.0|bac1cfba3d6d431b85c5384df55f21311206829777838d0d7312d2d44178ec90"
  "fira-mono-latin-500-normal.woff|@fontsource/fira-mono@5.3.0|080227d99b48d027a1e0483698e3151c084901ab3338db82143ad247637a0a44"
)

have() { [ -f "$dest/$1" ] && echo "$2  $dest/$1" | sha256sum -c --status; }

missing=0
for entry in "${fonts[@]}"; do
  IFS='|' read -r file pkg sum <<<"$entry"
  have "$file" "$sum" || missing=1
done
[ "$missing" -eq 0 ] && exit 0

command -v npm >/dev/null || { echo "fonts.sh: npm is needed to fetch the panel fonts" >&2; exit 1; }
mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A packed=()
for entry in "${fonts[@]}"; do
  IFS='|' read -r file pkg sum <<<"$entry"
  if have "$file" "$sum"; then continue; fi
  if [ -z "${packed[$pkg]:-}" ]; then
    (cd "$work" && npm pack --silent "$pkg" >/dev/null)
    packed[$pkg]=1
  fi
  tgz=$(ls "$work"/*.tgz | grep -F "$(echo "${pkg#@}" | sed 's|/|-|; s|@|-|')")
  tar -xzf "$tgz" -C "$work" "package/files/$file"
  if ! echo "$sum  $work/package/files/$file" | sha256sum -c --status; then
    echo "fonts.sh: checksum mismatch for $file from $pkg" >&2
    exit 1
  fi
  cp "$work/package/files/$file" "$dest/$file"
  echo "Fetched $file"
done
