#!/usr/bin/env bash
# handheld_test.sh — the device package on the emulated handheld (cmake/handheld.cmake builds
# the board): the game started by the package's own launcher, as the console's menu starts it,
# on the board's framebuffer, OSS sound and keyboard, against the native build. The device
# stage's ctest runs it once per boot and once per check (the tests labelled handheld):
#
#   tests/handheld/handheld_test.sh BOARD_DIR NATIVE_DIR RUNS_DIR boot NAME VIDEO_MODE
#   tests/handheld/handheld_test.sh BOARD_DIR NATIVE_DIR RUNS_DIR check NAME
#
# BOARD_DIR: the board's parts (the stage's handheld/); NATIVE_DIR: a native build with the
# tests; RUNS_DIR: the boots' results. A boot carries out tests/handheld/jobs/NAME with -m 32
# and -icount shift=2 -rtc clock=vm into RUNS_DIR/NAME, and passes when the board powered off by
# itself with every file sent; a job with a script or a pad's session is run by the native
# harness too, into RUNS_DIR/native-NAME. What each boot does and each check proves:
# docs/handheld.md ("The proofs"), and each check_NAME's comment below.
set -u -o pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ $# -lt 5 ]; then
    echo "usage: $0 BOARD_DIR NATIVE_DIR RUNS_DIR boot NAME VIDEO_MODE | check NAME" >&2
    exit 2
fi
HH=$1 NATIVE=$2 RUNS=$3 MODE=$4 NAME=$5
for f in "$HH/qemu/bin/qemu-system-mipsel" "$HH/kernel/vmlinux" "$HH/card.img" \
         "$NATIVE/game/paxteron" "$NATIVE/tests/libpaxharness.so" "$NATIVE/tests/libpaxtracebot.so"; do
    [ -f "$f" ] || { echo "handheld: $f is missing (build the device stage; $NATIVE with the tests)"; exit 1; }
done
CHECK=(python3 "$HERE/check.py")

# The value of setting NAME in a boot's job ("" when it sets none): job_env BOOT NAME
job_env() { sed -n "s/^env $2=//p" "$HERE/jobs/$1/job.txt" | tail -1; }
# The exit status of run N of a boot ("-" when it did not end), and its peak resident memory.
run_status() { awk -v n="$2" '$1 == "run" && $2 == n && $3 == "exit" { print $4; found = 1 } END { if (!found) print "-" }' "$RUNS/$1/runs.txt" 2>/dev/null; }
run_maxrss() { awk -v n="$2" '$1 == "run" && $2 == n { print $6 }' "$RUNS/$1/runs.txt" 2>/dev/null; }

# A pad session's lines with a key, as the harness's key lines.
session_keys() { awk '!/^#/ && NF >= 5 { printf "f%s %s %s\n", $1, $4, $5 }' "$1"; }
# The guest harness's script for a pad session: each frame of it shown, then held for the pad.
session_marks() { awk '!/^#/ && NF && !seen[$1]++ { printf "f%s shot at-%s.bmp\nf%s hold go-%s\n", $1, $1, $1, $1 }' "$1"; }
# The native harness's run of a boot's script (or its session by keys), with the job's trace
# settings and its bot.
native() {
    local dir="$RUNS/native-$1" bot=() name job="$HERE/jobs/$1"
    rm -rf "$dir" && mkdir -p "$dir" || return 1
    if [ -f "$job/session.txt" ]; then session_keys "$job/session.txt" >"$dir/script.txt"; else cp "$job/script.txt" "$dir/"; fi
    name=$(job_env "$1" PAX_BOT)
    [ -n "$name" ] && bot=(PAX_BOT="$NATIVE/tests/$(basename "$name")" PAX_BOT_ARG="$(job_env "$1" PAX_BOT_ARG)")
    (cd "$NATIVE/game" && env -i PATH="$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        PAX_SCRIPT="$dir/script.txt" PAX_TRACE="$dir/trace.txt" PAX_TRACE_EXTRA="$(job_env "$1" PAX_TRACE_EXTRA)" \
        PAX_SHOT_DIR="$dir" "${bot[@]}" LD_PRELOAD="$NATIVE/tests/libpaxharness.so" \
        ./paxteron >"$dir/stdout.txt" 2>"$dir/stderr.txt") || echo "handheld: the native run of $1 failed (exit $?)"
}

# One boot of the board: boot NAME VIDEO_MODE.
boot() {
    local out="$RUNS/$1" status
    rm -rf "$out" && mkdir -p "$out" && cp -r "$HERE/jobs/$1" "$out/job" || return 1
    [ -f "$out/job/session.txt" ] && session_marks "$out/job/session.txt" >"$out/job/script.txt"
    [ -f "$out/job/script.txt" ] && native "$1"
    python3 "$HERE/board/run.py" --handheld "$HH" --job "$out/job" --out "$out" --video "$2" --timeout 900 \
        >"$out/run.log" 2>&1
    status=$?
    echo "handheld: boot $1: $(tail -1 "$out/run.log")"
    if [ $status -ne 0 ]; then
        sed 's/^/  /' "$out/run.log"
        grep -a "pax-init\|Kernel panic\|ERROR" "$out/console.log" | tail -10 | sed 's/^/  console: /'
    fi
    return $status
}

# The framebuffer's picture against the native frame: picture BOOT X Y
picture() {
    local fb="$RUNS/$1/files/fb.raw" shot="$RUNS/native-$1/held.bmp"
    [ -s "$fb" ] || { echo "  no framebuffer copy from the $1 boot"; return 1; }
    [ -s "$shot" ] || { echo "  no native frame ($(tail -c 300 "$RUNS/native-$1/stderr.txt" 2>/dev/null))"; return 1; }
    grep -a "pax-init: fb:" "$RUNS/$1/console.log" | head -2 | sed 's/^/  /'
    "${CHECK[@]}" picture "$fb" "$2" "$3" "$shot" | sed 's/^/  /'
}
check_picture() { picture session 40 0 && picture small 0 0; }

# The title music's level against the native disk-driver capture.
check_sound() {
    local dir="$RUNS/native-title"
    rm -rf "$dir" && mkdir -p "$dir" && printf '0 audio 12000\n1 down escape\n' >"$dir/script.txt"
    (cd "$NATIVE/game" && env -i PATH="$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$dir/title.raw" SDL_DISKAUDIODELAY=5 PAX_SCRIPT="$dir/script.txt" \
        LD_PRELOAD="$NATIVE/tests/libpaxharness.so" ./paxteron >/dev/null 2>&1) || { echo "  the native capture failed"; return 1; }
    [ -s "$RUNS/keys/sound.wav" ] || { echo "  no capture from the guest"; return 1; }
    "${CHECK[@]}" level "$RUNS/keys/sound.wav" "$dir/title.raw" 8 | sed 's/^/  /'
}

# What the keys did, from the traced run: a game started (play), the marker moved, the title
# again, its third line chosen, exit 0; and the shipped game's exit 0.
check_keys() {
    local trace="$RUNS/keys/files/keys-trace.txt"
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

# A boot's trace from the guest against the native one (check_trace: the session's).
same_trace() {
    local guest="$RUNS/$1/files/trace.txt" native="$RUNS/native-$1/trace.txt"
    [ -s "$guest" ] && [ -s "$native" ] || { echo "  a trace is missing (guest: $(run_status "$1" 1))"; return 1; }
    if cmp -s "$guest" "$native"; then
        echo "  $(wc -l <"$native") frames, $(wc -c <"$native") bytes, the same; play frames: $(grep -c " GameState=4 " "$native")"
    else
        echo "  the traces differ ($(wc -l <"$guest") and $(wc -l <"$native") frames), first:"
        diff "$native" "$guest" | head -4 | cut -c1-300 | sed 's/^/    /'
        return 1
    fi
}
check_trace() { same_trace session; }

# The shipped game's peak resident memory in -m 32.
check_memory() {
    local kib
    kib=$(run_maxrss keys 1)
    [ -n "$kib" ] && [ "$(run_status keys 1)" = 0 ] || { echo "  the shipped game's run did not end"; return 1; }
    echo "  the shipped game (title, play, title) in -m 32: peak resident $kib KiB ($((kib / 1024)).$(( (kib % 1024) * 10 / 1024 )) MiB)"
}

# Two images mounted: no run killed for memory, the shipped game and the test variant exit 0,
# the claim by hand ran in lock-step with the host and raised the percentage in play above what
# the starting area gives.
check_images() {
    local console="$RUNS/images/console.log" trace="$RUNS/images/files/claim-trace.txt" ok=0
    grep -a "pax-init: loop:\|pax-init: MemFree" "$console" | sed 's/^/  /'
    echo "  from the OPK: exit $(run_status images 1), peak resident $(run_maxrss images 1) KiB;" \
         "the test variant: exit $(run_status images 2), peak resident $(run_maxrss images 2) KiB"
    if grep -aqi "out of memory\|oom-kill\|killed process" "$console"; then
        grep -ai "out of memory\|oom-kill\|killed process" "$console" | head -3 | sed 's/^/  /'
        ok=1
    fi
    echo "  available in play to the test variant: $(grep -a "^pax-memory state=4 " "$console" | sed 's/.*available=//' | head -1) KiB (MemAvailable at its start)"
    [ "$(grep -ac "pax-init: loop: .* read-only" "$console")" = 2 ] || { echo "  not both images mounted"; ok=1; }
    [ "$(run_status images 1)" = 0 ] && [ "$(run_status images 2)" = 0 ] || ok=1
    grep -aq "^pax-lockstep on " "$console" && ! grep -aq "^pax-lockstep off" "$console" &&
        echo "  in lock-step with the host: $(grep -ac "^pax-state " "$console") lines answered" ||
        { echo "  the claim did not run in lock-step (no 'pax-lockstep on', or its guard ran out)"; ok=1; }
    [ -s "$trace" ] || { echo "  no trace of the claim"; return 1; }
    awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
         v["GameState"] == 4 { if (first == "") { first = v["numPixelFill"]; p0 = v["percent"] }
                               if (v["percent"] > p) p = v["percent"]; if (v["numPixelFill"] > fill) fill = v["numPixelFill"] }
         END { printf "  the claim by hand: %d pixels claimed at the start of play, %d at most after; percent %d, then %d\n",
                      first, fill, p0, p
               exit !(first != "" && p > int(first / 768)) }' "$trace" || ok=1
    return $ok
}

# The OPK, no mouse node, and the 320x240 framebuffer.
check_opk() {
    local ok=0 w h colours
    echo "  the program without its launcher: exit $(run_status opk 1) (255 expected: no mouse node, no SDL_NOMOUSE)"
    [ "$(run_status opk 1)" = 255 ] || ok=1
    grep -a "pax-init: loop:" "$RUNS/opk/console.log" | sed 's/^/  /'
    echo "  from the OPK: exit $(run_status opk 2); the screen: $("${CHECK[@]}" ppm "$RUNS/opk/opk.ppm" 2>/dev/null)"
    [ "$(run_status opk 2)" = 0 ] && [ -s "$RUNS/opk/opk.ppm" ] || ok=1
    read -r w h colours < <("${CHECK[@]}" ppm "$RUNS/small/small.ppm" 2>/dev/null)
    echo "  on 320x240: the shipped game exit $(run_status small 1), its screen ${w:-?}x${h:-?} with ${colours:-0} colours; the test variant exit $(run_status small 2)"
    [ "$(run_status small 1)" = 0 ] && [ "${w:-0}" = 320 ] && [ "${h:-0}" = 240 ] && [ "${colours:-0}" -gt 1 ] || ok=1
    return $ok
}

# The session by pad against the same presses by keys; what the session did, from the native
# trace: a game (play), a cut closed (more pixels claimed), the title again, the end (state 8).
check_gamepad() {
    grep -a "pax-pad: the pad is" "$RUNS/gamepad/console.log" | sed 's/^/  /'
    echo "  the pad's run: exit $(run_status gamepad 1) (the game's)"
    awk '
        { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
        v["GameState"] == 4 { if (!play++) fill = v["numPixelFill"]; if (v["numPixelFill"] > fill) cut = 1 }
        v["GameState"] == 1 && play > 0 { back = 1 }
        END { printf "  by keys: %d frames, %d of play, a cut closed %s, back on the title %s, ended %s\n",
                     NR, play, cut ? "yes" : "no", back ? "yes" : "no", v["GameState"] == 8 ? "yes" : "no"
              exit !(play > 0 && cut && back && v["GameState"] == 8) }' "$RUNS/native-gamepad/trace.txt" &&
        same_trace gamepad && [ "$(run_status gamepad 1)" = 0 ]
}

# The sound mixed with no thread (audio_guest): every song's hash as recorded in jobs/audio/.
check_audio() {
    grep -a "^audio: all" "$RUNS/audio/console.log" | sed 's/^/  /'
    diff "$HERE/jobs/audio/expected.txt" "$RUNS/audio/files/hashes.txt" | sed 's/^/  /' && echo "  every hash as expected"; }

case $MODE in
    boot) [ $# -eq 6 ] || { echo "usage: $0 BOARD_DIR NATIVE_DIR RUNS_DIR boot NAME VIDEO_MODE" >&2; exit 2; }
          [ -f "$HERE/jobs/$NAME/job.txt" ] || { echo "handheld: no boot $NAME" >&2; exit 2; }
          boot "$NAME" "$6" ;;
    check) declare -F "check_$NAME" >/dev/null || { echo "handheld: no check $NAME" >&2; exit 2; }
           "check_$NAME" ;;
    *) echo "usage: $0 BOARD_DIR NATIVE_DIR RUNS_DIR boot NAME VIDEO_MODE | check NAME" >&2; exit 2 ;;
esac
