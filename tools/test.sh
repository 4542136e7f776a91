#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: once in the normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer, the HTTPS
# client's tests under ThreadSanitizer, once cross-built for the handheld
# under qemu-arm, whose scripted runs must give the same state hashes as the
# normal build's (tools/armhf_test.sh), then runs the fuzz targets briefly.
#
# The phases overlap where one of them leaves processors idle: the handheld's
# libraries and static libcurl (downloads, and a configure script that runs
# on one processor) are made while the host builds, and each suite runs
# while the next build compiles (the suites spend much of their time waiting
# on the programs and pipes they test). Every phase still runs in full, and
# any failure fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
KV_DEPS_PACKAGES_ONLY=1 tools/deps.sh armhf
jobs=$(nproc)
t_start=$SECONDS
report=()
# Background work of this script ends with it.
trap 'for p in $(jobs -p); do pkill -P "$p" 2>/dev/null; kill "$p" 2>/dev/null; done' EXIT
took() { report+=("$1 $(($3 - $2)) s"); }

# ---- The handheld's sysroot and static libcurl, in the background ---------
mkdir -p build-armhf
arm_sysroot=$(cd build-armhf && pwd)/sysroot
(
  s=$SECONDS
  tools/armhf_sysroot.sh "$arm_sysroot"
  tools/static_curl.sh armhf
  echo $((SECONDS - s)) >build-armhf/prepare.time
) >build-armhf/prepare.log 2>&1 &
arm_prepare=$!

# A suite run in the background: its output goes to a log that is shown when
# it is waited for; a failure stops the script there.
suite_start() {  # NAME DIR [ENV=VALUE...]
  local name=$1 dir=$2
  shift 2
  (
    s=$SECONDS
    rc=0
    (cd "$dir" && env "$@" ctest --output-on-failure -j"$jobs") >"$dir/suite.log" 2>&1 || rc=$?
    echo $((SECONDS - s)) >"$dir/suite.time"
    exit $rc
  ) &
  eval "suite_pid_$name=$!"
}
suite_wait() {  # NAME DIR LABEL
  local pid rc=0
  eval "pid=\$suite_pid_$1"
  wait "$pid" || rc=$?
  if [ $rc -ne 0 ]; then
    cat "$2/suite.log"
    echo "test.sh: the $3 tests failed"
    exit $rc
  fi
  tail -n 3 "$2/suite.log"
  report+=("$3 tests $(cat "$2/suite.time") s")
}

# ---- Host -------------------------------------------------------------------
t0=$SECONDS
tools/static_curl.sh host
took "host static libcurl" "$t0" "$SECONDS"
t0=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
file build/kolvarine | grep -q "statically linked" || { echo "kolvarine is not statically linked"; exit 1; }
grep -q "KolvarineEngine/1" build/kolvarine || { echo "kolvarine lacks the HTTPS client"; exit 1; }
t1=$SECONDS
took "host build" "$t0" "$t1"
suite_start host build

# ---- Sanitizers -------------------------------------------------------------
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target kv_tests
t2=$SECONDS
took "sanitizer build" "$t1" "$t2"
suite_wait host build host
suite_start asan build-asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The HTTPS client's tests once more, alone, under ThreadSanitizer.
t3=$SECONDS
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target kv_https_tests
t4=$SECONDS
took "thread sanitizer build" "$t3" "$t4"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j"$jobs")
took "thread sanitizer tests" "$t4" "$SECONDS"

# ---- Handheld -----------------------------------------------------------------
t5=$SECONDS
rc=0
wait "$arm_prepare" || rc=$?
[ $rc -eq 0 ] || { cat build-armhf/prepare.log; echo "test.sh: the armhf sysroot or libcurl failed"; exit 1; }
report+=("armhf sysroot and static libcurl $(cat build-armhf/prepare.time) s beside the host builds")
took "armhf waited for them" "$t5" "$SECONDS"
# The sanitizer suite goes on beside the cross build and the emulated suite.
rc=0
tools/armhf_test.sh build build-armhf || rc=$?
suite_wait asan build-asan sanitizer
[ $rc -eq 0 ] || exit $rc
t6=$SECONDS
took "armhf" "$t5" "$t6"

# ---- Fuzzing: the readers of outside bytes, in build-fuzz/ with clang ------
tools/fuzz.sh
took "fuzzing" "$t6" "$SECONDS"
echo "test.sh: $((SECONDS - t_start)) s in all:"
printf '  %s\n' "${report[@]}"
