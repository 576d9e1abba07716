#!/usr/bin/env bash
# Runs the player on the current (virtual) display, takes a screenshot every
# few seconds until the show ends by itself, and stops it after a time limit.
# usage: play-headless.sh PLAYER SHOW_DIR SCREENSHOT_DIR
set -uo pipefail
player=$1 show=$2 shots=$3
interval=${PLAY_SHOT_SECONDS:-5}
limit=${PLAY_LIMIT_SECONDS:-150}

cd "$show"
"$player" > "$shots/stdout.txt" 2> "$shots/stderr.txt" &
pid=$!

elapsed=0 count=0
while kill -0 "$pid" 2>/dev/null && [ "$elapsed" -lt "$limit" ]; do
  sleep "$interval"
  elapsed=$((elapsed + interval))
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
echo "play: the player exited with status $status; its output is in $shots/stdout.txt"
exit "$status"
