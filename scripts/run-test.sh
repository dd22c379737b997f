#!/usr/bin/env bash
# Runs one test binary in a clean environment: private TMPDIR, UTC, C.UTF-8,
# Qt offscreen; with --xvfb under a virtual X server for OpenGL; with --wm
# (after --xvfb) also under a window manager (openbox) on that server.
set -u
xvfb=0 wm=0
if [ "${1:-}" = "--xvfb" ]; then xvfb=1; shift; fi
if [ "${1:-}" = "--wm" ]; then wm=1; shift; fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/ort-test.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp" TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-qt.supp:print_suppressions=0}"
if [ $xvfb -eq 1 ]; then
  # OpenGL through Mesa's software renderer on the X server's GLX.
  export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
  if [ $wm -eq 1 ]; then
    command -v openbox >/dev/null || { echo "run-test: openbox missing (scripts/install-deps.sh)" >&2; exit 1; }
    # Tells a test that a window manager frames (and maximises) its windows.
    export ORT_TEST_WM=1
    set -- bash "$(dirname "$0")/with-openbox.sh" "$@"
  fi
  xvfb-run -a -s "-screen 0 ${ORT_XVFB_SCREEN:-1280x1024x24} +extension GLX" "$@"
  exit $?
fi
"$@"
