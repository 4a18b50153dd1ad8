#!/usr/bin/env bash
# Installs the Debian packages Volute needs.
#   install-deps.sh run   what building and running the window and volute-sim need
#   install-deps.sh all   the above plus the tests, the benchmarks and the
#                         desktop-entry and metainfo validators, and what
#                         cpack -G DEB and its test use (the default)
# Idempotent: packages already present are not fetched again, and nothing is
# asked of apt when none is missing.
set -euo pipefail

set_name=${1:-all}

# build-essential brings dpkg-dev (dpkg-shlibdeps); cpack -G DEB also runs
# "file" on what it packs, which a minimal system lacks.
run_packages=(
  build-essential cmake pkg-config file
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-svg-dev qt6-translations-l10n
  nlohmann-json3-dev libcli11-dev libgeographiclib-dev
  fonts-liberation fonts-dejavu-core
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps imagemagick
  desktop-file-utils appstream parallel
  dpkg-dev shared-mime-info
  gdal-bin gpsbabel
)

case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "Usage : $0 [run|all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# sudo resets the environment: DEBIAN_FRONTEND is passed through env so that
# no package stops to ask a question.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$0 : ni root ni sudo ; en root, installez : apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
