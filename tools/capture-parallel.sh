#!/usr/bin/env bash
# Captures a show into one video file with several demo_capture jobs at once:
# the show's frames are cut into ranges, GNU parallel captures each range into
# a part of its own (on this machine, or on other hosts over ssh), and ffmpeg
# joins the parts without encoding the pictures again. The parts' sound is
# the samples themselves (16-bit PCM), encoded once, in the join.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
me=capture-parallel

usage() {
  cat <<EOF
Usage: tools/capture-parallel.sh --video FILE [--jobs N] [--parts N]
           [--sshlogin LOGINS] [--show FOLDER] [--capture PROGRAM] [--overwrite]
           [--fps N] [--size WxH] [--from FRAME] [--frames N]
           [--video-options TEXT] [--join-options TEXT]

Captures the show into FILE (show.mp4, show.mkv, ...) with N demo_capture
jobs at once, and joins their parts without encoding the pictures again.
The joined video holds the frames and sound one demo_capture --video run
gives with the same options.

  --video FILE        the video to make; an existing FILE needs --overwrite
  --jobs N            jobs at once on each host (default: this machine's cores)
  --parts N           ranges the show is cut into (default: twice the jobs)
  --sshlogin LOGINS   run jobs on these hosts too, as GNU parallel's --sshlogin
                      takes them ("host1,2/user@host2,:" where ":" is this
                      machine); each host needs this checkout at the same path,
                      built, with ffmpeg, Xvfb and rsync installed
  --show FOLDER       the show to capture (default: the bundled show)
  --capture PROGRAM   the demo_capture to run (default: build/demo_capture,
                      built first as tools/play.sh builds it)
  --overwrite         replace FILE
  --fps, --size, --from, --frames, --video-options
                      as demo_capture takes them, for every part; the parts'
                      sound is always PCM, so sound options go in --join-options
  --join-options TEXT ffmpeg output options for the join, such as the sound's
                      codec and rate (default: AAC at 192 kb/s, FLAC in .mkv)
  --help              this text
EOF
}

die() {
  echo "$me: $1" >&2
  exit "${2:-1}"
}

needs_value() {
  [ "$2" -ge 2 ] || die "$1 needs a value" 2
}

positive_count() {
  [[ $2 =~ ^[0-9]{1,6}$ ]] && [ "$((10#$2))" -ge 1 ] || die "$1 takes a whole number from 1, not \"$2\"" 2
}

video="" jobs=$(nproc) parts="" sshlogin="" show="$top/show" capture="" overwrite=0
capture_options=() range_options=() video_options="" join_options=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help) usage; exit 0 ;;
    --overwrite) overwrite=1; shift; continue ;;
    --video|--jobs|--parts|--sshlogin|--show|--capture|--fps|--size|--from|--frames|--video-options|--join-options)
      needs_value "$1" $# ;;
    *) die "unknown argument \"$1\" (see --help)" 2 ;;
  esac
  case "$1" in
    --video) video=$2 ;;
    --jobs) positive_count "$1" "$2"; jobs=$((10#$2)) ;;
    --parts) positive_count "$1" "$2"; parts=$((10#$2)) ;;
    --sshlogin) sshlogin=$2 ;;
    --show) show=$2 ;;
    --capture) capture=$2 ;;
    --fps|--size) capture_options+=("$1" "$2") ;;
    --from|--frames) range_options+=("$1" "$2") ;;
    --video-options) video_options=$2 ;;
    --join-options) join_options=$2 ;;
  esac
  shift 2
done
[ -n "$video" ] || die "give --video FILE, the video to make (see --help)" 2
parts=${parts:-$((2 * jobs))}

command -v parallel >/dev/null || die "GNU parallel is not installed; tools/install-deps.sh installs it"
command -v ffmpeg >/dev/null || die "ffmpeg is not installed; tools/install-deps.sh installs it"
[ -d "$show" ] || die "$show: no such show folder"
show=$(cd "$show" && pwd)

# The output is checked before anything is drawn: it must not exist (unless
# --overwrite) and its folder must take a file.
video_dir=$(dirname "$video")
video_name=$(basename "$video")
[ -d "$video_dir" ] || die "$video: no such folder: $video_dir"
video_dir=$(cd "$video_dir" && pwd)
video="$video_dir/$video_name"
extension=${video_name##*.}
[ "$extension" != "$video_name" ] || die "$video: the name needs an extension (.mp4, .mkv, ...) for its container" 2
[ ! -e "$video" ] || [ "$overwrite" = 1 ] || die "$video: the file exists: give --overwrite to replace it, or another name"
partial=""
scratch=$(mktemp -d "$video_dir/.$me.XXXXXX" 2>/dev/null) || die "$video: cannot write in $video_dir"
trap 'rm -rf "$scratch"; [ -z "$partial" ] || rm -f "$partial"' EXIT

if [ -z "$capture" ]; then
  echo "$me: building demo_capture" >&2
  "$top/tools/install-deps.sh" >&2
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DKESTOVA_TESTS=OFF \
    -DKESTOVA_SANITIZE=OFF >&2
  cmake --build "$top/build" -j"$(nproc)" --target demo_capture >&2
  capture="$top/build/demo_capture"
fi
[ -x "$capture" ] || die "$capture: no such program"
capture=$(cd "$(dirname "$capture")" && pwd)/$(basename "$capture")

# demo_capture says what it would capture with these options: the first
# frame (a time counts as the frame nearest to it at the rate), how many
# frames, the rate, the partial file its video is written to and the sound's
# encoding, so the parts and the join follow its rules.
echo "$me: counting the frames" >&2
if [ -n "${DISPLAY:-}" ]; then
  on_display=()
else
  on_display=(xvfb-run -a -n 100 -s "-screen 0 1024x768x24")
fi
plan=$(cd "$show" && "${on_display[@]}" "$capture" --plan "${capture_options[@]}" "${range_options[@]}" \
  --video "$video" 2> "$scratch/count.log") || { status=$?; tail -n 3 "$scratch/count.log" >&2; exit "$status"; }
first="" total="" fps="" sound=()
while read -r name value; do
  case "$name" in
    first) first=$value ;;
    frames) total=$value ;;
    fps) fps=$value ;;
    partial) partial=$value ;;
    sound) read -r -a sound <<< "$value" ;;
  esac
done <<< "$plan"
[ -n "$first" ] && [ -n "$total" ] && [ -n "$fps" ] && [ -n "$partial" ] ||
  die "$capture --plan did not say what it would capture: $plan"
[ "$parts" -le "$total" ] || parts=$total

# One line a part: its first frame, its frame count and its file.
ranges="$scratch/ranges"
for ((part = 0; part < parts; part++)); do
  start=$((first + part * total / parts))
  end=$((first + (part + 1) * total / parts))
  printf '%d %d part_%04d.nut\n' "$start" "$((end - start))" "$part"
done > "$ranges"

# Each job is tools/capture-part.sh with its range, its part and its job
# slot; the parts' sound is the samples themselves, encoded once in the join.
job=("$top/tools/capture-part.sh" "$scratch" "$show" {1} {2} {3} {%}
  "$capture" "${capture_options[@]}" --video-options "$video_options -c:a pcm_s16le")

remote=()
if [ -n "$sshlogin" ]; then
  remote=(--sshlogin "$sshlogin" --workdir ... --return {3} --return {3}.log --cleanup)
fi

# Every ten seconds, the frames the jobs on this machine have captured, read
# off their progress lines (another host's log comes back with its part).
report_progress() {
  while sleep 10; do
    local captured=0 log
    for log in part_*.nut.log; do
      [ -f "$log" ] || continue
      captured=$((captured + $(tr '\r' '\n' < "$log" |
        awk '/^(frame|captured) [0-9]+/ { n = $2 } END { print n + 0 }')))
    done
    echo "$me: $captured of $total frames captured" >&2
  done
}

echo "$me: capturing $total frames in $parts parts, $jobs at once" >&2
cd "$scratch"
report_progress &
reporter=$!
trap 'kill "$reporter" 2>/dev/null || true; rm -rf "$scratch"; rm -f "$partial"' EXIT
jobs_status=0
parallel --will-cite --jobs "$jobs" --colsep ' ' --halt now,fail=1 --line-buffer --quote \
  "${remote[@]}" "${job[@]}" :::: "$ranges" || jobs_status=$?
kill "$reporter" 2>/dev/null || true
if [ "$jobs_status" != 0 ]; then
  for log in part_*.nut.log; do
    [ -s "$log" ] || continue
    grep -q "demo_capture:" "$log" || continue
    echo "$me: ${log%.log} failed:" >&2
    tail -n 5 "$log" | tr '\r' '\n' | grep -v '^$' | tail -n 3 >&2
  done
  die "a capture job failed"
fi

while read -r _ _ file; do
  [ -s "$file" ] || die "$file did not come back from the host that captured it"
done < "$ranges"

# The parts are joined as they are; only the sound is encoded, once.
# Each part lasts exactly its frames: the length ffmpeg would read off a part
# counts the delay its muxer puts before the first picture, and would leave a
# gap at each join.
while read -r _ count file; do
  printf "file '%s'\nduration %s\n" "$file" "$(awk -v n="$count" -v fps="$fps" 'BEGIN { printf "%.9f", n / fps }')"
done < "$ranges" > list
read -r -a join_words <<< "$join_options"
echo "$me: joining the parts" >&2
ffmpeg -hide_banner -loglevel error -xerror -y -f concat -safe 0 -i list -map 0:v -map 0:a \
  -c:v copy "${sound[@]}" "${join_words[@]}" "$partial" 2> join.log ||
  die "ffmpeg could not join the parts: $(tail -n 3 join.log)"
# ffmpeg passes over a part it cannot read: the count of pictures tells.
joined=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
  -of csv=p=0 "$partial")
[ "$joined" = "$total" ] || die "the joined video holds ${joined:-no} frames instead of $total"
mv -f "$partial" "$video"
echo "$me: made $video" >&2
