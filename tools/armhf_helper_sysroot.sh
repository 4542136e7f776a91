#!/usr/bin/env bash
# Makes DIR the C library the armhf audio helper is linked against: Debian
# 11's armhf libc6-dev (glibc 2.31). The helper is loaded by the handheld's
# own, older C library together with the vendor's libraries, so it may use
# no symbol version that library lacks; linking against an old glibc is what
# keeps the versions it asks for old. Debian 12's cross libc (glibc 2.36)
# would bind dlopen and the start-up code at GLIBC_2.34.
#
# The packages are fetched with `apt-get download` from the bullseye suite of
# this machine's own Debian mirror, with apt running on a sources list and
# lists of its own inside DIR, so the host's package state is not touched,
# and unpacked with `dpkg-deb -x`. A DIR already made by this version of the
# script is kept as it is: a second run does not touch the network.
#
#   tools/armhf_helper_sysroot.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
suite=bullseye
pkgs=(libc6-dev libc6 linux-libc-dev libgcc-s1 libgcc-10-dev)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
stamp=$(cat "$0" "$(dirname "$0")/armhf_unpack.sh" | sha256sum | cut -c1-16)
up_to_date() { [ -f "$dir/.stamp" ] && [ "$(cat "$dir/.stamp")" = "$stamp" ]; }
up_to_date && exit 0
# One maker at a time (the default DIR is in the shared cache); a second
# caller waits and finds it made.
exec 9>"$dir.lock"
flock 9
up_to_date && exit 0

# The Debian archive this machine installs from: the URI of its own release's
# entry, from a deb822 file or a one-line list.
. /etc/os-release
mirror=$(
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v rel="$VERSION_CODENAME" '
      /^[ \t]*$/ { uris = ""; next }
      /^URIs:/ { uris = $2; next }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == rel && uris != "") print uris }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v rel="$VERSION_CODENAME" '
      $1 == "deb" {
        n = 2
        if ($2 ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
        if ($(n + 1) == rel) print $n
      }' "$f"
  done | head -n 1
)
[ -n "$mirror" ] || { echo "armhf_helper_sysroot: no Debian $VERSION_CODENAME entry in the apt sources" >&2; exit 1; }
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
opts="arch=armhf"
[ -f "$keyring" ] && opts="$opts signed-by=$keyring"

work="$dir/.apt"
rm -rf "$work" "$dir/usr" "$dir/lib" "$dir/.stamp"
mkdir -p "$work"
echo "deb [$opts] $mirror $suite main" >"$work/sources.list"
. "$(dirname "$0")/armhf_unpack.sh"
armhf_unpack "$dir" "$work" -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
  -- "${pkgs[@]}"
[ -f "$dir/usr/lib/arm-linux-gnueabihf/libc_nonshared.a" ] && [ -e "$dir/usr/lib/arm-linux-gnueabihf/libdl.so" ] ||
  { echo "armhf_helper_sysroot: libc6-dev did not unpack as expected in $dir" >&2; exit 1; }
rm -rf "$work"
echo "$stamp" >"$dir/.stamp"
echo "armhf helper C library ($suite) ready in $dir"
