#!/usr/bin/env bash
# Builds a static libcurl for the static game, once, and caches it.
#
#   tools/static_curl.sh [host|armhf]
#
# Debian's own libcurl.a cannot go into a fully static program (its static
# dependencies include Kerberos, which has no static archive), so libcurl is
# built here from Debian's curl source package against Debian's mbedTLS and
# c-ares, with HTTP and HTTPS only and none of the optional libraries. The
# result lands in $KV_CACHE_DIR/static-curl-ARCH (default cache dir
# ~/.cache/kolvarine): include/curl/*.h and lib/ with libcurl.a and the
# mbedTLS and c-ares archives it needs, so CMake finds one folder per
# architecture. A folder whose stamp matches this script is kept as it is:
# a second run neither rebuilds nor touches the network.
#
# The package lists and downloads go to a private apt state inside the work
# folder; the machine's apt sources and architectures are left as they are.
set -euo pipefail

target=${1:-host}
case "$target" in
  host) arch=$(uname -m) ;;
  armhf) arch=armhf ;;
  *) echo "usage: $0 [host|armhf]" >&2; exit 2 ;;
esac

cache=${KV_CACHE_DIR:-$HOME/.cache/kolvarine}
out="$cache/static-curl-$arch"
stamp=$(sha256sum "$0" | cut -c1-16)
up_to_date() { [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ]; }
up_to_date && exit 0
# One build per architecture at a time; a second caller waits and finds it.
mkdir -p "$cache"
exec 9>"$out.lock"
flock 9
up_to_date && exit 0

started=$(date +%s)
echo "static libcurl for $arch: building into $out"

# --- Host packages the build needs ------------------------------------------
pkgs=(dpkg-dev make gcc libmbedtls-dev libc-ares-dev)
[ "$target" = armhf ] && pkgs+=(gcc-arm-linux-gnueabihf libc6-dev-armhf-cross)
"$(dirname "$0")/apt_install.sh" "${pkgs[@]}"

work=$(mktemp -d "$cache/static-curl-work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- A private apt state with source (and, for armhf, binary) lists ----------
# The entries are the machine's own Debian release entries, copied with the
# types this build needs, so no archive address is written down here.
. /etc/os-release
release=$VERSION_CODENAME
types="deb-src"
[ "$target" = armhf ] && types="deb deb-src"
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
{
  # deb822 files: keep the stanzas of this release, with our types.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v rel="$release" -v types="$types" '
      function flush() {
        if (keep && uris != "" && suites != "") {
          print "Types: " types; print "URIs: " uris; print "Suites: " suites
          print "Components: main"; if (signed != "") print "Signed-By: " signed; print ""
        }
        keep = 0; uris = ""; suites = ""; signed = ""
      }
      BEGIN { flush() }
      /^[ \t]*$/ { flush(); next }
      /^Enabled:/ { if ($2 == "no") keep = -1; next }
      /^URIs:/ { uris = $2; next }
      /^Signed-By:/ { signed = $2; next }
      /^Suites:/ {
        for (i = 2; i <= NF; i++)
          if ($i == rel || $i == rel "-updates" || $i == rel "-security") suites = suites (suites == "" ? "" : " ") $i
        if (suites != "" && keep == 0) keep = 1
        next
      }
      END { flush() }' "$f"
  done
} >"$apt_dir/parts/release.sources"
{
  # One-line files: the "deb" lines of this release, once per type.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v rel="$release" -v types="$types" '
      $1 == "deb" {
        n = 2; opts = ""
        if ($2 ~ /^\[/) { while ($n !~ /\]$/) { opts = opts " " $n; n++ } opts = opts " " $n; n++ }
        uri = $n; suite = $(n + 1)
        if (suite != rel && suite != rel "-updates" && suite != rel "-security") next
        split(types, t, " ")
        for (k in t) print t[k] opts " " uri " " suite " main"
      }' "$f"
  done
} >"$apt_dir/sources.list"

apt_opts=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list"
  -o Dir::Etc::SourceParts="$apt_dir/parts"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o Dir::Cache::pkgcache="" -o Dir::Cache::srcpkgcache=""
  -o APT::Sandbox::User=root
)
[ "$target" = armhf ] && apt_opts+=(-o APT::Architectures::=armhf)
apt-get "${apt_opts[@]}" update -qq

# --- Sources ---------------------------------------------------------------
cd "$work"
apt-get "${apt_opts[@]}" source -qq curl >/dev/null
src=$(find "$work" -maxdepth 1 -type d -name 'curl-7.88*' | head -1)
[ -n "$src" ] || { echo "no curl 7.88 source package found" >&2; exit 1; }

# --- mbedTLS and c-ares ----------------------------------------------------
deps="$work/deps"
mkdir -p "$deps"
if [ "$target" = armhf ]; then
  (cd "$work" && apt-get "${apt_opts[@]}" download -qq libmbedtls-dev:armhf libc-ares-dev:armhf)
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$deps"; done
  libdir="$deps/usr/lib/arm-linux-gnueabihf"
  # Only the archives are unpacked; a dangling .so link must not win the search.
  find "$libdir" -name '*.so*' -delete
  host_args=(--host=arm-linux-gnueabihf CC=arm-linux-gnueabihf-gcc AR=arm-linux-gnueabihf-ar
             RANLIB=arm-linux-gnueabihf-ranlib)
  # Debian 12's armhf mbedTLS and c-ares use the 32-bit time_t, and both
  # libraries pass time_t inside structures (sessions, timevals): libcurl
  # must be built the same way, so no _TIME_BITS=64 here.
  cflags="-O2 -march=armv7-a -mfpu=neon-vfpv4 -mfloat-abi=hard"
  tls_root="$deps/usr"
  cppflags="-I$deps/usr/include"
  ldflags="-L$libdir"
else
  libdir="/usr/lib/$(gcc -print-multiarch)"
  host_args=()
  cflags="-O2"
  tls_root="/usr"
  cppflags=""
  ldflags=""
fi

# --- Configure and build ---------------------------------------------------
stage="$work/stage"
cd "$src"
# Starting processes is the cost of this build; dash starts them faster than
# bash, for configure and for the libtool it writes.
CONFIG_SHELL=/bin/dash dash ./configure -q --prefix="$stage" "${host_args[@]}" \
  --disable-dependency-tracking \
  CFLAGS="$cflags" CPPFLAGS="$cppflags" LDFLAGS="$ldflags" \
  --disable-shared --enable-static --with-pic \
  --with-mbedtls="$tls_root" --enable-ares="$tls_root" \
  --without-openssl --without-gnutls --without-nss --without-wolfssl --without-rustls \
  --disable-dict --disable-file --disable-ftp --disable-gopher --disable-imap --disable-ldap \
  --disable-ldaps --disable-mqtt --disable-pop3 --disable-rtsp --disable-smb --disable-smtp \
  --disable-telnet --disable-tftp \
  --without-libidn2 --without-libpsl --without-zstd --without-brotli --without-nghttp2 \
  --without-librtmp --without-libssh2 --without-libssh --without-zlib --without-gssapi \
  --without-ngtcp2 --without-nghttp3 --without-quiche --without-hyper --without-msh3 \
  --without-libgsasl \
  --without-ca-bundle --without-ca-path --without-ca-fallback \
  --disable-manual --disable-netrc --disable-ntlm-wb >/dev/null
jobs=$(nproc)
make -s -j"$jobs" -C lib >/dev/null
make -s -C lib install >/dev/null
make -s -C include install >/dev/null

# --- Check and install -----------------------------------------------------
features=$(sh "$src/curl-config" --features)
grep -q "SSL" <<<"$features" || { echo "libcurl built without SSL" >&2; exit 1; }
grep -q "AsynchDNS" <<<"$features" || { echo "libcurl built without AsynchDNS" >&2; exit 1; }

fresh="$work/out"
mkdir -p "$fresh/lib"
cp -r "$stage/include" "$fresh/include"
# The tests' TLS server speaks mbedTLS too, with the same headers.
cp -r "$tls_root/include/mbedtls" "$tls_root/include/psa" "$fresh/include/"
cp "$stage/lib/libcurl.a" "$fresh/lib/"
for a in libmbedtls.a libmbedx509.a libmbedcrypto.a libcares.a; do cp "$libdir/$a" "$fresh/lib/"; done
cp "$src/COPYING" "$fresh/COPYING.curl"
basename "$(ls "$work"/curl_*.dsc)" .dsc >"$fresh/source"
echo "$stamp" >"$fresh/stamp"
rm -rf "$out"
mv "$fresh" "$out"
echo "static libcurl for $arch: $(cat "$out/source") in $(( $(date +%s) - started )) s"
