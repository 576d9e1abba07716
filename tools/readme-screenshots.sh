#!/usr/bin/env bash
# Remakes the README's scene pictures: plays the bundled show through the run
# command's headless mode (tools/play.sh without a display, a screenshot every
# two seconds) and keeps, for each scene of the order, the shot nearest the
# middle of its time, scaled to 320 x 240 and 256 colours, as doc/screenshots/SCENE.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scene_seconds=15.36  # two 64-row patterns at speed 6 and 125 BPM
settle_seconds=9     # into the scene: its fade-in is over, its syncs have begun

log=$(mktemp)
trap 'rm -f "$log"' EXIT
env -u DISPLAY PLAY_SHOT_SECONDS=2 tools/play.sh | tee "$log"

mkdir -p doc/screenshots
read -r -a scenes < <(sed -n 's/^scenes //p' show/data/globals.ksc | tr -d '\r')
for k in "${!scenes[@]}"; do
  wanted=$(awk -v k="$k" -v s="$scene_seconds" -v o="$settle_seconds" 'BEGIN { print k * s + o }')
  # "play: frame-NNN.png at S s" lines: the shot whose time is nearest.
  shot=$(awk -v t="$wanted" '$1 == "play:" && $3 == "at" {
           d = $4 - t; if (d < 0) d = -d
           if (best == "" || d < bestd) { best = $2; bestd = d } }
         END { print best }' "$log")
  [ -n "$shot" ] || { echo "readme-screenshots: no shot near ${wanted} s" >&2; exit 1; }
  convert "screenshots/$shot" -resize 320x240 -strip "PNG8:doc/screenshots/${scenes[$k]}.png"
  echo "readme-screenshots: ${scenes[$k]} from $shot (wanted ${wanted} s)"
done
