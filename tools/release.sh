#!/usr/bin/env bash
# Makes a release of a show, on CMake's install rules and CPack:
#   dist/NAME-VERSION-linux-x86_64.tar.gz  one folder NAME-VERSION/ that plays
#                                          where it is unpacked
#   dist/NAME_VERSION_amd64.deb            the Debian package
# and prints their paths and sizes. VERSION is the project's version, with the
# commit after it where the commit is not a tagged one.
#
# usage: tools/release.sh [--show DIR] [--name NAME] [--maintainer 'NAME <ADDRESS>']
#   --show DIR     the show to release (the bundled show/ without it)
#   --name NAME    the release's name: folder, package and command (kestova)
#   --maintainer   who answers for the Debian package
set -euo pipefail

usage() {
  echo "usage: tools/release.sh [--show DIR] [--name NAME] [--maintainer 'NAME <ADDRESS>']" >&2
  exit 2
}
die() { echo "release: $*" >&2; exit 1; }

show=""
name=kestova
maintainer=()
while [ $# -gt 0 ]; do
  case $1 in
    --show) [ $# -ge 2 ] || usage; show=$2; shift 2 ;;
    --name) [ $# -ge 2 ] || usage; name=$2; shift 2 ;;
    --maintainer) [ $# -ge 2 ] || usage; maintainer=(-DKESTOVA_RELEASE_MAINTAINER="$2"); shift 2 ;;
    --help|-h) usage ;;
    *) echo "release: unknown option $1" >&2; usage ;;
  esac
done
# The show is named from where the command was given.
if [ -n "$show" ]; then
  [ -d "$show" ] || die "the show folder $show does not exist"
  [ -f "$show/data/globals.ksc" ] || die "$show holds no show: data/globals.ksc is missing"
  show=$(cd "$show" && pwd)
fi
[[ $name =~ ^[a-z0-9][a-z0-9+.-]+$ ]] ||
  die "a release's name is lower-case letters, digits, + . and - (it names a Debian package), not \"$name\""

cd "$(dirname "$0")/.."
top=$(pwd)
show=${show:-$top/show}

tools/install-deps.sh --release
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
mkdir -p dist

# Builds one form of the release and moves what CPack made into dist/;
# prints the path of it.
package() {
  local layout=$1 build="build-release-$1"
  echo "release: building the $layout form in $build" >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTOVA_TESTS=OFF -DKESTOVA_SANITIZE=OFF \
    -DKESTOVA_BENCH=OFF -DKESTOVA_RELEASE_LAYOUT="$layout" -DKESTOVA_RELEASE_NAME="$name" \
    -DKESTOVA_RELEASE_SHOW="$show" "${maintainer[@]}" >&2
  cmake --build "$build" -j2 >&2
  rm -rf "$build/packages"
  (cd "$build" && cpack -B packages >&2)
  local made
  made=$(find "$build/packages" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.deb' \))
  [ -n "$made" ] || die "CPack made nothing in $build/packages"
  local destination
  case $made in
    *.tar.gz) destination="dist/$(basename "$made" .tar.gz)-linux-x86_64.tar.gz" ;;
    *) destination="dist/$(basename "$made")" ;;
  esac
  mv "$made" "$destination"
  echo "$destination"
}

archive=$(package folder)
deb=$(package debian)

# Debian's own check of the package: errors fail the release.
echo "release: lintian $deb" >&2
lintian --fail-on error "$deb" >&2 || die "lintian found errors in $deb"

for made in "$archive" "$deb"; do
  bytes=$(stat -c %s "$made")
  printf '%s  %s bytes (%s MiB)\n' "$top/$made" "$bytes" "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')"
done
