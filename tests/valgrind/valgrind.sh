#!/bin/bash
# valgrind.sh — a whole game of the real paxteron under valgrind's memcheck: 0 errors wanted.
#
# usage: valgrind.sh GAME HARNESS BOT SUPPRESSIONS [dummy|x11...]: GAME in its ready folder, the
# preloaded harness, the test player it loads, valgrind.supp, the drivers (default both; x11 under
# Xvfb, skipped without). docs/testing.md says what each run goes through. The harness's watchdog
# is off (PAX_MAX_SECONDS=0): its thread would still run at the exit. Definite leaks are errors.
set -euo pipefail
source "$(dirname "$0")/../support/checks.sh"
[ $# -ge 4 ] || { echo "usage: $0 GAME HARNESS BOT SUPPRESSIONS [dummy|x11...]" >&2; exit 2; }
game=$(readlink -f "$1") harness=$(readlink -f "$2") bot=$(readlink -f "$3") supp=$(readlink -f "$4")
shift 4
scratch valgrind
result=0
for driver in ${*:-dummy x11}; do
    # The states the run must pass: a level-over, the game over, the title, the end; for X11 (fire,
    # two seconds of play, escape twice) a level's start, play, the title, the end.
    wrap=() player=(PAX_BOT="$bot" PAX_BOT_ARG=lose-after=1) want='* 5 * 7 1 8 '
    if [ "$driver" = x11 ]; then
        command -v Xvfb >/dev/null || { echo "valgrind x11: skipped, Xvfb is not installed"; continue; }
        printf '40 down space\n60 up space\n3000 down escape\n3050 up escape\n3500 down escape\n' >"$work/x11.script"
        wrap=(with_xvfb 640x480x16) player=(PAX_SCRIPT="$work/x11.script") want='* 3 4 1 8 '
    fi
    log=$work/$driver.log trace=$work/$driver.trace start=$(date +%s) status=0
    (cd "$(dirname "$game")" && "${wrap[@]}" env -u PAXTERON_SCALE -u PAXTERON_FULLSCREEN SDL_VIDEODRIVER="$driver" \
        SDL_AUDIODRIVER=dummy LD_PRELOAD="$harness" "${player[@]}" PAX_FRAME_COST=2 PAX_MAX_SECONDS=0 PAX_TRACE="$trace" \
        valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \
            --num-callers=30 --suppressions="$supp" --log-file="$log" "$game" >"$work/$driver.out" 2>"$work/$driver.err") || status=$?
    summary=$(grep -h "ERROR SUMMARY" "$log" | tail -1 | sed 's/^==[0-9]*== //' || true)
    states=$(awk '{for (i = 1; i <= NF; i++) if ($i ~ /^GameState=/) print substr($i, 11)}' "$trace" | uniq | tr '\n' ' ' || true)
    echo "valgrind $driver: exit $status, $(wc -l <"$trace") frames in $(($(date +%s) - start)) s, states: $states"
    echo "valgrind $driver: $summary"
    grep -h -E "definitely lost:|suppressed:" "$log" | sed 's/^==[0-9]*== */    /' || true
    ok=1
    [ "$status" = 0 ] && [[ "$summary" == "ERROR SUMMARY: 0 errors"* ]] || ok=0
    # shellcheck disable=SC2053
    [[ "$states" == $want ]] || { ok=0; echo "valgrind $driver: the run missed a part of the game it is there for (states wanted: $want)"; }
    [ $ok = 1 ] || { result=1; echo "valgrind $driver: FAILED; the log follows"; cat "$work/$driver.err" "$log"; }
done
exit $result
