#!/usr/bin/env bash
# Runs a command under a window manager (openbox) on the current X display:
#   scripts/with-openbox.sh <command> [args...]
# openbox first, the command once openbox has started; ends openbox after it
# and exits with the command's status. For run-test.sh --wm and screenshots.sh.
set -u
state=$(mktemp -d "${TMPDIR:-/tmp}/openbox.XXXXXX") || exit 1
openbox --sm-disable --startup "touch $state/ready" >"$state/log" 2>&1 &
wm_pid=$!
stop() {
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  rm -rf "$state"
}
for ((i = 0; i < 300; i++)); do
  [ -e "$state/ready" ] && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$state/log" >&2; stop; exit 1; }
  sleep 0.1
done
[ -e "$state/ready" ] || { echo "with-openbox: openbox did not start" >&2; stop; exit 1; }
"$@"
status=$?
stop
exit $status
