#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Quellbox, builds the program (Release, in
# build-release/) and starts it. Arguments are passed to quellbox ("/A" starts it in the tray).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=OFF
cmake --build "$BUILD" --target quellbox -j"$(nproc)"
exec "$BUILD/quellbox" "$@"
