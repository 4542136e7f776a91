#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for
# FUZZ_SECONDS (default 30) on a seed corpus made from the game's writers.
# A finding (crash, sanitizer report, failed property) fails the script and
# leaves its input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${FUZZ_SECONDS:-30}
jobs=$(nproc)
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
rm -rf build-fuzz/corpus
mkdir -p build-fuzz/findings
build-fuzz/fuzz_seeds build-fuzz/corpus
for t in meta_parse checksum rumble_settings audio_settings status_pipe helper_input debug_query run_image run_record; do
  echo "fuzz: $t for ${secs} s"
  build-fuzz/fuzz_$t -max_total_time="$secs" -print_final_stats=1 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/findings/"$t"- build-fuzz/corpus/"$t" 2>build-fuzz/"$t".log ||
    { tail -n 40 build-fuzz/"$t".log; echo "fuzz: $t found a fault"; exit 1; }
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" build-fuzz/"$t".log || true
done
