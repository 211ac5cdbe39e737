# stage-device.cmake — the console itself: one static MIPS32 release 1 program with software
# floating point, needing nothing from the console's own system, its package and its proofs.
#
# What this stage gives, for the stages built on it:
#   pax_device_runtime  the runtime in ${CMAKE_BINARY_DIR}/runtime: bin/mipsel-device-gcc and
#                       bin/mipsel-device-g++ (the cross compiler with the runtime's specs),
#                       musl, libgcc, libpaxrt, libpaxtree, SDL, libmikmod and SDL_mixer
#   pax_device_game     the game built with cmake/mipsel-device.cmake in ${CMAKE_BINARY_DIR}/game:
#                       game/paxteron, tests/paxteron-harness, tests/frame_guest
#   pax_device_package  ${CMAKE_BINARY_DIR}/paxteron-device-VERSION.tar.gz and
#                       ${CMAKE_BINARY_DIR}/paxteron-VERSION.opk
#
# The consoles of the Dingoo A320 family have Ingenic XBurst CPUs (MIPS32 release 1, no
# floating-point unit) and bring an old kernel with their own C library and SDL; the program
# relies on none of it. From Debian's source packages the runtime is built for
# -march=mips32 -msoft-float: libgcc's integer and software floating-point routines (gcc-12),
# musl, the C++ headers configured for musl, glibc's sin, cos and sincos at the build machine's
# own version (the one the desktop runs) in libpaxrt with the desktop's rand() sequence, and
# libpaxtree; SDL 1.2.15, libmikmod and SDL_mixer by the libraries' recipe. Sources and logs stay
# in ${CMAKE_BINARY_DIR}/runtime-build. The checks run under qemu's 4KEcR1 (ctest -L device).
include(${CMAKE_CURRENT_LIST_DIR}/superbuild.cmake)

# RT the runtime, W its sources, objects and logs, S this source tree.
set(RT ${CMAKE_BINARY_DIR}/runtime)
set(W ${CMAKE_BINARY_DIR}/runtime-build)
set(S ${PROJECT_SOURCE_DIR})
set(PAX_CROSS_PREFIX "mipsel-linux-gnu-" CACHE STRING "Name prefix of the cross compiler and binutils")
set(CROSS ${PAX_CROSS_PREFIX})
set(CC_BASE ${CROSS}gcc)
set(ARCH_FLAGS "-march=mips32 -msoft-float")

# The cross compiler and the binutils the runtime and the checks use.
find_program(PAX_CROSS_CC ${CC_BASE} REQUIRED)
foreach(tool ar ld nm objdump readelf strip)
  string(TOUPPER ${tool} var)
  find_program(PAX_CROSS_${var} ${CROSS}${tool} REQUIRED)
endforeach()
find_program(PAX_MKSQUASHFS mksquashfs PATHS /usr/sbin /sbin REQUIRED)
find_program(PAX_QEMU NAMES qemu-mipsel-static qemu-mipsel REQUIRED)
# The kernel's interface headers (framebuffer, console, OSS) come with the cross C library.
set(pax_kernel_headers /usr/mipsel-linux-gnu/include)
if(NOT EXISTS ${pax_kernel_headers}/linux/fb.h)
  message(FATAL_ERROR "no kernel headers in ${pax_kernel_headers} (linux-libc-dev-mipsel-cross)")
endif()
file(GLOB pax_cxx_candidates LIST_DIRECTORIES true /usr/mipsel-linux-gnu/include/c++/*)
list(SORT pax_cxx_candidates COMPARE NATURAL)
list(POP_BACK pax_cxx_candidates CXX_HEADERS)
if(NOT CXX_HEADERS)
  message(FATAL_ERROR "no C++ headers for mipsel (libstdc++-dev-mipsel-cross)")
endif()
# glibc's sin and cos come from the build machine's own version, the one the desktop runs.
execute_process(COMMAND dpkg-query -W -f=\${Version} libc6
  OUTPUT_VARIABLE pax_glibc_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# ---------------------------------------------------------------------------------------------
# Sources: gcc's runtime parts, musl, glibc
# ---------------------------------------------------------------------------------------------

# Debian's source package PACKAGE (at VERSION, or the newest when empty) into runtime-build/NAME,
# then BUILD... in it: pax_device_source(NAME PACKAGE VERSION [BUILD...]).
function(pax_device_source name package version)
  set(build ${ARGN})
  if(NOT build)
    set(build ${CMAKE_COMMAND} -E true)
  endif()
  pax_debian_source(source PACKAGE ${package} VERSION "${version}")
  ExternalProject_Add(pax_device_${name} ${source_DOWNLOAD}
    PREFIX ${W}/ep SOURCE_DIR ${W}/${name} STAMP_DIR ${W}/ep/stamp
    CONFIGURE_COMMAND "" BUILD_IN_SOURCE 1 BUILD_COMMAND ${build} INSTALL_COMMAND ""
    LOG_BUILD 1 LOG_OUTPUT_ON_FAILURE 1)
endfunction()

# Debian's gcc source holds the upstream tarball; only the runtime's parts are unpacked (Debian's
# own patches to gcc touch none of the files compiled here).
pax_device_source(gcc gcc-12 "" sh -c "rm -rf src && mkdir src && tar -C src --strip-components=1 -xf gcc-*.tar.* --wildcards '*/libgcc' '*/include' '*/gcc/tsystem.h' '*/gcc/coretypes.h' '*/libstdc++-v3/src/c++98/tree.cc' '*/libstdc++-v3/config/os/generic' '*/libstdc++-v3/config/locale/generic'")
pax_device_source(glibc glibc ${pax_glibc_version})
set(pax_gcc ${W}/gcc/src)
# A step that reads a source tree depends on its stamp and waits for its project.
set(pax_gcc_done ${W}/ep/stamp/pax_device_gcc-done pax_device_gcc)
set(pax_glibc_done ${W}/ep/stamp/pax_device_glibc-done pax_device_glibc)

# musl, the C library, static, for release 1 with software floating point.
pax_debian_source(pax_musl PACKAGE musl)
ExternalProject_Add(pax_device_musl ${pax_musl_DOWNLOAD}
  PREFIX ${W}/ep SOURCE_DIR ${W}/musl STAMP_DIR ${W}/ep/stamp BUILD_IN_SOURCE 1
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env CROSS_COMPILE=${CROSS} CC=${CC_BASE}
    "CFLAGS=${ARCH_FLAGS} -fno-pie -O2 -g"
    ./configure --target=mipsel-linux-musl --prefix=${RT} --syslibdir=${RT}/lib --disable-shared
  COMMAND grep -q "^SUBARCH = el-sf" config.mak
  BUILD_COMMAND make -j${PAX_JOBS}
  INSTALL_COMMAND make install
  LOG_CONFIGURE 1 LOG_BUILD 1 LOG_INSTALL 1 LOG_OUTPUT_ON_FAILURE 1)
set(pax_musl_done ${W}/ep/stamp/pax_device_musl-done pax_device_musl)

# ---------------------------------------------------------------------------------------------
# The compiler driver's settings for the device: the specs and the two compilers
# ---------------------------------------------------------------------------------------------

# A specs file for the cross compiler: musl's headers and start files, the runtime's libraries
# only (never the build machine's), and every program linked static.
configure_file(${S}/platform/device/gcc-driver.in ${RT}/lib/gcc-driver @ONLY)
# C++ is compiled without exceptions or run-time type information, with the C driver, so that
# no C++ library is linked.
foreach(compiler mipsel-device-gcc mipsel-device-g++)
  configure_file(${S}/platform/device/${compiler}.in ${RT}/bin/${compiler} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(pax_dcc ${RT}/bin/mipsel-device-gcc)
set(pax_dcxx ${RT}/bin/mipsel-device-g++)

# The kernel's interface headers beside musl's, and the OSS header where programs look for it
# (glibc's <sys/soundcard.h> is the kernel's OSS interface; musl has none).
set(pax_copy_kernel "")
foreach(d linux asm asm-generic mtd sound)
  if(IS_DIRECTORY ${pax_kernel_headers}/${d})
    list(APPEND pax_copy_kernel COMMAND ${CMAKE_COMMAND} -E copy_directory ${pax_kernel_headers}/${d} ${RT}/include/${d})
  endif()
endforeach()
add_custom_command(OUTPUT ${W}/kernel-headers.stamp
  ${pax_copy_kernel}
  COMMAND ${CMAKE_COMMAND} -E copy ${S}/platform/device/soundcard.h ${RT}/include/sys/soundcard.h
  COMMAND ${CMAKE_COMMAND} -E touch ${W}/kernel-headers.stamp
  DEPENDS ${pax_musl_done} ${S}/platform/device/soundcard.h VERBATIM)

# The C++ headers for musl: the cross compiler's own templates, with the target part configured
# for musl instead of glibc. The C++ library proper is never linked; only templates, the C
# wrappers and inline code are used. From gcc's sources come the generic operating-system and
# locale parts (glibc's use its internals); the features musl lacks are switched off. No C++
# library holds the explicit instantiations (std::string's members): programs instantiate what
# they use.
set(pax_cxx_target ${RT}/include/c++/mipsel-device)
set(pax_cxx_config ${pax_cxx_target}/bits/c++config.h)
set(pax_cxx_musl_lacks "_GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT|_GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK|_GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK|_GLIBCXX_USE_NLS")
set(pax_generic ${pax_gcc}/libstdc++-v3/config)
add_custom_command(OUTPUT ${W}/cxx-headers.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${pax_cxx_target}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CXX_HEADERS}/mipsel-linux-gnu ${pax_cxx_target}
  COMMAND ${CMAKE_COMMAND} -E copy ${pax_generic}/os/generic/os_defines.h ${pax_generic}/os/generic/ctype_base.h
    ${pax_generic}/os/generic/ctype_inline.h ${pax_generic}/os/generic/error_constants.h ${pax_cxx_target}/bits/
  COMMAND ${CMAKE_COMMAND} -E copy ${pax_generic}/locale/generic/c_locale.h ${pax_cxx_target}/bits/c++locale.h
  COMMAND sed -i -E "s@^#define (${pax_cxx_musl_lacks}) 1$@/* #undef \\1 (not in musl) */@" ${pax_cxx_config}
  COMMAND sed -i "s@^# define _GLIBCXX_EXTERN_TEMPLATE 1$@# define _GLIBCXX_EXTERN_TEMPLATE 0@" ${pax_cxx_config}
  COMMAND sh -c "! grep -qE '^#define (${pax_cxx_musl_lacks}) 1' \"$1\" && grep -q '^# define _GLIBCXX_EXTERN_TEMPLATE 0$' \"$1\"" - ${pax_cxx_config}
  COMMAND ${CMAKE_COMMAND} -E touch ${W}/cxx-headers.stamp
  DEPENDS ${pax_gcc_done} VERBATIM)

# ---------------------------------------------------------------------------------------------
# The compiler's runtime: libgcc's routines for release 1 and software floating point
# ---------------------------------------------------------------------------------------------

# The integer routines of libgcc2.c (libgcc's own lists; the ones that need the compiler's
# build tree, such as the trampolines and the cache flush, are left out: nothing calls them).
set(pax_libgcc2_funcs _muldi3 _negdi2 _lshrdi3 _ashldi3 _ashrdi3 _cmpdi2 _ucmpdi2 _absvsi2
  _absvdi2 _addvsi3 _addvdi3 _subvsi3 _subvdi3 _mulvsi3 _mulvdi3 _negvsi2 _negvdi2 _ffssi2
  _ffsdi2 _clz _clzsi2 _clzdi2 _ctzsi2 _ctzdi2 _popcount_tab _popcountsi2 _popcountdi2
  _paritysi2 _paritydi2 _powisf2 _powidf2 _mulsc3 _muldc3 _divsc3 _divdc3 _bswapsi2 _bswapdi2
  _clrsbsi2 _clrsbdi2 _divdi3 _moddi3 _divmoddi4 _udivdi3 _umoddi3 _udivmoddi4)
# The software floating point of soft-fp/ for single and double precision (MIPS's o32 long
# double is double), with the conversions to and from 32- and 64-bit integers, as libgcc's
# t-softfp-sfdf and t-softfp lists make them; these replace libgcc2.c's conversions.
set(pax_softfp_funcs "")
foreach(m sf df)
  list(APPEND pax_softfp_funcs add${m}3 sub${m}3 mul${m}3 div${m}3 neg${m}2 eq${m}2 ge${m}2 le${m}2 unord${m}2)
  foreach(i si di)
    list(APPEND pax_softfp_funcs fix${m}${i} fixuns${m}${i} float${i}${m} floatun${i}${m})
  endforeach()
endforeach()
list(APPEND pax_softfp_funcs extendsfdf2 truncdfsf2)

# libgcc2.c reads the target description from the compiler's build tree; for o32 MIPS the
# routines need only the word size, everything else the compiler predefines.
set(pax_libgcc_obj ${W}/libgcc)
file(WRITE ${pax_libgcc_obj}/tconfig.h "#define USED_FOR_TARGET\n")
file(WRITE ${pax_libgcc_obj}/tm.h "#define UNITS_PER_WORD 4\n#define MIN_UNITS_PER_WORD 4\n#define LIBGCC2_UNITS_PER_WORD 4\n")
file(WRITE ${pax_libgcc_obj}/libgcc_tm.h "")
# libgcc's own flags for its static archive, with the device's compiler, so that only musl's and
# the compiler's own headers are seen.
set(pax_libgcc_flags -fno-pie -O2 -g -DIN_LIBGCC2 -fbuilding-libgcc -fno-stack-protector
  -Dinhibit_libc -fvisibility=hidden -DHIDE_EXPORTS -I${pax_libgcc_obj} -I${pax_gcc}/libgcc
  -I${pax_gcc}/libgcc/config/mips -I${pax_gcc}/gcc -I${pax_gcc}/include)
set(pax_compiler_ready ${pax_musl_done} ${W}/kernel-headers.stamp ${RT}/lib/gcc-driver ${pax_dcc})
set(pax_libgcc_objects "")
foreach(f ${pax_libgcc2_funcs} ${pax_softfp_funcs})
  if(f MATCHES "^_")
    set(source ${pax_gcc}/libgcc/libgcc2.c)
    set(define -DL${f})
  else()
    set(source ${pax_gcc}/libgcc/soft-fp/${f}.c)
    set(define "")
  endif()
  add_custom_command(OUTPUT ${pax_libgcc_obj}/${f}.o
    COMMAND ${pax_dcc} ${pax_libgcc_flags} ${define} -c ${source} -o ${pax_libgcc_obj}/${f}.o
    DEPENDS ${pax_compiler_ready} ${pax_gcc_done} VERBATIM)
  list(APPEND pax_libgcc_objects ${pax_libgcc_obj}/${f}.o)
endforeach()

# The runtime's static library NAME from OBJECTS: pax_device_archive(NAME OBJECT...). Its members
# are listed by name, as they always have been: the link takes them in that order.
function(pax_device_archive name)
  set(objects ${ARGN})
  list(SORT objects)
  add_custom_command(OUTPUT ${RT}/lib/${name}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${RT}/lib/${name}
    COMMAND ${PAX_CROSS_AR} rcs ${RT}/lib/${name} ${objects}
    DEPENDS ${objects} VERBATIM)
endfunction()
pax_device_archive(libgcc.a ${pax_libgcc_objects})

# ---------------------------------------------------------------------------------------------
# libpaxrt (platform/static/runtime/) and libpaxtree
# ---------------------------------------------------------------------------------------------

# glibc's double-precision sin, cos and sincos (platform/static/runtime/glibc-libm/README says
# why), under names of their own; sin_cos.c, compiled with the rest of libpaxrt, gives them theirs.
set(pax_rt_src ${S}/platform/static/runtime)
set(pax_dbl64 ${W}/glibc/sysdeps/ieee754/dbl-64)
set(pax_paxrt_obj ${W}/paxrt)
set(pax_paxrt_objects "")
file(GLOB pax_libm_headers ${pax_rt_src}/glibc-libm/*.h)
foreach(f s_sin s_sincos branred sincostab)
  add_custom_command(OUTPUT ${pax_paxrt_obj}/${f}.o
    COMMAND ${pax_dcc} -O2 -g -std=gnu11 -I${pax_rt_src}/glibc-libm -I${pax_dbl64}
      -D__sin=pax_glibc_sin -D__cos=pax_glibc_cos -D__sincos=pax_glibc_sincos
      -D__branred=pax_glibc_branred -D__sincostab=pax_glibc_sincostab
      -c ${pax_dbl64}/${f}.c -o ${pax_paxrt_obj}/${f}.o
    DEPENDS ${pax_compiler_ready} ${pax_glibc_done} ${pax_libm_headers} VERBATIM)
  list(APPEND pax_paxrt_objects ${pax_paxrt_obj}/${f}.o)
endforeach()
file(GLOB pax_rt_sources ${pax_rt_src}/*.c ${pax_rt_src}/*.cpp ${pax_rt_src}/glibc-libm/*.c)
foreach(f ${pax_rt_sources})
  get_filename_component(name ${f} NAME)
  if(f MATCHES "\\.c$")
    set(cc ${pax_dcc})
  else()
    set(cc ${pax_dcxx})
  endif()
  add_custom_command(OUTPUT ${pax_paxrt_obj}/${name}.o
    COMMAND ${cc} -O2 -g -Wall -Wextra -Werror -c ${f} -o ${pax_paxrt_obj}/${name}.o
    DEPENDS ${pax_compiler_ready} ${W}/cxx-headers.stamp ${f} ${pax_libm_headers} VERBATIM)
  list(APPEND pax_paxrt_objects ${pax_paxrt_obj}/${name}.o)
endforeach()
pax_device_archive(libpaxrt.a ${pax_paxrt_objects})
# The test program's std::map (the harness's) needs the C++ library's red-black tree routines,
# and nothing else of it: they come from gcc's sources, in a library of their own.
add_custom_command(OUTPUT ${pax_paxrt_obj}/tree.o
  COMMAND ${pax_dcxx} -O2 -g -c ${pax_gcc}/libstdc++-v3/src/c++98/tree.cc -o ${pax_paxrt_obj}/tree.o
  DEPENDS ${pax_compiler_ready} ${W}/cxx-headers.stamp ${pax_gcc_done} VERBATIM)
pax_device_archive(libpaxtree.a ${pax_paxrt_obj}/tree.o)
file(MAKE_DIRECTORY ${pax_paxrt_obj})

# The compilers, musl, libgcc and libpaxrt: enough to link a program, which the libraries'
# configure scripts do.
add_custom_target(pax_device_compilers DEPENDS ${W}/kernel-headers.stamp ${W}/cxx-headers.stamp
  ${RT}/lib/libgcc.a ${RT}/lib/libpaxrt.a ${RT}/lib/libpaxtree.a)

# ---------------------------------------------------------------------------------------------
# SDL, libmikmod and SDL_mixer, static, by the libraries' recipe (cmake/libraries.cmake)
# ---------------------------------------------------------------------------------------------

pax_libraries(TARGET device PREFIX ${RT} ENV CC=${pax_dcc} DEPENDS pax_device_compilers)
# The mark that the runtime is whole, which the handheld's scripts look for.
add_custom_target(pax_device_runtime COMMAND ${CMAKE_COMMAND} -E touch ${RT}/.complete
  DEPENDS pax_device_compilers pax_libraries_device)

# ---------------------------------------------------------------------------------------------
# The build machine's side: the data generator and the native programs the traces compare with
# ---------------------------------------------------------------------------------------------

# What the proofs run natively: the game, the harness and the two bots of the traces, the
# arithmetic and rand() checks; from PAX_NATIVE_BUILD, or built here in host/.
set(pax_native_targets paxteron paxharness paxtracebot paxwholegamebot libm_check softfp_check
  rand_check)
pax_host_paxgen(TARGETS ${pax_native_targets})
set(pax_native ${PAX_HOST_NATIVE})

# ---------------------------------------------------------------------------------------------
# The game, with char unsigned and no warning allowed, and its test variant
# ---------------------------------------------------------------------------------------------

set(pax_game ${CMAKE_BINARY_DIR}/game)
pax_inner_build(game TOOLCHAIN ${S}/cmake/mipsel-device.cmake
  DEPENDS pax_device_runtime pax_host
  CMAKE_ARGS -DPAX_DEVICE_RUNTIME=${RT} -DPAX_HOST_PAXGEN=${PAX_HOST_PAXGEN} -DPAX_TESTS=OFF
    -DPAX_BENCH=OFF -DPAX_DEVICE_TESTS=ON)
add_custom_target(pax_device_game DEPENDS game)

# ---------------------------------------------------------------------------------------------
# The package: paxteron/ on the card, and the OPK today's handheld menus install
# ---------------------------------------------------------------------------------------------

# paxteron/ holds the stripped program, its launcher paxteron.dge (and paxteron.sh), gfx/,
# sound/ and INSTALL.txt on copying it to the card. The OPK is a squashfs image the menu mounts
# and starts the game from (read-only there), with the program, its launcher, gfx/, sound/, the
# icon, the menu entries of the GCW Zero's and the A320's OpenDingux and their manual. Both are
# reproducible: sorted, owned by 0, dated 0.
set(pax_package ${CMAKE_BINARY_DIR}/paxteron-device-${PAX_VERSION}.tar.gz)
set(pax_opk ${CMAKE_BINARY_DIR}/paxteron-${PAX_VERSION}.opk)
set(pax_stage ${CMAKE_BINARY_DIR}/package)
set(pax_opk_stage ${CMAKE_BINARY_DIR}/opk)
# The menus' manual viewer shows the entries' X-OD-Manual: the keys, and the changelog's version.
set(pax_opk_manual ${CMAKE_BINARY_DIR}/paxteron.man.txt)
configure_file(${S}/dist/opk/manual.txt.in ${pax_opk_manual} @ONLY)
add_custom_target(pax_device_package ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${pax_stage} ${pax_opk_stage} ${pax_package} ${pax_opk}
  COMMAND ${CMAKE_COMMAND} --install ${pax_game} --prefix ${pax_stage} --strip
  COMMAND ${CMAKE_COMMAND} -E copy ${S}/dist/device/INSTALL.txt ${pax_stage}/paxteron/
  COMMAND tar -C ${pax_stage} --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -czf ${pax_package} paxteron
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pax_opk_stage}
  COMMAND cp -r ${pax_stage}/paxteron/paxteron ${pax_stage}/paxteron/paxteron.dge ${pax_stage}/paxteron/gfx
    ${pax_stage}/paxteron/sound ${pax_opk_stage}/
  COMMAND ${CMAKE_COMMAND} -E copy ${pax_game}/icons/32x32/apps/paxteron.png ${pax_opk_stage}/paxteron.png
  COMMAND ${CMAKE_COMMAND} -E copy ${S}/dist/opk/default.gcw0.desktop ${S}/dist/opk/default.a320.desktop ${pax_opk_stage}/
  COMMAND ${CMAKE_COMMAND} -E copy ${pax_opk_manual} ${pax_opk_stage}/paxteron.man.txt
  COMMAND ${PAX_MKSQUASHFS} ${pax_opk_stage} ${pax_opk} -all-root -noappend -no-xattrs -no-progress -quiet -mkfs-time 0 -all-time 0
  BYPRODUCTS ${pax_package} ${pax_opk}
  DEPENDS pax_device_game VERBATIM)

# ---------------------------------------------------------------------------------------------
# The proofs, under qemu's 4KEcR1 (ctest -L device)
# ---------------------------------------------------------------------------------------------

# The game's build here has no tests of its own: the guards listed in guards.txt are these.
file(REMOVE ${CMAKE_BINARY_DIR}/guards.txt)
include(${S}/cmake/guards.cmake)
set(pax_program ${pax_game}/game/paxteron)
set(pax_test_program ${pax_game}/tests/paxteron-harness)
set(pax_checks bash ${S}/tests/device/device_checks.sh)
set(pax_scan bash ${S}/tests/device/mips32r1_scan.sh)
# The instruction scanner itself, then the shipped program and its test variant.
add_test(NAME device_isa_scanner COMMAND ${pax_checks} scanner ${S}/tests/device/mips32r1_scan.sh ${pax_dcc} ${S}/tests/device/scan_fixture.c)
add_test(NAME device_isa_program COMMAND ${pax_scan} ${pax_program} ${PAX_CROSS_OBJDUMP})
add_test(NAME device_isa_test_variant COMMAND ${pax_scan} ${pax_test_program} ${PAX_CROSS_OBJDUMP})
add_test(NAME device_static COMMAND ${pax_checks} static ${pax_program})
add_test(NAME device_no_harness COMMAND ${pax_checks} no-harness ${pax_program})
add_test(NAME device_opk_entries COMMAND ${pax_checks} opk ${pax_opk} ${PAX_VERSION})
# The device's arithmetic gives the build machine's bits: software floating point, the
# particles' sin and cos, and a sweep compared with glibc's generic code (on an x86-64 with FMA
# glibc picks a variant compiled with fused multiply-adds, which rounds some of those otherwise:
# that count is a figure).
add_test(NAME device_softfp COMMAND ${pax_checks} same . ${pax_native}/tests/softfp_check ${pax_game}/tests/softfp_check)
add_test(NAME device_libm_angles COMMAND ${pax_checks} same "^step " ${pax_native}/tests/libm_check ${pax_game}/tests/libm_check)
add_test(NAME device_libm_sweep COMMAND ${pax_checks} same "^(sweep|large) " ${pax_native}/tests/libm_check ${pax_game}/tests/libm_check
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4)
# The desktop's rand() and random() sequences, unseeded and seeded, from libpaxrt.
add_test(NAME device_rand COMMAND ${pax_checks} same . ${pax_native}/tests/rand_check ${pax_game}/tests/rand_check)
# The cross trace test's scenarios (title, random play, level-overs, the test player's whole
# game) with the static test variant: byte-identical traces, mixer logs, screens and output.
add_test(NAME device_traces COMMAND ${CMAKE_COMMAND} -E env PAX_TARGET_STATIC=1
  bash ${S}/tests/cross/trace_test.sh ${pax_native} ${pax_game} ${pax_game}/game ${PAX_QEMU} -cpu 4KEcR1)
add_test(NAME device_memory COMMAND ${pax_checks} memory ${pax_test_program} ${pax_game}/tests/libmemory_bot.so ${pax_game}/game)
get_property(pax_device_tests DIRECTORY PROPERTY TESTS)
set_tests_properties(${pax_device_tests} PROPERTIES LABELS device ENVIRONMENT "PAX_QEMU=${PAX_QEMU}")
pax_guard(device_traces 600)
pax_guard(device_memory 900)
pax_guard_rest(120)

include(${CMAKE_CURRENT_LIST_DIR}/handheld.cmake OPTIONAL)
