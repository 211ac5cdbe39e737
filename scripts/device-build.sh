#!/usr/bin/env bash
# device-build.sh — the package for the console itself: one static MIPS32 release 1 program
# with software floating point, needing nothing from the console's own system.
#
#   scripts/device-build.sh [BUILD_DIR]        (default: build-device)
#
# The consoles of the Dingoo A320 family have Ingenic XBurst CPUs (MIPS32 release 1, no
# floating-point unit) and bring an old kernel with their own C library and SDL; the program
# relies on none of it. From Debian's source packages (apt-get source) this builds a runtime
# for -march=mips32 -msoft-float into BUILD_DIR/runtime:
#   - the compiler's runtime: libgcc's integer and software floating-point routines (gcc-12)
#   - musl, the C library, static
#   - SDL 1.2.15 with the framebuffer console video and OSS audio, and the dummy drivers
#   - libmikmod and SDL_mixer, playing the MOD music
#   - libpaxrt (platform/static/runtime/): the desktop C library's rand() sequence and its sin, cos and
#     sincos (glibc's own code), and the C++ allocation operators; and libpaxtree, the C++
#     library's tree routines for the test program
# then builds the game against it, linked fully static, and packs BUILD_DIR/
# paxteron-device-VERSION.tar.gz: paxteron/ with the program, its launcher paxteron.dge (and
# paxteron.sh), gfx/, sound/ and INSTALL.txt on copying it to the card; and beside it
# BUILD_DIR/paxteron-VERSION.opk, the same program and data with an icon and the menu entries
# in the squashfs image OpenDingux menus install.
#
# The runtime is kept and reused until this script, the device toolchain file, the runtime's
# own sources, the compiler or the build machine's glibc version change. Sources and logs stay in BUILD_DIR/runtime-build.
# The data generator runs on the build machine: PAX_NATIVE_BUILD names a native build tree
# with tools/paxgen; without it, one is built into BUILD_DIR/native.
# scripts/device-test.sh proves the result (instructions, static link, traces under qemu).
set -u -o pipefail

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
SCRIPT="$PAX_ROOT/scripts/$(basename "${BASH_SOURCE[0]}")"
TOOLCHAIN_FILE="$PAX_ROOT/cmake/mipsel-device.cmake"
SOURCE_PACKAGES="gcc-12 musl glibc libsdl1.2 libmikmod sdl-mixer1.2"
# glibc's sin and cos come from the build machine's own version, the one the desktop runs.
GLIBC_VERSION=$(dpkg-query -W -f='${Version}' libc6 2>/dev/null)
CROSS=mipsel-linux-gnu-
CC_BASE="${CROSS}gcc"
ARCH_FLAGS="-march=mips32 -msoft-float"
JOBS=$(( $(nproc) < 8 ? $(nproc) : 8 ))

# Prints a message on standard error and stops.
die() { echo "device-build: $*" >&2; exit 1; }

# Prints one progress line.
say() { echo "device-build: $*"; }

[ $# -le 1 ] || die "usage: $0 [BUILD_DIR]"
BUILD_DIR=${1:-$PAX_ROOT/build-device}
mkdir -p "$BUILD_DIR" || die "cannot create $BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
RT="$BUILD_DIR/runtime"
WORK="$BUILD_DIR/runtime-build"

pax_require $PAX_CROSS_PACKAGES file squashfs-tools
command -v "$CC_BASE" >/dev/null || die "no cross compiler $CC_BASE"
# The kernel's interface headers (framebuffer, console, OSS) come with the cross C library.
KERNEL_HEADERS=/usr/mipsel-linux-gnu/include
[ -f "$KERNEL_HEADERS/linux/fb.h" ] || die "no kernel headers in $KERNEL_HEADERS (linux-libc-dev-mipsel-cross)"
CXX_HEADERS=$(ls -d /usr/mipsel-linux-gnu/include/c++/* 2>/dev/null | sort -V | tail -1)
[ -n "$CXX_HEADERS" ] || die "no C++ headers for mipsel (libstdc++-dev-mipsel-cross)"

# What the finished runtime was made from; a different key rebuilds it.
runtime_key() {
    find "$SCRIPT" "$PAX_ROOT/scripts/deb-src.sh" "$TOOLCHAIN_FILE" "$PAX_ROOT/platform/static/runtime" -type f | sort | xargs sha256sum | cut -d' ' -f1
    "$CC_BASE" -dumpmachine
    "$CC_BASE" -dumpfullversion
    echo "glibc $GLIBC_VERSION"
}

# ---------------------------------------------------------------------------------------------
# Sources
# ---------------------------------------------------------------------------------------------

DEB_SRC_LIST=/etc/apt/sources.list.d/paxteron-deb-src
# glibc's sin and cos at the build machine's own version (download_sources, unpack).
SOURCE_PINS=${GLIBC_VERSION:+glibc=$GLIBC_VERSION}
source "$PAX_ROOT/scripts/deb-src.sh"

# ---------------------------------------------------------------------------------------------
# The compiler's runtime: libgcc's routines for release 1 and software floating point
# ---------------------------------------------------------------------------------------------

# The integer routines of libgcc2.c (libgcc's own lists; the ones that need the compiler's
# build tree, such as the trampolines and the cache flush, are left out: nothing calls them).
LIBGCC2_FUNCS="_muldi3 _negdi2 _lshrdi3 _ashldi3 _ashrdi3 _cmpdi2 _ucmpdi2 _absvsi2 _absvdi2
    _addvsi3 _addvdi3 _subvsi3 _subvdi3 _mulvsi3 _mulvdi3 _negvsi2 _negvdi2 _ffssi2 _ffsdi2
    _clz _clzsi2 _clzdi2 _ctzsi2 _ctzdi2 _popcount_tab _popcountsi2 _popcountdi2 _paritysi2
    _paritydi2 _powisf2 _powidf2 _mulsc3 _muldc3 _divsc3 _divdc3 _bswapsi2 _bswapdi2
    _clrsbsi2 _clrsbdi2 _divdi3 _moddi3 _divmoddi4 _udivdi3 _umoddi3 _udivmoddi4"

# The software floating point of soft-fp/ for single and double precision (MIPS's o32 long
# double is double), with the conversions to and from 32- and 64-bit integers, as libgcc's
# t-softfp-sfdf and t-softfp lists make them; these replace libgcc2.c's conversions.
softfp_funcs() {
    local m i
    for m in sf df; do
        echo "add${m}3 sub${m}3 mul${m}3 div${m}3 neg${m}2 eq${m}2 ge${m}2 le${m}2 unord${m}2"
        for i in si di; do
            echo "fix${m}${i} fixuns${m}${i} float${i}${m} floatun${i}${m}"
        done
    done
    echo "extendsfdf2 truncdfsf2"
}

build_libgcc() {
    local src="$WORK/gcc/src" obj="$WORK/libgcc" f
    rm -rf "$obj"
    mkdir -p "$obj"
    # libgcc2.c reads the target description from the compiler's build tree; for o32 MIPS the
    # routines need only the word size, everything else the compiler predefines.
    printf '#define USED_FOR_TARGET\n' >"$obj/tconfig.h"
    printf '#define UNITS_PER_WORD 4\n#define MIN_UNITS_PER_WORD 4\n#define LIBGCC2_UNITS_PER_WORD 4\n' >"$obj/tm.h"
    : >"$obj/libgcc_tm.h"
    # libgcc's own flags for its static archive.
    local flags=($ARCH_FLAGS -fno-pie -O2 -g -DIN_LIBGCC2 -fbuilding-libgcc -fno-stack-protector
                 -Dinhibit_libc -fvisibility=hidden -DHIDE_EXPORTS -I"$obj" -I"$src/libgcc"
                 -I"$src/libgcc/config/mips" -I"$src/gcc" -I"$src/include")
    # The device compiler, so that only musl's and the compiler's own headers are seen.
    local cc="$RT/bin/mipsel-device-gcc"
    for f in $LIBGCC2_FUNCS; do
        "$cc" "${flags[@]}" -DL$f -c "$src/libgcc/libgcc2.c" -o "$obj/$f.o" || return 1
    done
    for f in $(softfp_funcs); do
        "$cc" "${flags[@]}" -c "$src/libgcc/soft-fp/$f.c" -o "$obj/$f.o" || return 1
    done
    rm -f "$RT/lib/libgcc.a"
    ${CROSS}ar rcs "$RT/lib/libgcc.a" "$obj"/*.o
}

# ---------------------------------------------------------------------------------------------
# musl, the runtime's own library, and the compiler driver's settings for the device
# ---------------------------------------------------------------------------------------------

build_musl() {
    cd "$WORK/musl" &&
    CROSS_COMPILE=$CROSS CC="$CC_BASE" CFLAGS="$ARCH_FLAGS -fno-pie -O2 -g" \
        ./configure --target=mipsel-linux-musl --prefix="$RT" --syslibdir="$RT/lib" --disable-shared &&
    grep -q "^SUBARCH = el-sf" config.mak &&
    make -j"$JOBS" && make install
}

# The kernel's interface headers beside musl's, and the OSS header where programs look for it.
install_kernel_headers() {
    local d
    for d in linux asm asm-generic mtd sound; do
        [ -d "$KERNEL_HEADERS/$d" ] && cp -r "$KERNEL_HEADERS/$d" "$RT/include/"
    done
    # glibc's <sys/soundcard.h> is the kernel's OSS interface; musl has none.
    printf '/* The kernel'"'"'s OSS interface, where programs look for it. */\n#include <linux/soundcard.h>\n' \
        >"$RT/include/sys/soundcard.h"
}

# A specs file for the cross compiler: musl's headers and start files, the runtime's libraries
# only (never the build machine's), and every program linked static.
write_specs() {
    cat >"$RT/lib/device.specs" <<EOF
%rename cpp_options old_cpp_options

*cpp_options:
-nostdinc -isystem $RT/include -isystem include%s %(old_cpp_options)

*cc1:
%(cc1_cpu) -nostdinc -isystem $RT/include -isystem include%s

*link_libgcc:
-L$RT/lib

*libgcc:
-lgcc

*lib:
-lpaxrt -lc

*startfile:
$RT/lib/crt1.o $RT/lib/crti.o

*endfile:
$RT/lib/crtn.o

%rename link old_link

*link:
-nostdlib %(old_link)
EOF
}

# The C++ headers for musl: the cross compiler's own templates, with the target part configured
# for musl instead of glibc. The C++ library proper is never linked; only templates, the C
# wrappers and inline code are used. From gcc's sources come the generic operating-system and
# locale parts (glibc's use its internals); the features musl lacks are switched off.
make_cxx_headers() {
    local src="$WORK/gcc/src/libstdc++-v3/config" target="$RT/include/c++/mipsel-device"
    rm -rf "$target"
    mkdir -p "$target"
    cp -r "$CXX_HEADERS/mipsel-linux-gnu/." "$target/" &&
    cp "$src"/os/generic/{os_defines.h,ctype_base.h,ctype_inline.h,error_constants.h} "$target/bits/" &&
    cp "$src/locale/generic/c_locale.h" "$target/bits/c++locale.h" &&
    sed -i -E 's@^#define (_GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT|_GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK|_GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK|_GLIBCXX_USE_NLS) 1$@/* #undef \1 (not in musl) */@' \
        "$target/bits/c++config.h" &&
    ! grep -qE '^#define (_GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT|_GLIBCXX_USE_NLS) 1' "$target/bits/c++config.h" &&
    # No C++ library holds the explicit instantiations (std::string's members): programs
    # instantiate what they use.
    sed -i 's@^# define _GLIBCXX_EXTERN_TEMPLATE 1$@# define _GLIBCXX_EXTERN_TEMPLATE 0@' "$target/bits/c++config.h" &&
    grep -q '^# define _GLIBCXX_EXTERN_TEMPLATE 0$' "$target/bits/c++config.h"
}

# The device's C and C++ compilers: the cross compiler with the specs. C++ is compiled without
# exceptions or run-time type information, with the C driver, so that no C++ library is linked.
write_compilers() {
    mkdir -p "$RT/bin"
    cat >"$RT/bin/mipsel-device-gcc" <<EOF
#!/bin/sh
# The device's compiler: MIPS32 release 1, software floating point, musl, everything static.
exec $CC_BASE -specs=$RT/lib/device.specs $ARCH_FLAGS -fno-pie -no-pie -static "\$@"
EOF
    cat >"$RT/bin/mipsel-device-g++" <<EOF
#!/bin/sh
# The device's C++ compiler: no exceptions, no run-time types, no C++ library; the C++ headers
# (configured for musl) ahead of musl's own.
exec $RT/bin/mipsel-device-gcc -fno-exceptions -fno-rtti -nostdinc++ -isystem $CXX_HEADERS \\
    -isystem $RT/include/c++/mipsel-device "\$@"
EOF
    chmod +x "$RT/bin/mipsel-device-gcc" "$RT/bin/mipsel-device-g++"
}

# glibc's double-precision sin, cos and sincos (platform/static/runtime/glibc-libm/README says why),
# under names of their own; sin_cos.c, compiled with the rest of libpaxrt, gives them theirs.
build_glibc_libm() {
    local src="$WORK/glibc/sysdeps/ieee754/dbl-64" obj="$WORK/glibc-libm" f
    rm -rf "$obj"
    mkdir -p "$obj"
    for f in s_sin s_sincos branred sincostab; do
        "$RT/bin/mipsel-device-gcc" -O2 -g -std=gnu11 -I"$PAX_ROOT/platform/static/runtime/glibc-libm" -I"$src" \
            -D__sin=pax_glibc_sin -D__cos=pax_glibc_cos -D__sincos=pax_glibc_sincos \
            -D__branred=pax_glibc_branred -D__sincostab=pax_glibc_sincostab \
            -c "$src/$f.c" -o "$obj/$f.o" || return 1
    done
}

build_paxrt() {
    local obj="$WORK/paxrt" f
    rm -rf "$obj"
    mkdir -p "$obj"
    cp "$WORK"/glibc-libm/*.o "$obj/"
    for f in "$PAX_ROOT"/platform/static/runtime/*.c "$PAX_ROOT"/platform/static/runtime/*.cpp "$PAX_ROOT"/platform/static/runtime/glibc-libm/*.c; do
        [ -f "$f" ] || continue
        case $f in
            *.c) "$RT/bin/mipsel-device-gcc" -O2 -g -Wall -Wextra -Werror -c "$f" -o "$obj/$(basename "$f").o" || return 1 ;;
            *) "$RT/bin/mipsel-device-g++" -O2 -g -Wall -Wextra -Werror -c "$f" -o "$obj/$(basename "$f").o" || return 1 ;;
        esac
    done
    rm -f "$RT/lib/libpaxrt.a"
    ${CROSS}ar rcs "$RT/lib/libpaxrt.a" "$obj"/*.o || return 1
    # The test program's std::map (the harness's) needs the C++ library's red-black tree
    # routines, and nothing else of it: they come from gcc's sources, in a library of their own.
    "$RT/bin/mipsel-device-g++" -O2 -g -c "$WORK/gcc/src/libstdc++-v3/src/c++98/tree.cc" -o "$obj/tree.o" &&
    rm -f "$RT/lib/libpaxtree.a" &&
    ${CROSS}ar rcs "$RT/lib/libpaxtree.a" "$obj/tree.o"
}

# ---------------------------------------------------------------------------------------------
# SDL, libmikmod and SDL_mixer, static
# ---------------------------------------------------------------------------------------------

# configure, make and make install for one unpacked package, static only.
build_autoconf() {
    local name=$1
    shift
    cd "$WORK/$name" &&
    # The patches touch configure.in; the shipped configure is used as it is.
    touch configure &&
    CC="$RT/bin/mipsel-device-gcc" CFLAGS="-O2 -g" CPPFLAGS="" LDFLAGS="" \
    PKG_CONFIG_LIBDIR="$RT/lib/pkgconfig" PKG_CONFIG_PATH="" \
        ./configure --host=mipsel-linux --build="$(gcc -dumpmachine)" --prefix="$RT" \
        --enable-static --disable-shared "$@" &&
    make -j"$JOBS" && make install
}

build_sdl() {
    # Framebuffer console video and OSS audio for the console, the dummy drivers for tests and
    # headless runs; no display server, sound server or device library.
    build_autoconf sdl \
        --disable-rpath --disable-sdl-dlopen --disable-loadso \
        --enable-video-fbcon --enable-video-dummy --enable-oss --enable-dummyaudio --enable-diskaudio \
        --disable-video-x11 --disable-dga --disable-video-dga --disable-video-directfb \
        --disable-video-ps2gs --disable-video-ps3 --disable-video-svga --disable-video-ggi \
        --disable-video-aalib --disable-video-caca --disable-video-opengl --disable-video-nanox \
        --disable-video-qtopia --disable-video-picogui --disable-video-wscons --disable-input-tslib \
        --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas \
        --disable-mintaudio --disable-nasm --disable-altivec --disable-cdrom --disable-joystick &&
    grep -q "SDL_VIDEO_DRIVER_FBCON 1" include/SDL_config.h &&
    grep -q "SDL_AUDIO_DRIVER_OSS 1" include/SDL_config.h &&
    grep -q "SDL_VIDEO_DRIVER_DUMMY 1" include/SDL_config.h
}

build_mikmod() {
    build_autoconf mikmod --disable-alldrv --disable-dl --disable-doc --disable-simd --disable-threads
}

build_mixer() {
    SDL_CONFIG="$RT/bin/sdl-config" LIBMIKMOD_CONFIG="$RT/bin/libmikmod-config" \
    build_autoconf mixer \
        --with-sdl-prefix="$RT" --disable-sdltest \
        --enable-music-mod --disable-music-mod-shared --disable-music-mod-modplug \
        --enable-music-cmd --enable-music-wave --enable-music-midi --enable-music-timidity-midi \
        --enable-music-native-midi --disable-music-fluidsynth-midi --disable-music-ogg \
        --disable-music-flac --disable-music-mp3 --disable-music-mp3-mad-gpl &&
    grep -q "MOD_MUSIC" Makefile &&
    # A static SDL_mixer needs its module player on the link line.
    sed -i 's/^Libs: .*/&\nLibs.private: -lmikmod/' "$RT/lib/pkgconfig/SDL_mixer.pc" &&
    # Debian links the shared SDL_mixer with -Bsymbolic, so that its calls to its own functions
    # (Mix_CloseAudio halting the music) stay inside; one relocatable object does the same for
    # the static library.
    local objs
    objs=$(mktemp -d) &&
    (cd "$objs" && ${CROSS}ar x "$RT/lib/libSDL_mixer.a") &&
    ${CROSS}ld -r -o "$objs/SDL_mixer.o" "$objs"/*.o &&
    rm -f "$RT/lib/libSDL_mixer.a" &&
    ${CROSS}ar rcs "$RT/lib/libSDL_mixer.a" "$objs/SDL_mixer.o" &&
    rm -rf "$objs"
}

build_runtime() {
    local start=$SECONDS
    rm -rf "$RT" "$WORK/versions"
    mkdir -p "$RT/lib" "$WORK/logs"
    download_sources
    unpack gcc-12 gcc
    # Debian's gcc source holds the upstream tarball; only the runtime's parts are unpacked.
    # (Debian's own patches to gcc touch none of the files compiled here.)
    say "unpacking libgcc from the gcc sources"
    local tarball
    tarball=$(ls "$WORK"/gcc/gcc-*.tar.* | head -1)
    mkdir -p "$WORK/gcc/src"
    tar -C "$WORK/gcc/src" --strip-components=1 -xf "$tarball" --wildcards \
        '*/libgcc' '*/include' '*/gcc/tsystem.h' '*/gcc/coretypes.h' '*/libstdc++-v3/src/c++98/tree.cc' \
        '*/libstdc++-v3/config/os/generic' '*/libstdc++-v3/config/locale/generic' ||
        die "cannot unpack $tarball"
    unpack musl musl
    unpack glibc glibc
    unpack libsdl1.2 sdl
    unpack libmikmod mikmod
    unpack sdl-mixer1.2 mixer

    step musl build_musl
    install_kernel_headers
    write_specs
    step c++-headers make_cxx_headers
    write_compilers
    step libgcc build_libgcc
    step glibc-libm build_glibc_libm
    step paxrt build_paxrt
    step sdl build_sdl
    step mikmod build_mikmod
    step mixer build_mixer
    find "$RT" -name '*.la' -delete
    runtime_key >"$RT/.complete"
    say "runtime ready in $((SECONDS - start)) s: $RT ($(tr '\n' ' ' <"$WORK/versions"))"
}

total_start=$SECONDS
mkdir -p "$WORK/logs"
if [ -f "$RT/.complete" ] && [ "$(cat "$RT/.complete")" = "$(runtime_key)" ]; then
    say "runtime up to date: $RT"
else
    build_runtime
fi
[ -n "${PAX_RUNTIME_ONLY:-}" ] && exit 0

# ---------------------------------------------------------------------------------------------
# The game: the data generator on the build machine, the program and its test variant
# ---------------------------------------------------------------------------------------------

pax_native_paxgen "$BUILD_DIR/native" "$WORK/logs/native.log"

GAME="$BUILD_DIR/game"
log="$BUILD_DIR/game.log"
start=$SECONDS
say "building the game into $GAME"
# Compiled with char unsigned and no warning allowed, as the console build is.
(cmake -S "$PAX_ROOT" -B "$GAME" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
     -DPAX_DEVICE_RUNTIME="$RT" -DPAX_HOST_PAXGEN="$NATIVE/tools/paxgen" -DPAX_TESTS=OFF -DPAX_BENCH=OFF \
     -DPAX_DEVICE_TESTS=ON -DCMAKE_CXX_FLAGS=-funsigned-char &&
 cmake --build "$GAME" -j"$JOBS") >"$log" 2>&1 ||
    { grep -E "error|warning" "$log" | head -40; die "the device build failed (log: $log)"; }
if grep -q "warning:" "$log"; then
    grep -A3 "warning:" "$log" | head -40
    die "$(grep -c "warning:" "$log") compiler warning(s) (log: $log)"
fi
say "  game: $((SECONDS - start)) s"

# ---------------------------------------------------------------------------------------------
# The package
# ---------------------------------------------------------------------------------------------

# The version's one home is the Debian changelog's newest entry.
VERSION=$(dpkg-parsechangelog -l "$PAX_ROOT/debian/changelog" -S Version) || die "no version in debian/changelog"
STAGE="$BUILD_DIR/package"
PACKAGE="$BUILD_DIR/paxteron-device-$VERSION.tar.gz"
rm -rf "$STAGE" "$PACKAGE"
# The installed folder paxteron/: the stripped program, its launcher (also as .dge), gfx/, sound/.
cmake --install "$GAME" --prefix "$STAGE" --strip >"$WORK/logs/install.log" 2>&1 ||
    { tail -20 "$WORK/logs/install.log"; die "installing into $STAGE failed"; }
cp "$PAX_ROOT/dist/device/INSTALL.txt" "$STAGE/paxteron/"
for f in paxteron paxteron.dge gfx sound INSTALL.txt; do
    [ -e "$STAGE/paxteron/$f" ] || die "the package lacks paxteron/$f"
done
tar -C "$STAGE" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -czf "$PACKAGE" paxteron ||
    die "packing $PACKAGE failed"
say "package: $PACKAGE ($(du -k "$PACKAGE" | cut -f1) KiB; program $(stat -c %s "$STAGE/paxteron/paxteron") bytes)"

# The OPK, the package today's handheld menus install: a squashfs image the menu mounts and
# starts the game from (read-only there), with the program, its launcher, gfx/, sound/, the icon
# and the menu entries of the GCW Zero's and the A320's OpenDingux.
OPK="$BUILD_DIR/paxteron-$VERSION.opk"
OPK_STAGE="$BUILD_DIR/opk"
rm -rf "$OPK_STAGE" "$OPK"
mkdir -p "$OPK_STAGE" &&
    cp -r "$STAGE/paxteron/paxteron" "$STAGE/paxteron/paxteron.dge" "$STAGE/paxteron/gfx" "$STAGE/paxteron/sound" "$OPK_STAGE/" &&
    cp "$GAME/icons/32x32/apps/paxteron.png" "$OPK_STAGE/paxteron.png" &&
    cp "$PAX_ROOT/dist/opk/default.gcw0.desktop" "$PAX_ROOT/dist/opk/default.a320.desktop" "$OPK_STAGE/" ||
    die "staging the OPK failed"
mksquashfs "$OPK_STAGE" "$OPK" -all-root -noappend -no-xattrs -no-progress -quiet -mkfs-time 0 -all-time 0 \
    >"$WORK/logs/opk.log" 2>&1 || { tail -20 "$WORK/logs/opk.log"; die "packing $OPK failed"; }
say "OPK: $OPK ($(du -k "$OPK" | cut -f1) KiB)"
say "done in $((SECONDS - total_start)) s"
