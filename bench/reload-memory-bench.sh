#!/usr/bin/env bash
# What reading a show again costs in memory, over many reloads in a row: plays
# a copy of a show with demo_windowed --author (under a virtual display unless
# one is given) from START (by default 1:30), pauses it there (with xdotool;
# without it the show plays on), so that every reload steps the show through
# the same frames from its start, saves one of its scene scripts again as soon as the player has
# shown the last save (two versions of it in turn, so the show itself stays
# the same size), and prints the player's resident memory (VmRSS) every STEP
# reloads. Memory held flat shows as figures that stop growing after the
# first hundred reloads; a leak as figures that keep growing.
# usage: bench/reload-memory-bench.sh PLAYER SHOW_DIR [RELOADS] [STEP] [SCRIPT] [START]
set -euo pipefail

usage="usage: reload-memory-bench.sh PLAYER SHOW_DIR [RELOADS] [STEP] [SCRIPT] [START]"
player=$(realpath "${1:?$usage}")
show=${2:?$usage}
reloads=${3:-1000}
step=${4:-100}
script=${5:-data/boxes.ksc}
start=${6:-1:30}

work=$(mktemp -d)
# The player runs in a process group of its own (with the virtual display),
# which goes as a whole at the end.
trap 'kill -- -"$group" 2>/dev/null || true; sleep 1; kill -9 -- -"$group" 2>/dev/null || true
      wait 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$show" "$work/show"
log="$work/player.log"
cd "$work/show"
cp "$script" "$work/first"
{ cat "$work/first"; echo "// reload-memory-bench"; } >"$work/second"

# The player writes its own process id, so that its memory is read and not
# that of the virtual display's wrapper, and its display, for the key that
# pauses it.
run=(sh -c 'echo "$DISPLAY" >"$0.display"; echo "${XAUTHORITY:-}" >"$0.xauthority"; echo $$ >"$0"; exec "$1" --author --start "$2"' "$work/pid" "$player" "$start")
if [ -n "${DISPLAY:-}" ] && xset q >/dev/null 2>&1; then
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} setsid "${run[@]}" >/dev/null 2>"$log" &
else
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} setsid xvfb-run -a -s "-screen 0 800x600x24" \
    "${run[@]}" >/dev/null 2>"$log" &
fi
group=$!

# xdotool on the player's display, with its authority (xvfb-run makes one).
xdo() {
  DISPLAY=$(cat "$work/pid.display") XAUTHORITY=$(cat "$work/pid.xauthority") xdotool "$@"
}
shown() { grep -c "the change is on screen" "$log" || true; }
resident() { awk '/^VmRSS/ {print $2}' "/proc/$(cat "$work/pid")/status"; }

for ((wait = 0; wait < 300; wait++)); do
  [ -s "$work/pid" ] && break
  sleep 0.1
done
sleep 2
# Paused, every reload steps the show to the same frame.
window=
for ((wait = 0; wait < 100; wait++)); do
  window=$(xdo search --name Kestova 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] && xdo key --window "$window" space 2>/dev/null
[ -n "$window" ] || echo "reload-memory-bench: no xdotool window, the show plays on while it reloads"
echo "reloads 0: VmRSS $(resident) kB"
for ((k = 1; k <= reloads; k++)); do
  before=$(shown)
  if ((k % 2)); then cp "$work/second" "$script"; else cp "$work/first" "$script"; fi
  for ((wait = 0; wait < 600; wait++)); do
    [ "$(shown)" -gt "$before" ] && break
    sleep 0.05
  done
  if [ "$(shown)" -le "$before" ]; then
    echo "reload-memory-bench: save $k was never shown; the player's last words:" >&2
    tail -n 5 "$log" >&2
    exit 1
  fi
  ((k % step)) || echo "reloads $k: VmRSS $(resident) kB"
done
