# stage-mipsel.cmake — the console's CPU: the game and its whole suite cross-built for mipsel
# Linux and every test run under qemu-mipsel (cmake --preset mipsel).
#
# In build-mipsel/: sysroot/usr holds the console's libraries (SDL 1.2, libmikmod, SDL_mixer
# 1.2, shared, from Debian's sources by cmake/libraries.cmake) and GoogleTest for the target
# (Debian's /usr/src/googletest); host/ the build machine's game, harness and bots (or
# PAX_NATIVE_BUILD's), whose data generator the target build runs and whose traces the target's
# are compared with (tests/cross.cmake); target/ the cross build (cmake/mipsel-linux.cmake) with
# its tests, which ctest here runs.
#
# The target code is compiled with char unsigned (CMakeLists.txt says why): with the native
# suite this shows that nothing depends on char's sign.
# Every real-time guard of the target tests is PAX_GUARD_SCALE times the native one: the
# emulation runs the game several times slower, and a guard only stops a hang.
include(${CMAKE_CURRENT_LIST_DIR}/superbuild.cmake)

set(PAX_CROSS_PREFIX "mipsel-linux-gnu-" CACHE STRING
    "Name prefix of the cross compilers, with their folder if they are not on PATH")
set(PAX_GUARD_SCALE 20 CACHE STRING "Factor of the target tests' real-time guards")
find_program(pax_cross_cc ${PAX_CROSS_PREFIX}gcc NO_CACHE)
find_program(pax_qemu NAMES qemu-mipsel-static qemu-mipsel NO_CACHE)
if(NOT pax_cross_cc OR NOT pax_qemu OR NOT EXISTS /usr/src/googletest/CMakeLists.txt)
  message(FATAL_ERROR "The mipsel stage needs ${PAX_CROSS_PREFIX}gcc, qemu-mipsel and /usr/src/googletest "
                      "(Debian: apt-get install g++-mipsel-linux-gnu qemu-user-static googletest dpkg-dev)")
endif()
# A prefix with a folder puts that folder on PATH (the configure scripts want the triplet).
set(pax_path)
if(PAX_CROSS_PREFIX MATCHES "/")
  get_filename_component(pax_cross_dir ${PAX_CROSS_PREFIX} DIRECTORY)
  set(pax_path "PATH=${pax_cross_dir}:$ENV{PATH}")
endif()

set(pax_sysroot ${CMAKE_BINARY_DIR}/sysroot)
set(pax_toolchain ${PROJECT_SOURCE_DIR}/cmake/mipsel-linux.cmake)
pax_libraries(TARGET mipsel PREFIX ${pax_sysroot}/usr ENV ${pax_path})

ExternalProject_Add(googletest
  SOURCE_DIR /usr/src/googletest
  BINARY_DIR ${CMAKE_BINARY_DIR}/libraries/mipsel/googletest
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${pax_toolchain} -DPAX_CROSS_PREFIX=${PAX_CROSS_PREFIX}
             -DPAX_SYSROOT=${pax_sysroot} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
             -DCMAKE_STAGING_PREFIX=${pax_sysroot}/usr -DCMAKE_INSTALL_LIBDIR=lib
             -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${PAX_JOBS}
  DEPENDS pax_libraries_mipsel
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# The native half of the trace comparison: the game, the harness and the two bots.
pax_host_paxgen(TARGETS paxteron paxharness paxtracebot paxwholegamebot)

pax_inner_build(target TOOLCHAIN ${pax_toolchain}
  DEPENDS pax_libraries_mipsel googletest pax_host
  CMAKE_ARGS -DPAX_CROSS_PREFIX=${PAX_CROSS_PREFIX} -DPAX_SYSROOT=${pax_sysroot}
             -DPAX_HOST_PAXGEN=${PAX_HOST_PAXGEN} -DPAX_NATIVE_BUILD=${PAX_HOST_NATIVE}
             -DPAX_TESTS=ON -DPAX_BENCH=OFF
             -DPAX_GUARD_SCALE=${PAX_GUARD_SCALE})
