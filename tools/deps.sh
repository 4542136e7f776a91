#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine; with
# "armhf", also the cross compiler and qemu-arm for the handheld's build.
#
#   tools/deps.sh [armhf]
set -euo pipefail
pkgs=(g++ cmake make libgtest-dev libbenchmark-dev libpng-dev libpixman-1-dev file openssl)
# tools/bench_callgrind.sh: instruction counts of the benchmark run.
pkgs+=(valgrind)
# The QR symbols of the web address: tools/gen_qr.sh encodes them with
# qrencode, and the tests scan the drawn ABOUT page and badge with zbarimg.
pkgs+=(qrencode zbar-tools)
# The fuzz build (tools/fuzz.sh): clang and its libFuzzer and sanitizer runtimes.
pkgs+=(clang-14 libclang-rt-14-dev)
if [ "${1:-}" = armhf ]; then
  pkgs+=(g++-arm-linux-gnueabihf gcc-arm-linux-gnueabihf libc6-dev-armhf-cross qemu-user)
elif [ $# -gt 0 ]; then
  echo "usage: $0 [armhf]" >&2
  exit 2
fi
"$(dirname "$0")/apt_install.sh" "${pkgs[@]}"
# The static libcurl of the HTTPS client, built once and cached (with
# KV_DEPS_PACKAGES_ONLY set, the caller builds it itself).
[ -n "${KV_DEPS_PACKAGES_ONLY:-}" ] || "$(dirname "$0")/static_curl.sh" host
