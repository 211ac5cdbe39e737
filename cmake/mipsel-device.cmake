# mipsel-device.cmake — toolchain file for the console itself: MIPS32 release 1, software
# floating point, musl, linked fully static, char unsigned as in every cross build
# (cmake/stage-device.cmake makes the runtime and builds the game with this file).
#
#   PAX_DEVICE_RUNTIME  the runtime folder: the compilers in bin/ (the cross compiler with the
#                       runtime's specs), musl, libgcc, libpaxrt, SDL, libmikmod and SDL_mixer
#
# A program built here needs nothing from the console's system. Tests run through user-mode
# emulation of a release 1 CPU without a floating-point unit (qemu's 4KEcR1), with no target
# root: there is nothing dynamic to find.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

set(PAX_DEVICE_RUNTIME "" CACHE PATH "The device runtime (cmake/stage-device.cmake makes it)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PAX_DEVICE_RUNTIME)
if(NOT EXISTS "${PAX_DEVICE_RUNTIME}/bin/mipsel-device-gcc")
  message(FATAL_ERROR "PAX_DEVICE_RUNTIME (${PAX_DEVICE_RUNTIME}) holds no runtime: build the device stage (cmake --preset device)")
endif()
# The game's device layer (platform/device/CMakeLists.txt) is built when this is set.
set(PAX_DEVICE ON)

set(CMAKE_C_COMPILER "${PAX_DEVICE_RUNTIME}/bin/mipsel-device-gcc")
set(CMAKE_CXX_COMPILER "${PAX_DEVICE_RUNTIME}/bin/mipsel-device-g++")
# The wrappers' names hide the binutils prefix from CMake.
foreach(tool ar ranlib strip objcopy objdump nm)
  string(TOUPPER ${tool} var)
  find_program(CMAKE_${var} mipsel-linux-gnu-${tool} REQUIRED)
endforeach()

set(CMAKE_FIND_ROOT_PATH "${PAX_DEVICE_RUNTIME}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the runtime's static libraries only, with what they need themselves.
set(ENV{PKG_CONFIG_LIBDIR} "${PAX_DEVICE_RUNTIME}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(PKG_CONFIG_ARGN --static)

# A static program exports nothing: the display wrapper and the harness find their symbols
# through the device layer's tables instead of the dynamic symbol table.
set(CMAKE_EXE_EXPORTS_C_FLAG "")
set(CMAKE_EXE_EXPORTS_CXX_FLAG "")

find_program(PAX_QEMU NAMES qemu-mipsel-static qemu-mipsel)
if(PAX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PAX_QEMU}" -cpu 4KEcR1)
endif()
