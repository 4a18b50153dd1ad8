#!/usr/bin/env bash
# Starts the window many times over and says which starts ended badly.
#   startup-loop.sh N [--program PATH] [--xvfb] [--load K]
# Each of the N rounds launches the program twice with --quit-when-shown
# (the window closes itself once painted): once as it starts, once with
# --motor-list (the motor list opened, painted and closed first). A launch
# ends badly when it exits with a code other than 0 (134 is SIGABRT, 124 the
# 60 s bound), or when it writes a sanitizer's report ("runtime error",
# "ERROR: AddressSanitizer") on standard error; its number, its code and its
# standard error are printed. Exits with 1 when any launch ended badly.
#
#   --program PATH  the program (build/app/Volute by default; a build
#                   configured with -DVOLUTE_SANITIZE=ON finds what the
#                   sanitizers see)
#   --xvfb          under xvfb-run (a new X server for each launch) rather
#                   than Qt's offscreen platform
#   --load K        K busy loops beside the launches, as a loaded machine
#
# The launches have a settings and data folder of their own, removed at the
# end: the user's settings, recent files and motors are neither read nor
# changed. Leaks are not looked for (ASAN_OPTIONS=detect_leaks=0 unless
# ASAN_OPTIONS is set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/app/Volute"
xvfb=0
load=0
usage() {
  echo "Usage : $0 N [--program CHEMIN] [--xvfb] [--load K]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
rounds=$1
shift
[[ "$rounds" =~ ^[0-9]+$ ]] && [ "$rounds" -ge 1 ] && [ "$rounds" -le 100000 ] || usage
while [ $# -gt 0 ]; do
  case "$1" in
    --program) [ $# -ge 2 ] || usage; program=$2; shift 2 ;;
    --xvfb) xvfb=1; shift ;;
    --load) [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -le 64 ] || usage; load=$2; shift 2 ;;
    *) usage ;;
  esac
done
[ -x "$program" ] || { echo "Programme introuvable : $program" >&2; exit 2; }

work=$(mktemp -d)
loaders=()
cleanup() {
  for pid in "${loaders[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for ((k = 0; k < load; k++)); do
  # Bounded even if this script is killed before it can stop them.
  timeout 3600 sh -c 'while :; do :; done' &
  loaders+=($!)
done

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
if [ "$xvfb" = 1 ]; then
  launcher=(timeout -k 5 60 xvfb-run -a -s "-screen 0 1280x1024x24")
  unset QT_QPA_PLATFORM
else
  launcher=(timeout -k 5 60)
  export QT_QPA_PLATFORM=offscreen
fi

launches=0
bad=0
for ((i = 1; i <= rounds; i++)); do
  for extra in "" "--motor-list"; do
    launches=$((launches + 1))
    code=0
    # shellcheck disable=SC2086
    "${launcher[@]}" "$program" --quit-when-shown $extra 2>"$work/stderr" >/dev/null || code=$?
    if [ "$code" -ne 0 ] || grep -q -e "runtime error" -e "ERROR: AddressSanitizer" "$work/stderr"; then
      bad=$((bad + 1))
      echo "Lancement $launches (tour $i${extra:+, $extra}) : code $code"
      sed 's/^/  /' "$work/stderr" | head -n 200
    fi
  done
done
echo "$launches lancements, $bad mal terminés."
[ "$bad" -eq 0 ]
