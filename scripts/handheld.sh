#!/usr/bin/env bash
# handheld.sh — the game on an emulated handheld: a MIPS32 release 1 board without FPU (qemu's
# Malta with a 4KEcR1 CPU and 32 MiB), its own kernel, a framebuffer, OSS sound and a keyboard,
# starting the device package (the device stage, cmake --preset device) from the card as a
# player installs it.
#
#   scripts/handheld.sh [DEVICE_DIR [HANDHELD_DIR]]      builds what is missing, then one demo run
#   scripts/handheld.sh build [DEVICE_DIR [HANDHELD_DIR]]  builds what is missing only
#
# DEVICE_DIR is the device stage's folder (default build-device), HANDHELD_DIR this script's
# (default build-handheld). From Debian's source packages (apt-get source, scripts/deb-src.sh)
# it builds into HANDHELD_DIR and keeps:
#   qemu/      qemu-system-mipsel from Debian's qemu, only the mipsel-softmmu target, with one
#              fix (tests/handheld/board/qemu-mips-timer-zero-wait.patch: in icount mode a CP0
#              timer compare equal to the count made a zero wait, and the emulator looped
#              holding its main lock)
#   kernel/    vmlinux from Debian's linux: malta_defconfig with tests/handheld/board/kernel.config
#   busybox/   a static busybox from Debian's busybox for the device, with only its shell and
#              dirname: the launcher paxteron.dge is a shell script
#   init/      tests/handheld/board/init.c, static with the device runtime
#   card.img   the card: an ext2 image (mke2fs -d, no root needed) holding the init, the shell,
#              paxteron/ unpacked from the device package as a player unpacks it, the OPK
#              beside it, and paxteron-test/: the same package with the harness-linked test
#              variant as its program (for the checks, tests/handheld/)
# Each part is rebuilt only when what it is made from changes (its key file .complete: its
# inputs, the source package's version, the compiler and the shell function that builds it),
# like the device runtime. At most 8 build jobs.
#
# A run (tests/handheld/board/run.py, used by the checks and by the demo run here) boots
#   qemu-system-mipsel -M malta -cpu 4KEcR1 -m 32 -icount shift=2 -rtc clock=vm
# with the card as the first IDE disk (its writes thrown away), a job disk beside it, the
# cirrus framebuffer, an ES1370 captured into a WAV file (-audiodev wav), the console on the
# first serial port and a data line on the second; it drives the game with the qemu monitor
# (sendkey, screendump) and collects what the init sends.
set -u -o pipefail

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
SCRIPT="$PAX_ROOT/scripts/$(basename "${BASH_SOURCE[0]}")"
PLATFORM="$PAX_ROOT/tests/handheld/board"
CROSS=mipsel-linux-gnu-
JOBS=$(( $(nproc) < 8 ? $(nproc) : 8 ))

die() { echo "handheld: $*" >&2; exit 1; }
say() { echo "handheld: $*"; }

MODE=demo
if [ "${1:-}" = build ]; then
    MODE=build
    shift
fi
[ $# -le 2 ] || die "usage: $0 [build] [DEVICE_DIR [HANDHELD_DIR]]"
DEVICE_DIR=${1:-$PAX_ROOT/build-device}
HH=${2:-$PAX_ROOT/build-handheld}
[ -f "$DEVICE_DIR/runtime/.complete" ] || die "no device runtime in $DEVICE_DIR (build the device stage: cmake --preset device && cmake --build --preset device)"
DEVICE_DIR=$(cd "$DEVICE_DIR" && pwd)
RT="$DEVICE_DIR/runtime"
mkdir -p "$HH" || die "cannot create $HH"
HH=$(cd "$HH" && pwd)
WORK="$HH/work"
mkdir -p "$WORK/logs"

pax_require $PAX_CROSS_PACKAGES e2fsprogs squashfs-tools python3 patch flex bison bc libssl-dev \
    ninja-build meson pkg-config libglib2.0-dev libpixman-1-dev

# True when DIR/.complete holds the key the rest of the arguments print.
up_to_date() {
    local dir=$1
    shift
    [ -f "$dir/.complete" ] && [ "$(cat "$dir/.complete")" = "$("$@")" ]
}

# ---------------------------------------------------------------------------------------------
# Sources
# ---------------------------------------------------------------------------------------------

DEB_SRC_LIST=/etc/apt/sources.list.d/paxteron-deb-src
SOURCE_PACKAGES="qemu linux busybox"
source "$PAX_ROOT/scripts/deb-src.sh"

# Downloads the source packages that are missing. A mirror may list a newer version than it
# holds (the newest kernel of the security archive can be listed before its files are there):
# when the newest cannot be fetched, the older ones are tried, newest first, until one comes
# (the security archive has listed six and more kernels that it did not hold).
fetch_sources() {
    local pkg versions v
    for pkg in $SOURCE_PACKAGES; do
        ls "$WORK/download/${pkg}_"*.dsc >/dev/null 2>&1 && continue
        if (SOURCE_PACKAGES=$pkg; download_sources); then
            continue
        fi
        versions=$(apt-cache showsrc --only-source "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -uVr)
        for v in $versions; do
            say "trying $pkg=$v"
            (SOURCE_PACKAGES=$pkg SOURCE_PINS="$pkg=$v"; download_sources) && break
        done
        ls "$WORK/download/${pkg}_"*.dsc >/dev/null 2>&1 || die "cannot download the source of $pkg"
    done
}

# The source package a part is built from (the newest downloaded version).
source_dsc() { ls "$WORK/download/$1_"*.dsc 2>/dev/null | sort -V | tail -1; }

# ---------------------------------------------------------------------------------------------
# qemu: the mipsel system emulator with the timer fix
# ---------------------------------------------------------------------------------------------

QEMU_DIR="$HH/qemu"
QEMU_PATCH="$PLATFORM/qemu-mips-timer-zero-wait.patch"
qemu_key() {
    sha256sum "$QEMU_PATCH" | cut -d' ' -f1
    declare -f build_qemu | sha256sum | cut -d' ' -f1
    basename "$(source_dsc qemu)"
    echo "configure: mipsel-softmmu"
    gcc -dumpfullversion
}

build_qemu() {
    cd "$WORK/qemu" &&
    patch -p1 <"$QEMU_PATCH" &&
    grep -q "wait ? wait : UINT32_MAX" target/mips/sysemu/cp0_timer.c &&
    mkdir -p build && cd build &&
    ../configure --prefix="$QEMU_DIR" --target-list=mipsel-softmmu --disable-docs --disable-werror \
        --disable-tools --disable-guest-agent --disable-gtk --disable-sdl --disable-vnc \
        --disable-opengl --disable-spice --disable-curses --disable-slirp --disable-xen \
        --disable-kvm --disable-install-blobs --disable-user --audio-drv-list=oss &&
    ninja -j"$JOBS" qemu-system-mipsel &&
    mkdir -p "$QEMU_DIR/bin" &&
    cp qemu-system-mipsel "$QEMU_DIR/bin/"
}

# ---------------------------------------------------------------------------------------------
# The kernel: release 1, everything built in
# ---------------------------------------------------------------------------------------------

KERNEL_DIR="$HH/kernel"
KERNEL_CONFIG="$PLATFORM/kernel.config"
kernel_key() {
    sha256sum "$KERNEL_CONFIG" | cut -d' ' -f1
    declare -f build_kernel kmake config_holds | sha256sum | cut -d' ' -f1
    basename "$(source_dsc linux)"
    "${CROSS}gcc" -dumpfullversion
}

kmake() { make -C "$WORK/linux" O="$WORK/linux-build" ARCH=mips CROSS_COMPILE="$CROSS" "$@"; }

# Every setting of the fragment, as the configured kernel has it ("=n" is "is not set").
config_holds() {
    local line name value config="$WORK/linux-build/.config" bad=0
    while IFS= read -r line; do
        case $line in CONFIG_*=*) ;; *) continue ;; esac
        name=${line%%=*} value=${line#*=}
        if [ "$value" = n ]; then
            grep -q "^$name=" "$config" && { echo "$name is set"; bad=1; }
        else
            grep -qx "$name=$value" "$config" || { echo "$name is not $value"; bad=1; }
        fi
    done <"$KERNEL_CONFIG"
    return $bad
}

build_kernel() {
    rm -rf "$WORK/linux-build" &&
    mkdir -p "$WORK/linux-build" &&
    kmake malta_defconfig &&
    # No modules: what malta_defconfig builds as a module is left out (with modules off the
    # configuration would build it all in, 17 of the 32 MiB); what the board needs is built in
    # by the fragment.
    sed -i -E 's/^(CONFIG_[A-Za-z0-9_]+)=m$/# \1 is not set/' "$WORK/linux-build/.config" &&
    "$WORK/linux/scripts/kconfig/merge_config.sh" -m -O "$WORK/linux-build" \
        "$WORK/linux-build/.config" "$KERNEL_CONFIG" &&
    kmake olddefconfig &&
    config_holds &&
    kmake -j"$JOBS" vmlinux &&
    mkdir -p "$KERNEL_DIR" &&
    cp "$WORK/linux-build/vmlinux" "$KERNEL_DIR/vmlinux" &&
    cp "$WORK/linux-build/.config" "$KERNEL_DIR/config"
}

# ---------------------------------------------------------------------------------------------
# The shell for the launcher, and the init
# ---------------------------------------------------------------------------------------------

BUSYBOX_DIR="$HH/busybox"
busybox_key() {
    basename "$(source_dsc busybox)"
    declare -f build_busybox | sha256sum | cut -d' ' -f1
    cat "$RT/.complete"
}

build_busybox() {
    local o
    cd "$WORK/busybox" &&
    make allnoconfig >/dev/null &&
    # musl's off_t is 64 bits: large-file support on.
    for o in STATIC LFS ASH SH_IS_ASH ASH_ECHO ASH_TEST DIRNAME CAT LS ECHO; do
        sed -i "s/^# CONFIG_$o is not set$/CONFIG_$o=y/" .config
    done &&
    sed -i 's/^CONFIG_SH_IS_NONE=y$/# CONFIG_SH_IS_NONE is not set/' .config &&
    { yes "" || true; } | make oldconfig >/dev/null &&
    grep -q "^CONFIG_STATIC=y" .config && grep -q "^CONFIG_ASH=y" .config && grep -q "^CONFIG_DIRNAME=y" .config &&
    make -j"$JOBS" CROSS_COMPILE="$CROSS" CC="$RT/bin/mipsel-device-gcc" busybox &&
    mkdir -p "$BUSYBOX_DIR" &&
    cp busybox "$BUSYBOX_DIR/busybox"
}

INIT_DIR="$HH/init"
init_key() {
    sha256sum "$PLATFORM/init.c" | cut -d' ' -f1
    declare -f build_init | sha256sum | cut -d' ' -f1
    cat "$RT/.complete"
}

build_init() {
    mkdir -p "$INIT_DIR" &&
    "$RT/bin/mipsel-device-gcc" -O2 -Wall -Wextra -Werror -o "$INIT_DIR/init" "$PLATFORM/init.c" &&
    "${CROSS}strip" "$INIT_DIR/init"
}

# ---------------------------------------------------------------------------------------------
# The card
# ---------------------------------------------------------------------------------------------

PACKAGE=$(ls "$DEVICE_DIR"/paxteron-device-*.tar.gz 2>/dev/null | sort -V | tail -1)
OPK=$(ls "$DEVICE_DIR"/paxteron-*.opk 2>/dev/null | sort -V | tail -1)
TEST_PROGRAM="$DEVICE_DIR/game/tests/paxteron-harness"
FRAME_GUEST="$DEVICE_DIR/game/tests/frame_guest"
CARD="$HH/card.img"
card_key() {
    declare -f build_card | sha256sum | cut -d' ' -f1
    sha256sum "$PACKAGE" "$OPK" "$TEST_PROGRAM" "$FRAME_GUEST" "$BUSYBOX_DIR/busybox" "$INIT_DIR/init" | cut -d' ' -f1
}

build_card() {
    local root="$WORK/card"
    rm -rf "$root" &&
    mkdir -p "$root"/{bin,dev,proc,job,mnt,card} &&
    cp "$INIT_DIR/init" "$root/init" &&
    cp "$BUSYBOX_DIR/busybox" "$root/bin/busybox" &&
    ln -s busybox "$root/bin/sh" && ln -s busybox "$root/bin/dirname" &&
    ln -s busybox "$root/bin/cat" && ln -s busybox "$root/bin/ls" &&
    # As a player does: the archive unpacked onto the card, the OPK copied beside it.
    tar -C "$root/card" -xzf "$PACKAGE" &&
    cp "$OPK" "$root/card/paxteron.opk" &&
    mkdir -p "$root/card/paxteron-test" &&
    tar -C "$root/card/paxteron-test" --strip-components=1 -xzf "$PACKAGE" &&
    cp "$TEST_PROGRAM" "$root/card/paxteron-test/paxteron" &&
    cp "$FRAME_GUEST" "$root/card/paxteron-test/frame_guest" &&
    local kib
    kib=$(( $(du -sk "$root" | cut -f1) + 8192 )) &&
    rm -f "$CARD.new" &&
    mke2fs -q -t ext2 -F -d "$root" -E root_owner=0:0 "$CARD.new" "${kib}k" &&
    mv "$CARD.new" "$CARD"
}

# ---------------------------------------------------------------------------------------------

[ -n "$PACKAGE" ] || die "no device package in $DEVICE_DIR (build the device stage: cmake --preset device && cmake --build --preset device)"
[ -n "$OPK" ] || die "no OPK in $DEVICE_DIR (build the device stage: cmake --preset device && cmake --build --preset device)"
[ -f "$TEST_PROGRAM" ] || die "no test variant $TEST_PROGRAM"
total_start=$SECONDS

if ! up_to_date "$QEMU_DIR" qemu_key || ! up_to_date "$KERNEL_DIR" kernel_key || ! up_to_date "$BUSYBOX_DIR" busybox_key; then
    fetch_sources
fi
if up_to_date "$QEMU_DIR" qemu_key; then
    say "qemu up to date: $QEMU_DIR/bin/qemu-system-mipsel"
else
    rm -rf "$QEMU_DIR"
    unpack qemu qemu
    step qemu build_qemu
    qemu_key >"$QEMU_DIR/.complete"
fi
if up_to_date "$KERNEL_DIR" kernel_key; then
    say "kernel up to date: $KERNEL_DIR/vmlinux"
else
    rm -rf "$KERNEL_DIR"
    say "unpacking linux"
    unpack linux linux
    step kernel build_kernel
    kernel_key >"$KERNEL_DIR/.complete"
fi
if up_to_date "$BUSYBOX_DIR" busybox_key; then
    say "busybox up to date: $BUSYBOX_DIR/busybox"
else
    rm -rf "$BUSYBOX_DIR"
    unpack busybox busybox
    step busybox build_busybox
    busybox_key >"$BUSYBOX_DIR/.complete"
fi
if ! up_to_date "$INIT_DIR" init_key; then
    rm -rf "$INIT_DIR"
    step init build_init
    init_key >"$INIT_DIR/.complete"
fi
if [ -f "$CARD.complete" ] && [ "$(cat "$CARD.complete")" = "$(card_key)" ]; then
    say "card up to date: $CARD"
else
    step card build_card
    card_key >"$CARD.complete"
fi
say "ready in $((SECONDS - total_start)) s"
[ "$MODE" = build ] && exit 0

# ---------------------------------------------------------------------------------------------
# The demo run: the title from the card's paxteron.dge, a screendump, Escape, power off
# ---------------------------------------------------------------------------------------------

OUT="$HH/demo"
rm -rf "$OUT"
mkdir -p "$OUT/job"
cat >"$OUT/job/job.txt" <<'EOF'
fbinfo
env SDL_FB_BROKEN_MODES=1
cd /card/paxteron
mark 5
run /card/paxteron/paxteron.dge
EOF
cat >"$OUT/job/keys.txt" <<'EOF'
1 console pax-init: run 1 at 5 s
1 dump title.ppm
1 key esc 250
EOF
python3 "$PAX_ROOT/tests/handheld/board/run.py" --handheld "$HH" --job "$OUT/job" --out "$OUT" --timeout 300 ||
    die "the demo run failed (console: $OUT/console.log)"
say "demo: $(grep -a "pax-init: run" "$OUT/console.log" | tail -1); the title in $OUT/title.ppm, the sound in $OUT/sound.wav"
