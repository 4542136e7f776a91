#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for
# FUZZ_SECONDS (default 30) on a seed corpus made from the game's writers,
# as many at once as there are processors.
# A finding (crash, sanitizer report, failed property) fails the script and
# leaves its input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${FUZZ_SECONDS:-30}
jobs=$(nproc)
start=$SECONDS
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
rm -rf build-fuzz/corpus
mkdir -p build-fuzz/findings
build-fuzz/fuzz_seeds build-fuzz/corpus
# The targets run side by side, one per processor, each for its full time.
targets=(meta_parse checksum rumble_settings audio_settings status_pipe helper_input debug_query run_image run_record)
fuzz_one() {
  local t=$1 rc=0
  build-fuzz/fuzz_$t -max_total_time="$secs" -print_final_stats=1 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/findings/"$t"- build-fuzz/corpus/"$t" >build-fuzz/"$t".log 2>&1 || rc=$?
  echo "$rc" >build-fuzz/"$t".rc
}
t0=$SECONDS
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $t for ${secs} s"
  rm -f build-fuzz/"$t".rc
  fuzz_one "$t" &
done
wait
bad=0
for t in "${targets[@]}"; do
  if [ "$(cat build-fuzz/"$t".rc 2>/dev/null)" != 0 ]; then
    tail -n 40 build-fuzz/"$t".log
    echo "fuzz: $t found a fault"
    bad=1
    continue
  fi
  echo "fuzz: $t $(grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" build-fuzz/"$t".log | tr '\n' ' ')"
done
echo "fuzz: build $((t0 - start)) s, ${#targets[@]} targets $((SECONDS - t0)) s on $jobs processors"
exit $bad
