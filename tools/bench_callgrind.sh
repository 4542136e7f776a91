#!/usr/bin/env bash
# Runs the 600-frame benchmark under callgrind, collecting only inside
# game_step, audio_render_block and draw_frame, and prints the instructions
# per frame of each and of their sum: the average, the 99th percentile, the
# largest and the frame it came from. Instruction counts stay put where times
# wander with the machine's load and clock.
#
#   tools/bench_callgrind.sh [benchmark options]    e.g. --night 5
#
# The options go to `kolvarine --bench` as they are. Logic is game_step plus
# audio_render_block, render is draw_frame.
#
# Callgrind writes one dump after every call of the three functions, so each
# frame's three costs are known on their own; the dumps must add up to all
# that was collected (the script checks that nothing is left over and that
# the three were called equally often). For the worst frame it also lists
# the functions with the most instructions of their own.
#
#   KV_GAME=PROGRAM   measure this build of the game instead of building build/kolvarine
#   KV_CG_OUT=DIR     keep the dumps, the benchmark's output and the report in DIR
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null || tools/deps.sh
if [ -n "${KV_GAME:-}" ]; then
  game=$(realpath "$KV_GAME")
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"${JOBS:-6}" --target kolvarine >/dev/null
  game=$PWD/build/kolvarine
fi
if [ -n "${KV_CG_OUT:-}" ]; then
  rm -rf "$KV_CG_OUT"
  mkdir -p "$KV_CG_OUT"
  work=$(cd "$KV_CG_OUT" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
fns=(game_step audio_render_block draw_frame)
# --dump-after takes no wildcard: the whole name as callgrind shows it.
sigs=("game_step(game_state*, frame_info const*, unsigned int)" "audio_render_block(game_state*, short*)"
      "draw_frame(game_state const*, screen_cache*, frame_stats const*, unsigned int*)")
opts=()
for f in "${sigs[@]}"; do opts+=("--toggle-collect=${f%%(*}(*" "--dump-after=$f"); done
# Plain names in every dump, so that each dump file reads on its own.
valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --compress-strings=no \
  --dump-line=no "${opts[@]}" "$game" --bench "$@" >"$work/bench.txt" 2>"$work/valgrind.txt" ||
  { tail -n 20 "$work/valgrind.txt"; echo "bench_callgrind: the run failed"; exit 1; }
frames=$(sed -n 's/^bench frames \([0-9]*\) .*/\1/p' "$work/bench.txt")
[ -n "$frames" ] && [ "$frames" -gt 0 ] || { cat "$work/bench.txt"; echo "bench_callgrind: no report"; exit 1; }

# One line per dump, in dump order: the function it followed and its total.
compgen -G "$work/cg.out.*" >/dev/null || { echo "bench_callgrind: no dumps (has a signature changed?)"; exit 1; }
for f in "$work"/cg.out.*; do
  awk -v n="${f##*.}" '
    /^desc: Trigger:/ { t = $0; sub(/.*--dump-after=/, "", t); sub(/\(.*/, "", t) }
    /^totals:/ { print n, t, $2; exit }' "$f"
done | sort -n >"$work/dumps.txt"
rest=$(awk '/^totals:/ { print $2 }' "$work/cg.out")

grep -E "^bench (frames|logic avg|state hash|run hash)" "$work/bench.txt" | tee "$work/report.txt"
# The k-th call of each function belongs to frame k.
awk -v frames="$frames" -v rest="${rest:-0}" '
  function p99(a, n,   s, i, j, v) {
    for (i = 1; i <= n; i++) s[i] = a[i]
    for (i = 2; i <= n; i++) { v = s[i]; for (j = i - 1; j >= 1 && s[j] > v; j--) s[j + 1] = s[j]; s[j + 1] = v }
    i = int(0.99 * n) + 1; if (i > n) i = n
    return s[i]
  }
  function row(label, a, n,   i, sum, max, at) {
    sum = 0; max = -1; at = 0
    for (i = 1; i <= n; i++) { sum += a[i]; if (a[i] > max) { max = a[i]; at = i } }
    printf "  %-20s avg %10.0f  p99 %10.0f  max %10.0f  (frame %d)\n", label, sum / n, p99(a, n), max, at
    worst = at
  }
  $2 == "game_step" { s[++ns] = $3; total += $3 }
  $2 == "audio_render_block" { a[++na] = $3; total += $3 }
  $2 == "draw_frame" { d[++nd] = $3; total += $3 }
  $2 != "game_step" && $2 != "audio_render_block" && $2 != "draw_frame" { odd++ }
  END {
    if (ns != frames || na != frames || nd != frames || odd) {
      printf "bench_callgrind: %d frames but %d game_step, %d audio_render_block, %d draw_frame dumps (%d others)\n", frames, ns, na, nd, odd
      exit 1
    }
    for (i = 1; i <= frames; i++) { l[i] = s[i] + a[i]; f[i] = l[i] + d[i] }
    printf "callgrind instructions per frame over %d frames:\n", frames
    row("game_step", s, frames)
    row("audio_render_block", a, frames)
    row("draw_frame", d, frames)
    row("logic (step+audio)", l, frames)
    row("logic + render", f, frames)
    printf "  dumps add up to %.0f; collected outside them %.0f\n", total, rest
    print worst > "'"$work/worst.txt"'"
    if (rest != 0) { print "bench_callgrind: instructions were collected outside the three functions"; exit 1 }
  }' "$work/dumps.txt" | tee -a "$work/report.txt"

# The worst frame whole: the worst-th dump of each of the three.
worst=$(cat "$work/worst.txt")
echo "worst frame $worst, functions by own instructions:" | tee -a "$work/report.txt"
for f in "${fns[@]}"; do
  n=$(awk -v f="$f" -v w="$worst" '$2 == f && ++k == w { print $1 }' "$work/dumps.txt")
  cat "$work/cg.out.$n"
done | awk '
  # Own cost: every cost line but the one after calls=, which is the
  # inclusive cost of that call.
  /^fn=/ { fn = substr($0, 4); next }
  /^calls=/ { skip = 1; next }
  /^[0-9+*-]/ { if (skip) { skip = 0; next } own[fn] += $2 }
  END { for (k in own) printf "%12d  %s\n", own[k], substr(k, 1, 100) }' | sort -rn | head -n 12 | tee -a "$work/report.txt"
