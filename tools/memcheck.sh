#!/usr/bin/env bash
# Plays the bundled show under valgrind's memcheck (without sanitizers, with
# debug information) on a virtual display for SECONDS (default 240), then
# presses Escape, and prints memcheck's error and leak summaries. Reports
# that belong to SDL, X and the GL driver are suppressed (tools/memcheck.supp
# says why, one by one). The full report is left in build-vg/memcheck.log.
# usage: tools/memcheck.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
seconds=${1:-240}

tools/install-deps.sh
command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed" >&2; exit 1; }
cmake -S . -B build-vg -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVA_TESTS=OFF -DKESTOVA_SANITIZE=OFF >/dev/null
cmake --build build-vg -j2 --target demo_windowed >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r show "$work/show"
log=$top/build-vg/memcheck.log

cat >"$work/run.sh" <<EOF
cd "$work/show"
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 valgrind --tool=memcheck --leak-check=full --keep-debuginfo=yes \\
  --suppressions="$top/tools/memcheck.supp" --num-callers=30 --error-limit=no --log-file="$log" "$top/build-vg/demo_windowed" >/dev/null 2>&1 &
pid=\$!
for _ in \$(seq 1 $seconds); do kill -0 \$pid 2>/dev/null || break; sleep 1; done
if kill -0 \$pid 2>/dev/null; then
  window=\$(xdotool search --name Kestova 2>/dev/null | head -n 1)
  [ -n "\$window" ] && xdotool key --window "\$window" Escape
fi
wait \$pid
EOF
echo "memcheck: playing the show under valgrind for up to $seconds s"
xvfb-run -a -s "-screen 0 800x600x24 -noreset" bash "$work/run.sh" || true
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost" "$log" | sed 's/^==[0-9]*== *//'
