#!/usr/bin/env bash
# How steadily and at what cost the player draws: plays a show (the whole of
# it unless SECONDS is given) once without options and once each with
# --max-fps 60, --vsync --max-fps 60 and --party, each under a virtual
# display of its own with SDL's dummy sound driver, and prints for each the
# CPU time of the whole run (user + system) and its frames as they reached
# the display: how many a second, and the median and 99th percentile of the
# time between two. The frames are watched from outside the player
# (frame_watch, through the display's DAMAGE reports), so the player runs
# as it ships. Build both with -DKESTOVA_BENCH=ON, best without sanitizers:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTOVA_BENCH=ON -DKESTOVA_TESTS=OFF
#   cmake --build build-rel -j2 --target demo_windowed frame_watch
#   bench/pacing-bench.sh build-rel/demo_windowed show [SECONDS]
# With SECONDS the player is stopped (SIGINT, a quit) after that long.
# On a busy machine a player that sleeps between frames wakes late whenever
# other processes hold the cores: REALTIME=1 runs the capped cases (and their
# display) under SCHED_RR (chrt, as root), so that their figures show the
# pacing rather than the machine's load. The case without options never
# sleeps and always runs as usual.
set -euo pipefail

usage="usage: pacing-bench.sh PLAYER SHOW_DIR [SECONDS]"
player=$(realpath "${1:?$usage}")
show=${2:?$usage}
seconds=${3:-}
watch=${FRAME_WATCH:-$(dirname "$player")/bench/frame_watch}
[ -x "$watch" ] || { echo "pacing-bench: no frame_watch at $watch (FRAME_WATCH names it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run on a display of its own: the watcher first, so it sees the
# window's first frame, then the player under time(1).
run_case() {
  local options=$1
  local priority=()
  [ -n "${REALTIME:-}" ] && [ -n "$options" ] && priority=(chrt -r 1)
  SDL_AUDIODRIVER=dummy "${priority[@]}" xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
    watch=$1 player=$2 seconds=$3 work=$4 options=$5
    "$watch" >"$work/frames.txt" 2>&1 &
    watcher=$!
    stop=()
    [ -n "$seconds" ] && stop=(timeout -s INT "$seconds")
    # shellcheck disable=SC2086
    /usr/bin/time -f "%U %S" -o "$work/cpu.txt" "${stop[@]}" "$player" $options >/dev/null 2>&1 || true
    wait "$watcher" || true
  ' pacing-bench "$watch" "$player" "$seconds" "$work" "$options"
  local cpu frames
  # time(1) puts a line before its figures when the player's status is not 0.
  cpu=$(tail -n 1 "$work/cpu.txt" | awk '{ printf "%.1f", $1 + $2 }')
  frames=$(cat "$work/frames.txt")
  printf '%-22s %8s   %s\n' "${options:-(no options)}" "$cpu" "$frames"
}

cd "$show"
printf '%-22s %8s   %s\n' options "CPU s" "frames at the display"
for options in "" "--max-fps 60" "--vsync --max-fps 60" "--party"; do
  run_case "$options"
done
