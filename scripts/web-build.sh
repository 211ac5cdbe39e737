#!/usr/bin/env bash
# web-build.sh — the game as a web page: the real SDL 1.2, SDL_mixer and libmikmod compiled to
# WebAssembly with emscripten, the game's own sources unchanged.
#
#   scripts/web-build.sh [BUILD_DIR]        (default: build-web)
#
# From Debian's source packages (apt-get source) this builds into BUILD_DIR/libs:
#   - SDL 1.2.15 with the page's own drivers (platform/web: the canvas video driver, the
#     WebAudio driver, the clock whose delay yields to the browser) and platform/web's
#     SDL_config.h; Debian's sources get platform/web/sdl-web.patch, which lists the drivers
#   - libmikmod and SDL_mixer, playing the WAV effects and the MOD music
#   - libpaxrt: the desktop C library's rand() sequence and glibc's own sin, cos and sincos
#     (the device runtime's sources, platform/static/runtime), so that the page draws the same
#     levels and moves the particles by the same bits as the desktop
# then builds the game against them into BUILD_DIR/game (CMake, platform/web/CMakeLists.txt)
# and assembles the page in BUILD_DIR: index.html, paxteron.js, paxteron.wasm and paxteron.data
# (the pictures and sounds). BUILD_DIR/game/tests/ holds the test variant with the harness
# linked in (tests/web/), as a page of its own, harness.html.
#
# The libraries are kept and reused until this script, platform/web's driver files, the
# runtime's sources or emscripten's version change (a key in BUILD_DIR/libs/.complete).
# The data generator runs on the build machine: PAX_NATIVE_BUILD names a native build tree
# with tools/paxgen; without it, one is built into BUILD_DIR/native.
# emscripten from Debian works offline, with three settings of its own: NODE_PATH for Debian's
# JavaScript modules, no HTML minifier, and node without its fetch when emcc runs node.
set -u -o pipefail

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
SCRIPT="$PAX_ROOT/scripts/$(basename "${BASH_SOURCE[0]}")"
WEB="$PAX_ROOT/platform/web"
SOURCE_PACKAGES="glibc libsdl1.2 libmikmod sdl-mixer1.2"
# glibc's sin and cos come from the build machine's own version, the one the desktop runs.
GLIBC_VERSION=$(dpkg-query -W -f='${Version}' libc6 2>/dev/null)
# At most 6 compilers at once: the machine is shared.
JOBS=$(( $(nproc) < 6 ? $(nproc) : 6 ))
# -sUSE_SDL=0: no include path to emscripten's own JavaScript SDL, whose headers would shadow the real ones.
CFLAGS_WEB="-O2 -g0 -ffp-contract=off -sUSE_SDL=0"

# Prints a message on standard error and stops.
die() { echo "web-build: $*" >&2; exit 1; }

# Prints one progress line.
say() { echo "web-build: $*"; }

[ $# -le 1 ] || die "usage: $0 [BUILD_DIR]"
BUILD_DIR=${1:-$PAX_ROOT/build-web}
mkdir -p "$BUILD_DIR" || die "cannot create $BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
LIBS="$BUILD_DIR/libs"
WORK="$BUILD_DIR/libs-build"

pax_require emscripten dpkg-dev patch cmake make
export NODE_PATH=/usr/share/nodejs
export EMCC_SKIP_SANITY_CHECK=1
command -v emcc >/dev/null || die "no emcc"

# What the finished libraries were made from; a different key rebuilds them.
libs_key() {
    find "$SCRIPT" "$PAX_ROOT/scripts/deb-src.sh" "$WEB"/SDL_*.c "$WEB/SDL_config.h" "$WEB/sdl-web.patch" \
        "$PAX_ROOT/platform/static/runtime/rand.c" "$PAX_ROOT/platform/static/runtime/glibc-libm" -type f |
        sort | xargs sha256sum | cut -d' ' -f1
    emcc --version | head -1
    echo "glibc $GLIBC_VERSION"
}

DEB_SRC_LIST=/etc/apt/sources.list.d/paxteron-deb-src
SOURCE_PINS=${GLIBC_VERSION:+glibc=$GLIBC_VERSION}
source "$PAX_ROOT/scripts/deb-src.sh"

# Compiles C files into OBJ_DIR, JOBS at a time: compile OBJ_DIR FLAGS -- FILE...
compile() {
    local obj=$1
    shift
    local flags=()
    while [ "$1" != -- ]; do flags+=("$1"); shift; done
    shift
    mkdir -p "$obj"
    local f running=0 failed=0
    for f in "$@"; do
        emcc "${flags[@]}" -c "$f" -o "$obj/$(echo "${f#"$WORK"/}" | tr / _).o" &
        running=$((running + 1))
        if [ $running -ge "$JOBS" ]; then
            wait -n || failed=1
            running=$((running - 1))
        fi
    done
    while [ $running -gt 0 ]; do
        wait -n || failed=1
        running=$((running - 1))
    done
    return $failed
}

# Packs the objects of OBJ_DIR into LIBS/lib/NAME.
archive() {
    rm -f "$LIBS/lib/$2"
    emar rcs "$LIBS/lib/$2" "$1"/*.o
}

# ---------------------------------------------------------------------------------------------
# SDL with the page's drivers
# ---------------------------------------------------------------------------------------------

build_sdl() {
    local src="$WORK/sdl/src" f
    (cd "$WORK/sdl" && patch -p1 <"$WEB/sdl-web.patch") || return 1
    # The drivers beside SDL's own, where their relative includes lead.
    mkdir -p "$src/video/web" "$src/audio/web" "$src/timer/web"
    cp "$WEB/SDL_webvideo.c" "$src/video/web/" &&
    cp "$WEB/SDL_webaudio.c" "$src/audio/web/" &&
    cp "$WEB/SDL_webtimer.c" "$src/timer/web/" || return 1
    # The public headers with the page's configuration instead of the generated one.
    mkdir -p "$LIBS/include/SDL"
    for f in "$WORK"/sdl/include/*.h; do
        case $(basename "$f") in SDL_config_*.h) continue ;; esac
        cp "$f" "$LIBS/include/SDL/"
    done
    cp "$WEB/SDL_config.h" "$LIBS/include/SDL/SDL_config.h"
    local files=("$src"/SDL.c "$src"/SDL_error.c "$src"/SDL_fatal.c
        "$src"/audio/{SDL_audio,SDL_audiocvt,SDL_mixer,SDL_wave}.c "$src"/audio/web/SDL_webaudio.c
        "$src"/cdrom/SDL_cdrom.c "$src"/cdrom/dummy/SDL_syscdrom.c "$src"/cpuinfo/SDL_cpuinfo.c
        "$src"/events/*.c "$src"/file/SDL_rwops.c
        "$src"/joystick/SDL_joystick.c "$src"/joystick/dummy/SDL_sysjoystick.c
        "$src"/loadso/dummy/SDL_sysloadso.c "$src"/stdlib/*.c
        "$src"/thread/SDL_thread.c "$src"/thread/generic/*.c
        "$src"/timer/SDL_timer.c "$src"/timer/web/SDL_webtimer.c "$src"/video/web/SDL_webvideo.c)
    for f in "$src"/video/*.c; do
        case $(basename "$f") in SDL_yuv_mmx.c) ;; *) files+=("$f") ;; esac
    done
    compile "$WORK/obj/sdl" $CFLAGS_WEB -w -I"$LIBS/include/SDL" -I"$src" -I"$src/video" -I"$src/events" \
        -I"$src/audio" -I"$src/timer" -- "${files[@]}" &&
    archive "$WORK/obj/sdl" libsdl-web.a &&
    say "  SDL: $(ls "$WORK/obj/sdl" | wc -l) objects"
}

# ---------------------------------------------------------------------------------------------
# libmikmod and SDL_mixer
# ---------------------------------------------------------------------------------------------

build_mikmod() {
    local src="$WORK/mikmod"
    # What configure finds in emscripten's C library; no output drivers (SDL_mixer takes the
    # samples itself), no threads, no plain SIMD.
    compile "$WORK/obj/mikmod" $CFLAGS_WEB -w -DMIKMOD_BUILD -DHAVE_FCNTL_H -DHAVE_UNISTD_H -DHAVE_LIMITS_H \
        -DHAVE_STDINT_H -DHAVE_INTTYPES_H -DHAVE_STRING_H -DHAVE_STDLIB_H -DHAVE_MEMCMP -DHAVE_STRSTR \
        -DHAVE_SNPRINTF -DHAVE_SRANDOM -DHAVE_SETENV -I"$src/include" -- \
        "$src"/depackers/*.c "$src"/loaders/*.c "$src"/mmio/*.c "$src"/posix/strcasecmp.c "$src"/drivers/drv_nos.c \
        "$src"/playercode/{mdreg,mdriver,mdulaw,mloader,mlreg,mlutil,mplayer,munitrk,mwav,npertab,sloader,virtch,virtch2,virtch_common}.c &&
    archive "$WORK/obj/mikmod" libmikmod.a &&
    cp "$src/include/mikmod.h" "$LIBS/include/" &&
    say "  libmikmod: $(ls "$WORK/obj/mikmod" | wc -l) objects"
}

build_mixer() {
    local src="$WORK/mixer"
    compile "$WORK/obj/mixer" $CFLAGS_WEB -w -DWAV_MUSIC -DMOD_MUSIC -I"$LIBS/include/SDL" -I"$LIBS/include" -- \
        "$src"/{mixer,music,music_mod,dynamic_mod,wavestream,load_aiff,load_voc,effect_position,effect_stereoreverse,effects_internal}.c &&
    archive "$WORK/obj/mixer" libSDL_mixer.a &&
    cp "$src/SDL_mixer.h" "$LIBS/include/SDL/"
}

# ---------------------------------------------------------------------------------------------
# libpaxrt: the desktop's rand() sequence and glibc's sin and cos
# ---------------------------------------------------------------------------------------------

build_paxrt() {
    local glibc="$WORK/glibc-libm" rt="$PAX_ROOT/platform/static/runtime" f
    # Only glibc's four files of dbl-64 are compiled (Debian's patches touch none of them).
    rm -rf "$glibc"
    mkdir -p "$glibc"
    local tarball
    tarball=$(ls "$WORK"/download/glibc_*.orig.tar.* | head -1)
    tar -C "$glibc" --strip-components=4 -xf "$tarball" --wildcards \
        '*/sysdeps/ieee754/dbl-64/s_sin.c' '*/sysdeps/ieee754/dbl-64/s_sincos.c' \
        '*/sysdeps/ieee754/dbl-64/branred.c' '*/sysdeps/ieee754/dbl-64/branred.h' \
        '*/sysdeps/ieee754/dbl-64/sincostab.c' '*/sysdeps/ieee754/dbl-64/*.h' || return 1
    basename "$tarball" >>"$WORK/versions"
    local obj="$WORK/obj/paxrt"
    rm -rf "$obj"
    mkdir -p "$obj"
    for f in s_sin s_sincos branred sincostab; do
        emcc $CFLAGS_WEB -std=gnu11 -I"$rt/glibc-libm" -I"$glibc" \
            -D__sin=pax_glibc_sin -D__cos=pax_glibc_cos -D__sincos=pax_glibc_sincos \
            -D__branred=pax_glibc_branred -D__sincostab=pax_glibc_sincostab \
            -c "$glibc/$f.c" -o "$obj/$f.o" || return 1
    done
    emcc $CFLAGS_WEB -Wall -Wextra -Werror -c "$rt/glibc-libm/sin_cos.c" -o "$obj/sin_cos.o" &&
    emcc $CFLAGS_WEB -Wall -Wextra -Werror -c "$rt/rand.c" -o "$obj/rand.o" &&
    archive "$obj" libpaxrt.a
}

# pkg-config's files for the game's CMake: the libraries and what they need. SDL's archive has a
# name of its own: emcc takes -lSDL for its own JavaScript SDL.
write_pkgconfig() {
    mkdir -p "$LIBS/lib/pkgconfig"
    cat >"$LIBS/lib/pkgconfig/sdl.pc" <<EOF
Name: sdl
Description: SDL 1.2 for the web page (scripts/web-build.sh)
Version: 1.2.15
Cflags: -I$LIBS/include/SDL -D_GNU_SOURCE=1
Libs: -L$LIBS/lib -lsdl-web -lpaxrt
EOF
    cat >"$LIBS/lib/pkgconfig/SDL_mixer.pc" <<EOF
Name: SDL_mixer
Description: SDL_mixer 1.2 with WAV and MOD music for the web page (scripts/web-build.sh)
Version: 1.2.12
Requires: sdl
Cflags: -I$LIBS/include/SDL
Libs: -L$LIBS/lib -lSDL_mixer -lmikmod
EOF
}

build_libs() {
    local start=$SECONDS
    rm -rf "$LIBS" "$WORK/versions" "$WORK/obj"
    mkdir -p "$LIBS/lib" "$LIBS/include" "$WORK/logs"
    download_sources
    unpack libsdl1.2 sdl
    unpack libmikmod mikmod
    unpack sdl-mixer1.2 mixer
    step sdl build_sdl
    step mikmod build_mikmod
    step mixer build_mixer
    step paxrt build_paxrt
    write_pkgconfig
    libs_key >"$LIBS/.complete"
    say "libraries ready in $((SECONDS - start)) s: $LIBS ($(tr '\n' ' ' <"$WORK/versions"))"
}

total_start=$SECONDS
mkdir -p "$WORK/logs"
if [ -f "$LIBS/.complete" ] && [ "$(cat "$LIBS/.complete")" = "$(libs_key)" ]; then
    say "libraries up to date: $LIBS"
else
    build_libs
fi
[ -n "${PAX_LIBS_ONLY:-}" ] && exit 0

# ---------------------------------------------------------------------------------------------
# The game: the data generator on the build machine, the program and its test variant
# ---------------------------------------------------------------------------------------------

pax_native_paxgen "$BUILD_DIR/native" "$WORK/logs/native.log"

GAME="$BUILD_DIR/game"
log="$BUILD_DIR/game.log"
start=$SECONDS
say "building the game into $GAME"
(cmake -S "$PAX_ROOT" -B "$GAME" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$PAX_ROOT/cmake/web.cmake" \
     -DPAX_WEB_LIBS="$LIBS" -DPAX_HOST_PAXGEN="$NATIVE/tools/paxgen" -DPAX_TESTS=OFF -DPAX_BENCH=OFF &&
 cmake --build "$GAME" -j"$JOBS") >"$log" 2>&1 ||
    { grep -E "error|warning" "$log" | head -40; die "the web build failed (log: $log)"; }
if grep -q "warning:" "$log"; then
    grep -A3 "warning:" "$log" | head -40
    die "$(grep -c "warning:" "$log") compiler warning(s) (log: $log)"
fi
say "  game: $((SECONDS - start)) s"

# ---------------------------------------------------------------------------------------------
# The page
# ---------------------------------------------------------------------------------------------

for f in paxteron.js paxteron.wasm paxteron.data; do
    [ -f "$GAME/web/$f" ] || die "the build made no $f"
    cp "$GAME/web/$f" "$BUILD_DIR/$f"
done
cp "$WEB/index.html" "$BUILD_DIR/index.html"
# The test variant's page: the same page with the harness-linked program, which takes its
# settings from the test (window.paxTestSetup).
if [ -f "$GAME/tests/paxteron-harness.js" ]; then
    for f in paxteron-harness.js paxteron-harness.wasm paxteron-harness.data; do
        cp "$GAME/tests/$f" "$BUILD_DIR/$f"
    done
    sed 's|<script id="program" src="paxteron.js"|<script id="program" src="paxteron-harness.js" data-settings="test"|' \
        "$WEB/index.html" >"$BUILD_DIR/harness.html"
    grep -q 'paxteron-harness.js' "$BUILD_DIR/harness.html" || die "harness.html names no test program"
fi

# The download: the sizes as sent compressed (gzip -9).
total=0
sizes=""
for f in index.html paxteron.js paxteron.wasm paxteron.data; do
    n=$(gzip -9 -c "$BUILD_DIR/$f" | wc -c)
    total=$((total + n))
    sizes="$sizes $f $(( $(stat -c %s "$BUILD_DIR/$f") / 1024 )) KiB ($((n / 1024)) gzipped),"
done
say "page:${sizes%,}; in all $((total / 1024)) KiB gzipped (goal <= 3072: $([ $total -le 3145728 ] && echo met || echo missed))"
say "done in $((SECONDS - total_start)) s: serve $BUILD_DIR and open index.html"
