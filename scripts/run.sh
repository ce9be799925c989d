#!/usr/bin/env bash
# Builds Vorlix in build/ and starts it from the program folder build/dist/.
#
# On a machine without a display (no DISPLAY), the program runs under Xvfb with the simulated
# instrument of the demo scenario, saves a screenshot of its main window once it is painted, and
# this script says where the screenshot is.
#
#   scripts/run.sh
#   VORLIX_SKIP_DEPS=1 scripts/run.sh     skip the apt-get step (dependencies already installed)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

if [ -z "${VORLIX_SKIP_DEPS:-}" ]; then
  scripts/install-deps.sh
fi

cmake -G Ninja -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$ROOT/build" -j2 vorlix_dist

PROGRAM="$ROOT/build/dist/vorlix"
if [ -n "${DISPLAY:-}" ]; then
  exec "$PROGRAM"
fi

SHOT="$ROOT/build/vorlix-screenshot.png"
rm -f "$SHOT"
export VORLIX_HID_SIM="${VORLIX_HID_SIM:-$ROOT/build/dist/sim/demo.scenario}"
VORLIX_SCREENSHOT="$SHOT" xvfb-run -a -s "-screen 0 1600x1000x24" "$PROGRAM"
if [ -f "$SHOT" ]; then
  echo "No display: Vorlix ran under Xvfb with the simulated instrument ($VORLIX_HID_SIM)."
  echo "Screenshot of the main window: $SHOT"
else
  echo "Vorlix did not produce a screenshot." >&2
  exit 1
fi
