#!/usr/bin/env bash
# Frame time of the player on single scenes of a show, set beside a replay of
# the same frames from a GL trace: the ratio shows what the engine adds on top
# of the GL work. Each scene plays alone, without music, in a copy of the show
# folder, under a virtual display of the window's size.
# usage: tools/frame-bench.sh [SCENE ...]   (default: every scene of the order)
# FRAMES sets the number of timed frames (default 600), SIZE the window
# (default 800x600; another size draws the 4:3 picture as large as fits),
# BUILD the release build folder to use (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
frames=${FRAMES:-600}
size=${SIZE:-800x600}
build=${BUILD:-build-bench}

tools/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTOVA_BENCH=ON -DKESTOVA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target frame_bench >/dev/null
bench=$top/$build/bench/frame_bench

scenes=("$@")
if [ ${#scenes[@]} -eq 0 ]; then
  read -r -a scenes < <(sed -n 's/^scenes //p' show/data/globals.ksc | tr -d '\r')
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
display() { xvfb-run -a -s "-screen 0 ${size}x24 -noreset" "$@"; }

echo "$frames frames at $size"
printf '%-12s %12s %12s %8s\n' scene "player ms" "replay ms" ratio
for scene in "${scenes[@]}"; do
  show=$work/$scene
  cp -r show "$show"
  # The scene alone, without music: no sync value ends or changes it.
  sed -i -e '/^music /d' -e "s/^scenes .*/scenes $scene/" "$show/data/globals.ksc"

  player=$(SDL_AUDIODRIVER=dummy display "$bench" "$show" "$frames" "$size" 2>&1 >/dev/null |
           sed -n 's/.*, \([0-9.]*\) ms a frame/\1/p')
  SDL_AUDIODRIVER=dummy display apitrace trace -o "$work/$scene.trace" "$bench" "$show" "$frames" "$size" \
    >/dev/null 2>&1
  replay=$(display glretrace --benchmark "$work/$scene.trace" 2>&1 |
           sed -n 's/^Rendered \([0-9]*\) frames in \([0-9.]*\) secs.*/\1 \2/p' |
           awk '{ printf "%.3f", 1000 * $2 / $1 }')
  ratio=$(awk -v p="$player" -v r="$replay" 'BEGIN { printf "%.2f", p / r }')
  printf '%-12s %12s %12s %8s\n' "$scene" "$player" "$replay" "$ratio"
  rm -f "$work/$scene.trace"
done
