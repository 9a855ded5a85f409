#!/usr/bin/env bash
# Stand-in for the outside setup launcher: copies kvuinst3 into a fresh temporary folder as
# "setup" (under that name it is the setup program, not the uninstaller) and starts it on a
# setup package the way the launcher does. The exit status is the setup program's.
#   scripts/setup-launcher.sh KVUINST3 PACKAGE [OFFSET]
# OFFSET is the byte position of the package's first container in PACKAGE (0 for a package
# file of its own).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 KVUINST3 PACKAGE [OFFSET]" >&2
  exit 2
fi
program=$1
package=$(realpath "$2")
offset=${3:-0}
folder=$(mktemp -d "${TMPDIR:-/tmp}/kvsetup.XXXXXX")
trap 'rm -rf "$folder"' EXIT
cp "$program" "$folder/setup"
status=0
"$folder/setup" -setup "-s:$offset" "-f:$package" || status=$?
exit $status
