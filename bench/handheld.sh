#!/usr/bin/env bash
# handheld.sh — the speed of a frame on the emulated handheld (cmake/handheld.cmake), in guest
# time: qemu's -icount shift=N -rtc clock=vm ties the guest's clock to its instruction count,
# 2**N ns an instruction: shift 2 (the default) is 250 M instructions a second, a model of the
# consoles' 336 MHz XBurst (not a measurement of one), shift 3 half that. A benchmark, not a
# test: it prints figures.
#
#   bench/handheld.sh [--shift N] [--real-clock] [BOARD_DIR]   (default build-device/handheld:
#                                                               the device stage built)
#
# --real-clock plays the whole game at its own pace instead (the harness's PAX_CLOCK=real): each
# frame's time then includes the pacer's sleep, and the sound output is what a game sounds like;
# 3 to 4 minutes of host time at shift 2.
#
# The summary goes to standard output and to BOARD_DIR/bench-shiftN/summary.txt (bench-shiftN-real
# with --real-clock); beside it stay
# the per-frame data (frames.txt: state, own work in us, live particles, pixels claimed, the
# game thread's share in us; one line a frame), the console and the runner's log.
#
# One boot, the 400x240 framebuffer, OSS sound playing, -m 48: the test variant with the test
# player in it needs more than the shipped game's 14 MiB, and in -m 32 the kernel's OOM killer
# ended the game at 16 MiB (the shipped game's own run in -m 32 is tests/handheld/'s):
#   1. a whole game played by the test player (tests/bots/wholegame_bot.cpp, "lose-after=3": three
#      levels won, then the game lost, back to the title) in the test variant through the
#      package's launcher, on the virtual clock (SDL_Delay does not sleep); the frame timer bot
#      (tests/bots/frame_timer_bot.cpp) takes each frame's own work on the guest's monotonic clock,
#      the player's planning left out
#   2. frame_bench's two scenes (bench/frame_guest.cpp): typical (500 particles) and worst
#      (10 000 particles and the largest claim), 50 frames each
#   3. the game's sound mixed by SDL_mixer's callback alone (bench/audio_guest.cpp), timed a
#      callback (1 024 frames) at a time
# Prints, per state of the game (title, level start, play, level over, game over), the frames'
# own work: mean, p99, max and the number over 16 ms; the samples of the board's sound output
# at full scale (clipped); then the scenes' figures, the particles' share of the worst one, and
# the game's particle update against the plain movement that it must match bit for bit
# (bench/particle_reference.cpp); last the sound's time per callback (mean, largest) and the
# hash of all its output.
set -u -o pipefail

PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SHIFT=2 CLOCK=virtual
while [ $# -gt 0 ]; do
    case $1 in
    --shift) SHIFT=${2:-}; shift 2 || true ;;
    --real-clock) CLOCK=real; shift ;;
    *) break ;;
    esac
done
[[ $SHIFT =~ ^[0-9]$ ]] || { echo "usage: $0 [--shift N] [--real-clock] [BOARD_DIR] (N: 0 to 9)" >&2; exit 2; }
HH=$(cd "${1:-$PAX_ROOT/build-device/handheld}" 2>/dev/null && pwd) ||
    { echo "no ${1:-build-device/handheld}: build the device stage (cmake --build --preset device)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxhandheld-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
KEEP=$HH/bench-shift$SHIFT
[ "$CLOCK" = real ] && KEEP=$KEEP-real
mkdir -p "$WORK/job"
cat >"$WORK/job/job.txt" <<'EOF'
env SDL_FB_BROKEN_MODES=1
env PAX_MAX_SECONDS=0
env PAX_MAX_TICKS=3600000
env PAX_BOT=/card/paxteron-test/libpaxframetimer.so
env PAX_BOT_ARG=/job/frames.txt lose-after=3
cd /card/paxteron-test
run /card/paxteron-test/paxteron.dge
send /job/frames.txt frames.txt
env -PAX_BOT
env -PAX_BOT_ARG
env SDL_VIDEODRIVER=dummy
env SDL_AUDIODRIVER=dummy
env PAX_DATA_DIR=/card/paxteron-test
run /card/paxteron-test/frame_guest typical 50
run /card/paxteron-test/frame_guest worst 50
run /card/paxteron-test/frame_guest worst-split 20
run /card/paxteron-test/frame_guest particles 100
run /card/paxteron-test/audio_guest 10
EOF
sed -i "1i env PAX_CLOCK=$CLOCK" "$WORK/job/job.txt"
start=$SECONDS
python3 "$PAX_ROOT/tests/handheld/board/run.py" --handheld "$HH" --job "$WORK/job" --out "$WORK" --timeout 3600 \
    --memory 48 --shift "$SHIFT" >"$WORK/run.log" 2>&1 ||
    { cat "$WORK/run.log"; tail -20 "$WORK/console.log"; echo "the benchmark's boot failed" >&2; exit 1; }
rm -rf "$KEEP" && mkdir -p "$KEEP" && cp "$WORK/files/frames.txt" "$WORK/console.log" "$WORK/run.log" "$KEEP/"
{
echo "conditions: qemu-system-mipsel (Debian's 7.2 with the timer fix) -M malta -cpu 4KEcR1 -m 48" \
     "-icount shift=$SHIFT -rtc clock=vm: $((1000 >> SHIFT)) M guest instructions per guest second; guest time;" \
     "$((SECONDS - start)) s on this host"
per="own work per frame, ms"
[ "$CLOCK" = real ] && per="per frame with the pacer's sleep (the real clock), ms"
echo "the whole game ($(grep -a "run 1 " "$WORK/runs.txt")): $per, the player's planning left out"
awk '
    BEGIN { name[1] = "title"; name[2] = "new game"; name[3] = "level start"; name[4] = "play"
            name[5] = "level over"; name[6] = "game over"; name[7] = "game over screen"; name[8] = "quit" }
    { n[$1]++; v[$1, n[$1]] = $2 / 1000.0; sum[$1] += $2 / 1000.0; if ($2 > 16000) over[$1]++
      if ($1 == 4 && $2 > slowest) { slowest = $2; slowParticles = $3; slowClaim = $4; slowGame = $5 }
      if ($1 == 4) { gameSum += $5; if ($5 > gameMax) gameMax = $5; if ($5 > 16000) gameOver++ } }
    END {
        printf "  %-17s %7s %8s %8s %8s %6s\n", "state", "frames", "mean", "p99", "max", ">16ms"
        for (s = 1; s <= 8; s++) {
            if (!n[s]) continue
            # sort this state'"'"'s values (insertion sort on a copy)
            m = n[s]
            for (i = 1; i <= m; i++) a[i] = v[s, i]
            for (i = 2; i <= m; i++) { x = a[i]; j = i - 1; while (j > 0 && a[j] > x) { a[j + 1] = a[j]; j-- } a[j + 1] = x }
            k = int((m * 99 + 99) / 100); if (k < 1) k = 1
            printf "  %-17s %7d %8.2f %8.2f %8.2f %6d\n", name[s], m, sum[s] / m, a[k], a[m], over[s] + 0
        }
        if (n[4]) {
            printf "  the slowest play frame: %.2f ms, of it %.2f ms on the game thread (the rest the audio" \
                   " thread'"'"'s); %d live particles, %d pixels claimed in it\n",
                   slowest / 1000.0, slowGame / 1000.0, slowParticles, slowClaim
            printf "  play frames on the game thread alone: mean %.2f ms, max %.2f ms, %d over 16 ms\n",
                   gameSum / n[4] / 1000.0, gameMax / 1000.0, gameOver + 0
        }
    }' "$WORK/files/frames.txt"
pace="on the virtual clock the sounds start closer together than in play"
[ "$CLOCK" = real ] && pace="the game at its own pace"
echo "the board's sound output over the boot (qemu's capture of the ES1370; $pace):" \
     "$(python3 "$PAX_ROOT/tests/handheld/check.py" clipped "$WORK/sound.wav")"
echo "frame_bench's scenes, one frame of play each (update and Render), dummy video:"
grep -a "^typical:\|^worst:\|^worst-split:" "$WORK/console.log" | sed 's/^/  /'
echo "the game's particle update beside the plain movement (bench/particle_reference.cpp), from the worst scene:"
grep -a "^particles:" "$WORK/console.log" | sed 's/^/  /'
echo "the sound mixed with no thread (bench/audio_guest.cpp: 10 s of each song, an effect every 12 chunks):"
grep -a "^audio: all" "$WORK/console.log" | sed 's/^audio: /  /'
} | tee "$KEEP/summary.txt"
echo "kept: $KEEP (summary.txt, frames.txt, console.log, run.log)"
