#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks included),
# and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" all
bash "$root/scripts/build.sh" all
# Widget tests draw offscreen: no display is needed.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" --timeout 300
