#!/usr/bin/env bash
# Captures a show into one video file with several demo_capture jobs at once:
# the show's frames are cut into ranges, GNU parallel captures each range into
# a part of its own (on this machine, or on other hosts over ssh), and ffmpeg
# joins the parts without encoding the pictures again. The parts' sound is
# the samples themselves (16-bit PCM), encoded once, in the join.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
me="capture-parallel"
# shellcheck source=tools/virtual-display.sh
source "$top/tools/virtual-display.sh"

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

  --video FILE        the video to make; an existing FILE needs --overwrite,
                      and a FILE another capture is making is refused
  --jobs N            jobs at once on each host (default: this machine's
                      cores); this machine runs no more than its cores and
                      free memory hold, and says so when it runs fewer
  --parts N           ranges the show is cut into (default: twice the jobs)
  --sshlogin LOGINS   run jobs on these hosts too, as GNU parallel's --sshlogin
                      takes them ("host1,2/user@host2,:" where ":" is this
                      machine); each host needs this checkout at the same path,
                      built, with ffmpeg, Xvfb and rsync installed
  --show FOLDER       the show to capture (default: the bundled show)
  --capture PROGRAM   the demo_capture to run (default: build/demo_capture,
                      built first as tools/play.sh builds it)
  --overwrite         replace FILE, also one that appears while the jobs run
  --fps, --size, --from, --frames, --video-options
                      as demo_capture takes them, for every part; the parts'
                      sound is always PCM, so sound options go in --join-options
  --join-options TEXT ffmpeg output options for the join, such as the sound's
                      codec and rate (default: AAC at 192 kb/s, FLAC in .mkv)
  --help              this text

Without DISPLAY, the count of frames and each job run on a virtual display
(Xvfb) of their own. When a job fails, its last messages are shown. Stopped
(SIGINT, SIGTERM, SIGHUP), the run stops its jobs and their displays, leaves
no parts and no partial file, and exits with 130, 143 or 129.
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
  if ! [[ $2 =~ ^[0-9]{1,6}$ ]] || [ "$((10#$2))" -lt 1 ]; then
    die "$1 takes a whole number from 1, not \"$2\"" 2
  fi
}

video="" jobs=$(nproc) parts="" sshlogin="" show="$top/show" capture="" overwrite=0
capture_options=() range_options=() video_options="" join_options="" size=800x600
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
    --fps) capture_options+=("$1" "$2") ;;
    --size) capture_options+=("$1" "$2"); size=$2 ;;
    --from|--frames) range_options+=("$1" "$2") ;;
    --video-options) video_options=$2 ;;
    --join-options) join_options=$2 ;;
  esac
  shift 2
done
[ -n "$video" ] || die "give --video FILE, the video to make (see --help)" 2

command -v parallel >/dev/null || die "GNU parallel is not installed; tools/install-deps.sh installs it"
command -v ffmpeg >/dev/null || die "ffmpeg is not installed; tools/install-deps.sh installs it"
command -v flock >/dev/null || die "flock (util-linux) is not installed; tools/install-deps.sh installs it"
[ -n "${DISPLAY:-}" ] || command -v Xvfb >/dev/null ||
  die "there is no DISPLAY and Xvfb is not installed; tools/install-deps.sh installs it"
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

# Whatever ends the run (its end, a failure, a stop) ends what it started:
# the command it waits for (GNU parallel stops its jobs, and they their
# captures and displays), the progress reports, its own display, the
# scratch folder and the partial file, once the run holds it.
scratch="" partial="" owned_partial="" reporter="" child="" child_stop=TERM
clean_up() {
  trap '' INT TERM HUP
  stop_child
  if [ -n "$reporter" ]; then
    kill "$reporter" 2> /dev/null || true
    wait "$reporter" 2> /dev/null || true
  fi
  stop_virtual_display
  [ -z "$scratch" ] || rm -rf "$scratch"
  [ -z "$owned_partial" ] || rm -f "$owned_partial"
}
trap clean_up EXIT
stopped() {
  trap '' INT TERM HUP
  echo "$me: stopped" >&2
  exit "$1"
}
trap 'stopped 130' INT
trap 'stopped 143' TERM
trap 'stopped 129' HUP

# Runs a command in the background and waits for it, so that a stop signal
# is handled at once and not when the command ends; STOP is the signal that
# ends the command (the stop handler sends it).
run_child() {
  child_stop=$1
  shift
  "$@" &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=""
  return "$status"
}

# Runs a command in FOLDER, in place of the (background) shell that runs it.
in_folder() {
  cd "$1" && shift && exec "$@"
}

# Ends the command run_child waits for. A program that does not end on its
# stop signal within ten seconds (it came before the program had set up its
# handler) gets SIGTERM, then SIGKILL.
stop_child() {
  [ -n "$child" ] || return 0
  local signal tries
  for signal in "$child_stop" TERM KILL; do
    kill -"$signal" "$child" 2> /dev/null || break
    for ((tries = 0; tries < 200; tries++)); do
      kill -0 "$child" 2> /dev/null || break 2
      sleep 0.05
    done
  done
  wait "$child" 2> /dev/null || true
  child=""
}

scratch=$(mktemp -d "$video_dir/.$me.XXXXXX" 2>/dev/null) || die "$video: cannot write in $video_dir"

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
own_display=0
if [ -z "${DISPLAY:-}" ]; then
  own_display=1
  start_virtual_display "$scratch/display.log" || die "no display for counting the frames"
fi
run_child TERM in_folder "$show" "$capture" --plan "${capture_options[@]}" "${range_options[@]}" --video "$video" \
  < /dev/null > "$scratch/plan" 2> "$scratch/count.log" ||
  { status=$?; tail -n 3 "$scratch/count.log" >&2; exit "$status"; }
if [ "$own_display" = 1 ]; then
  stop_virtual_display
  unset DISPLAY
fi
first="" total="" fps="" sound=()
while read -r name value; do
  case "$name" in
    first) first=$value ;;
    frames) total=$value ;;
    fps) fps=$value ;;
    partial) partial=$value ;;
    sound) read -r -a sound <<< "$value" ;;
  esac
done < "$scratch/plan"
if [ -z "$first" ] || [ -z "$total" ] || [ -z "$fps" ] || [ -z "$partial" ]; then
  die "$capture --plan did not say what it would capture: $(cat "$scratch/plan")"
fi

# The run that makes the video holds a lock on its partial file from here
# until the video has its name, as demo_capture --video does: a second
# capture into the same name, split or single, is refused at once instead
# of writing the same partial file. The file is opened without emptying it
# (it may be another run's); once locked, it must still be the file of that
# name (the run before may have removed it between the open and the lock).
# A partial file that no run holds is a stopped run's, and is replaced.
lock_partial() {
  local tries
  for ((tries = 0; tries < 10; tries++)); do
    exec {lock}<> "$partial" || die "$partial: cannot write it"
    flock -n "$lock" || die "$video is being made by another capture"
    if [ "$(stat -c %d:%i "$partial" 2> /dev/null)" = "$(stat -L -c %d:%i "/dev/fd/$lock")" ]; then
      owned_partial=$partial
      return 0
    fi
    exec {lock}>&-
  done
  die "$partial: kept being replaced while this capture tried to lock it"
}
lock_partial

# How many jobs this machine holds at once. Each job draws with Mesa's
# software renderer and encodes with x264, both of which use every core:
# jobs beyond the cores only queue for them, while each job holds its
# memory for all its run (measured on two cores: the bundled show in 34 s
# and 0.6 GB with 2 jobs, 205 s and 6.1 GB with 64). A job (demo_capture,
# its ffmpeg and its Xvfb) peaks at about 260 MB and 200 MB more for each
# million pixels of the frame (measured: 350 MB at 800x600, 650 MB at
# 1920x1080).
job_mb_base=260 job_mb_per_megapixel=200
local_job_limit() {
  local cores=$1 available_mb=$2 pixels per_job_mb by_memory
  pixels=$((${size%x*} * ${size#*x}))
  per_job_mb=$((job_mb_base + pixels * job_mb_per_megapixel / 1000000))
  by_memory=$((available_mb / per_job_mb))
  [ "$by_memory" -ge 1 ] || by_memory=1
  echo $((cores < by_memory ? cores : by_memory))
}

# --jobs, lowered to what this machine holds, with a word on stderr. Jobs on
# other hosts are theirs to hold: with --sshlogin only this machine's entry
# (":", or "N/:") is lowered.
cap_local_jobs() {
  local cores available_mb limit login logins=() capped=()
  cores=$(nproc)
  available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
  limit=$(local_job_limit "$cores" "$available_mb")
  local held="is more than this machine holds ($cores cores,"
  held+=" $(awk -v mb="$available_mb" 'BEGIN { printf "%.1f", mb / 1024 }') GB free):"
  held+=" running $limit at once"
  if [ -z "$sshlogin" ]; then
    if [ "$jobs" -gt "$limit" ]; then
      echo "$me: --jobs $jobs $held" >&2
      jobs=$limit
    fi
    return 0
  fi
  IFS=, read -r -a logins <<< "$sshlogin"
  for login in "${logins[@]}"; do
    case "$login" in
      :) [ "$jobs" -le "$limit" ] || { echo "$me: --jobs $jobs $held" >&2; login="$limit/:"; } ;;
      */:)
        if [[ ${login%/:} =~ ^[0-9]+$ ]] && [ "${login%/:}" -gt "$limit" ]; then
          echo "$me: --sshlogin $login $held" >&2
          login="$limit/:"
        fi ;;
    esac
    capped+=("$login")
  done
  sshlogin=$(IFS=,; echo "${capped[*]}")
}
cap_local_jobs
parts=${parts:-$((2 * jobs))}
[ "$parts" -le "$total" ] || parts=$total

# One line a part: its first frame, its frame count and its file.
ranges="$scratch/ranges"
for ((part = 0; part < parts; part++)); do
  start=$((first + part * total / parts))
  end=$((first + (part + 1) * total / parts))
  printf '%d %d part_%04d.nut\n' "$start" "$((end - start))" "$part"
done > "$ranges"

# Each job is tools/capture-part.sh with its range and its part; the parts'
# sound is the samples themselves, encoded once in the join.
job=("$top/tools/capture-part.sh" "$scratch" "$show" '{1}' '{2}' '{3}'
  "$capture" "${capture_options[@]}" --video-options "$video_options -c:a pcm_s16le")

remote=()
if [ -n "$sshlogin" ]; then
  remote=(--sshlogin "$sshlogin" --workdir ... --return '{3}' --return '{3}.log' --cleanup)
fi

# Every ten seconds, the frames the jobs on this machine have captured, read
# off their progress lines (another host's log comes back with its part).
report_progress() {
  trap 'kill "$pause" 2> /dev/null; exit 0' TERM
  while true; do
    sleep 10 &
    pause=$!
    wait "$pause"
    local captured=0 log
    for log in part_*.nut.log; do
      [ -f "$log" ] || continue
      captured=$((captured + $(tr '\r' '\n' < "$log" |
        awk '/^(frame|captured) [0-9]+/ { n = $2 } END { print n + 0 }')))
    done
    echo "$me: $captured of $total frames captured" >&2
  done
}

# The last lines of each part whose job failed (GNU parallel's job log names
# them; the jobs it stopped after the failure are not in it), whatever they
# say: of each line, what a terminal would show, the last of the progress
# lines it rewrites with a carriage return.
report_failed_parts() {
  local number status start count file
  [ -f joblog ] || return 0
  while read -r number status; do
    read -r start count file < <(sed -n "${number}p" "$ranges")
    echo "$me: the capture of frames $start to $((start + count - 1)) into $file failed:" >&2
    [ -s "$file.log" ] || { echo "(exit status $status, no messages)" >&2; continue; }
    awk -F'\r' '{ for (i = NF; i > 0 && $i == ""; i--); if (i > 0) print $i }' "$file.log" |
      tail -n 5 >&2
  done < <(awk -F'\t' 'NR > 1 && ($7 != 0 || $8 != 0) { print $1, $7 }' joblog)
}

echo "$me: capturing $total frames in $parts parts, $jobs at once" >&2
cd "$scratch"
report_progress &
reporter=$!
# A failed job stops the others at once; each stopped job (its process
# group) gets SIGTERM and five seconds to stop its capture and display.
run_child INT parallel --will-cite --jobs "$jobs" --colsep ' ' --halt now,fail=1 --line-buffer \
  --termseq TERM,5000,KILL,25 --joblog joblog --quote "${remote[@]}" "${job[@]}" :::: "$ranges" ||
  { report_failed_parts; die "a capture job failed"; }
kill "$reporter" 2> /dev/null || true
wait "$reporter" 2> /dev/null || true
reporter=""

while read -r _ _ file; do
  [ -s "$file" ] || die "$file did not come back from the host that captured it"
done < "$ranges"

# The parts are joined as they are; only the sound is encoded, once.
# Each part lasts exactly its frames: the length ffmpeg would read off a part
# counts the delay its muxer puts before the first picture, and would leave a
# gap at each join. ffmpeg writes over the locked partial file (the same
# file: the lock stays).
while read -r _ count file; do
  printf "file '%s'\nduration %s\n" "$file" "$(awk -v n="$count" -v fps="$fps" 'BEGIN { printf "%.9f", n / fps }')"
done < "$ranges" > list
read -r -a join_words <<< "$join_options"
echo "$me: joining the parts" >&2
run_child TERM ffmpeg -nostdin -hide_banner -loglevel error -xerror -y -f concat -safe 0 -i list \
  -map 0:v -map 0:a -c:v copy "${sound[@]}" "${join_words[@]}" "$partial" 2> join.log ||
  die "ffmpeg could not join the parts: $(tail -n 3 join.log)"
# ffmpeg passes over a part it cannot read: the count of pictures tells.
joined=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
  -of csv=p=0 "$partial")
[ "$joined" = "$total" ] || die "the joined video holds ${joined:-no} frames instead of $total"

# The video takes its name only where no file has it, unless --overwrite:
# a file that appeared there while the jobs ran (someone else's) is kept,
# and this run's video is not.
if [ "$overwrite" = 1 ]; then
  mv -f "$partial" "$video"
else
  if ! linked=$(ln "$partial" "$video" 2>&1); then
    [ -e "$video" ] || die "$video: cannot give the video its name: $linked"
    die "$video: a file of that name appeared while the capture ran: it is kept and the capture is not; give --overwrite to replace it"
  fi
  rm -f "$partial"
fi
owned_partial=""
echo "$me: made $video" >&2
