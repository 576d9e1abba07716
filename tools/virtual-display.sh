# shellcheck shell=bash
# A virtual X display (Xvfb) of a script's own, for tools/capture-parallel.sh
# and its jobs (tools/capture-part.sh), which source this file.
#
#   start_virtual_display LOG   starts the server, points DISPLAY at it;
#                               the server's messages go to LOG
#   stop_virtual_display        ends it and waits until it is gone
#
# The server picks its display number itself from the free ones and writes
# it to a descriptor (-displayfd) once it takes connections: servers that
# start at the same moment never take the same number, and a number is
# free the moment its last server is gone, where a number the script chose
# could still be held by a server that is only ending. It listens on its
# local socket only (no TCP) and takes no authorisation: only this
# machine's programs reach it. The caller stops it on every end of its run
# (its EXIT trap).

virtual_display_pid=""

# Starts the server; 1 (with a message on standard error) when it cannot.
start_virtual_display() {
  local log=$1 ready number=""
  # The number comes through a pipe: descriptor 3 of the server is the
  # pipe's writing end; its own output goes nowhere.
  exec {ready}< <(exec Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 \
    3>&1 > /dev/null 2>> "$log")
  virtual_display_pid=$!
  read -r -u "$ready" number || number=""
  exec {ready}<&-
  if ! [[ $number =~ ^[0-9]+$ ]]; then
    stop_virtual_display
    echo "Xvfb could not start a display: $(tail -n 2 "$log" | tr '\n' ' ')" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

# Ends the server (it removes its lock file and socket as it goes).
stop_virtual_display() {
  [ -n "$virtual_display_pid" ] || return 0
  kill -TERM "$virtual_display_pid" 2> /dev/null || true
  wait "$virtual_display_pid" 2> /dev/null || true
  # A shell that cannot wait for it still sees it go.
  local tries
  for ((tries = 0; tries < 200; tries++)); do
    kill -0 "$virtual_display_pid" 2> /dev/null || break
    sleep 0.05
  done
  virtual_display_pid=""
}
