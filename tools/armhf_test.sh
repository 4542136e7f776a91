#!/usr/bin/env bash
# The handheld's build, tested on this machine: cross-builds the programs,
# the tests and kv_play for armhf against a sysroot of Debian's armhf
# libraries (kept in the build tree, so a second run reuses it), runs the
# whole test suite under qemu-arm, and plays the fixed scripted runs of
# tools/hash_runs.sh on the host's kv_play and on the armhf one. Any
# difference between the two fails: a run must replay alike on both.
#
#   tools/armhf_test.sh [HOST_BUILD [ARMHF_BUILD]]   (defaults: build, build-armhf)
#
# HOST_BUILD must hold a full host build (its tools/kv_play). KV_JOBS sets
# the parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build}
arm=${2:-build-armhf}
jobs=${KV_JOBS:-$(nproc)}
[ -x "$host/tools/kv_play" ] || { echo "armhf_test: no $host/tools/kv_play; build the host first" >&2; exit 1; }

tools/deps.sh armhf
t0=$SECONDS
mkdir -p "$arm"
sysroot=$(cd "$arm" && pwd)/sysroot
tools/armhf_sysroot.sh "$sysroot"
t1=$SECONDS
# The configure would build it too; here its time is its own.
tools/static_curl.sh armhf
t2=$SECONDS
cmake -S . -B "$arm" -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake -DKV_ARMHF_SYSROOT="$sysroot" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# What the emulated suite and the scripted runs start (kv_tests brings the
# programs its tests run); the benchmarks and other tools never run here.
cmake --build "$arm" -j"$jobs" --target kv_tests kv_play
t3=$SECONDS
file "$arm/kolvarine" | grep -q "ARM, EABI5.*statically linked" ||
  { echo "armhf_test: $arm/kolvarine is not a static armhf program"; exit 1; }
tools/armhf_helper_check.sh "$arm"
# The scripted runs play beside the test suite: the suite ends in a few long
# tests that leave most processors idle.
emulator=(qemu-arm -L /usr/arm-linux-gnueabihf -E "LD_LIBRARY_PATH=$sysroot/usr/lib/arm-linux-gnueabihf")
tools/hash_runs.sh "$host/tools/kv_play" >"$arm/runs-host.txt"
t4=$SECONDS
# In a process group of their own, so a failed suite can stop them all.
setsid bash -c 'start=$SECONDS; "$@"; rc=$?; echo $((SECONDS - start)) >"$0"; exit $rc' \
  "$arm/runs-armhf.time" tools/hash_runs.sh "${emulator[@]}" "$arm/tools/kv_play" \
  >"$arm/runs-armhf.txt" 2>"$arm/runs-armhf.err" &
runs=$!
(cd "$arm" && ctest --output-on-failure -j"$jobs") || { kill -- -"$runs" 2>/dev/null; exit 1; }
t5=$SECONDS
if ! wait "$runs"; then
  cat "$arm/runs-armhf.err" >&2
  echo "armhf_test: the scripted runs failed on armhf" >&2
  exit 1
fi
if ! diff -u "$arm/runs-host.txt" "$arm/runs-armhf.txt"; then
  echo "armhf_test: the scripted runs differ between the host and armhf (above, - host, + armhf)" >&2
  exit 1
fi
echo "armhf_test: $(grep -c '^play: ' "$arm/runs-host.txt") summaries of $(grep -c '^== ' "$arm/runs-host.txt") runs agree"
echo "armhf_test: sysroot $((t1 - t0)) s, static libcurl $((t2 - t1)) s, cross build $((t3 - t2)) s," \
  "host runs $((t4 - t3)) s, tests under qemu-arm $((t5 - t4)) s," \
  "armhf runs $(cat "$arm/runs-armhf.time") s beside them, done $((SECONDS - t5)) s after the tests"
