#!/usr/bin/env bash
# Makes the pictures of the user's guide (docs/images/*.png) from the real program.
#
# Vorlix runs from a scratch copy of the program folder under Xvfb with the openbox window
# manager and the simulated instrument of the demo scenario; xdotool moves the pointer and types
# as a person would, and ImageMagick takes each picture. Run it after the README's set-up, and
# again whenever the window changes:
#
#   scripts/guide-screenshots.sh
#   VORLIX_SKIP_BUILD=1 ...     use the program already built in build/dist
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT="$ROOT/docs/images"

for tool in Xvfb openbox xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

if [ -z "${VORLIX_SKIP_BUILD:-}" ]; then
  cmake -G Ninja -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C "$ROOT/build" -j2 vorlix_dist
fi

WORK=$(mktemp -d)
cleanup() {
  [ -n "${VORLIX_PID:-}" ] && kill "$VORLIX_PID" 2>/dev/null || true
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "${X_PID:-}" ] && kill "$X_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# A program folder of its own: the demo database is made in it, nothing of build/dist changes.
cp -a "$ROOT/build/dist" "$WORK/vorlix"
PROGRAM="$WORK/vorlix/vorlix"
mkdir -m 0700 "$WORK/runtime" "$WORK/config"
export XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config" HOME="$WORK"
export VORLIX_HID_SIM="$WORK/vorlix/sim/demo.scenario"
export LANG=C.UTF-8 TZ=UTC

exec 3<> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
X_PID=$!
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"
openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
sleep 1

# --- helpers -------------------------------------------------------------------------------------

# The main window's id, once it is mapped.
main_window() { xdotool search --sync --onlyvisible --name '^Vorlix$' | head -n1; }

# Pointer to (x, y) inside the main window's client area, moving as a hand does, then a click.
click_at() {
  local x=$1 y=$2
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  xdotool mousemove --sync $((X + x - 40)) $((Y + y - 20)) sleep 0.15
  xdotool mousemove --sync $((X + x)) $((Y + y)) sleep 0.3 click 1
  sleep 0.5
}

type_text() { xdotool type --delay 60 "$1"; sleep 0.3; }
key() { xdotool key --delay 80 "$@"; sleep 0.4; }

# Saves the main window with its frame (dialogs open over it) as docs/images/<name>.png.
shot() {
  local name=$1
  sleep 0.8
  import -silent -window root -crop "$(frame_geometry)" +repage -strip -colors 256 \
    "PNG8:$OUT/$name.png"
  echo "  $name.png"
}

# WxH+X+Y of the main window's frame: the openbox frame is the window's top-level ancestor.
frame_geometry() {
  local id=$MAIN parent
  while parent=$(xwininfo -children -id "$id" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
        [ -n "$parent" ] && [ "$(xwininfo -id "$parent" | grep -c 'root window')" = 0 ]; do
    id=$parent
  done
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d", w, h, x, y}'
}

# --- the pictures --------------------------------------------------------------------------------
mkdir -p "$OUT"
"$PROGRAM" >"$WORK/vorlix.out" 2>&1 &
VORLIX_PID=$!
MAIN=$(main_window)
xdotool windowmove --sync "$MAIN" 8 30 windowsize --sync "$MAIN" 1100 640
sleep 1
echo "Pictures in $OUT:"
shot main-window
