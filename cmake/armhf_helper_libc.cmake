# The C library of the armhf audio helper. The helper is loaded on the
# handheld by the firmware's own C library, older than Debian 12's (glibc
# 2.36), together with the vendor's libraries, so it must not ask for any
# symbol version that library lacks: linked against Debian 12's, it would need
# GLIBC_2.34 for dlopen and its start-up code. It is compiled against the
# headers and linked against the libraries of Debian 11's armhf libc6-dev
# (glibc 2.31), which tools/armhf_helper_sysroot.sh unpacks once into the
# cache folder, with glibc's default 32-bit time_t and file offsets (the
# 64-bit ones bind to GLIBC_2.34 symbols; the helper only measures short
# intervals on the monotonic clock and reads pipes).
#
# Included by CMakeLists.txt for cross builds for arm only; the game stays a
# static program against the cross compiler's own C library.
# kv_helper_libc(TARGET) moves one target onto the old C library.
# KV_ARMHF_HELPER_SYSROOT points at a folder of the same layout made elsewhere.
if(DEFINED ENV{KV_CACHE_DIR})
  set(kv_helper_cache $ENV{KV_CACHE_DIR})
else()
  set(kv_helper_cache $ENV{HOME}/.cache/kolvarine)
endif()
set(KV_ARMHF_HELPER_SYSROOT ${kv_helper_cache}/armhf-helper-sysroot CACHE PATH
    "Debian 11's armhf libc6-dev, unpacked, for the audio helper")
# Quick when the folder is up to date: the script then returns at once.
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/tools/armhf_helper_sysroot.sh ${KV_ARMHF_HELPER_SYSROOT}
                RESULT_VARIABLE kv_helper_rc)
if(NOT kv_helper_rc EQUAL 0)
  message(FATAL_ERROR "tools/armhf_helper_sysroot.sh ${KV_ARMHF_HELPER_SYSROOT} failed")
endif()
set(kv_old_libc ${KV_ARMHF_HELPER_SYSROOT})
set(kv_old_libdir ${kv_old_libc}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})

# Headers: the compiler's own (libstdc++'s, whose C wrappers include_next
# the C library's, then GCC's), then the old C library's instead of the cross
# compiler's. Setting only a sysroot is not enough: Debian's cross GCC
# searches its own include and library folders first.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE kv_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(kv_gcc_include ${kv_gcc_include} REALPATH)
set(kv_helper_includes "")
foreach(d ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  get_filename_component(real ${d} REALPATH)
  list(APPEND kv_helper_includes ${real})
  if(real STREQUAL kv_gcc_include)
    break()
  endif()
endforeach()
if(NOT kv_gcc_include IN_LIST kv_helper_includes)
  message(FATAL_ERROR "GCC's own include folder ${kv_gcc_include} is not among ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}")
endif()
list(APPEND kv_helper_includes ${kv_old_libc}/usr/include/${CMAKE_LIBRARY_ARCHITECTURE} ${kv_old_libc}/usr/include)
set(kv_helper_compile -nostdinc)
foreach(d ${kv_helper_includes})
  list(APPEND kv_helper_compile "SHELL:-isystem ${d}")
endforeach()
# Start files (-B) and libraries (-L) from the old C library ahead of the
# cross compiler's; the sysroot makes libc.so's linker script name its own
# copies. GCC's libgcc still comes from the compiler.
set(kv_helper_link --sysroot=${kv_old_libc} -B${kv_old_libdir}/ -L${kv_old_libdir})

function(kv_helper_libc target)
  set_property(TARGET ${target} PROPERTY KV_HELPER_LIBC ON)
  target_compile_options(${target} PRIVATE ${kv_helper_compile})
  target_link_options(${target} PRIVATE ${kv_helper_link})
endfunction()
