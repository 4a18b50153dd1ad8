#!/usr/bin/env bash
# Installs what is missing, then configures and builds Volute in build/.
#   build.sh run|all [CMAKE OPTIONS...]
# "run" installs only the packages the window and volute-sim need, "all" also
# those of the tests and benchmarks. The CMake options are passed on every
# configure, so that one build/ serves both scripts/start.sh and
# scripts/test.sh: each reconfigures it with its own options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
set_name=${1:-all}
shift || true
bash "$root/scripts/install-deps.sh" "$set_name"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
