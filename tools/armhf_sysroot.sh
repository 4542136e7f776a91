#!/usr/bin/env bash
# Makes DIR a sysroot of Debian's armhf libraries that the cross-built tests,
# tools and benchmarks link against (the programs themselves need only the
# cross compiler). Each package is fetched with `apt-get download` from this
# machine's own Debian sources and unpacked with `dpkg-deb -x`: installing
# armhf packages here would replace the host's own libc, zlib and libpng
# with versions matching them. apt runs on lists of its own inside DIR, so
# the host's package state is not touched. A DIR already made from the same
# package list is kept as it is.
#
#   tools/armhf_sysroot.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
pkgs=(libgtest-dev libpng-dev libpng16-16 zlib1g-dev zlib1g libbenchmark-dev libbenchmark1debian
      libpixman-1-dev libpixman-1-0)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
stamp="$dir/.packages"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${pkgs[*]}" ]; then
  exit 0
fi

work="$dir/.apt"
rm -rf "$work" "$dir/usr" "$dir/lib" "$stamp"
. "$(dirname "$0")/armhf_unpack.sh"
armhf_unpack "$dir" "$work" -- "${pkgs[@]}"
rm -rf "$work"
echo "${pkgs[*]}" >"$stamp"
echo "armhf sysroot ready in $dir"
