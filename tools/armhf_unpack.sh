# Sourced by the armhf sysroot scripts: fetches Debian's armhf packages with
# `apt-get download`, on lists and a cache of apt's own inside WORK so the
# host's package state is not touched, and unpacks them into DIR with
# `dpkg-deb -x`, laid out as the linker expects.
#
#   armhf_unpack DIR WORK [APT-OPTION ...] -- PACKAGE ...
armhf_unpack() {
  local dir=$1 work=$2
  shift 2
  local extra=()
  while [ "$1" != "--" ]; do
    extra+=("$1")
    shift
  done
  shift
  local apt_opts=(-q -o APT::Architecture=armhf -o APT::Architectures::=armhf
                  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
                  -o APT::Sandbox::User=root "${extra[@]}")
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
  apt-get "${apt_opts[@]}" update >/dev/null
  (cd "$work/debs" && apt-get "${apt_opts[@]}" download "${@/%/:armhf}" >/dev/null)
  local deb
  for deb in "$work/debs"/*.deb; do
    dpkg-deb -x "$deb" "$dir"
  done
  # Debian keeps some libraries in /lib, which is /usr/lib on a merged
  # system: merge them the same way, so one directory holds every library.
  if [ -d "$dir/lib" ] && [ ! -L "$dir/lib" ]; then
    cp -a "$dir/lib/." "$dir/usr/lib/"
    rm -rf "$dir/lib"
    ln -s usr/lib "$dir/lib"
  fi
  # Links to absolute paths would point into the host's own root, where the
  # linker would find the host's libraries or fall back to a static archive.
  local link target
  find "$dir/usr" -type l -lname '/*' | while read -r link; do
    target=$(readlink "$link")
    ln -sfr "$dir/usr${target#/usr}" "$link"
  done
}
