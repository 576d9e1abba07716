#!/usr/bin/env bash
# Plays the bundled show for a long time on a virtual display and samples the
# player's memory (resident set) and open files as it goes, to show that
# neither grows. The order repeats the show's scenes to its 255-name limit and
# Return moves on every few seconds once the soundtrack has run out.
# usage: tools/soak.sh [SECONDS]   (default 600)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
seconds=${1:-600}
step=${SOAK_SAMPLE_SECONDS:-10}

tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTOVA_TESTS=OFF -DKESTOVA_SANITIZE=OFF >/dev/null
cmake --build build -j2 --target demo_windowed >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r show "$work/show"
read -r -a scenes < <(sed -n 's/^scenes //p' show/data/globals.ksc | tr -d '\r')
order=()
while [ $((${#order[@]} + ${#scenes[@]})) -le 255 ]; do order+=("${scenes[@]}"); done
sed -i "s/^scenes .*/scenes ${order[*]}/" "$work/show/data/globals.ksc"

cat >"$work/run.sh" <<EOF
cd "$work/show"
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 "$top/build/demo_windowed" >/dev/null 2>&1 &
pid=\$!
printf '%8s %10s %6s\n' seconds "rss kB" files
for elapsed in \$(seq 0 $step $seconds); do
  kill -0 \$pid 2>/dev/null || { echo "soak: the player ended after \$elapsed s"; break; }
  rss=\$(awk '/^VmRSS:/ { print \$2 }' /proc/\$pid/status)
  files=\$(ls /proc/\$pid/fd | wc -l)
  printf '%8d %10d %6d\n' \$elapsed \$rss \$files
  window=\$(xdotool search --name Kestova 2>/dev/null | head -n 1)
  [ -n "\$window" ] && xdotool key --window "\$window" Return 2>/dev/null
  sleep $step
done
window=\$(xdotool search --name Kestova 2>/dev/null | head -n 1)
[ -n "\$window" ] && xdotool key --window "\$window" Escape
wait \$pid
EOF
xvfb-run -a -s "-screen 0 800x600x24 -noreset" bash "$work/run.sh"
