#!/usr/bin/env bash
# Runs every volute-sim example of README.md as written, under the locale
# given, and checks the output the README shows for it.
#   readme_examples.sh README VOLUTE_SIM WORK_DIR LOCALE
# Two kinds of blocks hold examples:
# - ```sh blocks: each command that runs build/cli/volute-sim (on its own, or
#   at the end of a pipe; a line ending in "|" or "\" goes on on the next
#   one) must end with 0. Their "mkdir -p FOLDER" lines make their folders.
# - ```console blocks, as a terminal shows them: "$ COMMAND" (a line ending
#   in "|" or "\" goes on on the next one, written "> MORE"), then the lines
#   it prints on standard output, byte for byte, up to the next "$" or the
#   end of the block. The command must end with 0, unless the next command
#   is "$ echo $?": the line under that one is its exit status.
# Each command runs as written with sh in WORK_DIR, where build/cli/volute-sim
# is the built program, docs/ holds a copy of the sample designs, and the
# motor folder ($XDG_DATA_HOME/Volute/motors) is empty; each is killed after
# 120 seconds. The examples may write nowhere but in the folders they make:
# the repository's root stays as it was. A mismatch is shown as a unified
# diff naming the README's line; every example is checked before failing.
set -uo pipefail
readme=$(realpath "$1")
volute_sim=$(realpath "$2")
work=$3
locale=$4
[ -x "$volute_sim" ] || { echo "FAIL: no program $2" >&2; exit 1; }

rm -rf "$work" "$work.data" "$work.out"
mkdir -p "$work/build/cli" "$work/docs" "$work.data" "$work.out"
work=$(realpath "$work")
ln -s "$volute_sim" "$work/build/cli/volute-sim"
cp "$(dirname "$readme")"/docs/*.volute "$(dirname "$readme")"/docs/*.csv "$work/docs/"
export XDG_DATA_HOME="$work.data"
made=(build docs)

failures=0
count=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs `command`, from the README's line `line`: its standard output in
# $work.out/out, its status in `status`.
status=0
run() {
  local line=$1 command=$2
  (cd "$work" && env LC_ALL="$locale" timeout -k 10 120 sh -c "$command") >"$work.out/out" 2>"$work.out/err"
  status=$?
  count=$((count + 1))
  [ "$status" -eq 124 ] && fail "README.md:$line: LC_ALL=$locale $command: killed after 120 s"
}

# The command of a console block waiting for its output to be compared.
pending=""
pendingLine=0
expected=""
hasStatus=0
check() {
  [ -n "$pending" ] || return 0
  run "$pendingLine" "$pending"
  local wanted=0
  if [ "$hasStatus" -eq 1 ]; then wanted=$statusText; fi
  if [ "$status" != "$wanted" ]; then
    fail "README.md:$pendingLine: LC_ALL=$locale $pending: exit status $status, the README shows $wanted
$(cat "$work.out/err")"
  fi
  printf '%s' "$expected" >"$work.out/expected"
  if ! diff -u --label "README.md:$pendingLine (shown)" --label "LC_ALL=$locale $pending" \
      "$work.out/expected" "$work.out/out" >"$work.out/diff"; then
    fail "README.md:$pendingLine: LC_ALL=$locale $pending: its output differs from the README's
$(cat "$work.out/diff")"
  fi
  pending=""
  expected=""
  hasStatus=0
}

# A sh block's command that starts with volute-sim, or pipes into it.
runsVoluteSim=$'(^|\n|\\|[[:space:]]*)build/cli/volute-sim( |\n|$)'
block=""        # sh, console, or another kind
command=""      # a sh block's command being continued
commandLine=0
inStatus=0      # the line under "$ echo $?" is next
statusText=""
number=0
while IFS= read -r text || [ -n "$text" ]; do
  number=$((number + 1))
  if [[ $text == '```'* ]]; then
    if [ -n "$block" ]; then
      [ "$block" = console ] && check
      block=""
    elif [[ $text == '```sh' ]]; then
      block=sh
    elif [[ $text == '```console' ]]; then
      block=console
    else
      block=other
    fi
    continue
  fi
  case "$block" in
    sh)
      if [ -z "$command" ]; then
        if [[ $text =~ ^mkdir\ -p\ ([A-Za-z0-9_./-]+)$ ]]; then
          mkdir -p "$work/${BASH_REMATCH[1]}"
          made+=("${BASH_REMATCH[1]%%/*}")
          continue
        fi
        commandLine=$number
      fi
      command+="$text"$'\n'
      [[ $text =~ (\||\\)$ ]] && continue
      # One command, whole: run when volute-sim starts it or one of its pipe's stages.
      if [[ $command =~ $runsVoluteSim ]]; then
        run "$commandLine" "$command"
        [ "$status" -eq 0 ] || [ "$status" -eq 124 ] ||
          fail "README.md:$commandLine: LC_ALL=$locale $command  exit: $status
$(cat "$work.out/err")"
      fi
      command=""
      ;;
    console)
      if [ "$inStatus" -eq 1 ]; then
        statusText=$text
        hasStatus=1
        inStatus=0
        check
        continue
      fi
      if [[ $text == '$ echo $?' ]]; then
        [ -n "$pending" ] || fail "README.md:$number: \"\$ echo \$?\" follows no command"
        inStatus=1
        continue
      fi
      if [[ $text == '$ '* ]]; then
        check
        pending="${text#\$ }"
        pendingLine=$number
        continue
      fi
      if [[ $text == '> '* && -n "$pending" && -z "$expected" && $pending =~ (\||\\)$ ]]; then
        pending+=$'\n'"${text#> }"
        continue
      fi
      [ -n "$pending" ] || { fail "README.md:$number: output shown under no command"; continue; }
      expected+="$text"$'\n'
      ;;
  esac
done <"$readme"

[ "$count" -gt 0 ] || fail "no volute-sim example found in $readme"
shopt -s nullglob dotglob
written=()
for path in "$work"/*; do
  name=${path##*/}
  keep=0
  for folder in "${made[@]}"; do [ "$name" = "$folder" ] && keep=1; done
  [ "$keep" -eq 1 ] || written+=("$name")
done
[ "${#written[@]}" -eq 0 ] || fail "the examples wrote beside the folders they make: ${written[*]}"
rm -rf "$work.data" "$work.out"
if [ "$failures" -gt 0 ]; then
  echo "$failures of the README's examples failed under LC_ALL=$locale" >&2
  exit 1
fi
echo "$count examples ran under LC_ALL=$locale"
