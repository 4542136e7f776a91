#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: once in the normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer, the HTTPS
# client's tests under ThreadSanitizer, once cross-built for the handheld
# under qemu-arm, whose scripted runs must give the same state hashes as the
# normal build's (tools/armhf_test.sh), then runs the fuzz targets briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)
t0=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
file build/kolvarine | grep -q "statically linked" || { echo "kolvarine is not statically linked"; exit 1; }
grep -q "KolvarineEngine/1" build/kolvarine || { echo "kolvarine lacks the HTTPS client"; exit 1; }
(cd build && ctest --output-on-failure -j"$jobs")
t1=$SECONDS
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target kv_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j"$jobs")
# The HTTPS client's tests once more, alone, under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target kv_https_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j"$jobs")
t2=$SECONDS
tools/armhf_test.sh build build-armhf
t3=$SECONDS

# ---- Fuzzing: the readers of outside bytes, in build-fuzz/ with clang ------
tools/fuzz.sh
echo "test.sh: host build and tests $((t1 - t0)) s, sanitizer build and tests $((t2 - t1)) s," \
  "armhf $((t3 - t2)) s, fuzzing $((SECONDS - t3)) s"
