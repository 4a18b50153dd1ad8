#!/usr/bin/env bash
# Runs the README's cluster examples as written, Slurm's and GNU parallel's,
# with stand-ins for sbatch and parallel that record their arguments and run
# the jobs here, one after the other, and checks that each merge prints the
# bytes of one volute-sim --dispersion run.
#   readme_cluster.sh README VOLUTE_SIM WORK_DIR
# The examples are the README's sh blocks: the task script is the block that
# holds "#SBATCH" lines, written under the name the
# submitting block gives it; the submitting block is the other one that runs
# sbatch; the parallel block is the one whose jobs take "--shard {}".
# The one substitution: the studies' sizes are cut down, as the list below
# says (every other word runs as written); the shard counts stay.
# WORK_DIR stands for the folder the nodes share; volute-sim is on the PATH
# and in ~/.local/bin, HOME being a folder of WORK_DIR.
set -euo pipefail
readme=$1
volute_sim=$(realpath "$2")
work=$3
[ -x "$volute_sim" ] || { echo "FAIL: no program $2" >&2; exit 1; }

smaller=(
  's/--dispersion 10000000 /--dispersion 2500 /'
  's/--dispersion 1000000 /--dispersion 1200 /'
)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/blocks" "$work/bin" "$work/home/.local/bin" "$work/slurm" "$work/parallel"
ln -s "$volute_sim" "$work/bin/volute-sim"
ln -s "$volute_sim" "$work/home/.local/bin/volute-sim"

# Every sh block of the README, one file each.
awk -v dir="$work/blocks" '
  /^```/ { if (inBlock) { inBlock = 0; close(file) } else if ($0 ~ /^```sh/) { inBlock = 1; file = sprintf("%s/%03d.sh", dir, ++n) } next }
  inBlock { print > file }
' "$readme"

# the_block DESCRIPTION TEST: the one block for which the function TEST,
# given the block's file, succeeds.
the_block() {
  local found=() f
  for f in "$work"/blocks/*.sh; do
    if "$2" "$f"; then found+=("$f"); fi
  done
  [ ${#found[@]} -eq 1 ] || fail "not one $1 in $readme: ${found[*]:-none}"
  echo "${found[0]}"
}
is_task_script() { grep -q '^#SBATCH ' "$1"; }
submits() { ! is_task_script "$1" && grep -q '^[^#]*\bsbatch ' "$1"; }
flies_shards_in_parallel() { grep -q '^parallel ' "$1" && grep -qF -- '--shard {}' "$1"; }
script_block=$(the_block "Slurm task script (a block holding #SBATCH lines)" is_task_script)
submit_block=$(the_block "block submitting with sbatch" submits)
parallel_block=$(the_block "parallel block flying shards" flies_shards_in_parallel)

# The sizes the README gives are those the substitutions expect.
for rule in "${smaller[@]}"; do
  pattern=${rule#s/}
  pattern=${pattern%%/*}
  grep -qF -- "$pattern" "$script_block" "$parallel_block" ||
    fail "the README no longer says '$pattern': update the substitutions of $0"
done
# cut_down FILE: the block with the studies' sizes cut down.
cut_down() {
  local rules=() rule
  for rule in "${smaller[@]}"; do rules+=(-e "$rule"); done
  sed "${rules[@]}" "$1"
}

# The stand-ins. Each records its arguments, one line a call, in calls.log.
cat >"$work/bin/sbatch" <<'EOF'
#!/usr/bin/env bash
# sbatch played here: runs the job at once, each task of an array in turn,
# writes its output where Slurm would (slurm-JOB.out, slurm-ARRAY_TASK.out)
# and refuses what sbatch refuses. A job whose afterok dependency did not
# end well would never start: the submission fails here instead.
set -euo pipefail
state=$STANDIN_STATE
printf 'sbatch' >>"$state/calls.log"; printf ' %q' "$@" >>"$state/calls.log"; echo >>"$state/calls.log"
parsable=false array= dependency= wrap= script= cpus=
option() {
  case $1 in
    --parsable) parsable=true ;;
    --array=*) array=${1#*=} ;;
    --dependency=*) dependency=${1#*=} ;;
    --cpus-per-task=*) cpus=${1#*=} ;;
    *) echo "sbatch (stand-in): option not played: $1" >&2; exit 1 ;;
  esac
}
options=()
while [ $# -gt 0 ]; do
  case $1 in
    --wrap) wrap=$2; shift ;;
    --wrap=*) wrap=${1#*=} ;;
    -*) options+=("$1") ;;
    *) script=$1; shift; break ;;
  esac
  shift
done
[ $# -eq 0 ] || { echo "sbatch (stand-in): script arguments not played: $*" >&2; exit 1; }
id=$(($(cat "$state/next-id" 2>/dev/null || echo 100) + 1))
echo "$id" >"$state/next-id"
job="$state/job-$id"
if [ -n "$wrap" ]; then
  printf '#!/bin/sh\n%s\n' "$wrap" >"$job"
else
  [ -f "$script" ] || { echo "sbatch: error: Unable to open file $script" >&2; exit 1; }
  if ! head -n 1 "$script" | grep -q '^#!'; then
    echo "sbatch: error: This does not look like a batch script.  The first" >&2
    echo "sbatch: error: line must start with #! followed by the path to an interpreter." >&2
    exit 1
  fi
  cp "$script" "$job"
  # The #SBATCH lines before the first command; the command line wins.
  while IFS= read -r line; do
    case $line in
      '#SBATCH '*) read -ra words <<<"${line#\#SBATCH }"; for w in "${words[@]}"; do option "$w"; done ;;
      '#'* | '') ;;
      *) break ;;
    esac
  done < <(tail -n +2 "$script")
fi
for o in "${options[@]}"; do option "$o"; done
chmod +x "$job"
if [ -n "$dependency" ]; then
  [[ $dependency == afterok:* ]] || { echo "sbatch (stand-in): dependency not played: $dependency" >&2; exit 1; }
  IFS=: read -ra after <<<"${dependency#afterok:}"
  for d in "${after[@]}"; do
    [ "$(cat "$state/status-$d" 2>/dev/null)" = ok ] ||
      { echo "sbatch (stand-in): job $id would never start: job '$d' did not end well" >&2; exit 1; }
  done
fi
$parsable && echo "$id" || echo "Submitted batch job $id"
env_cpus=()
[ -z "$cpus" ] || env_cpus=(SLURM_CPUS_PER_TASK="$cpus")
status=ok
if [ -n "$array" ]; then
  range=${array%%%*}
  [[ $range =~ ^([0-9]+)-([0-9]+)$ ]] || { echo "sbatch (stand-in): array not played: $array" >&2; exit 1; }
  for ((task = BASH_REMATCH[1]; task <= BASH_REMATCH[2]; task++)); do
    env SLURM_JOB_ID="$id" SLURM_ARRAY_JOB_ID="$id" SLURM_ARRAY_TASK_ID="$task" "${env_cpus[@]}" \
      timeout 120 "$job" >"slurm-${id}_$task.out" 2>&1 || status=failed
  done
else
  env SLURM_JOB_ID="$id" "${env_cpus[@]}" timeout 120 "$job" >"slurm-$id.out" 2>&1 || status=failed
fi
echo "$status" >"$state/status-$id"
EOF

cat >"$work/bin/parallel" <<'EOF'
#!/usr/bin/env bash
# GNU parallel played here: every job runs on this machine, in this folder
# (as on hosts that share it), one after the other, through the shell; {} is
# the job's argument. The exit status is the number of failed jobs.
set -euo pipefail
state=$STANDIN_STATE
printf 'parallel' >>"$state/calls.log"; printf ' %q' "$@" >>"$state/calls.log"; echo >>"$state/calls.log"
command=()
while [ $# -gt 0 ] && [ "$1" != ::: ]; do
  case $1 in
    -S | --sshlogin | --jobs | -j | --return) shift ;;
    --cleanup) ;;
    --pipe | -N | --keep-order) echo "parallel (stand-in): $1 not played" >&2; exit 255 ;;
    *) command+=("$1") ;;
  esac
  shift
done
[ "${1:-}" = ::: ] || { echo "parallel (stand-in): no ::: arguments" >&2; exit 255; }
shift
failed=0
for argument in "$@"; do
  job=${command[*]}
  timeout 120 bash -c "${job//\{\}/$argument}" || failed=$((failed + 1))
done
exit "$failed"
EOF
chmod +x "$work/bin/sbatch" "$work/bin/parallel"

export STANDIN_STATE="$work/state"
mkdir -p "$STANDIN_STATE"
export PATH="$work/bin:$PATH" HOME="$work/home" LC_ALL=C.UTF-8

# The study of a shard command, without what splits it: its options but
# --shard, --checkpoint and --threads with their values, and no redirection.
study_of() {
  local words
  read -ra words <<<"$1"
  local out=() skip=false w
  for w in "${words[@]:1}"; do
    if $skip; then skip=false; continue; fi
    case $w in
      --shard | --checkpoint | --threads) skip=true ;;
      '>'*) break ;;
      *) out+=("$w") ;;
    esac
  done
  printf '%s\n' "${out[@]}"
}

# The merge of `study` written by the README's line $2 (what it adds to the
# study, --json say, and where it writes) is the bytes of one run.
check_merge() {
  local who=$1 merge_line=$2 merged
  local -a merge_options
  mapfile -t merge_options < <(read -ra w <<<"$merge_line"; for x in "${w[@]}"; do [[ $x == '>'* ]] && break; [[ $x == --* && $x != --merge ]] && echo "$x"; done)
  merged=$(sed -E 's/.*>[[:space:]]*([^[:space:]]+).*/\1/' <<<"$merge_line")
  [ -f "$merged" ] || fail "the merge wrote no $merged"
  timeout 300 volute-sim "${study[@]}" "${merge_options[@]}" >one-run.out || fail "volute-sim ${study[*]} ${merge_options[*]} failed"
  cmp "$merged" one-run.out || fail "$who merge differs from one run of volute-sim ${study[*]} ${merge_options[*]}"
}

# --- Slurm.
name=$(grep -oE '[A-Za-z0-9_.-]+\.sh' "$submit_block" | head -n 1)
[ -n "$name" ] || fail "the sbatch block names no script"
cd "$work/slurm"
cut_down "$script_block" >"$name"
cut_down "$submit_block" >submit.sh
timeout 300 bash -e submit.sh || fail "the sbatch commands failed (calls: $(cat "$STANDIN_STATE/calls.log"))"
for s in "$STANDIN_STATE"/status-*; do
  if [ "$(cat "$s")" != ok ]; then
    tail -n 5 slurm-*.out >&2 || true
    fail "Slurm job ${s##*-} did not end well"
  fi
done
# The array, then the merge depending on it.
mapfile -t calls <"$STANDIN_STATE/calls.log"
[ ${#calls[@]} -eq 2 ] && [[ ${calls[0]} == *" --array="* ]] &&
  [[ " ${calls[1]} " == *" --dependency=afterok:$(($(cat "$STANDIN_STATE/next-id") - 1)) "* ]] ||
  fail "not the array, then the merge after it: $(printf '\n  %s' "${calls[@]}")"
# The flights of the task script, its continuation lines joined.
shard_line=$(sed -e ':a' -e '/\\$/{N;s/\\\n//;ba}' "$name" | grep -E '^[[:space:]]*volute-sim ')
mapfile -t study < <(study_of "$shard_line")
check_merge "Slurm's" "$(grep -oE "volute-sim --merge [^'&]*" submit.sh)"
leftover=$(find . -name '*.part')
[ -z "$leftover" ] || fail "checkpoints left after the merge: $leftover"

# --- GNU parallel.
cd "$work/parallel"
cut_down "$parallel_block" >run.sh
rm -f "$STANDIN_STATE/calls.log"
timeout 300 bash -e run.sh || fail "the parallel commands failed (calls: $(cat "$STANDIN_STATE/calls.log" 2>/dev/null))"
job=$(grep -oE "'[^']*--shard \{\}[^']*'" run.sh | tr -d "'")
job=${job#*&& }
mapfile -t study < <(study_of "$job")
check_merge "parallel's" "$(grep -E '^volute-sim --merge ' run.sh)"
echo "Slurm's and GNU parallel's examples give the bytes of one run"
