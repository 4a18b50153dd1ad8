#!/usr/bin/env bash
# Configures and builds Volute in build/, showing CMake's output.
#   build.sh run|all [CMAKE OPTIONS...]
# "run" builds the window and volute-sim only (no tests, no benchmarks), "all"
# builds everything. The CMake options are passed on after those, on every
# configure, so that one build/ serves both scripts/start.sh and
# scripts/test.sh: each reconfigures it with its own options.
# Installs nothing: scripts/install-deps.sh does that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
set_name=${1:-all}
shift || true
case "$set_name" in
  run) set_options=(-DVOLUTE_BUILD_TESTS=OFF -DVOLUTE_BUILD_BENCHMARKS=OFF) ;;
  all) set_options=(-DVOLUTE_BUILD_TESTS=ON -DVOLUTE_BUILD_BENCHMARKS=ON) ;;
  *)
    echo "Usage : $0 [run|all] [options CMake...]" >&2
    exit 2
    ;;
esac
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release "${set_options[@]}" "$@"
cmake --build "$root/build" -j"$(nproc)"
