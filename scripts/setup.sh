#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds KVUINST3 and the setup package of Quellbox
# (Release, in build-release/ unless BUILD_DIR names another build folder; a folder that is
# configured already keeps its configuration) and starts the setup on the package, as the
# setup launcher does. With QUELLBOX_ROOT set, Quellbox is installed below that folder. The
# exit status is the setup program's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-release}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=OFF
fi
cmake --build "$BUILD" --target quellbox_package -j"$(nproc)"
exec scripts/setup-launcher.sh "$BUILD/installer/gui/kvuinst3" "$BUILD/package/quellbox-setup.pkg"
