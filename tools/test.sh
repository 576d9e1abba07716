#!/usr/bin/env bash
# Installs what is missing, builds the player, every test and the benchmarks
# with AddressSanitizer and UndefinedBehaviorSanitizer, builds the fuzz
# harnesses with clang and replays their corpora, and runs all tests under a
# virtual X display (Xvfb with Mesa's software GL). Arguments go to ctest:
# `tools/test.sh -L gl` runs the GL tests alone (labels: unit, gl, e2e).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVA_SANITIZE=ON -DKESTOVA_BENCH=ON
cmake --build build-tests -j2
# Benchmarks are only compiled here, so they cannot rot unnoticed; the fuzz
# harnesses are built and run once over their seeds and kept findings.
xvfb-run -a -s "-screen 0 800x600x24 -noreset" tools/fuzz.sh replay
cd build-tests
# Leak checking is switched on per test program (see tests/CMakeLists.txt).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --output-on-failure -j2 "$@"
