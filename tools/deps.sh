#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine; with
# "armhf", also the cross compiler and qemu-arm for the handheld's build.
#
#   tools/deps.sh [armhf]
set -euo pipefail
pkgs=(g++ cmake make libgtest-dev libbenchmark-dev libpng-dev libpixman-1-dev file)
# The fuzz build (tools/fuzz.sh): clang and its libFuzzer and sanitizer runtimes.
pkgs+=(clang-14 libclang-rt-14-dev)
if [ "${1:-}" = armhf ]; then
  pkgs+=(g++-arm-linux-gnueabihf gcc-arm-linux-gnueabihf libc6-dev-armhf-cross qemu-user)
elif [ $# -gt 0 ]; then
  echo "usage: $0 [armhf]" >&2
  exit 2
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
