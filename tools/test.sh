#!/usr/bin/env bash
# Installs what is missing, builds the player and every test with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs all tests under a
# virtual X display (Xvfb with Mesa's software GL).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVA_SANITIZE=ON
cmake --build build-tests -j2
cd build-tests
# Leak checking is switched on per test program (see tests/CMakeLists.txt).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --output-on-failure -j2 "$@"
