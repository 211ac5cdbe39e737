# mipsel-linux.cmake — toolchain file for the console: MIPS32 little-endian Linux.
#
# Two settings say which compiler and which target root:
#   PAX_CROSS_PREFIX  the compilers' name prefix, with a folder if they are not on PATH
#                     (default mipsel-linux-gnu-, Debian's g++-mipsel-linux-gnu)
#   PAX_SYSROOT       the target root: SDL, SDL_mixer and the rest under usr/ (the mipsel
#                     stage, cmake/stage-mipsel.cmake, makes one; a device toolchain ships its own)
# Tests run through user-mode emulation when an emulator is found (qemu-mipsel-static or
# qemu-mipsel); PAX_EMULATOR_ROOT is the folder holding the target's C library for it.
#
# `cmake --preset mipsel` uses it for its build-mipsel/target; by hand, once the stage has made
# its sysroot:
#   cmake -S . -B DIR -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux.cmake \
#         -DPAX_SYSROOT=$PWD/build-mipsel/sysroot -DPAX_HOST_PAXGEN=$PWD/build/tools/paxgen

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

set(PAX_CROSS_PREFIX "mipsel-linux-gnu-" CACHE STRING
    "Name prefix of the cross compilers, with their folder if they are not on PATH")
set(PAX_SYSROOT "" CACHE PATH "Target root holding the libraries under usr/")
# try_compile projects read this file again without the cache: hand the settings on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PAX_CROSS_PREFIX PAX_SYSROOT)

set(CMAKE_C_COMPILER "${PAX_CROSS_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${PAX_CROSS_PREFIX}g++")

if(PAX_SYSROOT)
  set(CMAKE_SYSROOT "${PAX_SYSROOT}")
  set(CMAKE_FIND_ROOT_PATH "${PAX_SYSROOT}")
  # pkg-config must see the target's .pc files only, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} "${PAX_SYSROOT}/usr/lib/pkgconfig:${PAX_SYSROOT}/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${PAX_SYSROOT}")
  unset(ENV{PKG_CONFIG_PATH})
endif()
# Programs run on the build machine; libraries, headers and packages come from the target root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator runs target programs (ctest's tests, the whole-program runs) on this machine.
# The C library comes from PAX_EMULATOR_ROOT; the sysroot's own libraries from LD_LIBRARY_PATH,
# since the binaries carry no run path into the sysroot (their libraries are the device's
# /usr/lib ones). Both travel in the environment, so that programs started by a test find them
# too; tests/cross/emulated-exec.c, preloaded into each test, puts the emulator in front of the
# target programs a test starts.
find_program(PAX_QEMU NAMES qemu-mipsel-static qemu-mipsel)
get_property(pax_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(PAX_QEMU AND NOT pax_in_try_compile)
  if(NOT PAX_EMULATOR_ROOT)
    # Where the compiler's own C library lives: the folder above the dynamic linker's lib/.
    execute_process(COMMAND "${CMAKE_C_COMPILER}" -print-file-name=ld.so.1
                    OUTPUT_VARIABLE loader OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(loader AND IS_ABSOLUTE "${loader}")
      get_filename_component(loader "${loader}" REALPATH)
      get_filename_component(root "${loader}" DIRECTORY)
      get_filename_component(root "${root}" DIRECTORY)
    else()
      set(root "${PAX_SYSROOT}")
    endif()
    set(PAX_EMULATOR_ROOT "${root}" CACHE PATH "Target root with the C library, for the emulator")
  endif()
  set(pax_exec_hook "${CMAKE_BINARY_DIR}/emulated-exec.so")
  set(pax_exec_source "${CMAKE_CURRENT_LIST_DIR}/../tests/cross/emulated-exec.c")
  # Built here, at configure time; a change of its source configures anew.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pax_exec_source}")
  if(NOT EXISTS "${pax_exec_hook}" OR "${pax_exec_source}" IS_NEWER_THAN "${pax_exec_hook}")
    execute_process(COMMAND "${CMAKE_C_COMPILER}" -shared -fPIC -O2 -Wall -Wextra -Werror
                            -o "${pax_exec_hook}" "${pax_exec_source}" -ldl
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot build ${pax_exec_hook} with ${CMAKE_C_COMPILER}")
    endif()
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PAX_QEMU}" -L "${PAX_EMULATOR_ROOT}"
      -E "QEMU_LD_PREFIX=${PAX_EMULATOR_ROOT}"
      -E "LD_PRELOAD=${pax_exec_hook}" -E "PAX_EXEC_EMULATOR=${PAX_QEMU}")
  if(PAX_SYSROOT)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR
         -E "LD_LIBRARY_PATH=${PAX_SYSROOT}/usr/lib:${PAX_SYSROOT}/lib")
  endif()
endif()
