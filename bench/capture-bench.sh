#!/usr/bin/env bash
# Capture speed on a show: demo_capture --video at 60 frames per second at
# 800x600 and at 1920x1080, with where the time goes (--timings), and
# tools/capture-parallel.sh with one job against two on the same frames.
# usage: bench/capture-bench.sh DEMO_CAPTURE SHOW_DIR [FRAMES]
# FRAMES limits each capture (default: the whole show); without an X display
# the captures run under Xvfb. The videos go to a scratch folder, removed at
# the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 DEMO_CAPTURE SHOW_DIR [FRAMES]" >&2; exit 2; }
capture=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
show=$(cd "$2" && pwd)
range=()
[ -z "${3:-}" ] || range=(--frames "$3")

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The summary and timings lines of one capture.
capture_video() {
  local size=$1
  echo "== demo_capture --fps 60 --size $size --video"
  (cd "$show" && "$capture" --fps 60 --size "$size" "${range[@]}" --video "$scratch/$size.mp4" \
    --timings 2>&1 >/dev/null) | tr '\r' '\n' | grep -E '^(captured|timings)'
}

parallel_capture() {
  local jobs=$1 started=$SECONDS
  echo "== tools/capture-parallel.sh --jobs $jobs --fps 60 --video"
  "$top/tools/capture-parallel.sh" --capture "$capture" --show "$show" --jobs "$jobs" --fps 60 \
    "${range[@]}" --video "$scratch/jobs$jobs.mp4" 2>&1 | grep -E 'capturing|made'
  echo "$((SECONDS - started)) s"
}

capture_video 800x600
capture_video 1920x1080
parallel_capture 1
parallel_capture 2
