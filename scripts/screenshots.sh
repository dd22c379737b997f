#!/usr/bin/env bash
# Screenshots of the program at work on a generated tour:
#   scripts/screenshots.sh <folder>
# writes main-window.png, hotspot-editor.png and preview.png into <folder>,
# main-window-fr.png: the program once more under a French locale, and
# main-window-1366x768.png: the window maximised on a 1366 x 768 screen
# under a window manager (openbox), which must hold it whole.
# The program runs on a virtual X server (1920 x 1200, Mesa's software
# OpenGL) with its own settings folder and opens a tour of three grid
# panoramas; xdotool clicks the first thumbnail, sends each editor to full
# screen with a double click (Move mode) and back, and quits through the
# File menu. Fails when the program dies, "tour.ort" never shows in the title
# or a picture is flat or misses the panorama's colours.
# ORT_BUILD_DIR names a built tree (default build/app, built here when the
# program or the helpers are missing).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--session" ] && [ "${1:-}" != "--laptop-session" ]; then
  [ $# -eq 1 ] || { echo "usage: scripts/screenshots.sh <folder>" >&2; exit 2; }
  mkdir -p "$1"
  out=$(cd "$1" && pwd)
  build=${ORT_BUILD_DIR:-$root/build/app}
  case "$build" in /*) ;; *) build=$root/$build ;; esac
  if [ ! -x "$build/app/OrbistoTour" ] || [ ! -x "$build/tools/screenshots/screen_grabber" ]; then
    bash "$root/scripts/install-deps.sh"
    bash "$root/scripts/build.sh" "$build" -DORT_BUILD_TESTS=OFF -DORT_BUILD_BENCH=OFF
  fi
  for tool in xvfb-run xdotool; do
    command -v $tool >/dev/null || { echo "screenshots: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
  done
  work=$(mktemp -d "${TMPDIR:-/tmp}/ort-screenshots.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  "$build/tools/screenshots/make_screenshot_tour" "$work/tour" >"$work/tour.log" 2>&1 ||
    { cat "$work/tour.log" >&2; exit 1; }
  rm -f "$out/main-window.png" "$out/hotspot-editor.png" "$out/preview.png" "$out/last-seen.png" \
    "$out/main-window-fr.png"
  locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$' ||
    { echo "screenshots: locale fr_FR.UTF-8 missing (scripts/install-deps.sh)" >&2; exit 1; }
  export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
  xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX" \
    bash "$0" --session "$build" "$work" "$out" || exit $?

  # A laptop's screen (1366 x 768) with a window manager (openbox): the
  # maximised window, whole, into main-window-1366x768.png.
  command -v openbox >/dev/null || { echo "screenshots: openbox missing (scripts/install-deps.sh)" >&2; exit 1; }
  rm -f "$out/main-window-1366x768.png"
  xvfb-run -a -s "-screen 0 1366x768x24 +extension GLX" \
    bash "$root/scripts/with-openbox.sh" bash "$0" --laptop-session "$build" "$work" "$out" || exit $?
  exit 0
fi

# On the virtual X server (the laptop's under openbox).
session=$1 build=$2 work=$3 out=$4
app=$build/app/OrbistoTour
grabber=$build/tools/screenshots/screen_grabber
log=$work/program.log
[ "$session" = --laptop-session ] && log=$work/laptop.log
cd "$work/tour"

fail() {
  echo "screenshots: $*" >&2
  echo "--- program output (last lines) ---" >&2
  tail -n 30 "$log" >&2 || true
  # The last picture looked at, for the reader of the failure.
  [ -f "$work/probe.png" ] && cp "$work/probe.png" "$out/last-seen.png" && echo "screenshots: last picture in $out/last-seen.png" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}
alive() {
  kill -0 "$pid" 2>/dev/null || { wait "$pid" && status=0 || status=$?; fail "the program died (status $status) $*"; }
}
grab() { "$grabber" save "$1" "$2" >/dev/null || fail "could not grab $1"; }
# locate <picture> <x> <y> <w> <h>: sets bx by bw bh, the box showing the first panorama.
locate() {
  local box
  box=$("$grabber" locate "$1" 1 "$2" "$3" "$4" "$5" 2>/dev/null) || return 1
  read -r bx by bw bh <<<"$box"
}
# Waits (up to $2 seconds) until the first panorama shows in the region $3..$6 of window $1.
await() {
  local i
  for ((i = 0; i < $2 * 2; i++)); do
    alive "while waiting for $7"
    grab "$1" "$work/probe.png"
    locate "$work/probe.png" "$3" "$4" "$5" "$6" && return 0
    sleep 0.5
  done
  fail "$7 never showed the first panorama"
}
double_click() {
  xdotool mousemove --sync "$1" "$2" click --repeat 2 --delay 120 1
}

# start <what>: starts the program on the tour and waits until the title names
# the project and the start-up splash (three seconds on top) has faded; sets
# pid, window and its place wx wy ww wh. The environment reaches the program.
start() {
  local i
  "$app" "$work/tour/tour.ort" >"$log" 2>&1 &
  pid=$!
  window=""
  for ((i = 0; i < 600; i++)); do
    alive "$1before its window showed"
    window=$(xdotool search --onlyvisible --name 'tour\.ort' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "$1\"tour.ort\" never showed in the title"
  sleep 4.5
  alive "$1after the splash"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}
# quit <what>: quits through the File menu (its last entry is Exit); the
# program must end cleanly.
quit() {
  local i
  xdotool mousemove --sync $((wx + 15)) $((wy + 10)) click 1
  sleep 0.5
  xdotool key Up Return
  for ((i = 0; i < 200; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$1the program did not quit"
  wait "$pid" && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "$1the program ended with status $status"
}

if [ "$session" = --laptop-session ]; then
  # A failure here shows its own last picture, not the first session's.
  rm -f "$work/probe.png"
  start "(1366 x 768) "
  # The whole window on the screen (xdotool's position counts openbox's frame
  # twice: the size is what tells).
  [ "$ww" -le 1366 ] && [ "$wh" -lt 768 ] ||
    fail "(1366 x 768) the window ($ww x $wh) does not fit the screen"
  # The first thumbnail clicked: the editors and the docks fill with its values.
  await root 15 0 0 910 384 "(1366 x 768) the board"
  xdotool mousemove --sync $((bx + bw / 5)) $((by + bh / 5)) click 1
  # The 3D preview, in the lower right, shows it once its faces are drawn.
  for ((i = 0; i < 60; i++)); do
    grab root "$work/probe.png"
    locate "$work/probe.png" 683 384 683 384 && break
    sleep 0.5
  done
  sleep 1
  grab root "$out/main-window-1366x768.png"
  "$grabber" check "$out/main-window-1366x768.png" || fail "(1366 x 768) main-window-1366x768.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "screenshots: main-window-1366x768.png in $out"
  exit 0
fi

start ""

# A click on the first thumbnail, on the board in the upper left of the window.
await "$window" 15 0 0 $((ww * 2 / 3)) $((wh / 2)) "the board"
xdotool mousemove --sync $((wx + bx + bw / 5)) $((wy + by + bh / 5)) click 1
# The hotspot editor lies in the lower left, the 3D preview in the lower right.
await "$window" 30 0 $((wh / 2)) $((ww / 2)) $((wh / 2)) "the hotspot editor"
ex=$((wx + bx + bw / 4)) ey=$((wy + by + bh / 4))
await "$window" 60 $((ww / 2)) $((wh / 2)) $((ww / 2)) $((wh / 2)) "the 3D preview"
px=$((wx + bx + bw / 4)) py=$((wy + by + bh / 4))
sleep 1
grab "$window" "$out/main-window.png"

# Each editor to full screen and back: the screen then shows much of the first
# panorama, then not.
# (The hotspot editor darkens the picture outside its working band: a quarter
# of the screen in the panorama's own colours is full screen.)
covered() {
  grab root "$work/probe.png"
  "$grabber" check "$work/probe.png" 1 25 >/dev/null 2>&1
}
shoot_full_screen() {
  local x=$1 y=$2 name=$3 what=$4 i
  double_click "$x" "$y"
  for ((i = 0; i < 60; i++)); do
    alive "while $what went full screen"
    covered && break
    sleep 0.5
  done
  covered || fail "$what did not go full screen"
  sleep 1
  grab root "$out/$name"
  double_click 480 600
  for ((i = 0; i < 60; i++)); do
    alive "while $what came back"
    covered || return 0
    sleep 0.5
  done
  fail "$what did not come back from full screen"
}
shoot_full_screen "$ex" "$ey" hotspot-editor.png "the hotspot editor"
shoot_full_screen "$px" "$py" preview.png "the 3D preview"

"$grabber" check "$out/main-window.png" || fail "main-window.png"
"$grabber" check "$out/hotspot-editor.png" 1 25 || fail "hotspot-editor.png"
"$grabber" check "$out/preview.png" 1 25 || fail "preview.png"

quit ""

# --- French: the same tour under fr_FR.UTF-8, its first panorama selected so
# that every dock shows its texts; quits through the Fichier menu.
LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 start "(French) "
await "$window" 15 0 0 $((ww * 2 / 3)) $((wh / 2)) "(French) the board"
xdotool mousemove --sync $((wx + bx + bw / 5)) $((wy + by + bh / 5)) click 1
await "$window" 60 $((ww / 2)) $((wh / 2)) $((ww / 2)) $((wh / 2)) "(French) the 3D preview"
sleep 1
grab "$window" "$out/main-window-fr.png"
"$grabber" check "$out/main-window-fr.png" || fail "main-window-fr.png"
quit "(French) "
# --- end of French

echo "screenshots: main-window.png, hotspot-editor.png, preview.png and main-window-fr.png in $out"
