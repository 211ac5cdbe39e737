#!/usr/bin/env bash
# fuzz.sh — fuzzes the game's data checks with libFuzzer and prints, per file type, the
# executions, the coverage and what was found (crashes, sanitizer reports, hangs, running out
# of memory).
#
# usage: [PAX_FUZZ_TARGETS="bmp wav mod"] bench/fuzz.sh [SECONDS] [WORKERS]
#   SECONDS  how long each target runs (default 300)
#   WORKERS  parallel fuzzing processes per target (default 4; the targets run one after the
#            other, so no more than WORKERS cores are busy)
#   PAX_FUZZ_TARGETS  the targets to run (default all three)
#
# One target per file type (tests/fuzz): a picture (the game's BMP check with each picture size
# of the game, then SDL_LoadBMP_RW, SDL_DisplayFormat and one blit onto the 16-bit display), an
# effect (the WAV check, then Mix_LoadWAV_RW on the mixer opened as the game opens it) and a
# music module (the MOD check, then Mix_LoadMUS_RW). Everything runs under AddressSanitizer and
# UndefinedBehaviorSanitizer, the libraries too: SDL 1.2, libmikmod and SDL_mixer 1.2 are built
# from Debian's source packages with clang and the same instrumentation (BUILD/libs, kept and
# reused), so that the fuzzer sees their branches and the sanitizers their memory accesses.
# The corpus starts afresh at every run from the generated files (build/game: the smaller
# pictures, every effect, every module cut down to one pattern and short samples), a few
# pictures of the other depths, an 8-bit stereo effect and a small module. Every seed is run
# on its own first; one that fails counts as a finding.
#
# Conditions of the figures: -timeout=1 (a unit running over 1 s counts as a hang), libFuzzer's
# fork mode with WORKERS jobs, crashes, hangs and out-of-memory units counted and skipped rather
# than stopping the run, leak detection off (SDL keeps its video and audio state until exit).
# Found units are kept in build-fuzz/artifacts/TARGET/. The exit status is 0 when every target
# found nothing, 1 otherwise, 2 when a build failed.
set -u -o pipefail
seconds=${1:-300}
workers=${2:-4}
PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$PAX_ROOT/scripts/setup.sh"
pax_require $PAX_BUILD_PACKAGES clang-14 libclang-rt-14-dev dpkg-dev
FUZZ=$PAX_ROOT/build-fuzz
LIBS=$FUZZ/libs
mkdir -p "$LIBS/logs" || exit 2

die() { echo "fuzz: $*" >&2; exit 2; }
say() { echo "fuzz: $*"; }

# --- the generated data, the seeds -------------------------------------------------------------
game=$PAX_ROOT/build/game
if ! [ -f "$game/gfx/atom.bmp" ] || ! [ -f "$game/sound/blip1.wav" ]; then
    say "building the game's data in build/"
    pax_build "$PAX_ROOT/build"
fi

# --- SDL 1.2, libmikmod and SDL_mixer 1.2, instrumented ----------------------------------------
# In the libraries undefined behaviour is recoverable, so that the few cases SDL shows on every
# start whatever the data (tests/fuzz/ubsan.supp says which and why) can be suppressed; every
# other one still ends the unit (halt_on_error). The game's own code never recovers.
SANITIZE="-fsanitize=address,undefined -fno-omit-frame-pointer"
LIBFLAGS="-g -O1 -fsanitize=fuzzer-no-link"
PREFIX=$LIBS/usr
# What the libraries were built from and how; a change rebuilds them (2 to 3 minutes).
key=$(printf '%s\n' "libs 1" "$SANITIZE $LIBFLAGS" "$(clang-14 --version | head -1)" "$(ls "$LIBS/download" 2>/dev/null)")
if ! [ -f "$PREFIX/.complete" ] || [ "$(cat "$PREFIX/.complete")" != "$key" ]; then
    SOURCE_PACKAGES="libsdl1.2 libmikmod sdl-mixer1.2"
    DEB_SRC_LIST=/etc/apt/sources.list.d/paxteron-deb-src
    source "$PAX_ROOT/scripts/deb-src.sh"
    mkdir -p "$LIBS/download"
    have=1
    for pkg in $SOURCE_PACKAGES; do ls "$LIBS/download/${pkg}_"*.dsc >/dev/null 2>&1 || have=0; done
    if [ $have -eq 0 ]; then
        ensure_sources
        say "downloading the source packages: $SOURCE_PACKAGES"
        sandbox=()
        [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
        (cd "$LIBS/download" && apt-get source -qq --download-only "${sandbox[@]}" $SOURCE_PACKAGES) \
            >"$LIBS/logs/download.log" 2>&1 || { tail -20 "$LIBS/logs/download.log"; die "apt-get source failed"; }
    fi
    rm -rf "$PREFIX"
    # Unpacks one source package, Debian's patches applied, and builds it with clang.
    build_lib() {
        local pkg=$1 name=$2 dsc
        shift 2
        dsc=$(ls "$LIBS/download/${pkg}_"*.dsc | sort -V | tail -1)
        rm -rf "${LIBS:?}/$name"
        dpkg-source -x "$dsc" "$LIBS/$name" >"$LIBS/logs/$name-unpack.log" 2>&1 || die "dpkg-source -x $dsc failed"
        touch "$LIBS/$name/configure"
        say "building $name with clang, ASan, UBSan and coverage"
        (
            cd "$LIBS/$name" &&
            # The sanitizers go with the compiler's name, so that libtool keeps them when it links
            # the packages' own programs.
            CC="clang-14 $SANITIZE" CFLAGS="$LIBFLAGS" ./configure --prefix="$PREFIX" \
                --disable-static "$@" &&
            make -j"$workers" && make install
        ) >"$LIBS/logs/$name.log" 2>&1 || { tail -30 "$LIBS/logs/$name.log"; die "building $name failed"; }
    }
    export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"
    # The drivers the game uses headless: dummy video, dummy audio.
    build_lib libsdl1.2 sdl \
        --disable-rpath --disable-video-x11 --disable-dga --disable-video-dga --disable-video-fbcon \
        --disable-video-directfb --disable-video-ps2gs --disable-video-ps3 --disable-video-svga \
        --disable-video-ggi --disable-video-aalib --disable-video-caca --disable-video-opengl \
        --disable-video-nanox --disable-video-qtopia --disable-video-picogui --disable-video-wscons \
        --disable-input-tslib --disable-oss --disable-alsa --disable-esd --disable-pulseaudio \
        --disable-arts --disable-nas --disable-mintaudio --disable-nasm --disable-altivec \
        --enable-video-dummy --enable-dummyaudio --enable-diskaudio
    build_lib libmikmod mikmod --disable-alldrv --disable-dl --disable-doc --disable-simd
    SDL_CONFIG="$PREFIX/bin/sdl-config" LIBMIKMOD_CONFIG="$PREFIX/bin/libmikmod-config" \
    build_lib sdl-mixer1.2 mixer \
        --with-sdl-prefix="$PREFIX" --disable-sdltest \
        --enable-music-mod --disable-music-mod-shared --disable-music-mod-modplug \
        --enable-music-cmd --enable-music-wave --enable-music-midi --enable-music-timidity-midi \
        --enable-music-native-midi --disable-music-fluidsynth-midi --disable-music-ogg \
        --disable-music-flac --disable-music-mp3 --disable-music-mp3-mad-gpl
    grep -q "MOD_MUSIC" "$LIBS/mixer/Makefile" || die "SDL_mixer was configured without MOD music"
    echo "$key" >"$PREFIX/.complete"
fi

# --- the targets ---------------------------------------------------------------------------------
say "building the fuzz targets"
(
    export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"
    cmake -S "$PAX_ROOT/tests/fuzz" -B "$FUZZ/targets" -DCMAKE_CXX_COMPILER=clang++-14 -DPAX_FUZZ=ON \
        -DCMAKE_BUILD_RPATH="$PREFIX/lib" &&
    cmake --build "$FUZZ/targets" -j"$workers"
) >"$FUZZ/targets.log" 2>&1 || { tail -30 "$FUZZ/targets.log"; die "building the fuzz targets failed"; }

# --- seeds ---------------------------------------------------------------------------------------
seeds=$FUZZ/seeds
rm -rf "$seeds"
mkdir -p "$seeds/bmp" "$seeds/wav" "$seeds/mod"
# The game's smaller pictures (the large sheets and the backgrounds go through the same code of
# SDL at their depth, only slower), every effect, and every module cut down to its first
# pattern and the first 64 bytes of each sample (a whole module takes libmikmod a hundred times
# longer to load, for the same code).
for f in ravodiduz_16x16 atom logo text icon; do cp "$game/gfx/$f.bmp" "$seeds/bmp/"; done
cp "$game"/sound/*.wav "$seeds/wav/"
# The icon's size in the other depths SDL reads (1, 4, 16 with bit fields, 24, 32 bits), an
# 8-bit stereo effect and a small module (three looped samples, two patterns with notes and
# effects), so that the fuzzer starts from every branch of the checks with units it can mutate
# quickly.
python3 - "$seeds" "$game" <<'PY'
import struct, sys
out = sys.argv[1]
def bmp(bits, comp=0, masks=b"", colours=0):
    w = h = 32
    row = (w * bits + 31) // 32 * 4
    palette = b"".join(struct.pack("<BBBB", i * 17 % 256, i * 5 % 256, 255 - i, 0) for i in range(colours))
    off = 54 + len(masks) + len(palette)
    pixels = bytes((x * 7 + y) % 256 if bits > 8 else (x + y) % max(colours, 1) * (1 if bits == 8 else 0)
                   for y in range(h) for x in range(row))
    if bits < 8:
        pixels = bytes(((x + y) & ((1 << bits) - 1)) * (0x11 if bits == 4 else 0xff) for y in range(h) for x in range(row))
    head = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", off + len(pixels), 0, 0, off, 40, w, h, 1, bits, comp,
                       len(pixels), 2835, 2835, colours, 0)
    return head + masks + palette + pixels
files = {
    "icon1.bmp": bmp(1, colours=2), "icon4.bmp": bmp(4, colours=16), "icon8.bmp": bmp(8, colours=16),
    "icon16.bmp": bmp(16, 3, struct.pack("<III", 0xF800, 0x07E0, 0x001F)), "icon24.bmp": bmp(24),
    "icon32.bmp": bmp(32),
}
for name, data in files.items():
    open(f"{out}/bmp/{name}", "wb").write(data)
samples = bytes(range(0, 256, 4)) * 8
wav = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 11025, 22050, 2, 8)
open(f"{out}/wav/stereo8.wav", "wb").write(wav + b"data" + struct.pack("<I", len(samples)) + samples)
mod = bytearray(b"seed".ljust(20, b"\0"))
for i in range(31):
    words, loop = (32, 8) if i < 3 else (0, 0)
    mod += f"s{i}".encode().ljust(22, b"\0") + struct.pack(">HBBHH", words, 0, 64, loop, max(words - loop, 1) if words else 1)
mod += bytes([3, 127]) + bytes([0, 1, 0]).ljust(128, b"\0") + b"M.K."
for p in range(2):
    for row in range(64):
        for ch in range(4):
            period = (428, 381, 339, 320)[(row + ch + p) % 4] if row % 4 == 0 else 0
            sample = (ch % 3) + 1 if period else 0
            effect = (0xC, 0x1, 0xA, 0xF)[ch] if row % 8 == 0 else 0
            mod += bytes([(sample & 0xF0) | period >> 8, period & 0xFF, (sample & 0x0F) << 4 | effect, 0x20])
for i in range(3):
    mod += bytes((j * (i + 3)) % 256 for j in range(64))
open(f"{out}/mod/small.mod", "wb").write(bytes(mod))
import glob, os
for path in sorted(glob.glob(sys.argv[2] + "/sound/*.mod")):
    d = open(path, "rb").read()
    patterns = max(d[952:1080]) + 1
    at = 1084 + patterns * 1024
    head = bytearray(d[:1084])
    samples = b""
    for i in range(31):
        r = 20 + 30 * i
        words, start, loop = struct.unpack(">H", d[r + 22:r + 24])[0], *struct.unpack(">HH", d[r + 26:r + 30])
        short = min(words, 32)
        if loop > 1:
            start = min(start, max(short - 2, 0))
            loop = min(loop, short - start) if short - start > 1 else 1
        head[r + 22:r + 24] = struct.pack(">H", short)
        head[r + 26:r + 30] = struct.pack(">HH", start if loop > 1 else 0, loop)
        samples += d[at:at + 2 * short]
        at += 2 * words
    head[952:1080] = bytes(128)
    open(f"{out}/mod/{os.path.basename(path)}", "wb").write(bytes(head) + d[1084:2108] + samples)
PY

# --- runs ----------------------------------------------------------------------------------------
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PAX_ROOT/tests/fuzz/ubsan.supp
export LD_LIBRARY_PATH=$PREFIX/lib
found=0
for kind in ${PAX_FUZZ_TARGETS:-bmp wav mod}; do
    target=$FUZZ/targets/fuzz_$kind
    corpus=$FUZZ/corpus/$kind
    artifacts=$FUZZ/artifacts/$kind
    log=$FUZZ/fuzz_$kind.log
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    # Every seed first, one by one: one that fails is a finding too (the fork mode below would
    # only leave it out of the corpus).
    bad=0
    for seed in "$seeds/$kind"/*; do
        "$target" -artifact_prefix="$artifacts/seed-" "$seed" >"$log.seed" 2>&1 ||
            { echo "  seed $(basename "$seed") fails:"; grep -m3 -E 'ERROR|runtime error' "$log.seed" | sed 's/^/    /'; bad=$((bad + 1)); }
    done
    say "fuzz_$kind: $seconds s, $workers workers, $(ls "$seeds/$kind" | wc -l) seeds ($bad failing)"
    (cd "$FUZZ" && "$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -timeout=1 -max_total_time="$seconds" -artifact_prefix="$artifacts/" "$corpus" "$seeds/$kind") \
        >"$log" 2>&1
    # The fork mode's last status line: #EXECS: cov: N ft: N corp: N exec/s: N oom/timeout/crash: A/B/C time: Ts
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
    execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$last")
    ft=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$last")
    corp=$(sed -E 's/.* corp: ([0-9]+).*/\1/' <<<"$last")
    took=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"$last")
    rate=$(( ${execs:-0} / (${took:-0} > 0 ? ${took:-1} : 1) ))
    read -r oom timeout crash < <(sed -E 's/.* oom\/timeout\/crash: ([0-9]+)\/([0-9]+)\/([0-9]+).*/\1 \2 \3/' <<<"$last")
    reports=$(grep -c -E '^(==[0-9]+==ERROR: |.*runtime error: )' "$log")
    printf "fuzz_%s: %s executions (%s/s) in %s s with %s workers; coverage %s edges, %s features, corpus %s units\n" \
        "$kind" "${execs:-0}" "$rate" "${took:-?}" "$workers" "${cov:-0}" "${ft:-0}" "${corp:-0}"
    kept=$(sed -n -E 's/^INFO: -fork=[0-9]+: ([0-9]+) seed inputs.*/\1/p' "$log")
    printf "  crashes %s, sanitizer reports %s, hangs over 1 s %s, out of memory %s; seeds failing %s, kept %s\n" \
        "${crash:-?}" "$reports" "${timeout:-?}" "${oom:-?}" "$bad" "${kept:-?}"
    [ -z "$last" ] && { echo "  no status line: see $log"; found=1; }
    [ "${crash:-1}" = 0 ] && [ "$reports" = 0 ] && [ "${timeout:-1}" = 0 ] && [ "${oom:-1}" = 0 ] && [ $bad = 0 ] || {
        found=1
        ls "$artifacts" | sed 's/^/  found: /'
    }
done
exit $found
