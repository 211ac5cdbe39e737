#!/usr/bin/env bash
# cross-sysroot.sh — the console's libraries, cross-built from Debian's own source packages.
#
#   scripts/cross-sysroot.sh BUILD_DIR
#
# Builds SDL 1.2 (dummy video, dummy and disk audio), libmikmod and SDL_mixer 1.2 (MOD music
# through libmikmod, and its own WAV and MIDI decoders) for the target with their own configure
# scripts, and GoogleTest from the sources Debian ships in /usr/src/googletest, into
# BUILD_DIR/sysroot/usr.
# Sources, build trees and logs stay in BUILD_DIR/sysroot-build. A finished sysroot is kept and
# reused until this script, the compiler or GoogleTest changes.
#
# PAX_CROSS_PREFIX picks the compilers (default mipsel-linux-gnu-; a folder may lead it).
# The source packages need a deb-src entry; when the Debian mirror has none, one is added
# beside the existing sources (as root) and only that entry is fetched.
set -u -o pipefail

PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SCRIPT="$PAX_ROOT/scripts/$(basename "${BASH_SOURCE[0]}")"
SOURCE_PACKAGES="libsdl1.2 libmikmod sdl-mixer1.2"
DEB_SRC_LIST=/etc/apt/sources.list.d/paxteron-deb-src

# Prints a message on standard error and stops.
die() { echo "cross-sysroot: $*" >&2; exit 1; }

# Prints one progress line.
say() { echo "cross-sysroot: $*"; }

[ $# -eq 1 ] || die "usage: $0 BUILD_DIR"
mkdir -p "$1" || die "cannot create $1"
BUILD_DIR=$(cd "$1" && pwd)
SYSROOT="$BUILD_DIR/sysroot"
WORK="$BUILD_DIR/sysroot-build"

CROSS_PREFIX=${PAX_CROSS_PREFIX:-mipsel-linux-gnu-}
# A prefix with a folder puts that folder on PATH; the configure scripts want the triplet.
case "$CROSS_PREFIX" in
    */*) export PATH="$(dirname "$CROSS_PREFIX"):$PATH"; CROSS_PREFIX=$(basename "$CROSS_PREFIX") ;;
esac
HOST=${CROSS_PREFIX%-}
CC="${CROSS_PREFIX}gcc"
command -v "$CC" >/dev/null || die "no cross compiler $CC (Debian: apt-get install g++-mipsel-linux-gnu)"
command -v dpkg-source >/dev/null || die "no dpkg-source (Debian: apt-get install dpkg-dev)"
[ -f /usr/src/googletest/CMakeLists.txt ] || die "no /usr/src/googletest (Debian: apt-get install googletest)"
JOBS=$(nproc)

# What the finished sysroot was made from; a different key rebuilds it.
sysroot_key() {
    sha256sum "$SCRIPT" "$PAX_ROOT/scripts/deb-src.sh" "$PAX_ROOT/cmake/mipsel-linux.cmake" | cut -d' ' -f1
    "$CC" -dumpmachine
    "$CC" -dumpfullversion
    dpkg-query -W -f='${Version}\n' googletest 2>/dev/null
}

if [ -f "$SYSROOT/.complete" ] && [ "$(cat "$SYSROOT/.complete")" = "$(sysroot_key)" ]; then
    say "up to date: $SYSROOT"
    exit 0
fi

# The source packages: download_sources and unpack.
source "$PAX_ROOT/scripts/deb-src.sh"

# Runs configure, make and make install for one unpacked package; the log is kept. The flags
# are Debian's own for the package (dpkg-buildflags with the maintainer's additions from its
# debian/rules, given in the environment), so the libraries behave like the build machine's.
build_autoconf() {
    local name=$1
    shift
    local log="$WORK/logs/$name.log" start=$SECONDS
    say "building $name"
    (
        cd "$WORK/$name" &&
        export DEB_HOST_ARCH=mipsel &&
        export CFLAGS="$(dpkg-buildflags --get CFLAGS)" CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)" \
               LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" &&
        ./configure --host="$HOST" --prefix="$SYSROOT/usr" --disable-static "$@" &&
        make -j"$JOBS" &&
        make install
    ) >"$log" 2>&1 || { tail -30 "$log"; die "building $name failed (log: $log)"; }
    say "  $name: $((SECONDS - start)) s"
}

start=$SECONDS
rm -rf "$SYSROOT" "$WORK/versions"
mkdir -p "$SYSROOT/usr" "$WORK/logs"
download_sources
unpack libsdl1.2 sdl
unpack libmikmod mikmod
unpack sdl-mixer1.2 mixer

export CC PKG_CONFIG_LIBDIR="$SYSROOT/usr/lib/pkgconfig"
unset PKG_CONFIG_PATH DEB_BUILD_MAINT_OPTIONS DEB_CFLAGS_MAINT_APPEND DEB_LDFLAGS_MAINT_APPEND

# SDL: video through the dummy driver, audio through the dummy and disk writers; every driver
# that would need a display server, a sound server or device libraries is left out.
build_autoconf sdl \
    --disable-rpath --disable-video-x11 --disable-dga --disable-video-dga --disable-video-fbcon \
    --disable-video-directfb --disable-video-ps2gs --disable-video-ps3 --disable-video-svga \
    --disable-video-ggi --disable-video-aalib --disable-video-caca --disable-video-opengl \
    --disable-video-nanox --disable-video-qtopia --disable-video-picogui --disable-video-wscons \
    --disable-input-tslib --disable-oss --disable-alsa --disable-esd --disable-pulseaudio \
    --disable-arts --disable-nas --disable-mintaudio --disable-nasm --disable-altivec \
    --enable-video-dummy --enable-dummyaudio --enable-diskaudio

# libmikmod: only its built-in no-sound and file writers; SDL_mixer drives the output itself.
DEB_BUILD_MAINT_OPTIONS=hardening=-fortify \
build_autoconf mikmod --disable-alldrv --disable-dl --disable-doc --disable-simd

# SDL_mixer: WAV effects and MOD music through libmikmod, linked in.
# The decoders it carries in itself are Debian's choice too (WAV and MIDI music, an external
# player), so that a file of the wrong kind meets the same loader as on the build machine; those
# that need another library (Ogg, FLAC, MP3, FluidSynth) are left out. Debian links it with
# -Bsymbolic: its own calls (Mix_CloseAudio halting the music) stay inside.
export SDL_CONFIG="$SYSROOT/usr/bin/sdl-config" LIBMIKMOD_CONFIG="$SYSROOT/usr/bin/libmikmod-config"
DEB_CFLAGS_MAINT_APPEND="-pipe -Wall" \
DEB_LDFLAGS_MAINT_APPEND="-Wl,--no-undefined -Wl,-Bsymbolic -Wl,--as-needed" \
build_autoconf mixer \
    --with-sdl-prefix="$SYSROOT/usr" --disable-sdltest \
    --enable-music-mod --disable-music-mod-shared --disable-music-mod-modplug \
    --enable-music-cmd --enable-music-wave --enable-music-midi --enable-music-timidity-midi \
    --enable-music-native-midi --disable-music-fluidsynth-midi --disable-music-ogg \
    --disable-music-flac --disable-music-mp3 --disable-music-mp3-mad-gpl

grep -q "MOD_MUSIC" "$WORK/mixer/Makefile" || die "SDL_mixer was configured without MOD music"
# libtool archives would lead later links to the build machine's /usr/lib.
find "$SYSROOT" -name '*.la' -delete

# GoogleTest for the target, from Debian's sources, with the project's own toolchain file.
say "building googletest"
gstart=$SECONDS
rm -rf "$WORK/googletest"
(
    cmake -S /usr/src/googletest -B "$WORK/googletest" \
        -DCMAKE_TOOLCHAIN_FILE="$PAX_ROOT/cmake/mipsel-linux.cmake" \
        -DPAX_CROSS_PREFIX="${PAX_CROSS_PREFIX:-mipsel-linux-gnu-}" -DPAX_SYSROOT="$SYSROOT" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_STAGING_PREFIX="$SYSROOT/usr" -DCMAKE_INSTALL_LIBDIR=lib \
        -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON &&
    cmake --build "$WORK/googletest" -j"$JOBS" &&
    cmake --install "$WORK/googletest"
) >"$WORK/logs/googletest.log" 2>&1 || { tail -30 "$WORK/logs/googletest.log"; die "building googletest failed"; }
say "  googletest: $((SECONDS - gstart)) s"

sysroot_key >"$SYSROOT/.complete"
say "ready in $((SECONDS - start)) s: $SYSROOT ($(tr '\n' ' ' <"$WORK/versions"))"
