#!/usr/bin/env bash
# device_checks.sh — the device program's proofs that take more than one command, run by ctest
# from the device stage (cmake/stage-device.cmake), under user-mode emulation of a MIPS32
# release 1 CPU without a floating-point unit (qemu's 4KEcR1) with no target root.
#
#   device_checks.sh static PROGRAM                 static, MIPS32 release 1, soft float
#   device_checks.sh no-harness PROGRAM             nothing of the harness or of a bot in it
#   device_checks.sh scanner SCAN DEVICE_CC FIXTURE the scanner rejects release 2 and FPU code
#                                                   and passes the device's build of the same
#   device_checks.sh same PATTERN NATIVE DEVICE [VAR=VALUE...]   NATIVE (here, with the VARs)
#                                                   and DEVICE print the same lines of PATTERN
#   device_checks.sh memory TEST_PROGRAM MEMORY_BOT DATA_DIR     a whole game; its memory
#   device_checks.sh opk OPK VERSION                the OPK's menu entries and their manual
# Tools: PAX_QEMU (qemu-mipsel), the cross binutils by their mipsel-linux-gnu- names.
set -u -o pipefail

CROSS=mipsel-linux-gnu-
EMULATOR=("${PAX_QEMU:-qemu-mipsel}" -cpu 4KEcR1)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxdevice-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Statically linked, MIPS32 release 1, soft float, nothing dynamic; the size as a figure.
static() {
    local what=$(file -b "$1") flags=$(${CROSS}readelf -h "$1" | sed -n 's/^ *Flags: *//p')
    local abi=$(${CROSS}readelf -A "$1") segments=$(${CROSS}readelf -lW "$1")
    printf 'file: %s\nELF flags: %s; %s\n' "$what" "$flags" "$(grep "FP ABI" <<<"$abi" | head -1)"
    ${CROSS}strip -o "$WORK/stripped" "$1" &&
        echo "figures: program $(stat -c %s "$WORK/stripped") bytes stripped (as packed), $(stat -c %s "$1") with debug information"
    [[ $what == *"statically linked"* ]] && [[ $what == *"MIPS32"* ]] && [[ $what != *"MIPS32 rel"* ]] &&
        [[ $flags == *", mips32"* ]] && [[ $flags != *"mips32r"* ]] &&
        grep -q "FP ABI: *Soft float" <<<"$abi" && ! grep -qE "INTERP|DYNAMIC" <<<"$segments"
}

# Nothing of the harness, the bots or the C++ pieces of the test variant in the program.
no-harness() {
    local found=$(${CROSS}nm "$1" | grep -E "paxharness|tracebot_|wholegamebot_|memorybot_|__wrap_SDL_GetTicks|__wrap_rand|botDecide|_Rb_tree")
    [ -z "$found" ] || { head -5 <<<"$found"; return 1; }
    ${CROSS}strip -o "$WORK/shipped" "$1" && ! grep -q "paxharness" "$WORK/shipped"
}

scanner() {
    local scan=$1 cc=$2 fixture=$3 out
    ${CROSS}gcc -O2 -march=mips32r2 -mhard-float -c "$fixture" -o "$WORK/release2.o" &&
        "$cc" -O2 -c "$fixture" -o "$WORK/release1.o" || return 1
    out=$(bash "$scan" "$WORK/release2.o") && { echo "release 2 code passed"; return 1; }
    grep -q " seb " <<<"$out" && grep -q " mul.d " <<<"$out" || { echo "$out"; return 1; }
    bash "$scan" "$WORK/release1.o" >/dev/null || { echo "release 1 code failed"; return 1; }
}

same() {
    local pattern=$1 native=$2 device=$3
    shift 3
    env "$@" "$native" | grep -E "$pattern" >"$WORK/native" &&
        "${EMULATOR[@]}" "$device" | grep -E "$pattern" >"$WORK/device" || { echo "$(basename "$device") did not run"; return 1; }
    if ! cmp -s "$WORK/native" "$WORK/device"; then
        echo "$(diff "$WORK/native" "$WORK/device" | grep -c '^<') of $(wc -l <"$WORK/native") lines differ, first:"
        diff "$WORK/native" "$WORK/device" | head -4
        return 1
    fi
    echo "$(wc -l <"$WORK/native") lines ($pattern), the same"
    # With the machine's own settings: how far its C library's variant is from the device's.
    if [ $# -gt 0 ]; then
        "$native" | grep -E "$pattern" >"$WORK/default"
        echo "figures: against this machine's own C library variant: $(diff "$WORK/default" "$WORK/device" | grep -c '^<') of $(wc -l <"$WORK/default") lines differ"
    fi
}

# The resident memory of qemu's process PID in KiB, split: "GUEST OWN", where GUEST is the pages
# of the mappings that lie in the emulated program's 4 GiB (found by the mapping of the program
# file PROGRAM itself, which is loaded at 0x400000) and OWN the rest, qemu's own.
split_rss_kib() {
    awk -v program="$2" "$(cat "$(dirname "$0")/hex.awk")"'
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

# KiB as MiB with one decimal.
mib() { echo "$(($1 / 1024)).$(( ($1 % 1024) * 10 / 1024 ))"; }

# A whole game in virtual time (ten levels, the level-overs, a game over, the title), emulated,
# its memory sampled all along. Sampling can miss the peak by a little: the guest's largest
# sample is a lower bound; qemu's peak (VmHWM) less the least that qemu itself held after
# start-up is an upper bound.
memory() {
    local program=$1 bot=$2 data=$3 log="$WORK/memory.log" pid status guest own hwm
    (cd "$data" && exec env -i PATH="$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        PAX_BOT="$bot" PAX_BOT_ARG="$log" PAX_MAX_SECONDS=$((600 * ${PAX_GUARD_SCALE:-1})) \
        "${EMULATOR[@]}" "$program" >"$WORK/memory.out" 2>&1) &
    pid=$!
    local peak=0 own_min="" qemu_hwm=0
    while kill -0 "$pid" 2>/dev/null; do
        read -r guest own < <(split_rss_kib "$pid" "$program")
        if [ -n "${guest:-}" ]; then
            [ "$guest" -gt "$peak" ] && peak=$guest
            [ "$guest" -gt 4096 ] && { [ -z "$own_min" ] || [ "$own" -lt "$own_min" ]; } && own_min=$own
        fi
        hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
        [ -n "$hwm" ] && qemu_hwm=$hwm
    done
    wait "$pid"
    status=$?
    if [ "$status" -ne 0 ] || ! grep -q " state=7$" "$log" 2>/dev/null || [ "$(grep -c " won_level=" "$log")" -lt 10 ]; then
        echo "the memory run did not go through a whole game (status $status):"
        tail -5 "$WORK/memory.out" "$log" 2>/dev/null
        return 1
    fi
    # The two are read at different moments: the bound is never below what was seen.
    local upper=$((qemu_hwm - ${own_min:-0}))
    [ "$upper" -lt "$peak" ] && upper=$peak
    echo "figures: peak resident memory of a whole game, dummy drivers, emulated, the test variant:" \
         "$(mib "$peak") MiB sampled, at most $(mib "$upper") (goal <= 16: $([ "$upper" -le 16384 ] && echo met || echo missed));" \
         "qemu's process in all $(mib "$qemu_hwm") MiB, of it qemu's own at least $(mib "${own_min:-0}")"
}

# Both menu entries in the OPK: valid entries that start the launcher, no scaler asked for (the
# game draws 320x240 itself where 400x240 is refused), and a manual in the image naming the
# changelog's version.
opk() {
    local image=$1 version=$2 entry manual ok=0
    unsquashfs -q -d "$WORK/opk" "$image" >/dev/null || { echo "cannot unpack $image"; return 1; }
    for entry in default.gcw0.desktop default.a320.desktop; do
        [ -f "$WORK/opk/$entry" ] || { echo "$entry: missing"; ok=1; continue; }
        # OpenDingux's menu sections ("games") are not the desktop's categories: no validator.
        [ "$(grep -v '^#\|^$' "$WORK/opk/$entry" | head -1)" = "[Desktop Entry]" ] || { echo "  not a menu entry"; ok=1; }
        value() { sed -n "s/^$1=//p" "$WORK/opk/$entry"; }
        manual=$(value X-OD-Manual)
        echo "$entry: Exec=$(value Exec) Version=$(value Version) X-OD-Manual=$manual"
        [ "$(value Exec)" = paxteron.dge ] && [ -x "$WORK/opk/paxteron.dge" ] || { echo "  does not start the launcher"; ok=1; }
        ! grep -q "^X-OD-NeedsDownscaling" "$WORK/opk/$entry" || { echo "  asks for the scaler"; ok=1; }
        [ -n "$manual" ] && [ -f "$WORK/opk/$manual" ] || { echo "  no manual in the image"; ok=1; continue; }
        head -1 "$WORK/opk/$manual" | grep -qx "Paxteron $version" || { echo "  the manual is not of $version"; ok=1; }
        grep -q "SELECT" "$WORK/opk/$manual" || { echo "  the manual names no keys"; ok=1; }
    done
    return $ok
}

case ${1:-} in
    static | no-harness | scanner | same | memory | opk) "$@" ;;
    *) echo "usage: $0 static|no-harness|scanner|same|memory|opk ARGUMENT..." >&2; exit 2 ;;
esac
