# libraries.cmake — how SDL 1.2.15, libmikmod and SDL_mixer 1.2.12 are configured for each
# target the stages build them for; read by pax_libraries (cmake/superbuild.cmake).
#
# Per target, a row of variables: pax_T_env (the environment of every configure and make),
# pax_T_LIB (the configure options of LIB: sdl, mikmod, mixer), and where needed pax_T_LIB_env
# (more environment), pax_T_LIB_after (commands after make install, each led by COMMAND) and
# pax_T_LIB_patch (a patch -p1 on the source first). A library built by a CMake project of this
# tree instead has pax_T_LIB_project (the project's folder) and pax_T_LIB (its cache settings).
# <INSTALL_DIR> is the libraries' prefix. What every target shares comes first.

# The cross compilers' prefix and triplet, as the mipsel stage sets them (Debian's by default).
if(NOT PAX_CROSS_PREFIX)
  set(PAX_CROSS_PREFIX mipsel-linux-gnu-)
endif()
if(NOT PAX_CROSS_TRIPLET)
  get_filename_component(PAX_CROSS_TRIPLET ${PAX_CROSS_PREFIX} NAME)
  string(REGEX REPLACE "-$" "" PAX_CROSS_TRIPLET "${PAX_CROSS_TRIPLET}")
endif()

set(pax_package_sdl libsdl1.2)
set(pax_package_mikmod libmikmod)
set(pax_package_mixer sdl-mixer1.2)

# SDL: the dummy video and audio drivers for tests and headless runs, the disk writer for the
# sound; no display server, sound server or device library.
set(pax_sdl_common
  --disable-rpath --disable-video-x11 --disable-dga --disable-video-dga --disable-video-directfb
  --disable-video-ps2gs --disable-video-ps3 --disable-video-svga --disable-video-ggi
  --disable-video-aalib --disable-video-caca --disable-video-opengl --disable-video-nanox
  --disable-video-qtopia --disable-video-picogui --disable-video-wscons --disable-input-tslib
  --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas
  --disable-mintaudio --disable-nasm --disable-altivec
  --enable-video-dummy --enable-dummyaudio --enable-diskaudio)
# libmikmod: only its built-in no-sound and file writers; SDL_mixer drives the output itself.
set(pax_mikmod_common --disable-alldrv --disable-dl --disable-doc --disable-simd)
# The console's and the page's libmikmod: the high-quality mixer's interpolation in one 32-bit
# multiplication, the same samples (platform/static/libmikmod-mixer.patch says why; the
# handheld's audio check compares the mixed output with the unpatched library's).
set(pax_mikmod_mixer_patch ${CMAKE_CURRENT_LIST_DIR}/../platform/static/libmikmod-mixer.patch)
# SDL_mixer: WAV effects and MOD music through libmikmod, linked in. The decoders it carries in
# itself are Debian's choice too (WAV and MIDI music, an external player), so that a file of
# the wrong kind meets the same loader as on the build machine; those that need another library
# (Ogg, FLAC, MP3, FluidSynth) are left out.
set(pax_mixer_common
  --with-sdl-prefix=<INSTALL_DIR> --disable-sdltest
  --enable-music-mod --disable-music-mod-shared --disable-music-mod-modplug
  --enable-music-cmd --enable-music-wave --enable-music-midi --enable-music-timidity-midi
  --enable-music-native-midi --disable-music-fluidsynth-midi --disable-music-ogg
  --disable-music-flac --disable-music-mp3 --disable-music-mp3-mad-gpl)
set(pax_mixer_common_env SDL_CONFIG=<INSTALL_DIR>/bin/sdl-config LIBMIKMOD_CONFIG=<INSTALL_DIR>/bin/libmikmod-config)
set(pax_mixer_has_mod COMMAND grep -q MOD_MUSIC Makefile)
# libtool archives would lead later links to the build machine's /usr/lib.
set(pax_drop_la COMMAND find <INSTALL_DIR> -name *.la -delete)
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_GNU_TYPE OUTPUT_VARIABLE PAX_BUILD_TRIPLET
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(pax_common_env --unset=PKG_CONFIG_PATH PKG_CONFIG_LIBDIR=<INSTALL_DIR>/lib/pkgconfig)

# Debian's own compile flags for a package built for mipsel (dpkg-buildflags, with the
# maintainer's additions from its debian/rules given as var=value), as CFLAGS=... CPPFLAGS=...
# LDFLAGS=... in OUT: the libraries then behave like the build machine's.
function(pax_debian_flags out)
  set(flags)
  foreach(kind CFLAGS CPPFLAGS LDFLAGS)
    execute_process(COMMAND env -u DEB_BUILD_MAINT_OPTIONS -u DEB_CFLAGS_MAINT_APPEND -u DEB_LDFLAGS_MAINT_APPEND
                            DEB_HOST_ARCH=mipsel ${ARGN} dpkg-buildflags --get ${kind}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags failed (Debian: apt-get install dpkg-dev)")
    endif()
    list(APPEND flags "${kind}=${value}")
  endforeach()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

# --- mipsel: the console's system libraries, shared, for the dynamic game under qemu-mipsel ---
set(pax_mipsel_env ${pax_common_env} CC=${PAX_CROSS_PREFIX}gcc)
set(pax_mipsel_host --host=${PAX_CROSS_TRIPLET} --disable-static)
pax_debian_flags(pax_mipsel_sdl_env)
set(pax_mipsel_sdl ${pax_mipsel_host} ${pax_sdl_common} --disable-video-fbcon --disable-oss)
pax_debian_flags(pax_mipsel_mikmod_env DEB_BUILD_MAINT_OPTIONS=hardening=-fortify)
set(pax_mipsel_mikmod ${pax_mipsel_host} ${pax_mikmod_common})
# Debian links it with -Bsymbolic: its own calls (Mix_CloseAudio halting the music) stay inside.
pax_debian_flags(pax_mipsel_mixer_env "DEB_CFLAGS_MAINT_APPEND=-pipe -Wall"
  "DEB_LDFLAGS_MAINT_APPEND=-Wl,--no-undefined -Wl,-Bsymbolic -Wl,--as-needed")
list(APPEND pax_mipsel_mixer_env ${pax_mixer_common_env})
set(pax_mipsel_mixer ${pax_mipsel_host} ${pax_mixer_common})
set(pax_mipsel_mixer_after ${pax_mixer_has_mod} ${pax_drop_la})

# --- device: the console itself, static, with the device runtime's compiler -----------------
# The stage gives CC (the runtime's mipsel-device-gcc) in pax_libraries' ENV. Without gcc's
# first scheduling pass (before register allocation), which spills in libmikmod's 64-bit
# sample loop, -O3 mixes the sound in 13 % fewer instructions than -O2 (docs/handheld.md).
set(pax_device_env ${pax_common_env} "CFLAGS=-O3 -g -fno-schedule-insns" CPPFLAGS= LDFLAGS=)
set(pax_device_host --host=mipsel-linux --build=${PAX_BUILD_TRIPLET} --enable-static --disable-shared)
# Framebuffer console video, OSS audio and the Linux joystick driver on the kernel's event
# devices (the sticks of the later handhelds, pads on a USB port) for the console.
set(pax_device_sdl ${pax_device_host} ${pax_sdl_common} --disable-sdl-dlopen --disable-loadso
  --enable-video-fbcon --enable-oss --disable-cdrom --enable-joystick --enable-input-events)
set(pax_device_sdl_after
  COMMAND grep -q "SDL_VIDEO_DRIVER_FBCON 1" include/SDL_config.h
  COMMAND grep -q "SDL_AUDIO_DRIVER_OSS 1" include/SDL_config.h
  COMMAND grep -q "SDL_JOYSTICK_LINUX 1" include/SDL_config.h
  COMMAND grep -q "SDL_INPUT_LINUXEV 1" include/SDL_config.h
  COMMAND grep -q "SDL_VIDEO_DRIVER_DUMMY 1" include/SDL_config.h)
set(pax_device_mikmod ${pax_device_host} ${pax_mikmod_common} --disable-threads)
set(pax_device_mikmod_patch ${pax_mikmod_mixer_patch})
set(pax_device_mixer_env ${pax_mixer_common_env})
set(pax_device_mixer ${pax_device_host} ${pax_mixer_common})
# A static SDL_mixer needs its module player on the link line. Debian links the shared one with
# -Bsymbolic, so that its calls to its own functions stay inside; one relocatable object does
# the same for the static library.
set(pax_device_mixer_after ${pax_mixer_has_mod}
  COMMAND sed -i "/^Libs: /a Libs.private: -lmikmod" <INSTALL_DIR>/lib/pkgconfig/SDL_mixer.pc
  COMMAND sh -c "rm -rf static-objs && mkdir static-objs && cd static-objs && ${PAX_CROSS_PREFIX}ar x <INSTALL_DIR>/lib/libSDL_mixer.a && ${PAX_CROSS_PREFIX}ld -r -o ../SDL_mixer.o *.o"
  COMMAND rm -f <INSTALL_DIR>/lib/libSDL_mixer.a
  COMMAND ${PAX_CROSS_PREFIX}ar rcs <INSTALL_DIR>/lib/libSDL_mixer.a SDL_mixer.o
  ${pax_drop_la})

# --- fuzz: this machine, clang with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage, shared ---------------------------------------------------------------------------
# The sanitizers go with the compiler's name, so that libtool keeps them when it links the
# packages' own programs.
set(pax_fuzz_env ${pax_common_env} "CC=clang-14 -fsanitize=address,undefined -fno-omit-frame-pointer"
  "CFLAGS=-g -O1 -fsanitize=fuzzer-no-link")
set(pax_fuzz_sdl --disable-static ${pax_sdl_common} --disable-video-fbcon --disable-oss)
set(pax_fuzz_mikmod --disable-static ${pax_mikmod_common})
set(pax_fuzz_mixer_env ${pax_mixer_common_env})
set(pax_fuzz_mixer --disable-static ${pax_mixer_common})
set(pax_fuzz_mixer_after ${pax_mixer_has_mod})

# --- web: WebAssembly with emscripten, static -----------------------------------------------
# None of the three runs its configure (whose checks would run emcc's output): the project
# platform/web/libraries compiles the files the page needs of each, its rows the project's
# settings. SDL gets the page's drivers and platform/web/SDL_config.h, and the patch that lists
# the drivers; libmikmod no output drivers; SDL_mixer WAV effects and MOD music.
set(pax_web_project ${CMAKE_CURRENT_LIST_DIR}/../platform/web/libraries)
set(pax_web_common -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/web.cmake -DCMAKE_BUILD_TYPE=)
foreach(lib sdl mikmod mixer)
  set(pax_web_${lib}_project ${pax_web_project})
  set(pax_web_${lib} ${pax_web_common} -DPAX_LIBRARY=${lib})
endforeach()
set(pax_web_sdl_patch ${CMAKE_CURRENT_LIST_DIR}/../platform/web/sdl-web.patch)
set(pax_web_mikmod_patch ${pax_mikmod_mixer_patch})
