#!/usr/bin/env bash
# run.sh - sets up a Debian 12 machine, builds Pellimor and starts it on the desktop.
# default.dat, the configuration, is created beside the built program on the first start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$BUILD" --target Pellimor sondel
exec "$BUILD/bin/Pellimor" "$@"
