#!/usr/bin/env bash
# device-test.sh — proves the device build (scripts/device-build.sh) here, under user-mode
# emulation of a MIPS32 release 1 CPU without a floating-point unit (qemu's 4KEcR1), with no
# target root: the program brings everything it needs.
#
#   scripts/device-test.sh DEVICE_DIR NATIVE_DIR
#
# DEVICE_DIR is device-build.sh's folder (default build-device), NATIVE_DIR a native build with
# the tests (test.sh's build/: the game, tests/libpaxharness.so, the bots, libm_check and
# softfp_check). The checks:
#   static     file(1) says statically linked MIPS32 (release 1), the ELF flags say mips32 and
#              the ABI flags soft float; no program interpreter, no dynamic section
#   no harness the shipped program holds no symbol or text of the harness or of a bot
#   isa        scripts/mips32r1-scan.sh finds only release 1 integer instructions in the shipped
#              program and in its test variant (rdhwr of the thread pointer is counted); on a
#              fixture it rejects release 2 and FPU code and accepts the device's build of it
#   softfp     softfp_check: 200 000 rounds of double and float arithmetic, comparisons and
#              conversions give the build machine's bits
#   libm       libm_check: sin and cos of the particles' 360 angles give the build machine's
#              bits; so do a sweep over [-50, 50) and large arguments, compared with glibc's
#              generic code (on an x86-64 with FMA glibc picks a variant compiled with fused
#              multiply-adds, which rounds some of those otherwise: that count is printed)
#   traces     tests/cross/trace_test.sh with the static test variant: the cross trace test's
#              scenarios (title, random play, level-overs, the test player's whole game) leave
#              byte-identical traces, mixer logs, screens and output
# Then the figures: the program's size, and the peak resident memory of a whole game (the
# memory bot: ten levels, the level-overs, a game over, the title) with the dummy drivers.
# The last line says how many checks passed.
set -u -o pipefail

PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ $# -ne 2 ]; then
    echo "usage: $0 DEVICE_DIR NATIVE_DIR" >&2
    exit 2
fi
DEVICE_DIR=$(cd "$1" 2>/dev/null && pwd) || { echo "device: FAILED: no $1"; echo "device: 0 passed, 1 failed"; exit 1; }
NATIVE_DIR=$(cd "$2" 2>/dev/null && pwd) || { echo "device: FAILED: no $2"; echo "device: 0 passed, 1 failed"; exit 1; }
GAME="$DEVICE_DIR/game"
PROGRAM="$GAME/game/paxteron"
TEST_PROGRAM="$GAME/tests/paxteron-harness"
QEMU=$(command -v qemu-mipsel-static || command -v qemu-mipsel)
EMULATOR=("$QEMU" -cpu 4KEcR1)
CROSS=mipsel-linux-gnu-

# check NAME COMMAND... records one verdict (tests/support/checks.sh).
CHECKS_NAME=device
source "$PAX_ROOT/tests/support/checks.sh"

for f in "$PROGRAM" "$TEST_PROGRAM" "$GAME/tests/libm_check" "$GAME/tests/softfp_check" \
         "$NATIVE_DIR/game/paxteron" "$NATIVE_DIR/tests/libm_check" "$NATIVE_DIR/tests/softfp_check"; do
    if [ ! -f "$f" ]; then
        echo "device: FAILED: $f is missing (run scripts/device-build.sh, and build $NATIVE_DIR with the tests)"
        echo "device: 0 passed, 1 failed"
        exit 1
    fi
done
[ -n "$QEMU" ] || { echo "device: FAILED: no qemu-mipsel"; echo "device: 0 passed, 1 failed"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxdevice-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Statically linked, MIPS32 release 1, soft float, nothing dynamic.
is_static_release1() {
    local what flags
    what=$(file -b "$1")
    echo "  file: $what"
    flags=$(${CROSS}readelf -h "$1" | sed -n 's/^ *Flags: *//p')
    echo "  ELF flags: $flags; $(${CROSS}readelf -A "$1" | grep "FP ABI" | head -1)"
    local abi segments
    abi=$(${CROSS}readelf -A "$1")
    segments=$(${CROSS}readelf -lW "$1")
    [[ $what == *"statically linked"* ]] && [[ $what == *"MIPS32"* ]] && [[ $what != *"MIPS32 rel"* ]] &&
        [[ $flags == *", mips32"* ]] && [[ $flags != *"mips32r"* ]] &&
        grep -q "FP ABI: *Soft float" <<<"$abi" && ! grep -qE "INTERP|DYNAMIC" <<<"$segments"
}

# Nothing of the harness, the bots or the C++ pieces of the test variant in the program.
holds_no_harness() {
    local found
    found=$(${CROSS}nm "$1" | grep -E "paxharness|tracebot_|wholegamebot_|memorybot_|__wrap_SDL_GetTicks|__wrap_rand|botDecide|_Rb_tree")
    if [ -n "$found" ]; then
        echo "$found" | head -5 | sed 's/^/  /'
        return 1
    fi
    ${CROSS}strip -o "$WORK/shipped" "$1" && ! grep -q "paxharness" "$WORK/shipped"
}

# Runs a check program natively (with the environment given before its name) and its device
# build under the emulator; the lines matching PATTERN must be equal: same_output PATTERN
# [VAR=VALUE...] NAME
same_output() {
    local pattern=$1
    shift
    local name=${*: -1} native device
    native="$WORK/$name.native" device="$WORK/$name.device"
    env "${@:1:$#-1}" "$NATIVE_DIR/tests/$name" | grep -E "$pattern" >"$native" &&
        "${EMULATOR[@]}" "$GAME/tests/$name" | grep -E "$pattern" >"$device" || { echo "  $name did not run"; return 1; }
    if ! cmp -s "$native" "$device"; then
        echo "  $(diff "$native" "$device" | grep -c '^<') of $(wc -l <"$native") lines differ, first:"
        diff "$native" "$device" | head -4 | sed 's/^/    /'
        return 1
    fi
    echo "  $(wc -l <"$native") lines ($pattern), the same"
}

# The cross trace test's scenarios, the static test variant against the native program.
same_traces() {
    PAX_TARGET_STATIC=1 bash "$PAX_ROOT/tests/cross/trace_test.sh" "$NATIVE_DIR" "$GAME" "$GAME/game" \
        "${EMULATOR[@]}" 2>&1 | sed 's/^/  /'
}

# The scanner itself: it must name release 2's seb and the FPU's mul.d in code compiled for
# release 2 with hardware floating point, and pass the same code built for the device.
scanner_sees_release2() {
    local fixture="$PAX_ROOT/tests/device/scan_fixture.c" out
    ${CROSS}gcc -O2 -march=mips32r2 -mhard-float -c "$fixture" -o "$WORK/release2.o" &&
        "$DEVICE_DIR/runtime/bin/mipsel-device-gcc" -O2 -c "$fixture" -o "$WORK/release1.o" || return 1
    out=$(bash "$PAX_ROOT/scripts/mips32r1-scan.sh" "$WORK/release2.o") && { echo "  release 2 code passed"; return 1; }
    grep -q " seb " <<<"$out" && grep -q " mul.d " <<<"$out" || { echo "  $out"; return 1; }
    bash "$PAX_ROOT/scripts/mips32r1-scan.sh" "$WORK/release1.o" >/dev/null || { echo "  release 1 code failed"; return 1; }
}

check "isa (the scanner on a fixture)" scanner_sees_release2
check static is_static_release1 "$PROGRAM"
check "no harness" holds_no_harness "$PROGRAM"
check "isa (shipped program)" bash "$PAX_ROOT/scripts/mips32r1-scan.sh" "$PROGRAM"
check "isa (test variant)" bash "$PAX_ROOT/scripts/mips32r1-scan.sh" "$TEST_PROGRAM"
check softfp same_output . softfp_check
check "libm (the particles' angles)" same_output "^step " libm_check
check "libm (sweep, glibc's generic code)" same_output "^(sweep|large) " GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4 libm_check
check traces same_traces

# --- figures ------------------------------------------------------------------------------------

# The resident memory of qemu's process in KiB, split: "GUEST OWN", where GUEST is the pages of
# the mappings that lie in the emulated program's 4 GiB (found by the mapping of the program
# file itself, which is loaded at 0x400000) and OWN the rest, qemu's own.
split_rss_kib() {
    awk -v program="$2" '
        function hex(text,   i, c, v) {
            v = 0
            for (i = 1; i <= length(text); i++) {
                c = index("0123456789abcdef", substr(text, i, 1))
                if (c == 0) break
                v = v * 16 + c - 1
            }
            return v
        }
        /^[0-9a-f]+-[0-9a-f]+ / {
            split($1, range, "-")
            low[++n] = hex(range[1]); high[n] = hex(range[2])
            if ($6 == program && base == "" && $3 == "00000000") base = low[n] - 4194304
            next
        }
        /^Rss:/ { rss[n] = $2 }
        END {
            if (base == "") exit
            for (i = 1; i <= n; i++)
                if (low[i] >= base && high[i] <= base + 4294967296) guest += rss[i]; else own += rss[i]
            print guest + 0, own + 0
        }' "/proc/$1/smaps" 2>/dev/null
}

# How the device's sin and cos compare with the variant glibc picks on this machine.
"$NATIVE_DIR/tests/libm_check" | grep -E "^(sweep|large) " >"$WORK/libm.default"
if [ -s "$WORK/libm_check.device" ]; then
    echo "device: figures: sin/cos sweep against this machine's own glibc variant:" \
         "$(diff "$WORK/libm.default" "$WORK/libm_check.device" | grep -c '^<') of $(wc -l <"$WORK/libm.default") lines differ"
fi

size=$(stat -c %s "$PROGRAM")
stripped="$WORK/paxteron.stripped"
${CROSS}strip -o "$stripped" "$PROGRAM"
echo "device: figures: program $(stat -c %s "$stripped") bytes stripped (as packed), $size with debug information"

# KiB as MiB with one decimal.
mib() { echo "$(($1 / 1024)).$(( ($1 % 1024) * 10 / 1024 ))"; }

# A whole game in virtual time, emulated, its memory sampled all along.
bot_log="$WORK/memory.log"
(cd "$GAME/game" && exec env -i PATH="$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    PAX_BOT="$GAME/tests/libmemory_bot.so" PAX_BOT_ARG="$bot_log" PAX_MAX_SECONDS=600 \
    "${EMULATOR[@]}" "$TEST_PROGRAM" >"$WORK/memory.out" 2>&1) &
pid=$!
# Sampling can miss the peak by a little: the guest's largest sample is a lower bound; qemu's
# peak (VmHWM) less the least that qemu itself held after start-up is an upper bound.
peak=0 own_min="" qemu_hwm=0
while kill -0 "$pid" 2>/dev/null; do
    read -r guest own < <(split_rss_kib "$pid" "$TEST_PROGRAM")
    if [ -n "${guest:-}" ]; then
        [ "$guest" -gt "$peak" ] && peak=$guest
        [ "$guest" -gt 4096 ] && { [ -z "$own_min" ] || [ "$own" -lt "$own_min" ]; } && own_min=$own
    fi
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$hwm" ] && qemu_hwm=$hwm
done
wait "$pid"
status=$?
if [ "$status" -eq 0 ] && grep -q " state=7$" "$bot_log" 2>/dev/null && [ "$(grep -c " won_level=" "$bot_log")" -ge 10 ]; then
    # The two are read at different moments: the bound is never below what was seen.
    upper=$((qemu_hwm - ${own_min:-0}))
    [ "$upper" -lt "$peak" ] && upper=$peak
    echo "device: figures: peak resident memory of a whole game (ten levels, level-overs, game over,"
    echo "  title), dummy drivers, emulated, the test variant: $(mib "$peak") MiB sampled, at most $(mib "$upper")" \
         "(goal <= 16: $([ "$upper" -le 16384 ] && echo met || echo missed));" \
         "qemu's process in all $(mib "$qemu_hwm") MiB, of it qemu's own at least $(mib "${own_min:-0}")"
else
    echo "device: figures: the memory run did not go through a whole game (status $status):"
    tail -5 "$WORK/memory.out" "$bot_log" 2>/dev/null | sed 's/^/  /'
    failed=$((failed + 1))
fi

echo "device: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
