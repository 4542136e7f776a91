# Cross build for the handheld: ARMv7-A with NEON and VFPv4, hard-float ABI,
# with Debian's arm-linux-gnueabihf cross compiler.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake -DKV_PROGRAMS_ONLY=ON
#
# The programs need nothing but the cross compiler and its C library. Tests,
# tools and benchmarks also need armhf builds of GoogleTest, libpng, zlib,
# Google Benchmark and pixman: KV_ARMHF_SYSROOT (a cache variable, or the
# environment variable of that name) names a directory they were unpacked
# into, as tools/armhf_sysroot.sh makes one. With qemu-arm on the machine,
# ctest and GoogleTest's test discovery run the armhf programs through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# -Wno-psabi: GCC notes at many uses of standard-library types that GCC
# before 7.1 passed them differently; nothing here links with code that old.
set(kv_arm_flags "-march=armv7-a -mfpu=neon-vfpv4 -mfloat-abi=hard -Wno-psabi")
set(CMAKE_C_FLAGS_INIT "${kv_arm_flags}")
set(CMAKE_CXX_FLAGS_INIT "${kv_arm_flags}")

if(NOT KV_ARMHF_SYSROOT AND DEFINED ENV{KV_ARMHF_SYSROOT})
  set(KV_ARMHF_SYSROOT "$ENV{KV_ARMHF_SYSROOT}")
endif()
set(KV_ARMHF_SYSROOT "${KV_ARMHF_SYSROOT}" CACHE PATH "Unpacked armhf libraries for tests, tools and benchmarks")
# try_compile projects read this file again and need the same answer.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KV_ARMHF_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
if(KV_ARMHF_SYSROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KV_ARMHF_SYSROOT}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KV_QEMU_ARM qemu-arm)
if(KV_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KV_QEMU_ARM}" -L /usr/arm-linux-gnueabihf)
  if(KV_ARMHF_SYSROOT)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E "LD_LIBRARY_PATH=${KV_ARMHF_SYSROOT}/usr/lib/arm-linux-gnueabihf")
  endif()
endif()
