#!/usr/bin/env bash
# One job of tools/capture-parallel.sh: captures frames FIRST to
# FIRST + COUNT - 1 of the show in SHOW into the video PART with CAPTURE (a
# demo_capture) and the options after it, its messages into PART.log.
#
#   capture-part.sh SCRATCH SHOW FIRST COUNT PART SLOT CAPTURE [OPTION...]
#
# On this machine the part goes into SCRATCH; on another host (GNU parallel's
# PARALLEL_SSHLOGIN names it) into the folder the job runs in, from where GNU
# parallel brings it back. Without a display the capture runs under a virtual
# display of its own; each job slot (SLOT) starts looking for a free display
# number at its own place, so jobs that start together do not race for one.
set -uo pipefail
[ $# -ge 7 ] || { echo "usage: capture-part.sh SCRATCH SHOW FIRST COUNT PART SLOT CAPTURE [OPTION...]" >&2; exit 2; }
scratch=$1 show=$2 first=$3 count=$4 part=$5 slot=$6
shift 6

here=$(pwd)
[ "${PARALLEL_SSHLOGIN:-:}" != : ] || here=$scratch
cd "$show" || exit 1
capture=("$@" --overwrite --from "$first" --frames "$count" --video "$here/$part")
if [ -z "${DISPLAY:-}" ]; then
  capture=(xvfb-run -a -n $((100 + slot * 10)) -s "-screen 0 1024x768x24" "${capture[@]}")
fi
"${capture[@]}" > /dev/null 2> "$here/$part.log" || exit
echo "capture-parallel: frames $first to $((first + count - 1)) done" >&2
