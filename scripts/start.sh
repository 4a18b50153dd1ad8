#!/usr/bin/env bash
# Installs what is missing, builds, and starts Volute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
if [ -x "$root/build/app/Volute" ]; then
  exec "$root/build/app/Volute" "$@"
fi
exec "$root/build/cli/volute-sim" "$@"
