# handheld.cmake — the emulated handheld, part of the device stage (cmake/stage-device.cmake
# includes it): a MIPS32 release 1 board without FPU (qemu's Malta with a 4KEcR1 CPU and
# 32 MiB), its own kernel, a framebuffer, OSS sound and a keyboard, starting the device package
# from the card as a player installs it; and its checks, the ctest tests labelled handheld.
#
# Into ${CMAKE_BINARY_DIR}/handheld (the board's folder, which tests/handheld/board/run.py
# boots), from Debian's source packages (scripts/deb-source.sh), each an ExternalProject whose
# sources and build lie in handheld/work/:
#   qemu/bin/qemu-system-mipsel  Debian's qemu, only the mipsel-softmmu target, with one fix
#                (tests/handheld/board/qemu-mips-timer-zero-wait.patch: in icount mode a CP0
#                timer compare equal to the count made a zero wait, and the emulator looped
#                holding its main lock)
#   kernel/vmlinux  Debian's linux: malta_defconfig with tests/handheld/board/kernel.config
#   busybox/busybox  a static busybox for the device with only its shell and a few commands:
#                the launcher paxteron.dge is a shell script
#   init/init    tests/handheld/board/init.c, static with the device runtime
#   pad/pad      tests/handheld/board/pad.c, the same way: a virtual gamepad made with uinput
#                that plays a session on the game through SDL's joystick driver
#   card.img     the card: an ext2 image holding the init, the pad, the shell, paxteron/
#                unpacked from the device package as a player unpacks it, the OPK beside it,
#                and paxteron-test/: the same package with the harness-linked test variant as
#                its program (for the checks)
# The checks compare the guest with a native build: PAX_NATIVE_BUILD when it names one (built
# with its tests), else the stage's own build of this tree for the build machine.

set(PAX_HANDHELD_DIR ${CMAKE_BINARY_DIR}/handheld)
set(pax_board ${PROJECT_SOURCE_DIR}/tests/handheld/board)
set(pax_hh_work ${PAX_HANDHELD_DIR}/work)
set(pax_hh_cross mipsel-linux-gnu-)
set(pax_hh_gcc ${CMAKE_BINARY_DIR}/runtime/bin/mipsel-device-gcc)

# What the build and the boots run, with the Debian packages that hold it.
set(pax_hh_tools "mke2fs|e2fsprogs" "patch|patch" "flex|flex" "bison|bison" "bc|bc"
  "ninja|ninja-build" "meson|meson" "pkg-config|pkg-config" "python3|python3"
  "${pax_hh_cross}gcc|gcc-mipsel-linux-gnu" "${pax_hh_cross}strip|binutils-mipsel-linux-gnu")
set(pax_hh_missing "")
foreach(tool ${pax_hh_tools})
  string(REPLACE "|" ";" tool "${tool}")
  list(GET tool 0 program)
  list(GET tool 1 package)
  find_program(pax_hh_found_${program} ${program} PATHS /usr/sbin /sbin)
  if(NOT pax_hh_found_${program})
    list(APPEND pax_hh_missing ${package})
  endif()
endforeach()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(pax_hh_qemu_libs QUIET glib-2.0 pixman-1)
endif()
if(NOT pax_hh_qemu_libs_FOUND)
  list(APPEND pax_hh_missing libglib2.0-dev libpixman-1-dev)
endif()
if(NOT EXISTS /usr/include/openssl/ssl.h)
  list(APPEND pax_hh_missing libssl-dev)
endif()
if(pax_hh_missing)
  list(JOIN pax_hh_missing " " pax_hh_missing)
  message(FATAL_ERROR "The emulated handheld needs more Debian packages: apt-get install ${pax_hh_missing}")
endif()

# Logs of every step, shown when one fails.
set(pax_hh_logs LOG_PATCH ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# Makes step STEP of ExternalProject NAME run again when one of the FILES changes.
function(pax_handheld_input name step)
  ExternalProject_Add_Step(${name} input-${step} DEPENDS ${ARGN} DEPENDEES mkdir DEPENDERS ${step})
endfunction()
# What the device's compiler is made of here: the programs built with it for the board are made
# again when its settings change.
set(pax_hh_compiler ${pax_hh_gcc} ${CMAKE_BINARY_DIR}/runtime/lib/gcc-driver)

pax_debian_source(pax_handheld_qemu PACKAGE qemu)
ExternalProject_Add(pax_handheld_qemu
  ${pax_handheld_qemu_DOWNLOAD}
  PREFIX ${pax_hh_work}
  PATCH_COMMAND ${CMAKE_COMMAND} -DSTEP=qemu-patch -DSOURCE=<SOURCE_DIR>
    -DPATCH=${pax_board}/qemu-mips-timer-zero-wait.patch -P ${CMAKE_CURRENT_LIST_DIR}/handheld-steps.cmake
  CONFIGURE_COMMAND <SOURCE_DIR>/configure --prefix=${PAX_HANDHELD_DIR}/qemu --target-list=mipsel-softmmu
    --disable-docs --disable-werror --disable-tools --disable-guest-agent --disable-gtk --disable-sdl
    --disable-vnc --disable-opengl --disable-spice --disable-curses --disable-slirp --disable-xen
    --disable-kvm --disable-install-blobs --disable-user --audio-drv-list=oss
  BUILD_COMMAND ninja -j${PAX_JOBS} qemu-system-mipsel
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${PAX_HANDHELD_DIR}/qemu/bin
    COMMAND ${CMAKE_COMMAND} -E copy qemu-system-mipsel ${PAX_HANDHELD_DIR}/qemu/bin/qemu-system-mipsel
  ${pax_hh_logs})
# A new patch needs the source afresh.
pax_handheld_input(pax_handheld_qemu download ${pax_board}/qemu-mips-timer-zero-wait.patch)

pax_debian_source(pax_handheld_kernel PACKAGE linux)
ExternalProject_Add(pax_handheld_kernel
  ${pax_handheld_kernel_DOWNLOAD}
  PREFIX ${pax_hh_work}
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -DSTEP=kernel -DSOURCE=<SOURCE_DIR> -DBUILD=<BINARY_DIR>
    -DFRAGMENT=${pax_board}/kernel.config -DCROSS=${pax_hh_cross} -P ${CMAKE_CURRENT_LIST_DIR}/handheld-steps.cmake
  BUILD_COMMAND make -C <SOURCE_DIR> O=<BINARY_DIR> ARCH=mips CROSS_COMPILE=${pax_hh_cross} -j${PAX_JOBS} vmlinux
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${PAX_HANDHELD_DIR}/kernel
    COMMAND ${CMAKE_COMMAND} -E copy vmlinux ${PAX_HANDHELD_DIR}/kernel/vmlinux
    COMMAND ${CMAKE_COMMAND} -E copy .config ${PAX_HANDHELD_DIR}/kernel/config
  ${pax_hh_logs})
pax_handheld_input(pax_handheld_kernel configure ${pax_board}/kernel.config)

pax_debian_source(pax_handheld_busybox PACKAGE busybox)
ExternalProject_Add(pax_handheld_busybox
  ${pax_handheld_busybox_DOWNLOAD}
  PREFIX ${pax_hh_work}
  BUILD_IN_SOURCE ON
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -DSTEP=busybox -DSOURCE=<SOURCE_DIR> -P ${CMAKE_CURRENT_LIST_DIR}/handheld-steps.cmake
  BUILD_COMMAND make -j${PAX_JOBS} CROSS_COMPILE=${pax_hh_cross} CC=${pax_hh_gcc} busybox
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${PAX_HANDHELD_DIR}/busybox
    COMMAND ${CMAKE_COMMAND} -E copy busybox ${PAX_HANDHELD_DIR}/busybox/busybox
  DEPENDS pax_device_runtime
  ${pax_hh_logs})
pax_handheld_input(pax_handheld_busybox configure ${pax_hh_compiler})

set(pax_hh_werror "")
if(PAX_WERROR)
  set(pax_hh_werror -Werror)
endif()
# The board's own programs: the init, and the virtual gamepad.
foreach(program init pad)
  ExternalProject_Add(pax_handheld_${program}
    SOURCE_DIR ${pax_board}
    BINARY_DIR ${PAX_HANDHELD_DIR}/${program}
    PREFIX ${pax_hh_work}
    DOWNLOAD_COMMAND "" CONFIGURE_COMMAND ""
    BUILD_COMMAND ${pax_hh_gcc} -O2 -Wall -Wextra ${pax_hh_werror} -o ${program} ${pax_board}/${program}.c
    INSTALL_COMMAND ${pax_hh_cross}strip ${program}
    DEPENDS pax_device_runtime
    ${pax_hh_logs})
  pax_handheld_input(pax_handheld_${program} build ${pax_board}/${program}.c ${pax_hh_compiler})
endforeach()

# The card, on every build of the stage: the step compares its inputs' hashes with the key of
# the card there is, since the device package and the game are other projects' outputs.
set(pax_hh_card_args -DCARD=${PAX_HANDHELD_DIR}/card.img -DROOT=${pax_hh_work}/card
  -DINIT=${PAX_HANDHELD_DIR}/init/init -DPAD=${PAX_HANDHELD_DIR}/pad/pad -DBUSYBOX=${PAX_HANDHELD_DIR}/busybox/busybox
  -DPACKAGE=${CMAKE_BINARY_DIR}/paxteron-device-${PROJECT_VERSION}.tar.gz
  -DOPK=${CMAKE_BINARY_DIR}/paxteron-${PROJECT_VERSION}.opk
  -DHARNESS=${CMAKE_BINARY_DIR}/game/tests/paxteron-harness
  -DFRAME_GUEST=${CMAKE_BINARY_DIR}/game/tests/frame_guest
  -DAUDIO_GUEST=${CMAKE_BINARY_DIR}/game/tests/audio_guest)
add_custom_target(pax_handheld_card ALL
  COMMAND ${CMAKE_COMMAND} -DSTEP=card ${pax_hh_card_args} -P ${CMAKE_CURRENT_LIST_DIR}/handheld-steps.cmake
  BYPRODUCTS ${PAX_HANDHELD_DIR}/card.img
  VERBATIM)
add_dependencies(pax_handheld_card pax_handheld_init pax_handheld_pad pax_handheld_busybox pax_device_game pax_device_package)
add_custom_target(pax_handheld ALL)
add_dependencies(pax_handheld pax_handheld_qemu pax_handheld_kernel pax_handheld_card)

# ---------------------------------------------------------------------------------------------
# The checks (tests/handheld/handheld_test.sh): a boot per job, each a fixture of the checks that
# read its results in handheld/runs/.
# ---------------------------------------------------------------------------------------------

# The native build the checks compare with. The stage's own (pax_host_paxgen, built when
# PAX_NATIVE_BUILD names none) builds the game and the harness's parts as well.
if(PAX_NATIVE_BUILD)
  set(pax_hh_native ${PAX_NATIVE_BUILD})
elseif(DEFINED PAX_HOST_NATIVE AND TARGET pax_host)
  set(pax_hh_native ${PAX_HOST_NATIVE})
  get_property(pax_hh_host_args TARGET pax_host PROPERTY _EP_CMAKE_ARGS)
  if("-DPAX_TESTS=OFF" IN_LIST pax_hh_host_args)
    message(FATAL_ERROR "handheld.cmake: the stage's native build has no tests; "
      "call pax_host_paxgen(TARGETS paxteron gamedata paxharness paxtracebot)")
  endif()
  ExternalProject_Add_Step(pax_host handheld
    COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target paxteron gamedata paxharness paxtracebot -j ${PAX_JOBS}
    DEPENDEES build ALWAYS ON)
  add_dependencies(pax_handheld pax_host)
else()
  message(FATAL_ERROR "handheld.cmake: the stage gives no native build (PAX_NATIVE_BUILD or pax_host_paxgen)")
endif()

if(NOT COMMAND pax_guard)
  include(${CMAKE_CURRENT_LIST_DIR}/guards.cmake)
endif()
set(pax_hh_runs ${PAX_HANDHELD_DIR}/runs)
set(pax_hh_test ${PROJECT_SOURCE_DIR}/tests/handheld/handheld_test.sh ${PAX_HANDHELD_DIR} ${pax_hh_native} ${pax_hh_runs})

# pax_handheld_test(NAME GUARD_SECONDS ARGS... [FIXTURES f...]): one ctest test of the script.
function(pax_handheld_test name guard)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FIXTURES")
  add_test(NAME handheld_${name} COMMAND ${pax_hh_test} ${arg_UNPARSED_ARGUMENTS})
  set_tests_properties(handheld_${name} PROPERTIES LABELS "handheld;device"
    ENVIRONMENT "PAX_GUARD_SCALE=${PAX_GUARD_SCALE}")
  if(arg_FIXTURES)
    set_tests_properties(handheld_${name} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
  endif()
  pax_guard(handheld_${name} ${guard})
  get_property(timeout TEST handheld_${name} PROPERTY TIMEOUT)
  file(APPEND ${CMAKE_BINARY_DIR}/guards.txt "handheld_${name} ${timeout}\n")
endfunction()

# The boots and their framebuffer modes. A boot takes about a minute; its own guard
# (run.py --timeout) is 900 s.
foreach(boot "session|400x240M-16@60" "keys|400x240M-16@60" "opk|400x240M-16@60" "small|320x240M-16@60"
             "gamepad|400x240M-16@60" "images|400x240M-16@60" "audio|400x240M-16@60")
  string(REPLACE "|" ";" boot "${boot}")
  list(GET boot 0 name)
  list(GET boot 1 mode)
  pax_handheld_test(boot_${name} 1200 boot ${name} ${mode})
  set_tests_properties(handheld_boot_${name} PROPERTIES FIXTURES_SETUP handheld_${name})
endforeach()
pax_handheld_test(picture 120 check picture FIXTURES handheld_session handheld_small)
pax_handheld_test(sound 300 check sound FIXTURES handheld_keys)
pax_handheld_test(keys 60 check keys FIXTURES handheld_keys)
pax_handheld_test(trace 60 check trace FIXTURES handheld_session)
pax_handheld_test(memory 60 check memory FIXTURES handheld_keys)
pax_handheld_test(opk 60 check opk FIXTURES handheld_opk handheld_small)
pax_handheld_test(gamepad 60 check gamepad FIXTURES handheld_gamepad)
pax_handheld_test(images 60 check images FIXTURES handheld_images)
pax_handheld_test(audio 60 check audio FIXTURES handheld_audio)
