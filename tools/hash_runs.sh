#!/usr/bin/env bash
# Plays a fixed set of scripted runs with kv_play and prints its summary
# lines (screen, night, run time, enemies, hit points, state and run hashes)
# in a fixed order: every night in STANDARD and in QUICK, entered through the
# title and the night and light pages and played to past dawn, and the
# benchmark's stress run of every night. Two builds that replay alike print
# the same text; tools/armhf_test.sh compares the host's with the handheld's.
#
#   tools/hash_runs.sh [RUNNER...] KV_PLAY
#
# RUNNER is an optional command put in front of KV_PLAY (an emulator). Fails
# when a run does not show the night and duration it was scripted for.
# KV_JOBS sets how many runs play at once (default: one per processor).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 [RUNNER...] KV_PLAY" >&2; exit 2; }
play=("$@")

# Nobody steers well enough to survive without weapons, so the player takes
# no damage (--god) and walks a square while pressing A now and then; a
# summary every simulated minute.
menu_run() {
  local night=$1 mode=$2 frames=$3 seed=$4
  local keys="10:START" f=20 i
  for ((i = 1; i < night; i++)); do keys+=",$f:RIGHT"; f=$((f + 10)); done
  keys+=",$f:A"
  f=$((f + 10))
  if [ "$mode" = QUICK ]; then
    keys+=",$f:DOWN,$((f + 10)):RIGHT"
    f=$((f + 20))
  fi
  keys+=",$f:A"
  for ((f = f + 30; f + 960 <= frames; f += 960)); do
    keys+=",$f:RIGHT/240,$((f + 100)):A,$((f + 240)):DOWN/240,$((f + 480)):LEFT/240,$((f + 580)):A"
    keys+=",$((f + 720)):UP/240"
  done
  local shots=()
  for ((f = 3600; f <= frames; f += 3600)); do shots+=(--shot "$f"); done
  shots+=(--shot "$frames")
  "${play[@]}" --all-nights --god --seed "$seed" --frames "$frames" --keys "$keys" "${shots[@]}"
}

stress_run() {
  local night=$1 shots=() f
  for ((f = 100; f <= 1200; f += 100)); do shots+=(--shot "$f"); done
  "${play[@]}" --stress "$night" --frames 1200 "${shots[@]}"
}

# Dawn comes at 15:00 of night time: 900 s of a STANDARD run, 450 s of a
# QUICK one; both go on for 20 s after it.
runs=()
for night in 1 2 3 4 5; do
  runs+=("menu_run $night STANDARD 55200 $((night * 7919))")
  runs+=("menu_run $night QUICK 28200 $((night * 7919 + 1))")
done
for night in 1 2 3 4 5; do runs+=("stress_run $night"); done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
jobs=${KV_JOBS:-$(nproc)}
for i in "${!runs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  (${runs[$i]} >"$out/$i" 2>&1; echo "exit $?" >>"$out/$i") &
done
wait

bad=0
for i in "${!runs[@]}"; do
  set -- ${runs[$i]}
  echo "== ${runs[$i]}"
  cat "$out/$i"
  if ! tail -n 1 "$out/$i" | grep -qx "exit 0"; then
    echo "hash_runs: '${runs[$i]}' failed" >&2
    bad=1
  elif [ "$1" = menu_run ] && { ! grep -m 1 "^play: frame " "$out/$i" | grep -q " PLAYING night $2 $3 " ||
                                 grep "^play: frame " "$out/$i" | grep -qv " night $2 $3 "; }; then
    echo "hash_runs: '${runs[$i]}' did not play night $2 $3" >&2
    bad=1
  elif [ "$1" = stress_run ] && grep "^play: frame " "$out/$i" | grep -qv " PLAYING night $2 STANDARD "; then
    echo "hash_runs: '${runs[$i]}' did not play the stress run of night $2" >&2
    bad=1
  fi
done
exit $bad
