#!/usr/bin/env bash
# Runs `kolvarine --bench` twice on a fake cpufreq tree and checks the
# report: every line there, in order, 600 frames, the fake clock read back,
# and the same state and run hashes from both runs. Prints the first report.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/kolvarine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
policy="$work/sys/devices/system/cpu/cpu0/cpufreq"
mkdir -p "$policy"
echo ondemand >"$policy/scaling_governor"
echo 400000 >"$policy/scaling_min_freq"
echo 1200000 >"$policy/scaling_max_freq"
echo "ondemand performance" >"$policy/scaling_available_governors"
echo 1200000 >"$policy/scaling_cur_freq"

KV_SYSFS_ROOT="$work" "$game" --bench >"$work/a.txt" 2>/dev/null &
a=$!
KV_SYSFS_ROOT="$work" "$game" --bench >"$work/b.txt" 2>/dev/null &
b=$!
wait "$a"
wait "$b"
cat "$work/a.txt"

fail() { echo "bench_check: $*"; exit 1; }
shape=(
  "^kolvarine v1\.0\.1 build 2796338494 sat_add8 uqadd8 --bench$"
  "^bench stamp [0-9.]+ ns/px \([0-9]+ px\)  float glow [0-9.]+ ns/box px  sat_add8 uqadd8 selftest ok$"
  "^bench shade [0-9.]+ ns/px  blit [0-9.]+ ns/px  sat_sub8 uqsub8 selftest ok$"
  "^bench kernels neon  round_rect sqrtf-vs-hypotf selftest ok  neon-vs-scalar glow/ring selftest ok$"
  "^bench prim ns/op: stamp R2-5 [0-9.]+  ring [0-9.]+  add_line [0-9.]+  add_px [0-9.]+  text [0-9.]+  round_rect [0-9.]+/px  \(1200 MHz\)$"
  "^bench in-cache ns/op: stamp R2-5 [0-9.]+  stamp R4-23 [0-9.]+  add_px [0-9.]+  glow [0-9.]+/box px$"
  "^bench backdrop memcpy [0-9.]+ ms  present_rows to RAM [0-9.]+ ms \(shake\+flash [0-9.]+\)  to fb [0-9.]+ ms \(shake\+flash [0-9.]+\)  \(1200 MHz\)$"
  "^audio: Offline benchmark$"
  "^bench logic slowest frames:( [0-9]+ \([0-9.]+ ms\)){3}; frames over 2\.0 ms: [0-9]+$"
  "^bench render slowest frames:( [0-9]+ \([0-9.]+ ms\)){3}; frames over 9\.0 ms: [0-9]+$"
  "^bench frames 600 render avg [0-9.]+ max [0-9.]+ p99 [0-9.]+ ms ops avg [0-9]+k max [0-9]+k present avg [0-9.]+ ms$"
  "^bench ns_per_op -?[0-9.]+ \(render_ms - 1\.0\) / ops; OPS_BUDGET 290000; proj_drops "
  "^bench logic avg [0-9.]+ max [0-9.]+ p99 [0-9.]+ ms \(game_step \+ audio\)$"
  "^bench state hash after 600 ticks [0-9a-f]{16}$"
  "^bench run hash [0-9a-f]{16}$"
  "^bench cpu clock during frames avg 1200 MHz min 1200 MHz; render avg [0-9.]+ Mcycles \(= [0-9.]+ ms at 1 GHz\)$"
  "^bench cpu boost off: governor ondemand, min 400000 \(as found; --boost for CPU BOOST\)$"
  "^exiting after [0-9.]+s$"
)
line=0
for re in "${shape[@]}"; do
  at=$(tail -n +"$((line + 1))" "$work/a.txt" | grep -n -m1 -E "$re" | cut -d: -f1) ||
    fail "missing or out of order: $re"
  line=$((line + at))
done
for key in "bench state hash" "bench run hash"; do
  [ "$(grep "^$key" "$work/a.txt")" = "$(grep "^$key" "$work/b.txt")" ] || fail "two runs differ: $key"
done
echo "bench_check: report complete, hashes stable"
