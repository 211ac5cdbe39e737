#!/usr/bin/env bash
# valgrind.sh — a whole game of the real paxteron under valgrind's memcheck: 0 errors wanted.
#
# usage: valgrind.sh GAME HARNESS BOT SUPPRESSIONS [DRIVER...]
#   GAME          the paxteron binary in its ready folder (gfx/, sound/ beside it)
#   HARNESS, BOT  the preloaded test harness and the test player module it loads
#   SUPPRESSIONS  tests/valgrind/valgrind.supp
#   DRIVER        dummy and/or x11 (default both; x11 runs under Xvfb and is skipped without it)
#
# The game runs in the harness's virtual time. With the dummy driver the test player wins
# level 1, loses level 2, waits in the title and ends the program: start-up, title, level
# starts, play, a level-over, the game-over screen and the shut-down all run under memcheck.
# What the X11 driver adds lies in the start-up, the flips and the shut-down, not in the
# game's states, so its run is short: the title, a level start, a moment of play, back to the
# title and the end. The harness's real-time
# watchdog is off (PAX_MAX_SECONDS=0): its thread would still be running at the exit.
# Leaks count as errors when definite; the only ones suppressed are inside SDL_mixer's module
# player and libX11, each explained in the suppressions file. Exit status 0 when every run
# ended normally with 0 errors.
set -u
if [ $# -lt 4 ]; then
    echo "usage: $0 GAME HARNESS BOT SUPPRESSIONS [dummy|x11...]" >&2
    exit 2
fi
game=$(readlink -f "$1") harness=$(readlink -f "$2") bot=$(readlink -f "$3") supp=$(readlink -f "$4")
shift 4
drivers=${*:-dummy x11}
work=$(mktemp -d "${TMPDIR:-/tmp}/paxvalgrind-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

for driver in $drivers; do
    # The states the run must go through, as a pattern: a level-over, the game-over screen,
    # the title and the end; for X11 a level start and play, the title and the end.
    wrap=() player=(PAX_BOT="$bot" PAX_BOT_ARG=lose-after=1) want='* 5 * 7 1 8 '
    if [ "$driver" = x11 ]; then
        # Fire on the first line, two seconds of play, escape to the title and out.
        printf '40 down space\n60 up space\n3000 down escape\n3050 up escape\n3500 down escape\n' >"$work/x11.script"
        player=(PAX_SCRIPT="$work/x11.script") want='* 3 4 1 8 '
        if ! command -v Xvfb >/dev/null; then
            echo "valgrind x11: skipped, Xvfb is not installed"
            continue
        fi
        wrap=("$(cd "$(dirname "$0")/../support" && pwd)/with_xvfb.sh" 640x480x16)
    fi
    log=$work/$driver.log trace=$work/$driver.trace
    start=$(date +%s)
    (cd "$(dirname "$game")" &&
        "${wrap[@]}" env -u PAXTERON_SCALE -u PAXTERON_FULLSCREEN SDL_VIDEODRIVER="$driver" SDL_AUDIODRIVER=dummy LD_PRELOAD="$harness" \
            "${player[@]}" PAX_FRAME_COST=2 PAX_MAX_SECONDS=0 \
            PAX_TRACE="$trace" \
            valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
                --show-leak-kinds=definite --num-callers=30 --suppressions="$supp" \
                --log-file="$log" "$game" >"$work/$driver.out" 2>"$work/$driver.err")
    rc=$?
    summary=$(grep -h "ERROR SUMMARY" "$log" | tail -1 | sed 's/^==[0-9]*== //')
    states=$(awk '{for (i = 1; i <= NF; i++) if ($i ~ /^GameState=/) print substr($i, 11)}' "$trace" | uniq | tr '\n' ' ')
    echo "valgrind $driver: exit $rc, $(wc -l <"$trace") frames in $(($(date +%s) - start)) s, states: $states"
    echo "valgrind $driver: $summary"
    grep -h -E "definitely lost:|suppressed:" "$log" | sed 's/^==[0-9]*== */    /'
    ok=1
    [ "$rc" -eq 0 ] || ok=0
    case $summary in "ERROR SUMMARY: 0 errors"*) ;; *) ok=0 ;; esac
    # shellcheck disable=SC2254
    case $states in $want) ;; *) ok=0; echo "valgrind $driver: the run missed a part of the game it is there for (states wanted: $want)" ;; esac
    if [ $ok -eq 0 ]; then
        status=1
        echo "valgrind $driver: FAILED; the log follows"
        cat "$work/$driver.err" "$log"
    fi
done
exit $status
