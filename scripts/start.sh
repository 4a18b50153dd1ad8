#!/usr/bin/env bash
# Installs what the program needs, builds the window and volute-sim (no tests,
# no benchmarks), and opens the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" run
bash "$root/scripts/build.sh" run
# Without a display Qt would abort; a platform chosen by hand is trusted.
# The build has succeeded by then, which is what a machine without a screen
# asked for: say so, and what to run instead, and end well.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Construction réussie. Pas d'affichage graphique (ni DISPLAY ni WAYLAND_DISPLAY) : la fenêtre ne peut pas s'ouvrir ; $root/build/cli/volute-sim calcule le même vol sans affichage."
  exit 0
fi
exec "$root/build/app/Volute" "$@"
