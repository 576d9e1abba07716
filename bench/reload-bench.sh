#!/usr/bin/env bash
# From a saved change of a scene script to the first frame that shows it, in
# authoring mode: plays a copy of a show with demo_windowed --author (under a
# virtual display unless one is given), saves a change to one of its scene
# scripts SAVES times at different times of the show, and reads the latency
# the player reports for each ("the change is on screen ... after it was
# saved"). Prints every figure and their median.
# usage: bench/reload-bench.sh PLAYER SHOW_DIR [SCRIPT] [SAVES] [SECONDS_BETWEEN]
set -euo pipefail

player=${1:?usage: reload-bench.sh PLAYER SHOW_DIR [SCRIPT] [SAVES] [SECONDS_BETWEEN]}
show=${2:?usage: reload-bench.sh PLAYER SHOW_DIR [SCRIPT] [SAVES] [SECONDS_BETWEEN]}
script=${3:-data/knot.ksc}
saves=${4:-20}
between=${5:-7.5}

work=$(mktemp -d)
# The player runs in a process group of its own (with the virtual display),
# which goes as a whole at the end.
trap 'kill -- -"$pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$show" "$work/show"
log="$work/player.log"

cd "$work/show"
if [ -n "${DISPLAY:-}" ] && xset q >/dev/null 2>&1; then
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} setsid "$player" --author >/dev/null 2>"$log" &
else
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} setsid xvfb-run -a -s "-screen 0 800x600x24" \
    "$player" --author >/dev/null 2>"$log" &
fi
pid=$!

reported() { grep -c "the change is on screen" "$log" || true; }

sleep 2
for ((k = 1; k <= saves; k++)); do
  sleep "$between"
  before=$(reported)
  # A visible change: the script gains a line each time.
  printf '// reload-bench save %d\n' "$k" >>"$script"
  for ((wait = 0; wait < 100; wait++)); do
    [ "$(reported)" -gt "$before" ] && break
    sleep 0.1
  done
  echo "save $k: $(grep "the change is on screen" "$log" | tail -1)"
done

grep -o "on screen [0-9.]* s" "$log" | awk '{print $3}' | sort -n | awk '
  { v[NR] = $1 }
  END {
    if (NR == 0) { print "reload-bench: no reload was reported"; exit 1 }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "reload-bench: %d saves, median %.3f s, best %.3f s, worst %.3f s\n", NR, m, v[1], v[NR]
  }'
