#!/usr/bin/env bash
# How far the player's flashes run from their sound, end to end: runs the
# sync measurement (tests/e2e/SyncEndToEndTest.cpp) RUNS times and prints
# each run's figures, then per sound route the runs' medians and the worst
# flash of all. Each run plays a show of 28 clicks, each with a white flash
# on its row, through a PulseAudio server of its own (SDL's PulseAudio
# output, and SDL's ALSA output into ALSA's PulseAudio plug-in) under a
# virtual display of its own; a figure is when a flash reached the screen
# minus when its click left the server, negative when the picture came
# first. The goal is a median within 5 ms and every flash within 17 ms (a
# frame at 60 frames per second). A run takes about 15 s; other work on the
# machine shows in the figures, so run it on an idle one.
# usage: bench/sync-latency.sh E2E_TESTS [RUNS] [pulse|alsa|all]
#   E2E_TESTS: the built end-to-end test program, build-tests/tests/e2e_tests
set -euo pipefail

usage="usage: sync-latency.sh E2E_TESTS [RUNS] [pulse|alsa|all]"
program=${1:?$usage}
runs=${2:-5}
route=${3:-all}
case "$route" in
  pulse | alsa) filter="SoundRoutes/SyncEndToEnd.*/$route" ;;
  all) filter="SoundRoutes/SyncEndToEnd.*" ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
command -v pulseaudio >/dev/null ||
  { echo "sync-latency: pulseaudio is not installed; tools/install-deps.sh installs it" >&2; exit 1; }

log=$(mktemp)
figures=$(mktemp)
trap 'rm -f "$log" "$figures"' EXIT
# A run that misses the goal fails its test; its figures count all the same.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$program" --gtest_filter="$filter" \
  --gtest_repeat="$runs" >"$log" 2>&1 || true
grep '^sync ' "$log" | tee "$figures" || true
if [ ! -s "$figures" ]; then
  echo "sync-latency: no run came as far as its figures:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi

# "sync pulse: 28 flashes, 28 clicks, 28 pairs: median -31.4 ms, sd 2.1 ms, worst -40.4 ms (...)"
awk '
  {
    route = $2; sub(":", "", route)
    for (i = 3; i < NF; i++) {
      if ($i == "median") median = $(i + 1) + 0
      if ($i == "worst") worst = $(i + 1) + 0
    }
    n = ++count[route]
    medians[route, n] = median
    if (n == 1 || (worst < 0 ? -worst : worst) > (worstOf[route] < 0 ? -worstOf[route] : worstOf[route]))
      worstOf[route] = worst
  }
  END {
    for (route in count) {
      n = count[route]
      for (i = 1; i <= n; i++)
        for (j = i + 1; j <= n; j++)
          if (medians[route, j] < medians[route, i]) {
            t = medians[route, i]; medians[route, i] = medians[route, j]; medians[route, j] = t
          }
      middle = n % 2 ? medians[route, (n + 1) / 2] : (medians[route, n / 2] + medians[route, n / 2 + 1]) / 2
      printf "%s: %d runs, median of the medians %.1f ms (%.1f to %.1f ms), worst flash %.1f ms\n",
        route, n, middle, medians[route, 1], medians[route, n], worstOf[route]
    }
  }' "$figures"
