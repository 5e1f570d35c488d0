#!/bin/sh
# The command-line edges of one tool: each case runs the tool in a fresh empty folder and checks
# its exit status and that what it printed (standard output and error together) matches a
# pattern; cases marked "quiet" also check that nothing was written into that folder.
# usage: tool-edges.sh render|panel TOOL
#        tool-edges.sh host TOOL VST3_BUNDLE
#        tool-edges.sh clap-host TOOL CLAP_MODULE
set -u
kind=$1 tool=$2 plugin=${3:-}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0

# check STATUS PATTERN [quiet] -- ARGS...
check() {
  want=$1 pattern=$2
  shift 2
  quiet=no
  [ "$1" = quiet ] && { quiet=yes; shift; }
  shift  # --
  dir=$(mktemp -d "$work/case.XXXX")
  got=0
  out=$(cd "$dir" && "$tool" "$@" 2>&1) || got=$?
  problem=
  [ "$got" -eq "$want" ] || problem="exit status $got, expected $want"
  printf '%s\n' "$out" | grep -Eq -- "$pattern" || problem="${problem:+$problem; }output does not match /$pattern/"
  [ "$quiet" = no ] || [ -z "$(ls -A "$dir")" ] || problem="${problem:+$problem; }wrote $(ls -A "$dir" | tr '\n' ' ')"
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    printf 'FAIL: %s %s\n  %s\n  output:\n%s\n' "$(basename "$tool")" "$*" "$problem" "$out"
  fi
}

mkdir -p "$work/ro" "$work/folder.wav" "$work/shots/default.png" "$work/Fake.vst3/Contents"
echo "not a folder" >"$work/plain"
echo "not a module" >"$work/fake.clap"
chmod a-w "$work/ro"
# Root writes anywhere; the read-only case only means something for an ordinary user.
if [ "$(id -u)" -eq 0 ]; then readonly_status=0; else readonly_status=1; fi

case $kind in
host) bundle=$plugin ;;
clap-host) module=$plugin bundle=$work/Fake.vst3 ;;
esac

case $kind in
render)
  check 2 '^quillimore-render: unknown option --bogus$' quiet -- --bogus 1
  check 2 '^quillimore-render: unknown option --bogus$' quiet -- --bogus
  check 2 '^quillimore-render: unexpected argument extra-positional$' quiet -- extra-positional
  check 2 '^quillimore-render: --rate needs a value$' quiet -- --seconds 0.1 --rate
  check 2 "^quillimore-render: bad value for --block: '0'" quiet -- --block 0
  check 0 '^usage: quillimore-render' quiet -- --help
  check 1 "^quillimore-render: cannot write $work/plain/x.wav: a part of its path is not a folder$" -- --seconds 0.1 --out "$work/plain/x.wav"
  check 1 "^quillimore-render: cannot write $work/nowhere/x.wav: its folder does not exist$" -- --seconds 0.1 --out "$work/nowhere/x.wav"
  check 1 "^quillimore-render: cannot write $work/folder.wav: it is a folder$" -- --seconds 0.1 --out "$work/folder.wav"
  [ "$readonly_status" -eq 0 ] ||
    check 1 "^quillimore-render: cannot write $work/ro/x.wav: no permission to write there$" -- --seconds 0.1 --out "$work/ro/x.wav"
  ;;
panel)
  check 2 '^usage: quillimore-panel' quiet --
  for option in NAME --all --out --scale --list --help; do
    check 0 "^  $option " quiet -- --help
  done
  check 2 '^quillimore-panel: --scale needs a value$' quiet -- default --scale
  check 2 '^quillimore-panel: --out needs a value$' quiet -- --out
  check 2 '^quillimore-panel: unknown option --bogus$' quiet -- --bogus
  check 2 '^quillimore-panel: unknown panel state "no-such-state"' quiet -- default no-such-state
  check 1 "^quillimore-panel: cannot write $work/shots/default.png: it is a folder$" -- --out "$work/shots" default
  check 1 "^quillimore-panel: cannot make the folder $work/plain: a file of that name is in the way$" -- --out "$work/plain" default
  check 0 '^\./default\.png$' -- --out . default
  ;;
host)
  check 0 '^usage: quillimore-host' quiet -- --help
  check 0 '^usage: quillimore-host' quiet -- scan --help
  check 2 '^quillimore-host: name a command$' quiet --
  check 2 '^quillimore-host: unknown command render$' quiet -- render "$bundle"
  check 2 '^quillimore-host: scan needs a bundle$' quiet -- scan
  check 2 '^quillimore-host: unknown option --bogus$' quiet -- scan "$bundle" --bogus
  check 2 '^quillimore-host: unexpected argument extra$' quiet -- scan "$bundle" extra
  check 1 '^quillimore-host: cannot load /nonexistent.vst3: no such file or folder$' quiet -- scan /nonexistent.vst3
  check 1 "^quillimore-host: $work/fake.clap is a CLAP module, and this host loads VST3 bundles: scan it with quillimore-clap-host$" quiet -- scan "$work/fake.clap"
  check 1 "^quillimore-host: $work/plain is a file, not a VST3 bundle" quiet -- scan "$work/plain"
  check 0 '^class ' quiet -- scan "$bundle"
  ;;
clap-host)
  check 0 '^usage: quillimore-clap-host' quiet -- --help
  check 2 '^quillimore-clap-host: name a command$' quiet --
  check 2 '^quillimore-clap-host: unknown command render$' quiet -- render "$module"
  check 2 '^quillimore-clap-host: scan needs a module$' quiet -- scan --instance
  check 2 '^quillimore-clap-host: unknown option --bogus$' quiet -- scan "$module" --bogus
  check 2 '^quillimore-clap-host: unexpected argument extra$' quiet -- scan "$module" extra
  check 1 '^quillimore-clap-host: cannot load /nonexistent.clap: no such file$' quiet -- scan /nonexistent.clap
  check 1 "^quillimore-clap-host: $bundle is a VST3 bundle, and this host loads CLAP modules: scan it with quillimore-host$" quiet -- scan "$bundle"
  check 1 "^quillimore-clap-host: cannot load $work/fake.clap: " quiet -- scan "$work/fake.clap"
  # The option before the module and after it.
  check 0 "^  output port 0: Output, 2 channels, type 'stereo'$" quiet -- scan --instance "$module"
  check 0 "^  port configuration 0: Output .*main input type '', main output type 'stereo'" quiet -- scan "$module" --instance
  ;;
*)
  echo "tool-edges.sh: unknown tool kind $kind" >&2
  exit 2
  ;;
esac
[ "$failures" -eq 0 ]
