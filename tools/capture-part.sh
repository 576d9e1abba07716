#!/usr/bin/env bash
# One job of tools/capture-parallel.sh: captures frames FIRST to
# FIRST + COUNT - 1 of the show in SHOW into the video PART with CAPTURE (a
# demo_capture) and the options after it, its messages into PART.log.
#
#   capture-part.sh SCRATCH SHOW FIRST COUNT PART CAPTURE [OPTION...]
#
# On this machine the part goes into SCRATCH; on another host (GNU parallel's
# PARALLEL_SSHLOGIN names it) into the folder the job runs in, from where GNU
# parallel brings it back. Without a display the capture runs under a virtual
# display of its own (tools/virtual-display.sh). Stopped (SIGTERM, SIGINT,
# SIGHUP), the job stops its capture and its display and exits 143, 130 or
# 129; the capture's own scratch files are kept in PART.tmp, which goes with
# the job, so a capture that is stopped leaves none of them behind.
set -uo pipefail
[ $# -ge 6 ] || { echo "usage: capture-part.sh SCRATCH SHOW FIRST COUNT PART CAPTURE [OPTION...]" >&2; exit 2; }
scratch=$1 show=$2 first=$3 count=$4 part=$5
shift 5
# shellcheck source=tools/virtual-display.sh
source "$(dirname "$0")/virtual-display.sh"

here=$(pwd)
[ "${PARALLEL_SSHLOGIN:-:}" != : ] || here=$scratch
log="$here/$part.log"
temp="$here/$part.tmp"
capture=""

finish() {
  trap '' INT TERM HUP
  if [ -n "$capture" ]; then
    kill -TERM "$capture" 2> /dev/null
    wait "$capture" 2> /dev/null
  fi
  stop_virtual_display
  rm -rf "$temp"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

: > "$log"
if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display "$here/$part.display.log" 2>> "$log" || exit 1
fi
mkdir -p "$temp" && cd "$show" || exit 1
# In the background, so that a stop is handled at once, not when the
# capture ends by itself.
TMPDIR=$temp "$@" --overwrite --from "$first" --frames "$count" --video "$here/$part" \
  > /dev/null 2>> "$log" &
capture=$!
wait "$capture" || exit
capture=""
echo "capture-parallel: frames $first to $((first + count - 1)) done" >&2
