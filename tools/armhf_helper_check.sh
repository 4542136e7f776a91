#!/usr/bin/env bash
# Checks the armhf audio helper of a cross build for the handheld's C
# library: it needs libc.so.6 and libdl.so.2 only, no symbol version newer
# than GLIBC_2.17, and it plays a PCM file under qemu-arm on Debian 11's C
# library (glibc 2.31, the one it is linked against) through the stand-in
# vendor libraries of the same build, which must receive every period whole.
#
#   tools/armhf_helper_check.sh BUILD [SYSROOT]
#
# BUILD is a full armhf build (tests included, for the stand-in libraries);
# SYSROOT the helper's C library, by default the one BUILD was configured
# with (KV_ARMHF_HELPER_SYSROOT).
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 BUILD [SYSROOT]" >&2; exit 2; }
build=$1
sysroot=${2:-$(sed -n 's/^KV_ARMHF_HELPER_SYSROOT:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)}
helper=$build/kolvarine-audio
vendor=$build/fake_vendor/full
fail() { echo "armhf_helper_check: $*" >&2; exit 1; }
[ -n "$sysroot" ] && [ -e "$sysroot/lib/ld-linux-armhf.so.3" ] || fail "no helper C library in '$sysroot'"
[ -x "$helper" ] || fail "no $helper"
[ -f "$vendor/libmi_ao.so" ] || fail "no stand-in vendor libraries in $vendor"
# The newest symbol version the handheld's C library is known to offer.
newest=2.17

# --- Libraries and symbol versions -------------------------------------------
file -L "$helper" | grep -q "ELF 32-bit LSB .*ARM, EABI5.*dynamically linked" || fail "$helper is not a dynamic armhf program"
"$(dirname "$0")/check_needed.sh" "$helper"
versions=$(readelf -V -W "$helper" | sed -n '/^Version needs section/,$p')
[ -n "$versions" ] || fail "$helper has no version needs"
echo "$versions"
files=$(sed -n 's/.*File: \([^ ]*\).*/\1/p' <<<"$versions" | sort | tr '\n' ' ')
[ "$files" = "libc.so.6 libdl.so.2 " ] || fail "version needs name $files, not libc.so.6 and libdl.so.2"
while read -r name; do
  case "$name" in
    GLIBC_[0-9]*) ;;
    *) fail "needs $name, which is not a C library version" ;;
  esac
  v=${name#GLIBC_}
  [ "$(printf '%s\n%s\n' "$v" "$newest" | sort -V | tail -n 1)" = "$newest" ] || fail "needs $name, newer than GLIBC_$newest"
done < <(sed -n 's/.*Name: \([^ ]*\).*/\1/p' <<<"$versions")

# --- A PCM file through the helper --------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Three periods and most of a fourth (whole frames), which the helper pads
# with silence.
bytes=14000
periods=4
head -c "$bytes" /dev/urandom >"$work/in.pcm"
{ cat "$work/in.pcm"; head -c $((periods * 4096 - bytes)) /dev/zero; } >"$work/want.pcm"
rc=0
env -i PATH="$PATH" TONEWELL_AUDIO_LIBDIR="$vendor" FAKE_MI_LOG="$work/log" FAKE_MI_PCM="$work/out.pcm" \
  qemu-arm -L "$sysroot" "$helper" --status-fd 3 <"$work/in.pcm" 3>"$work/status" 2>"$work/err" || rc=$?
[ "$rc" = 0 ] || { cat "$work/err" >&2; fail "the helper exited with $rc"; }
cmp -s "$work/want.pcm" "$work/out.pcm" ||
  { cat "$work/err" >&2; fail "the stand-in device did not receive the file, padded to $periods periods"; }
grep -qx "audio-helper: playback summary accepted_blocks=$periods accepted_frames=$((periods * 1024)) input_bytes=$bytes nonzero=1 result=0" \
  "$work/err" || { cat "$work/err" >&2; fail "no matching playback summary"; }
want_calls="MI_SYS_Init -> 0
MI_AO_SetPubAttr 0 rate=48000 bits=0 work=0 sound=1 frames=6 points=1024 codec=0 channels=2 -> 0
MI_AO_Enable 0 -> 0
MI_AO_EnableChn 0 0 -> 0"
for seq in $(seq 0 $((periods - 1))); do
  want_calls+=$'\n'"MI_AO_SendFrame 0 0 bits=0 sound=1 seq=$seq len=4096 timeout=100 -> 0"
done
want_calls+=$'\nMI_AO_DisableChn 0 0 -> 0\nMI_AO_Disable 0 -> 0\nMI_SYS_Exit -> 0'
calls=$(grep -E '^MI_(SYS_Init|SYS_Exit|AO_SetPubAttr|AO_Enable|AO_EnableChn|AO_SendFrame|AO_DisableChn|AO_Disable) ' "$work/log")
[ "$calls" = "$want_calls" ] || { diff <(echo "$want_calls") <(echo "$calls") >&2 || true; fail "the stand-in device's calls differ (above, - wanted, + made)"; }
# The first status record: the magic and stage 1, playing.
[ "$(od -An -tx4 -N8 "$work/status" | tr -s ' ')" = " 5457414f 00000001" ] || fail "the first status record is not 'playing'"
echo "armhf_helper_check: $helper needs libc.so.6 and libdl.so.2 up to GLIBC_$newest" \
  "and played $periods periods on the C library in $sysroot"
