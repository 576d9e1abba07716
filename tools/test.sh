#!/usr/bin/env bash
# Installs what is missing, builds the player, every test, the benchmarks and
# the fuzz harnesses' replay programs in one build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs all tests under a virtual X display
# (Xvfb with Mesa's software GL). Arguments go to ctest: `tools/test.sh -L gl`
# runs the GL tests alone (labels: unit, gl, e2e, fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
# ccache (installed above) serves a second run's objects, in this checkout or
# another one of the same sources.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
generator=()
[ -f build-tests/CMakeCache.txt ] || generator=(-G Ninja)
# Line tables (-g1) are all the sanitizers' reports need for file and line;
# full debugging information costs a sixth more compile time.
cmake -S . -B build-tests "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DKESTOVA_SANITIZE=ON -DKESTOVA_BENCH=ON
# Benchmarks are only compiled here, so they cannot rot unnoticed; the fuzz
# harnesses replay their seeds and kept findings as tests labelled "fuzz".
cmake --build build-tests -j2
cd build-tests
# Leak checking is switched on per test program (see tests/CMakeLists.txt).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --output-on-failure -j2 "$@"
