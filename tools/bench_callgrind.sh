#!/usr/bin/env bash
# Runs the 600-frame benchmark under callgrind, collecting only inside
# game_step, audio_render_block and draw_frame, and prints the average
# instructions per frame of each. Instruction counts stay put where times
# wander with the machine's load and clock.
#
#   tools/bench_callgrind.sh [benchmark options]    e.g. --night 5
#
# The options go to `kolvarine --bench` as they are. Logic is game_step plus
# audio_render_block, render is draw_frame.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null || tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-6}" --target kolvarine >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fns=(game_step audio_render_block draw_frame)
toggles=()
for f in "${fns[@]}"; do toggles+=("--toggle-collect=$f(*"); done
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "${toggles[@]}" \
  build/kolvarine --bench "$@" >"$work/bench.txt" 2>"$work/valgrind.txt" ||
  { tail -n 20 "$work/valgrind.txt"; echo "bench_callgrind: the run failed"; exit 1; }
frames=$(sed -n 's/^bench frames \([0-9]*\) .*/\1/p' "$work/bench.txt")
[ -n "$frames" ] && [ "$frames" -gt 0 ] || { cat "$work/bench.txt"; echo "bench_callgrind: no report"; exit 1; }
callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$work/callgrind.out" >"$work/annotate.txt" 2>/dev/null
# The inclusive count of a function: the first number on its line.
inclusive() {
  grep -E "[ :]$1\(" "$work/annotate.txt" | head -n 1 | awk '{ gsub(",", "", $1); print $1 }'
}
declare -A ir
for f in "${fns[@]}"; do
  ir[$f]=$(inclusive "$f")
  ir[$f]=${ir[$f]:-0}
done
grep -E "^bench (frames|logic avg|state hash|run hash)" "$work/bench.txt"
awk -v n="$frames" -v s="${ir[game_step]}" -v a="${ir[audio_render_block]}" -v d="${ir[draw_frame]}" 'BEGIN {
  printf "callgrind instructions per frame over %d frames:\n", n
  printf "  game_step           %12.0f\n", s / n
  printf "  audio_render_block  %12.0f\n", a / n
  printf "  draw_frame          %12.0f\n", d / n
  printf "  logic (step+audio)  %12.0f\n", (s + a) / n
  printf "  logic + render      %12.0f\n", (s + a + d) / n
}'
