#!/usr/bin/env bash
# Regenerates platform/font_data.cpp from Inter Medium with FreeType and
# writes a preview of the three fonts to build/font_preview.png. Only needed
# when the fonts change; the build uses the committed source.
set -euo pipefail
cd "$(dirname "$0")/.."
font=/usr/share/fonts/opentype/inter/Inter-Medium.otf
need=()
dpkg-query -W -f='${Status}' libfreetype-dev 2>/dev/null | grep -q "install ok installed" || need+=(libfreetype-dev)
[ -f "$font" ] || need+=(fonts-inter)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
fi
cmake -S . -B build >/dev/null
cmake --build build --target font_gen
build/tools/font_gen "$font" platform/font_data.cpp build/font_preview.png
echo "wrote platform/font_data.cpp and build/font_preview.png"
