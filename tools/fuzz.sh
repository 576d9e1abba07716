#!/usr/bin/env bash
# The libFuzzer harnesses of fuzz/, built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/.
#
#   tools/fuzz.sh run SECONDS [TARGET ...]   fuzz each target (default: all) for SECONDS
#   tools/fuzz.sh replay                     run every seed and kept finding once
#   tools/fuzz.sh replay-one TARGET BINARY   the same for one harness binary
#
# Seeds come from the test fixtures and the bundled show. A run keeps its
# growing corpus in build-fuzz/corpus/TARGET and writes what it finds to
# fuzz/findings/TARGET/, which replay runs ever after. The test build links
# the same harnesses with a replay driver instead of libFuzzer, and its tests
# labelled "fuzz" call replay-one (so tools/test.sh needs no clang build).
# Needs an X display for fuzz_materials (run under xvfb-run without one).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

targets=(fuzz_bmp fuzz_tga fuzz_png fuzz_md3 fuzz_curve fuzz_materials fuzz_scene_script
         fuzz_globals fuzz_module)

# The files each target starts from.
seed_files() {
  case $1 in
    fuzz_bmp | fuzz_tga | fuzz_png)
      find "tests/data/${1#fuzz_}" -type f -name "*.${1#fuzz_}" ;;
    fuzz_md3) find show/data/models -name '*.md3' ;;
    fuzz_curve) find show/data/curves -name '*.crv' ;;
    fuzz_materials) echo show/data/materials.ksc ;;
    fuzz_scene_script) find show -name '*.ksc' ! -name globals.ksc ! -name materials.ksc ;;
    fuzz_globals) echo show/data/globals.ksc ;;
    fuzz_module) echo show/data/soundtrack.xm ;;
  esac
}

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[ $# -ge 1 ] || usage
mode=$1
shift

build_fuzzers() {
  tools/install-deps.sh --fuzz
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKESTOVA_FUZZ=ON -DKESTOVA_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j2 >/dev/null
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder of the target's seeds and, for a module target, the test modules.
seed_folder() {
  local folder=$work/seeds-$1
  mkdir -p "$folder"
  seed_files "$1" | while read -r file; do cp "$file" "$folder/"; done
  if [ "$1" = fuzz_module ]; then
    for song in $(python3 tools/make_xm.py --list); do
      python3 tools/make_xm.py "$song" "$folder/$song.xm"
    done
    # The IT and S3M writer takes only songs whose one effect is Zxx.
    for song in basic filter soundtrack; do
      python3 tools/make_xm.py "$song" "$folder/$song.it"
      python3 tools/make_xm.py "$song" "$folder/$song.s3m"
    done
  fi
  echo "$folder"
}

# Runs one harness binary once over the target's seeds and kept findings.
replay_one() {
  local target=$1 binary=$2
  local findings=$top/fuzz/findings/$target
  local folders=("$(seed_folder "$target")")
  [ -d "$findings" ] && folders+=("$findings")
  local count
  count=$(find "${folders[@]}" -type f | wc -l)
  # Each harness runs in the show folder, where inputs may name its files.
  (cd show && "$binary" -runs=0 -artifact_prefix="$work/" "${folders[@]}" \
    >"$work/$target.log" 2>&1) || {
    tail -n 40 "$work/$target.log" >&2
    echo "fuzz: $target failed on its corpus" >&2
    return 1
  }
  echo "fuzz: $target replayed $count inputs"
}

case $mode in
  replay)
    [ $# -eq 0 ] || usage
    build_fuzzers
    for target in "${targets[@]}"; do
      replay_one "$target" "$top/build-fuzz/fuzz/$target"
    done
    ;;
  replay-one)
    [ $# -eq 2 ] || usage
    replay_one "$1" "$2"
    ;;
  run)
    [ $# -ge 1 ] || usage
    build_fuzzers
    seconds=$1
    shift
    [ $# -eq 0 ] || targets=("$@")
    for target in "${targets[@]}"; do
      corpus=build-fuzz/corpus/$target
      findings=fuzz/findings/$target
      mkdir -p "$corpus" "$findings"
      # Findings kept from earlier runs stay; only new files are news.
      kept=$(find "$findings" -type f | wc -l)
      seeds=$(seed_folder "$target")
      echo "fuzz: $target for $seconds s"
      (cd show && "$top/build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$top/$findings/" "$top/$corpus" "$seeds" \
        2>&1 | grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true)
      [ "$(find "$findings" -type f | wc -l)" -eq "$kept" ] || echo "fuzz: $target found something: see $findings"
      rmdir "$findings" 2>/dev/null || true
    done
    ;;
  *) usage ;;
esac
