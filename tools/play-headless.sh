#!/usr/bin/env bash
# Runs the player on the current (virtual) display, takes a screenshot every
# few seconds until the show ends by itself, and stops it after a time limit.
# The player's echo lines are saved; the torus knot's debugging lines ("n2:"
# and "b:", 16,080 a frame, hundreds of megabytes a minute) are only counted.
# usage: play-headless.sh PLAYER SHOW_DIR SCREENSHOT_DIR
set -uo pipefail
player=$1 show=$2 shots=$3
interval=${PLAY_SHOT_SECONDS:-5}
limit=${PLAY_LIMIT_SECONDS:-240}

# Passes every line but the knot's debugging lines, and ends with their count.
drop_debug_lines() {
  LC_ALL=C awk '/^(n2|b):/ { debug++; next } { print; fflush() }
                END { printf "play: %d torus knot debugging lines left out\n", debug }'
}

pipe_dir=$(mktemp -d)
trap 'rm -rf "$pipe_dir"' EXIT
mkfifo "$pipe_dir/stdout"
drop_debug_lines < "$pipe_dir/stdout" > "$shots/stdout.txt" &
filter=$!

cd "$show"
"$player" > "$pipe_dir/stdout" 2> "$shots/stderr.txt" &
pid=$!

# Times are real seconds since the player started, so a shot's time says
# where in the show it was taken however long the shots themselves take.
started=$SECONDS elapsed=0 count=0
while kill -0 "$pid" 2>/dev/null && [ "$elapsed" -lt "$limit" ]; do
  sleep "$interval"
  elapsed=$((SECONDS - started))
  count=$((count + 1))
  if kill -0 "$pid" 2>/dev/null; then
    import -window root "$(printf '%s/frame-%03d.png' "$shots" "$count")" 2>/dev/null &&
      echo "play: $(printf 'frame-%03d.png' "$count") at ${elapsed} s"
  fi
done

if kill -0 "$pid" 2>/dev/null; then
  echo "play: stopping the show after ${limit} s"
  window=$(xdotool search --name Kestova 2>/dev/null | head -n 1)
  [ -n "$window" ] && xdotool key --window "$window" Escape
  for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
  kill "$pid" 2>/dev/null
fi
wait "$pid"
status=$?
wait "$filter"
tail -n 1 "$shots/stdout.txt"
echo "play: the player exited with status $status; its output is in $shots/stdout.txt"
exit "$status"
