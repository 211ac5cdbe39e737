#!/usr/bin/env bash
# handheld_test.sh — the device package on the emulated handheld (scripts/handheld.sh): the
# game started by the package's own launcher, as the console's menu starts it, on the board's
# framebuffer, OSS sound and keyboard, against the native build.
#
#   tests/handheld/handheld_test.sh HANDHELD_DIR NATIVE_DIR
#
# HANDHELD_DIR is handheld.sh's folder (its parts built), NATIVE_DIR a native build with the
# tests (the game, tests/libpaxharness.so and the trace bot). Four boots of the board, each
# with -m 32 and -icount shift=2 -rtc clock=vm:
#   session   paxteron-test/paxteron.dge (the package with the harness-linked test variant as
#             its program) plays a scripted session with the trace bot on the virtual clock and
#             holds frame 1200 while the init copies /dev/fb0
#   keys      paxteron/paxteron.dge, the shipped game: the title music, then keys through the
#             monitor start a game, move, go back to the title and quit; then the test variant
#             the same way on the real clock, tracing what the keys did, its state bot
#             (state_bot.cpp) telling the host when to press
#   opk       the shipped program without its launcher (no mouse node, no SDL_NOMOUSE), then
#             the OPK loop-mounted read-only and its paxteron.dge
#   320x240   a framebuffer with the 320x240 mode only: the shipped game from paxteron.dge, and
#             the test variant holding frame 120 of the title
# The checks:
#   picture   the framebuffer's picture at the held frame is the native harness's frame pixel
#             for pixel (at (40, 0) of 400x240; at (0, 0) of 320x240)
#   sound     the capture of the title music is not silent, its level within 3 dB of the
#             native build's disk-driver capture
#   keys      the keys started a game, moved the marker, went back to the title and quit with
#             exit 0 (the traced run shows each); the shipped game quit with exit 0 too; the
#             board powered off after each boot
#   trace     the session's trace from the guest is byte for byte the native one
#   memory    the shipped game's peak resident memory in -m 32 (a figure)
#   opk       the program without its launcher exits 255 (no mouse), the OPK's launcher starts
#             it from the read-only image, and on the 320x240 framebuffer it starts and quits
# The last line says how many checks passed.
set -u -o pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PAX_ROOT=$(cd "$HERE/../.." && pwd)
if [ $# -ne 2 ]; then
    echo "usage: $0 HANDHELD_DIR NATIVE_DIR" >&2
    exit 2
fi
HH=$(cd "$1" 2>/dev/null && pwd) || { echo "handheld: FAILED: no $1"; echo "handheld: 0 passed, 1 failed"; exit 1; }
NATIVE=$(cd "$2" 2>/dev/null && pwd) || { echo "handheld: FAILED: no $2"; echo "handheld: 0 passed, 1 failed"; exit 1; }
for f in "$HH/qemu/bin/qemu-system-mipsel" "$HH/kernel/vmlinux" "$HH/card.img" \
         "$NATIVE/game/paxteron" "$NATIVE/tests/libpaxharness.so" "$NATIVE/tests/libpaxtracebot.so"; do
    if [ ! -f "$f" ]; then
        echo "handheld: FAILED: $f is missing (run scripts/handheld.sh build, and build $NATIVE with the tests)"
        echo "handheld: 0 passed, 1 failed"
        exit 1
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxhandheld-XXXXXX")
if [ -n "${PAX_KEEP_RUNS:-}" ] && [ "$PAX_KEEP_RUNS" != 0 ]; then
    echo "handheld: keeping $WORK"
else
    trap 'rm -rf "$WORK"' EXIT
fi
CHECK=(python3 "$HERE/check.py")
# More of the game's state than the harness traces by default (as the cross trace test).
EXTRA="playerdx:f playerdy:f bossdx:f bossdy:f backy:f henchChance Lvlhenchmen invinsibleUntil CUP CDOWN CLEFT CRIGHT CFIRE CQUIT"

# check NAME COMMAND... records one verdict (tests/support/checks.sh).
CHECKS_NAME=handheld
source "$PAX_ROOT/tests/support/checks.sh"

# One boot: boot NAME VIDEO_MODE; the job in WORK/NAME/job, the results in WORK/NAME.
boot() {
    local name=$1 video=$2 start=$SECONDS
    python3 "$PAX_ROOT/tests/handheld/board/run.py" --handheld "$HH" --job "$WORK/$name/job" \
        --out "$WORK/$name" --video "$video" --timeout 900 >"$WORK/$name/run.log" 2>&1
    local status=$?
    echo "handheld: boot $name: $(tail -1 "$WORK/$name/run.log") ($((SECONDS - start)) s)"
    if [ $status -ne 0 ]; then
        sed 's/^/  /' "$WORK/$name/run.log"
        grep -a "pax-init\|Kernel panic\|ERROR" "$WORK/$name/console.log" | tail -10 | sed 's/^/  console: /'
    fi
    return $status
}

# The exit status of run N of a boot ("-" when it did not end).
run_status() { awk -v n="$2" '$1 == "run" && $2 == n && $3 == "exit" { print $4; found = 1 } END { if (!found) print "-" }' "$WORK/$1/runs.txt" 2>/dev/null; }
run_maxrss() { awk -v n="$2" '$1 == "run" && $2 == n { print $6 }' "$WORK/$1/runs.txt" 2>/dev/null; }

# The native harness's run of a script with the trace bot (or none): native NAME SCRIPT BOT_ARG
native() {
    local dir="$WORK/native-$1"
    mkdir -p "$dir"
    printf '%b' "$2" >"$dir/script.txt"
    local bot=()
    [ -n "$3" ] && bot=(PAX_BOT="$NATIVE/tests/libpaxtracebot.so" PAX_BOT_ARG="$3")
    (cd "$NATIVE/game" && env -i PATH="$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        PAX_SCRIPT="$dir/script.txt" PAX_TRACE="$dir/trace.txt" PAX_TRACE_EXTRA="$EXTRA" \
        PAX_SHOT_DIR="$dir" "${bot[@]}" LD_PRELOAD="$NATIVE/tests/libpaxharness.so" \
        ./paxteron >"$dir/stdout.txt" 2>"$dir/stderr.txt")
}

# The job lines that run the test variant through its launcher on the virtual clock with a
# script (held.bmp's appearance makes the init copy the framebuffer): held_run SCRIPT BOT_ARG
held_run() {
    cat <<EOF
env PAX_SCRIPT=/job/script.txt
env PAX_TRACE=/job/trace.txt
env PAX_TRACE_EXTRA=$EXTRA
env PAX_SHOT_DIR=/job
env PAX_MAX_SECONDS=0
EOF
    [ -n "$2" ] && printf 'env PAX_BOT=/card/paxteron-test/libpaxtracebot.so\nenv PAX_BOT_ARG=%s\n' "$2"
    cat <<EOF
cd /card/paxteron-test
watch /job/held.bmp /job/fb.raw
run /card/paxteron-test/paxteron.dge
send /job/trace.txt trace.txt
send /job/fb.raw fb.raw
EOF
}

# ---------------------------------------------------------------------------------------------
# The boots
# ---------------------------------------------------------------------------------------------

SESSION_SCRIPT="f1200 shot held.bmp\nf1200 wait 4000\n"
SESSION_BOT="7 2400"
mkdir -p "$WORK/session/job"
printf '%b' "$SESSION_SCRIPT" >"$WORK/session/job/script.txt"
{ echo "fbinfo"; echo "env SDL_FB_BROKEN_MODES=1"; held_run "$SESSION_SCRIPT" "$SESSION_BOT"; } >"$WORK/session/job/job.txt"
native session "$SESSION_SCRIPT" "$SESSION_BOT"
boot session 400x240M-16@60
session_status=$?

mkdir -p "$WORK/keys/job"
cat >"$WORK/keys/job/job.txt" <<EOF
fbinfo
env SDL_FB_BROKEN_MODES=1
cd /card/paxteron
mark 13
mark 17
mark 20
mark 22
run /card/paxteron/paxteron.dge
env PAX_CLOCK=real
env PAX_TRACE=/job/keys-trace.txt
env PAX_MAX_SECONDS=0
env PAX_BOT=/card/paxteron-test/libpaxstatebot.so
cd /card/paxteron-test
run /card/paxteron-test/paxteron.dge
send /job/keys-trace.txt keys-trace.txt
EOF
# The keys wait for the guest, never for the host's clock: the init's marks of guest time for
# the shipped game, the state bot's lines for the test variant (key holds are guest time too).
# The shipped game: the title for 13 s (the music), fire starts a game, moves, Escape back to
# the title and Escape to quit. The test variant: the same, then the menu's third line (Quit)
# with up pressed for less than the title's 100 ms between moves until the bot says it is
# selected, and fire.
cat >"$WORK/keys/job/keys.txt" <<EOF
1 console pax-init: run 1 at 13 s
1 dump title.ppm
1 key spc 250
1 console pax-init: run 1 at 17 s
1 key right 400
1 key up 400
1 console pax-init: run 1 at 20 s
1 dump play.ppm
1 key esc 250
1 console pax-init: run 1 at 22 s
1 key esc 250
2 console pax-state state=1
2 key spc 250
2 console pax-state state=4
2 key right 500
2 key down 500
2 key left 300
2 key esc 250
2 console pax-state state=1
2 until up 60 menu=2 30
2 key spc 250
EOF
boot keys 400x240M-16@60
keys_status=$?

mkdir -p "$WORK/opk/job"
cat >"$WORK/opk/job/job.txt" <<EOF
env SDL_FB_BROKEN_MODES=1
cd /card/paxteron
run /card/paxteron/paxteron
loop /card/paxteron.opk /opk
cd /opk
mark 4
run /opk/paxteron.dge
EOF
cat >"$WORK/opk/job/keys.txt" <<EOF
2 console pax-init: run 2 at 4 s
2 dump opk.ppm
2 key esc 250
EOF
boot opk 400x240M-16@60
opk_status=$?

SMALL_SCRIPT="f120 shot held.bmp\nf120 wait 4000\nf121 down escape\n"
mkdir -p "$WORK/small/job"
printf '%b' "$SMALL_SCRIPT" >"$WORK/small/job/script.txt"
{ echo "fbinfo"; echo "env SDL_FB_BROKEN_MODES=1"; echo "cd /card/paxteron"; echo "mark 4"; echo "run /card/paxteron/paxteron.dge"
  held_run "$SMALL_SCRIPT" ""; } >"$WORK/small/job/job.txt"
cat >"$WORK/small/job/keys.txt" <<EOF
1 console pax-init: run 1 at 4 s
1 dump small.ppm
1 key esc 250
EOF
native small "$SMALL_SCRIPT" ""
boot small 320x240M-16@60
small_status=$?

# ---------------------------------------------------------------------------------------------
# The checks
# ---------------------------------------------------------------------------------------------

# The framebuffer's picture against the native frame: picture BOOT X Y
picture() {
    local fb="$WORK/$1/files/fb.raw" shot="$WORK/native-$2/held.bmp"
    [ -s "$fb" ] || { echo "  no framebuffer copy from the $1 boot"; return 1; }
    [ -s "$shot" ] || { echo "  no native frame ($(tail -c 300 "$WORK/native-$2/stderr.txt"))"; return 1; }
    grep -a "pax-init: fb:" "$WORK/$1/console.log" | head -2 | sed 's/^/  /'
    "${CHECK[@]}" picture "$fb" "$3" "$4" "$shot" | sed 's/^/  /'
}
picture_check() { picture session session 40 0 && picture small small 0 0; }
check "picture (the held frames, 400x240 and 320x240)" picture_check

# The title music's level against the native disk-driver capture.
sound_check() {
    local native="$WORK/native-title.raw"
    printf '0 audio 12000\n1 down escape\n' >"$WORK/title-script.txt"
    (cd "$NATIVE/game" && env -i PATH="$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$native" SDL_DISKAUDIODELAY=5 PAX_SCRIPT="$WORK/title-script.txt" \
        LD_PRELOAD="$NATIVE/tests/libpaxharness.so" ./paxteron >/dev/null 2>&1) || { echo "  the native capture failed"; return 1; }
    [ -s "$WORK/keys/sound.wav" ] || { echo "  no capture from the guest"; return 1; }
    "${CHECK[@]}" level "$WORK/keys/sound.wav" "$native" 8 | sed 's/^/  /'
}
check "sound (the title music, against the native capture)" sound_check

# What the keys did, from the traced run: a game started (play), the marker moved, the title
# again, its third line chosen, exit 0; and the shipped game's exit 0.
keys_check() {
    local trace="$WORK/keys/files/keys-trace.txt"
    [ "$keys_status" = 0 ] || { echo "  the keys boot did not end with a power-off"; return 1; }
    [ -s "$trace" ] || { echo "  no trace of the keys run"; return 1; }
    echo "  the shipped game: exit $(run_status keys 1); the test variant: exit $(run_status keys 2)"
    awk '
        { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
        v["GameState"] == 4 { play++; if (x0 == "") { x0 = v["playerx"]; y0 = v["playery"] }
                              if (v["playerx"] != x0 || v["playery"] != y0) moved = 1 }
        v["GameState"] == 1 && play > 0 { back = 1; if (v["menu_index"] == 2) third = 1 }
        END { printf "  %d frames: %d of play, marker moved %s, back on the title %s, Quit chosen %s\n",
                     NR, play, moved ? "yes" : "no", back ? "yes" : "no", third ? "yes" : "no"
              exit !(play > 0 && moved && back && third) }' "$trace" &&
        [ "$(run_status keys 1)" = 0 ] && [ "$(run_status keys 2)" = 0 ]
}
check "keys (start, move, title, Quit; exit 0 and power-off)" keys_check

# The session's trace against the native one.
trace_check() {
    local guest="$WORK/session/files/trace.txt" native="$WORK/native-session/trace.txt"
    [ -s "$guest" ] && [ -s "$native" ] || { echo "  a trace is missing (guest: $(run_status session 1))"; return 1; }
    if cmp -s "$guest" "$native"; then
        echo "  $(wc -l <"$native") frames, $(wc -c <"$native") bytes, the same; play frames: $(grep -c " GameState=4 " "$native")"
    else
        echo "  the traces differ ($(wc -l <"$guest") and $(wc -l <"$native") frames), first:"
        diff "$native" "$guest" | head -4 | cut -c1-300 | sed 's/^/    /'
        return 1
    fi
}
check "trace (the scripted session, byte for byte)" trace_check

# The shipped game's peak resident memory in -m 32.
memory_check() {
    local kib
    kib=$(run_maxrss keys 1)
    [ -n "$kib" ] && [ "$(run_status keys 1)" = 0 ] || { echo "  the shipped game's run did not end"; return 1; }
    echo "  the shipped game (title, play, title) in -m 32: peak resident $kib KiB ($((kib / 1024)).$(( (kib % 1024) * 10 / 1024 )) MiB)"
}
check "memory (the shipped game in -m 32)" memory_check

# The OPK, no mouse node, and the 320x240 framebuffer.
opk_check() {
    local ok=0
    echo "  the program without its launcher: exit $(run_status opk 1) (255 expected: no mouse node, no SDL_NOMOUSE)"
    [ "$(run_status opk 1)" = 255 ] || ok=1
    grep -a "pax-init: loop:" "$WORK/opk/console.log" | sed 's/^/  /'
    echo "  from the OPK: exit $(run_status opk 2); the screen: $("${CHECK[@]}" ppm "$WORK/opk/opk.ppm" 2>/dev/null)"
    [ "$(run_status opk 2)" = 0 ] && [ -s "$WORK/opk/opk.ppm" ] || ok=1
    read -r w h colours < <("${CHECK[@]}" ppm "$WORK/small/small.ppm" 2>/dev/null)
    echo "  on 320x240: the shipped game exit $(run_status small 1), its screen ${w:-?}x${h:-?} with ${colours:-0} colours; the test variant exit $(run_status small 2)"
    [ "$(run_status small 1)" = 0 ] && [ "${w:-0}" = 320 ] && [ "${h:-0}" = 240 ] && [ "${colours:-0}" -gt 1 ] || ok=1
    [ "$opk_status" = 0 ] && [ "$small_status" = 0 ] || { echo "  a boot did not end with a power-off"; ok=1; }
    return $ok
}
check "opk (the OPK, no mouse node, a 320x240-only framebuffer)" opk_check

[ "$session_status" = 0 ] || { echo "handheld: the session boot did not end with a power-off"; failed=$((failed + 1)); }
echo "handheld: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
