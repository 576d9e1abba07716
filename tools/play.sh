#!/usr/bin/env bash
# Installs what is missing, builds the player, the offline capture and the
# authoring tools, and plays the bundled show.
# With an X display the show opens in a window; without one it plays under a
# virtual display (Xvfb) and saves screenshots to screenshots/ as it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTOVA_TESTS=OFF -DKESTOVA_SANITIZE=OFF
cmake --build build -j2 --target demo_windowed demo_fullscreen demo_capture \
  script_checker sync_timeline curve_tool

if [ -n "${DISPLAY:-}" ] && xset q >/dev/null 2>&1; then
  cd show
  exec "$top/build/demo_windowed"
fi

echo "play: no display found; playing the show under Xvfb, screenshots go to screenshots/"
rm -rf screenshots
mkdir -p screenshots
exec xvfb-run -a -s "-screen 0 800x600x24 -noreset" tools/play-headless.sh "$top/build/demo_windowed" "$top/show" "$top/screenshots"
