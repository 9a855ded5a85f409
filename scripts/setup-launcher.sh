#!/usr/bin/env bash
# Stand-in for the outside setup launcher: copies kvuinst3 into a fresh temporary folder as
# "setup" (under that name it is the setup program, not the uninstaller) and starts it on a
# setup package the way the launcher does. The exit status is the setup program's.
#   scripts/setup-launcher.sh KVUINST3 PACKAGE [OFFSET]
# OFFSET is the byte position of the package's first container in PACKAGE (0 for a package
# file of its own).
# A stop signal (SIGTERM, SIGINT, SIGHUP) sent to the launcher goes on to the setup program,
# which ends in its own way (README); the launcher waits for it, removes its folder and ends
# with its status. One that comes before the setup program has started ends the launcher with
# 1, as Cancel would.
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
# $! is empty until the setup program has been started.
early=
pass_on() {
  if [ -n "${!:-}" ]; then
    kill -s "$1" "$!" 2>/dev/null || true
  else
    early=$1
  fi
  interrupted=1
}
trap 'pass_on TERM' TERM
trap 'pass_on INT' INT
trap 'pass_on HUP' HUP
cp "$program" "$folder/setup"
if [ -n "$early" ]; then exit 1; fi
# Started in the background, so that the launcher takes its signals while it waits, with SIGINT
# and SIGQUIT at their default action again (a script's background command starts with them
# ignored, and the setup program leaves an ignored SIGINT ignored), and in a session of its
# own, so that a signal from the terminal or to the launcher's process group reaches it once,
# from the launcher, and not twice (a second one ends it at once). A background command of a
# script leads no process group, so setsid makes the session without a process of its own:
# $! is the setup program.
( trap - INT QUIT; exec setsid "$folder/setup" -setup "-s:$offset" "-f:$package" ) &
if [ -n "$early" ]; then kill -s "$early" "$!" 2>/dev/null || true; fi
# A signal that interrupts wait makes it return 128 + its number at once, the setup program
# still running: wait again. Once the setup program has ended, wait gives its status, also to
# a second wait.
while :; do
  interrupted=
  status=0
  wait "$!" || status=$?
  if [ -z "$interrupted" ]; then break; fi
done
# The setup program has ended (its process id may be another's soon): a stop signal now changes
# nothing, the folder is removed all the same.
trap '' TERM INT HUP
exit $status
