#!/usr/bin/env bash
# Installs what the program needs, builds the window and volute-sim (no tests,
# no benchmarks), and opens the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" run
bash "$root/scripts/build.sh" run
# Without a display Qt would abort; a platform chosen by hand is trusted.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pas d'affichage graphique (ni DISPLAY ni WAYLAND_DISPLAY) : la fenêtre ne peut pas s'ouvrir ; $root/build/cli/volute-sim calcule le même vol sans affichage." >&2
  exit 1
fi
exec "$root/build/app/Volute" "$@"
