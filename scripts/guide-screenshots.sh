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
rm -f "$WORK/vorlix/db/item.db"* "$WORK/vorlix/log/"*
mkdir -p "$WORK/exports"
# A workbook to import, laid out as Vorlix exports: a heading row, results, a blank row and a
# row whose time is not a time.
/usr/bin/python3 - "$WORK/exports/ward-3.xls" <<'PY'
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet("Sheet1")
heading = ["No.", "Sample index", "Item", "Testing record", "Unit", "Testing time",
           "Sample source", "Sample type"]
rows = [
    [1, "W3-101", "CRP", "12.4", "mg/L", "2021/03/16 09:12:05", "2", "Serum"],
    [2, "W3-102", "CRP", "3.1", "mg/L", "2021-03-16 09:20:41", "2", "Serum"],
    [3, "W3-103", "PCT", "0.52", "ng/mL", "2021/03/16 09:31:17", "1", "Plasma"],
    [None] * 8,
    [5, "W3-105", "PCT", "0.48", "ng/mL", "yesterday", "1", "Plasma"],
    [6, "W3-106", "TSH", "2.95", "mIU/mL", "2021/03/16 10:02:56", "3", "Serum"],
]
for col, text in enumerate(heading):
    sheet.write(0, col, text)
for r, row in enumerate(rows, start=1):
    for col, value in enumerate(row):
        if value is not None:
            sheet.write(r, col, value)
book.save(sys.argv[1])
PY
PROGRAM="$WORK/vorlix/vorlix"
mkdir -m 0700 "$WORK/runtime" "$WORK/config"
export XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config" HOME="$WORK"
export VORLIX_HID_SIM="$WORK/vorlix/sim/demo.scenario"
export LANG=C.UTF-8 TZ=UTC

exec 3<> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
X_PID=$!
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"
openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
sleep 1

# --- helpers -------------------------------------------------------------------------------------
# The main window is placed at (8, 30) in a size that shows every toolbar button; the positions
# below are screen positions in that window, as a person would find them.

# Moves the pointer there in two steps, as a hand does, and clicks.
click_at() {
  local x0=$(($1 > 30 ? $1 - 30 : 0)) y0=$(($2 > 15 ? $2 - 15 : 0))
  xdotool mousemove --sync "$x0" "$y0" sleep 0.15
  xdotool mousemove --sync "$1" "$2" sleep 0.3 click "${3:-1}"
  sleep 0.6
}
key() { xdotool key --delay 90 "$@"; sleep 0.5; }
type_text() { xdotool type --delay 90 "$1"; sleep 0.6; }

# WxH+X+Y of a window's frame: the openbox frame is the window's top-level ancestor.
frame_geometry() {
  local id=$1 parent
  while parent=$(xwininfo -children -id "$id" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
        [ -n "$parent" ] && [ "$(xwininfo -id "$parent" | grep -c 'root window')" = 0 ]; do
    id=$parent
  done
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d", w, h, x, y}'
}

# Saves a window with its frame (the main window by default; dialogs open over it) as
# docs/images/<name>.png, in 256 colours to keep the files small.
shot() {
  local name=$1 window=${2:-$MAIN}
  sleep 1
  import -silent -window root -crop "$(frame_geometry "$window")" +repage -strip -colors 256 \
    "PNG8:$OUT/$name.png"
  echo "  $name.png"
}

# Toolbar buttons.
AUTO_IMPORT="83 85"; LOCAL_IMPORT="209 85"; EDIT="587 85"; EXPORT="713 85"; DELETE="839 85"
RENAME="965 85"; TREND="1090 85"
# Search panel and list.
ITEM_FIELD="160 146"; DATE_FROM_YEAR="140 174"; SEARCH="629 173"
row_y() { echo $((229 + 20 * ($1 - 1))); }

# --- the pictures --------------------------------------------------------------------------------
mkdir -p "$OUT"
echo "Pictures in $OUT:"
"$PROGRAM" >"$WORK/vorlix.out" 2>&1 &
VORLIX_PID=$!
MAIN=$(xdotool search --sync --onlyvisible --name '^Vorlix$' | head -n1)
xdotool windowmove --sync "$MAIN" 8 30 windowsize --sync "$MAIN" 1300 680
sleep 2
shot main-window

# Reading the instrument: the demo instrument holds 66 results (36 + 30).
click_at $AUTO_IMPORT
sleep 2.5
shot auto-import-progress
sleep 10
shot auto-import

# Finding results: completion of the item, then a date range back to the demo's results.
click_at $ITEM_FIELD
type_text "C"
sleep 1
shot search-completion
click_at 114 190                       # "CRP" in the popup
click_at $DATE_FROM_YEAR
key Home Down Down Down Down Down Down  # six years back
click_at $SEARCH
sleep 1.5
shot search-results

# Correcting a result: select a row, Edit.
click_at 300 "$(row_y 1)"
click_at $EDIT
shot edit
# Correct the value and save: the change goes into the record's history.
xdotool mousemove --sync 645 276 sleep 0.3 click --repeat 3 1
type_text "9.5"
click_at 560 452                       # Save
sleep 1
key Return                             # "Revise successfully"

# Checked rows for export, rename and delete.
for row in 1 2 3; do click_at 18 "$(row_y "$row")"; done
click_at $EXPORT
shot export
type_text "$WORK/exports"
key Return
sleep 1
shot export-name
key Escape
click_at $RENAME
shot rename
key Escape
click_at $DELETE
shot delete
key Escape

# The trend chart of the selected row's item.
click_at 300 "$(row_y 2)"
click_at $TREND
sleep 2
TREND_WINDOW=$(xdotool search --onlyvisible --name 'Trend' | tail -n1)
[ -n "$TREND_WINDOW" ] && shot trend "$TREND_WINDOW"
xdotool windowclose "$TREND_WINDOW" 2>/dev/null || key ctrl+w
sleep 1

# The history of the corrected result.
click_at 300 "$(row_y 1)"
click_at 118 38                        # Datamanager
click_at 122 149                       # History
shot history
key Escape

# Importing a workbook: choose it, look at the preview, import, read the summary.
click_at $LOCAL_IMPORT
sleep 1
type_text "$WORK/exports/ward-3.xls"
key Return
sleep 1.5
shot import-preview
key alt+i
sleep 2
shot import-summary
key Return
sleep 1
sleep 0.5

# A report of the checked rows.
for row in 1 2; do click_at 18 "$(row_y "$row")"; done
click_at 193 38                        # Report
click_at 240 127                       # Make report...
sleep 1
shot report
key Escape
