#!/usr/bin/env bash
# Installs the Debian 12 packages the player, its tests and benchmarks need
# (openarena-081-misc, 28 MB, only for its MD3 models: the real-file test;
# PulseAudio and ALSA's plug-in into it for the sync measurement;
# libxrandr-dev for the players' refresh rate, libxdamage-dev for the frame
# watcher of bench/pacing-bench.sh);
# with --fuzz, also clang and its sanitizer runtime for tools/fuzz.sh run;
# patchelf points a release's bundled libraries at one another; with
# --release, what else tools/release.sh packs with (dpkg-shlibdeps and file
# for the Debian package's dependencies, lintian to check it).
# Only missing packages are installed; runs apt-get as root or through sudo.
set -euo pipefail

packages=(
  g++ cmake make ninja-build ccache pkg-config
  libsdl1.2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libpng-dev zlib1g-dev libopenmpt-dev libx11-dev libxrandr-dev libxdamage-dev
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick python3 apitrace
  ffmpeg parallel rsync patchelf
  pulseaudio libpulse-dev libasound2-plugins
  openarena-081-misc
)
for extra in "$@"; do
  case $extra in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --release) packages+=(dpkg-dev file lintian) ;;
    *) echo "install-deps: unknown option $extra" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
