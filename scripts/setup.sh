#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds KVUINST3 and the setup package of Quellbox
# (Release, in build-release/ unless BUILD_DIR names another build folder; a folder that is
# configured already keeps its configuration) and starts the setup on the package, as the
# setup launcher does. With QUELLBOX_ROOT set, Quellbox is installed below that folder. The
# exit status is the setup program's (README, "Installing Quellbox with KVUINST3"); any other
# than 0 is named on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-release}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=OFF
fi
cmake --build "$BUILD" --target quellbox_package -j"$(nproc)"
status=0
scripts/setup-launcher.sh "$BUILD/installer/gui/kvuinst3" "$BUILD/package/quellbox-setup.pkg" || status=$?
case $status in
  0) ;;
  1) echo "setup: cancelled; Quellbox was not installed (status 1)" >&2 ;;
  2) echo "setup: the setup could not start: its command line or the setup package could not be read (status 2)" >&2 ;;
  3) echo "setup: the install stopped on an error (what it had copied is removed again) or finished with a step that failed (the finish page said \"Setup Not Complete\"; the error messages named what is missing) (status 3)" >&2 ;;
  4) echo "setup: the setup needs administrator rights (status 4)" >&2 ;;
  5) echo "setup: the display could not be opened (status 5)" >&2 ;;
  *) echo "setup: the setup program ended with status $status" >&2 ;;
esac
exit $status
