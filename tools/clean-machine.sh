#!/usr/bin/env bash
# Proves that the release runs on clean machines: two fresh Debian 12 roots
# (debootstrap's minbase, chrooted), one that gets only the archive and the
# few libraries every desktop has, one that gets only the .deb and what apt
# brings for it. In each, a user who is not root plays the whole bundled show
# on a virtual display, from /tmp, and the screen is watched from outside.
#
# usage: tools/clean-machine.sh [--archive FILE.tar.gz] [--deb FILE.deb] [--skip-build]
#   Without --archive/--deb it runs tools/release.sh first (unless
#   --skip-build) and takes the newest archive and package under dist/.
# Needs root (debootstrap, chroot, mounts) and takes about 10 minutes besides
# the release's build: the show plays three times. The bare root is cached
# under ${XDG_CACHE_HOME:-$HOME/.cache}/kestova/, so only the first run
# bootstraps (2 minutes more). The roots stay, unmounted, in
# /tmp/kestova-clean-archive and /tmp/kestova-clean-deb until the next run;
# the logs in /tmp/kestova-clean-logs.*.
set -euo pipefail

cd "$(dirname "$0")/.."
top=$(pwd)
watcher=$top/tools/framebuffer-watch.py

cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/kestova
bare_root_tar=$cache_dir/bookworm-minbase.tar
archive_root=/tmp/kestova-clean-archive
deb_root=/tmp/kestova-clean-deb
# A party's USB disk: a folder name with a space, mounted read-only.
media_dir="/media/party disk"
player_user=partygoer
screen=1024x768x24
# The bundled show's own length; a run far from it did not play in real time.
show_seconds=169
show_deadline=600
# What a stock desktop has besides the base system: an X server, Mesa's GL,
# the sound libraries and the C++ runtime. Nothing of ours.
desktop_packages=(xvfb libgl1 libglx-mesa0 libgl1-mesa-dri libasound2 libpulse0 libstdc++6)

archive="" deb="" skip_build=false
work=""                 # logs of this run, outside both roots
mounted_roots=()        # roots whose mounts the exit trap takes down
started_pids=()         # processes the exit trap stops (each its own session)
results=()              # one "passed|failed: what" line per check
figures=()              # measured figures for the summary
notes=()                # what the summary tells without judging it
summary_printed=false

usage() {
  sed -n 's/^# usage: //p' "$0" >&2
  exit 2
}

parse_arguments() {
  while [ $# -gt 0 ]; do
    case $1 in
      --archive) [ $# -ge 2 ] || usage; archive=$(realpath "$2"); shift 2 ;;
      --deb) [ $# -ge 2 ] || usage; deb=$(realpath "$2"); shift 2 ;;
      --skip-build) skip_build=true; shift ;;
      *) usage ;;
    esac
  done
}

say() { echo "clean-machine: $*"; }

# ---- results -------------------------------------------------------------

record() { # record passed|failed WHAT
  results+=("$1: $2")
  say "$1: $2"
}

check() { # check WHAT COMMAND...: passed when the command succeeds
  local what=$1; shift
  if "$@"; then record passed "$what"; else record failed "$what"; fi
}

note() { notes+=("$*"); say "$*"; }

print_summary() {
  summary_printed=true
  echo
  echo "==== clean-machine summary"
  local line
  for line in "${figures[@]}"; do echo "  $line"; done
  for line in "${notes[@]}"; do echo "  note: $line"; done
  for line in "${results[@]}"; do echo "  $line"; done
  echo "  logs: $work"
}

any_failed() {
  local line
  for line in "${results[@]}"; do
    case $line in failed:*) return 0 ;; esac
  done
  return 1
}

# ---- the release under test ----------------------------------------------

newest() { # newest FILE...: the most recently made of them, or nothing
  ls -t "$@" 2>/dev/null | head -n 1 || true
}

mebibytes() { awk -v bytes="$1" 'BEGIN { printf "%.1f", bytes / 1048576 }'; }

find_release() {
  if [ -z "$archive" ] || [ -z "$deb" ]; then
    if ! $skip_build; then
      say "making the release (tools/release.sh)"
      tools/release.sh
    fi
    [ -n "$archive" ] || archive=$(newest "$top"/dist/*-linux-x86_64.tar.gz)
    [ -n "$deb" ] || deb=$(newest "$top"/dist/*_amd64.deb)
  fi
  [ -f "$archive" ] || { say "no archive found (dist/*-linux-x86_64.tar.gz)"; exit 1; }
  [ -f "$deb" ] || { say "no package found (dist/*_amd64.deb)"; exit 1; }
  say "archive: $archive"
  say "package: $deb"
}

# The one folder the archive unpacks to (kestova-VERSION), or nothing when
# its entries do not all lie in one top-level folder.
archive_folder() {
  tar -tzf "$archive" | sed 's|^\./||; s|/.*||' | sort -u | awk 'NF' |
    awk 'END { if (NR == 1) print first } NR == 1 { first = $0 }'
}

# ---- fresh roots ---------------------------------------------------------

# The host's own tools for building roots and tracing the players.
install_host_tools() {
  local missing=() tool
  for tool in debootstrap strace; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

make_bare_root() {
  [ -f "$bare_root_tar" ] && return
  local mirror bootstrap
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources | head -n1)
  bootstrap=$(mktemp -d /tmp/kestova-clean-bootstrap.XXXXXX)
  chmod 755 "$bootstrap"  # mktemp's 0700 would become the root's / and lock users out
  say "bootstrapping a bare Debian 12 root (once; cached in $bare_root_tar)"
  debootstrap --variant=minbase bookworm "$bootstrap" "$mirror" > "$work/debootstrap.log" 2>&1
  mkdir -p "$cache_dir"
  tar -C "$bootstrap" -cf "$bare_root_tar.part" .
  mv "$bare_root_tar.part" "$bare_root_tar"
  remove_root "$bootstrap"
}

mounts_under() { # mounts_under DIR: the mount points inside DIR, deepest first
  awk -v root="$1/" 'index($2, root) == 1 { print $2 }' /proc/mounts |
    sed 's/\\040/ /g' | sort -r
}

unmount_root() {
  local mount_point
  while IFS= read -r mount_point; do
    umount "$mount_point" 2>/dev/null || umount -l "$mount_point" || true
  done < <(mounts_under "$1")
}

# Removing a root with the host's /dev still bound inside would empty the
# host's /dev: nothing is removed while anything is mounted below it.
remove_root() {
  unmount_root "$1"
  if [ -n "$(mounts_under "$1")" ]; then
    say "still mounted under $1; not removing it"
    return 1
  fi
  rm -rf --one-file-system "$1"
}

fresh_root() { # fresh_root DIR: the cached bare root, mounted and online
  local root=$1
  remove_root "$root"
  mkdir -p "$root"
  tar -C "$root" -xf "$bare_root_tar"
  chmod 755 "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
  mounted_roots+=("$root")
  local m
  for m in proc sys dev dev/pts; do
    mkdir -p "$root/$m"
    mount --bind "/$m" "$root/$m"
  done
}

in_root() { # in_root ROOT COMMAND...: as root inside, with a plain environment
  local root=$1; shift
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

apt_install() { # apt_install ROOT LOG PACKAGE...
  local root=$1 log=$2; shift 2
  in_root "$root" apt-get update -qq >> "$log" 2>&1 &&
    in_root "$root" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -q --no-install-recommends "$@" >> "$log" 2>&1
}

add_player_user() {
  in_root "$1" useradd --create-home --shell /bin/sh "$player_user"
}

# ---- the virtual display and the watch on it -----------------------------

xvfb_pid="" display_number="" framebuffer="" watch_pid=""

# A display number no X server of this machine uses: Xvfb's abstract socket
# is shared with the host and its other chroots, whatever /tmp it sees.
free_display_number() {
  local n
  for n in $(seq 60 99); do
    grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix || { echo "$n"; return; }
  done
  return 1
}

# -br: a black root window, so that the first non-black screen is the
# player's first frame. -fbdir: the screen in a file the host can read.
# -displayfd: the server writes its number there once it takes clients.
# -noreset: a desktop's X server never finds itself without clients, but a
# bare Xvfb resets when its last one leaves, and --party's set-up probe (a
# child process) is the first to leave: a player connecting during that
# reset falls back to SDL's text-mode drivers or crashes.
start_xvfb() { # start_xvfb ROOT LABEL
  local root=$1 label=$2 ready=$work/$2.xvfb-ready
  display_number=$(free_display_number)
  mkdir -p "$root/tmp/fb"
  framebuffer=$root/tmp/fb/Xvfb_screen0
  rm -f "$framebuffer" "$ready"
  setsid chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin Xvfb ":$display_number" -screen 0 "$screen" \
    -fbdir /tmp/fb -nolisten tcp -br -noreset -displayfd 3 3> "$ready" > "$work/$label.xvfb.log" 2>&1 &
  xvfb_pid=$!
  started_pids+=("$xvfb_pid")
  for _ in $(seq 100); do
    [ -s "$ready" ] && [ -f "$framebuffer" ] && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  say "Xvfb :$display_number did not start (see $work/$label.xvfb.log)"
  return 1
}

# Once waited for, a pid may be reused by anyone's process: the exit trap
# must not stop it then.
forget() {
  local kept=() pid
  for pid in "${started_pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  started_pids=("${kept[@]}")
}

stop_process() { # stop_process PID: its whole session, politely first
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.25
  done
  kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  stop_process "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  forget "$xvfb_pid"
  xvfb_pid=""
}

# The watch's clock starts here: its first_lit_seconds is counted from now.
start_watch() { # start_watch LABEL
  python3 "$watcher" watch "$framebuffer" --log "$work/$1.samples" \
    > "$work/$1.screen" &
  watch_pid=$!
  started_pids+=("$watch_pid")
}

stop_watch() {
  kill -TERM "$watch_pid" 2>/dev/null || true
  wait "$watch_pid" || true
  forget "$watch_pid"
  watch_pid=""
}

screen_figure() { # screen_figure LABEL NAME: one value of the watch's summary
  sed -n "s/^$2=//p" "$work/$1.screen"
}

first_frame_seconds() { # first_frame_seconds LABEL: "1.23 s", or "none shown"
  local seconds
  seconds=$(screen_figure "$1" first_lit_seconds)
  case $seconds in -*|"") echo "none shown" ;; *) echo "$seconds s" ;; esac
}

# ---- playing the show ----------------------------------------------------

run_status="" run_seconds=""

# The knot scene's debugging lines (16,080 a frame) are only counted.
drop_debug_lines() {
  LC_ALL=C awk '/^(n2|b):/ { debug++; next } { print }
                END { printf "%d torus knot debugging lines left out\n", debug }'
}

# Plays COMMAND as the player user, from /tmp, on the virtual display, until
# it ends by itself or the deadline passes (then it is stopped and counts as
# status 124). Sets run_status and run_seconds; its output goes to $work,
# with its failed file calls, traced by the host's strace (the root gets
# nothing for it).
play_as_user() { # play_as_user ROOT LABEL COMMAND...
  local root=$1 label=$2; shift 2
  local fifo=$work/$label.fifo started=$SECONDS pid filter
  mkfifo "$fifo"
  drop_debug_lines < "$fifo" > "$work/$label.stdout" &
  filter=$!
  setsid strace -f --seccomp-bpf -qq -e trace=%file -e status=failed -o "$work/$label.failed-calls" \
    chroot --userspec="$player_user:$player_user" "$root" \
    /usr/bin/env -i HOME="/home/$player_user" USER="$player_user" LOGNAME="$player_user" \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY=":$display_number" \
    sh -c 'cd /tmp && exec "$@"' player "$@" > "$fifo" 2> "$work/$label.stderr" &
  pid=$!
  started_pids+=("$pid")
  while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - started)) -lt "$show_deadline" ]; do
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null; then
    say "$label: still playing after $show_deadline s; stopping it"
    stop_process "$pid"
    wait "$pid" || true
    run_status=124
  elif wait "$pid"; then
    run_status=0
  else
    run_status=$?
  fi
  forget "$pid"
  run_seconds=$((SECONDS - started))
  wait "$filter" || true
  rm -f "$fifo"
}

# Loader and GL driver complaints: each means a library or driver the
# release did not find or did not match.
loader_messages() { # loader_messages LABEL
  grep -E 'error while loading shared libraries|cannot open shared object|no version information available|ld\.so|MESA-LOADER|libGL error|undefined symbol' \
    "$work/$1.stderr" || true
}

# A write into the release's read-only folder fails with EROFS, and one
# where the user may not write with EACCES, whether or not the player says
# so: its failed file calls, traced from outside the root, tell.
refused_writes() { # refused_writes LABEL
  local opened_to_write='(open|openat|creat)\(.*(O_WRONLY|O_RDWR|O_CREAT).*EACCES'
  local changing='(mkdir|mkdirat|rename|renameat2?|unlink|unlinkat|link|linkat|symlink|symlinkat|truncate|chmod|fchmodat|utimensat)\(.*EACCES'
  sed 's/^[0-9]* *//' "$work/$1.failed-calls" |
    grep -E "EROFS|^$opened_to_write|^$changing" | sort -u | head -n 5 || true
}

# The lines the player printed on standard error that were not about the
# absent sound card, for the summary to show.
other_stderr_lines() { # other_stderr_lines LABEL
  grep -v '^ALSA lib ' "$work/$1.stderr" | sort -u | head -n 10 || true
}

empty() { [ -z "$1" ]; }
equals() { [ "$1" = "$2" ]; }
positive() { [ "$1" -gt 0 ]; }
real_time() { [ "$1" -ge $((show_seconds - 5)) ] && [ "$1" -le $((show_seconds + 30)) ]; }

# Plays COMMAND on a fresh virtual display and judges the run: status 0, the
# middle of the screen lit while it played, about the show's length, no
# loader messages, no writes into the read-only release.
play_and_judge() { # play_and_judge ROOT LABEL WHAT COMMAND...
  local root=$1 label=$2 what=$3; shift 3
  if [ -z "$xvfb_pid" ]; then
    start_xvfb "$root" "$label" || { record failed "$what: the virtual display started"; return; }
  fi
  [ -n "$watch_pid" ] || start_watch "$label"
  say "$what: playing the show ($*)"
  play_as_user "$root" "$label" "$@"
  stop_watch
  stop_xvfb
  judge_run "$label" "$what"
}

judge_run() { # judge_run LABEL WHAT
  local label=$1 what=$2 middle_lit samples messages
  middle_lit=$(screen_figure "$label" middle_lit_samples)
  samples=$(screen_figure "$label" samples)
  check "$what: ended by itself with status 0 (status $run_status)" equals "$run_status" 0
  check "$what: the middle of the screen was lit ($middle_lit of $samples samples)" \
    positive "${middle_lit:-0}"
  check "$what: played in real time (${run_seconds} s; the show is ${show_seconds} s)" \
    real_time "$run_seconds"
  messages=$(loader_messages "$label")
  check "$what: no loader or GL driver messages${messages:+: $messages}" empty "$messages"
  messages=$(refused_writes "$label")
  check "$what: tried no write that its folder or the system refused${messages:+: $messages}" \
    empty "$messages"
  messages=$(other_stderr_lines "$label")
  [ -z "$messages" ] || note "$what: standard error also said: $(echo "$messages" | paste -sd'|')"
  if grep -q '^ALSA lib ' "$work/$label.stderr"; then
    note "$what: no sound card: ALSA's library complained ($(grep -c '^ALSA lib ' "$work/$label.stderr") lines on standard error); the show played silently"
  fi
}

# ---- library checks ------------------------------------------------------

is_elf() { cmp -s -n 4 "$1" <(printf '\177ELF'); }

# The ELF files under the given host paths (files and folders), as host
# paths. Symbolic links are left out: the package's /usr/bin/NAME-* point
# into /usr/lib/NAME/, which is checked itself, and a link's absolute target
# would be read from the host rather than the root.
elf_files() {
  local file
  find "$@" -type f 2>/dev/null | sort | while IFS= read -r file; do
    if is_elf "$file"; then echo "$file"; fi
  done
}

# Runs ldd inside the root on each ELF file under the given host paths and
# prints "FILE: LIBRARY" for every library it did not find.
unresolved_libraries() { # unresolved_libraries ROOT HOST_PATH...
  local root=$1 file inside; shift
  elf_files "$@" | while IFS= read -r file; do
    inside=${file#"$root"}
    { in_root "$root" ldd "$inside" 2>&1 || true; } |
      awk -v file="$inside" '/not found/ { print $1, file }'
  done
}

# "LIBRARY FILE" lines to one line a library: "LIBRARY (for FOLDER/FILE, ...)",
# each file named by its last two path parts (bin/demo_windowed).
by_library() {
  awk '{ n = split($0, part, "/"); file = part[n - 1] "/" part[n]
         needers[$1] = seen[$1]++ ? needers[$1] ", " file : file }
       END { for (library in needers) print library " (for " needers[library] ")" }'
}

check_libraries_found() { # check_libraries_found ROOT WHAT HOST_PATH...
  local root=$1 what=$2 missing count; shift 2
  count=$(elf_files "$@" | wc -l)
  missing=$(unresolved_libraries "$root" "$@" | by_library)
  check "$what: ldd found every library of its $count ELF files${missing:+; not found: $(echo "$missing" | paste -sd';' | sed 's/;/; /g')}" \
    empty "$missing"
}

soname() { readelf -d "$1" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'; }

# A bundled library the clean machine already has is one to leave out: the
# system's copy would be the one that matches its drivers and its other
# libraries.
check_nothing_bundled_twice() { # check_nothing_bundled_twice ROOT RELEASE_LIB_DIR
  local root=$1 lib_dir=$2 system duplicates file name
  system=$(in_root "$root" ldconfig -p | awk 'NR > 1 { print $1 }' | sort -u)
  duplicates=$(elf_files "$lib_dir" | while IFS= read -r file; do
    name=$(soname "$file")
    [ -n "$name" ] && grep -qxF "$name" <<< "$system" && echo "$name"
  done | sort -u | paste -sd' ' || true)
  check "archive: bundles no library the clean root has${duplicates:+; it has: $duplicates}" \
    empty "$duplicates"
}

# ---- the two machines ----------------------------------------------------

# What the runs left in the user's home and in /tmp, one line a folder with
# its count of files: the release itself writes nothing, and what libraries
# write elsewhere (a shader cache) is told, not judged.
note_leftovers() { # note_leftovers ROOT WHAT MARKER
  local root=$1 what=$2 marker=$3 left
  left=$(cd "$root" && find "home/$player_user" tmp -newer "$marker" -type f \
           ! -path 'tmp/fb/*' ! -name '.X*-lock' 2>/dev/null |
         awk -F/ '{ n = NF > 4 ? 4 : NF - 1; folder = "/" $1; for (i = 2; i <= n; i++) folder = folder "/" $i
                    count[folder]++ }
                  END { for (f in count) { printf "%s%s (%d files)", sep, f, count[f]; sep = ", " } }' || true)
  [ -z "$left" ] || note "$what: the runs left files in $left"
}

check_archive_machine() {
  local root=$archive_root folder release
  folder=$(archive_folder)
  check "archive: unpacks to one folder (${folder:-several})" positive "${#folder}"
  [ -n "$folder" ] || return
  say "archive machine: a fresh root in $root"
  fresh_root "$root"
  if ! apt_install "$root" "$work/archive.apt.log" "${desktop_packages[@]}"; then
    record failed "archive: installing the desktop's packages (see $work/archive.apt.log)"
    return
  fi
  add_player_user "$root"
  mkdir -p "$root$media_dir"
  release="$media_dir/$folder"
  touch "$root/tmp/.kestova-clean-marker"

  # From the start of the unpacking to the first lit screen, as a party
  # organiser would wait for it; the display is up before the clock starts.
  start_xvfb "$root" archive-play || { record failed "archive: the virtual display started"; return; }
  start_watch archive-play
  tar -C "$root$media_dir" -xzf "$archive"
  mount --bind "$root$media_dir" "$root$media_dir"
  mount -o remount,bind,ro "$root$media_dir" "$root$media_dir"
  play_and_judge "$root" archive-play "archive: play" "$release/play"
  figures+=("archive: $(basename "$archive"), $(mebibytes "$(stat -c %s "$archive")") MiB")
  figures+=("archive: from the start of unpacking to the first frame: $(first_frame_seconds archive-play)")

  play_and_judge "$root" archive-windowed "archive: demo_windowed" "$release/demo_windowed"

  check_libraries_found "$root" "archive" "$root$release/bin" "$root$release/lib"
  check_nothing_bundled_twice "$root" "$root$release/lib"
  note_leftovers "$root" archive "$root/tmp/.kestova-clean-marker"
}

check_package_machine() {
  local root=$deb_root name
  name=$(basename "$deb")
  say "package machine: a fresh root in $root"
  fresh_root "$root"
  cp "$deb" "$root/tmp/$name"
  # Without recommends and before the display's packages: the package's own
  # dependencies must bring every library it needs.
  if ! apt_install "$root" "$work/package.apt.log" "/tmp/$name"; then
    record failed "package: apt-get installs $name (see $work/package.apt.log)"
    return
  fi
  record passed "package: apt-get installs $name with the libraries it depends on"
  local commands=("$root"/usr/bin/kestova-*)
  check_libraries_found "$root" "package" "$root/usr/lib/kestova" "${commands[@]}"
  if ! apt_install "$root" "$work/package.apt.log" xvfb; then
    record failed "package: installing xvfb (see $work/package.apt.log)"
    return
  fi
  add_player_user "$root"
  touch "$root/tmp/.kestova-clean-marker"
  play_and_judge "$root" package-play "package: kestova" kestova
  figures+=("package: from starting kestova to the first frame: $(first_frame_seconds package-play)")
  note_leftovers "$root" package "$root/tmp/.kestova-clean-marker"
}

# On every exit: stop what is still running, take the roots' mounts down,
# and, where the check itself broke off, still tell what it had found.
cleanup() {
  local status=$? pid root
  for pid in "${started_pids[@]}"; do stop_process "$pid"; done
  for root in "${mounted_roots[@]}"; do unmount_root "$root"; done
  if ! $summary_printed && [ -n "$work" ]; then
    record failed "the check itself stopped early (status $status)"
    print_summary
  fi
}

main() {
  parse_arguments "$@"
  [ "$(id -u)" -eq 0 ] || { say "needs root (debootstrap, chroot, mounts)"; exit 1; }
  work=$(mktemp -d /tmp/kestova-clean-logs.XXXXXX)
  trap cleanup EXIT
  find_release
  install_host_tools
  make_bare_root
  check_archive_machine
  check_package_machine
  print_summary
  ! any_failed
}

main "$@"
