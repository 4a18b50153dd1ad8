#!/usr/bin/env bash
# Builds and tests one revision of Volute the way a new user meets it on a
# fresh Debian 12: a minimal bookworm (debootstrap --variant=minbase), a user
# "newuser" with sudo (no password), a clean clone of the revision in that
# user's home, then, as that user and with no display, the README's two
# commands: ./scripts/start.sh (it must build and end with 0, saying the
# window cannot open) and ./scripts/test.sh; then scripts/install-deps.sh
# once more, which must find nothing missing and call neither sudo nor apt.
#
#   sudo scripts/fresh-debian.sh [CHROOT_DIR] [GIT_REV]
#
# CHROOT_DIR: the Debian tree, made by debootstrap when absent and kept
#   for the next run (default: chroot-deb12 beside the repository). The
#   packages the first run installed stay: for a system fresh from the start,
#   remove the folder (no mount is left under it after a run).
# GIT_REV: what to clone from this repository (default HEAD); uncommitted
#   changes are not part of it.
# The user's home is made anew on every run. Environment:
#   MIRROR            Debian mirror (default: the one this machine's apt uses)
#   TIMEOUT_MINUTES   bound on each of the two commands (default 180)
# Exit status: 0 when all three did what the README says, 1 otherwise,
# 2 for a usage error. The logs are in CHROOT_DIR/var/log/volute-fresh-debian/.
# A developer's tool: needs root, debootstrap and the network to the mirror.
set -euo pipefail
# The repository may belong to the user who called sudo.
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*'

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
chroot_dir=${1:-$(dirname "$repo")/chroot-deb12}
rev=${2:-HEAD}
timeout_minutes=${TIMEOUT_MINUTES:-180}
user=newuser

usage() {
  echo "Usage : sudo $0 [CHROOT_DIR] [GIT_REV]" >&2
  exit 2
}
[ $# -le 2 ] || usage
case "${1:-}" in -h | --help) usage ;; esac
if [ "$(id -u)" -ne 0 ]; then
  echo "$0 : il faut être root (sudo)." >&2
  exit 2
fi
commit=$(git -C "$repo" rev-parse --verify --quiet "$rev^{commit}") ||
  { echo "$0 : '$rev' n'est pas une révision de $repo." >&2; exit 2; }
chroot_dir=$(realpath -m "$chroot_dir")
case "$chroot_dir" in
  / | "$repo" | "$repo"/*) echo "$0 : $chroot_dir ne convient pas (hors du dépôt)." >&2; exit 2 ;;
esac

# The mirror this machine's apt uses: the first Debian archive of its sources.
host_mirror() {
  grep -hoE '^(URIs:|deb)[[:space:]]+(\[[^]]*\][[:space:]]+)?https?://[^[:space:]]+/debian/?([[:space:]]|$)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -oE 'https?://[^[:space:]]+' | head -n 1
}
mirror=${MIRROR:-$(host_mirror || true)}
mirror=${mirror:-http://deb.debian.org/debian}
mirror=${mirror%/}

step_start=0
step() {
  step_start=$(date +%s)
  echo "== $(date '+%H:%M:%S') $*"
}
elapsed() { echo "$(($(date +%s) - step_start)) s"; }
in_chroot() { env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 chroot "$chroot_dir" "$@"; }

# 1. The base system, made once.
marker="$chroot_dir/etc/volute-fresh-debian"
if [ ! -e "$marker" ]; then
  if [ -e "$chroot_dir" ] && [ -n "$(ls -A "$chroot_dir")" ] && [ ! -e "$chroot_dir/etc/debian_version" ]; then
    echo "$0 : $chroot_dir existe et n'est pas un système Debian : enlevez-le ou choisissez un autre dossier." >&2
    exit 1
  fi
  if [ ! -e "$chroot_dir/etc/debian_version" ]; then
    command -v debootstrap >/dev/null ||
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
    step "debootstrap --variant=minbase bookworm $chroot_dir $mirror"
    debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror"
    echo "   debootstrap: $(elapsed)"
  fi
fi

# 2. Mounts for the build and the tests, undone however the run ends.
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mount_in() {  # mount_in WHERE mount-arguments...
  local where="$chroot_dir/$1"
  shift
  if ! mountpoint -q "$where"; then
    mount "$@" "$where"
    mounted+=("$where")
  fi
}
mount_in proc -t proc proc
mount_in sys -t sysfs sysfs
mount_in dev --rbind /dev
mount --make-rslave "$chroot_dir/dev"
cp -L /etc/resolv.conf "$chroot_dir/etc/resolv.conf"

# 3. What every Debian 12 install has that minbase lacks: the updates and
# security archives, and a user with sudo. No service starts in the chroot.
if [ ! -e "$marker" ]; then
  step "the system's set-up: sources, sudo, user $user"
  security=${mirror%/debian}/debian-security
  cat >"$chroot_dir/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
  printf '#!/bin/sh\nexit 101\n' >"$chroot_dir/usr/sbin/policy-rc.d"
  chmod 755 "$chroot_dir/usr/sbin/policy-rc.d"
  in_chroot apt-get update -qq
  in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo
  in_chroot id -u "$user" >/dev/null 2>&1 || in_chroot useradd -m -s /bin/bash "$user"
  in_chroot usermod -aG sudo "$user"
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$chroot_dir/etc/sudoers.d/$user"
  chmod 440 "$chroot_dir/etc/sudoers.d/$user"
  in_chroot visudo -c -q
  grep -q "[[:space:]]$(hostname)\$" "$chroot_dir/etc/hosts" 2>/dev/null ||
    echo "127.0.1.1 $(hostname)" >>"$chroot_dir/etc/hosts"
  date -u '+%Y-%m-%dT%H:%M:%SZ' >"$marker"
  echo "   set-up: $(elapsed)"
fi

# 4. A new home holding a clean clone of the revision.
step "a clean clone of $rev ($commit) in /home/$user/volute"
in_chroot bash -c "rm -rf /home/$user && cp -rT /etc/skel /home/$user"
git clone -q --no-checkout "$repo" "$chroot_dir/home/$user/volute"
git -C "$chroot_dir/home/$user/volute" -c advice.detachedHead=false checkout -q --detach "$commit"
git -C "$chroot_dir/home/$user/volute" remote remove origin
in_chroot chown -R "$user:$user" "/home/$user"

# 5. The README's two commands, as the user, in a login shell: no display,
# no locale, the PATH of a new account.
logs="$chroot_dir/var/log/volute-fresh-debian"
mkdir -p "$logs"
stamp=$(date '+%Y%m%d-%H%M%S')
as_user() {  # as_user NAME COMMAND: runs it, keeps its output, gives its status
  local log="$logs/$stamp-$1.log" status=0
  step "as $user: $2 (log: $log)"
  in_chroot /usr/sbin/runuser -l "$user" -c "cd ~/volute && timeout ${timeout_minutes}m $2" 2>&1 |
    tee "$log" || status=$?
  echo "   $2: status $status, $(elapsed)"
  return "$status"
}
start_status=0
as_user start ./scripts/start.sh || start_status=$?
start_ok=false
if [ "$start_status" -eq 0 ] && tail -n 1 "$logs/$stamp-start.log" | grep -q "la fenêtre ne peut pas s'ouvrir"; then
  start_ok=true
fi
test_status=0
as_user test ./scripts/test.sh || test_status=$?
# Everything is there now: a sudo that fails stands in front of the real one.
mkdir -p "$chroot_dir/tmp/volute-no-sudo"
printf '#!/bin/sh\necho "sudo $*: asked although nothing is missing" >&2\nexit 1\n' \
  >"$chroot_dir/tmp/volute-no-sudo/sudo"
chmod 755 "$chroot_dir/tmp/volute-no-sudo/sudo"
again_status=0
as_user again "env PATH=/tmp/volute-no-sudo:\$PATH ./scripts/install-deps.sh all" || again_status=$?

echo "== $commit on Debian $(cat "$chroot_dir/etc/debian_version") as $user:"
echo "   ./scripts/start.sh: status $start_status$($start_ok || echo ', without the line that the window cannot open')"
echo "   ./scripts/test.sh: status $test_status"
echo "   ./scripts/install-deps.sh all, once more: status $again_status$([ -s "$logs/$stamp-again.log" ] && echo ', with output')"
$start_ok && [ "$test_status" -eq 0 ] && [ "$again_status" -eq 0 ] && [ ! -s "$logs/$stamp-again.log" ]
