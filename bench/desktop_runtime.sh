#!/bin/bash
# desktop_runtime.sh — the real program's CPU use in play on an X display: the console's
# 400x240 mode and the desktop window at several scales, on a virtual X server (Xvfb) at each
# depth asked for.
#
# usage: bench/desktop_runtime.sh BUILD_DIR [DEPTH...]
#   BUILD_DIR  a native build with the tests and benchmarks (game/paxteron and its data,
#              tests/libpaxharness.so, bench/runstat)
#   DEPTH      screen depths to measure at (default: 24 16); the screen is 1920x1080
# Environment:
#   PAX_RUNS=n        runs per setting (default 3); the figures are the lowest and highest
#   PAX_SETTINGS="…"  the settings measured, from: console 1 2 3 4 auto fullscreen
#                     (default: console 1 3 auto fullscreen)
# Needs xvfb-run and xauth. Takes about 15 s per run. The exit status is 0 when the goal is met
# (at most 5 % of one core at scale 3 on a 24-bit screen, in every run), 1 when it is missed, 2
# when a measurement failed.
#
# Each run is measured as bench/runtime.sh measures the dummy driver: the game runs under the
# preloaded harness on the real clock with SDL's X11 video driver and the dummy audio driver
# (SDL_mixer still mixes the music); the harness presses fire in the title at 0.5 s, so play
# starts at about 1.6 s, and quits at 14 s. bench/runstat reads the user and system time of all
# the game's threads from /proc from 3 to 13 s after the start, and the harness's per-frame
# trace shows that every frame in that window was a play frame. The X server's own work (it
# copies every frame into its framebuffer) is another process and not counted.

set -u
if [ "${1:-}" = --inside ]; then
    shift
    inside=yes
else
    inside=
fi
build=${1:?usage: desktop_runtime.sh BUILD_DIR [DEPTH...]}
build=$(cd "$build" && pwd) || exit 2
shift
game=$build/game
harness=$build/tests/libpaxharness.so
runstat=$build/bench/runstat
for need in "$game/paxteron" "$harness" "$runstat"; do
    [ -e "$need" ] || { echo "missing $need: build it first" >&2; exit 2; }
done
runs=${PAX_RUNS:-3}
settings=${PAX_SETTINGS:-console 1 3 auto fullscreen}

if [ -z "$inside" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }
    depths=("$@")
    [ ${#depths[@]} -gt 0 ] || depths=(24 16)
    echo "CPU use over 10 s of play (real clock, X11 video on Xvfb 1920x1080, dummy audio, music playing),"
    echo "utime + stime of all threads from /proc, lowest and highest of $runs runs:"
    status=0
    for depth in "${depths[@]}"; do
        xvfb-run -a -s "-screen 0 1920x1080x$depth -noreset" bash "$0" --inside "$build" "$depth"
        s=$?
        [ $s -gt $status ] && status=$s
    done
    exit $status
fi

depth=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/paxdesktop-XXXXXX") || exit 2
trap 'rm -rf "$out"' EXIT
cd "$game" || exit 2
printf '500 down space\n600 up space\n14000 quit\n14300 quit\n' >"$out/cpu.script"
missed=0

# Measures one run of a setting; prints "all-threads-percent game-thread-percent".
measure() {
    local setting=$1 n=$2 env=()
    case $setting in
        console)    env=(-u PAXTERON_SCALE -u PAXTERON_FULLSCREEN) ;;
        fullscreen) env=(PAXTERON_SCALE=auto PAXTERON_FULLSCREEN=1) ;;
        *)          env=(-u PAXTERON_FULLSCREEN PAXTERON_SCALE="$setting") ;;
    esac
    "$runstat" --window 3 13 --report "$out/$n.txt" -- env "${env[@]}" LD_PRELOAD="$harness" \
        SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy PAX_CLOCK=real PAX_SCRIPT="$out/cpu.script" \
        PAX_TRACE="$out/$n.trace" ./paxteron >"$out/$n.out" 2>&1
    local status=$?
    [ "$status" = 0 ] || { echo "$setting: status $status" >&2; cat "$out/$n.txt" "$out/$n.out" >&2; exit 2; }
    local frames others
    read -r frames others < <(awk '{
            for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
            if (v["tick"] >= 3000 && v["tick"] < 13000) { n++; if (v["GameState"] != 4) o++ }
        } END { print n + 0, o + 0 }' "$out/$n.trace")
    [ "$frames" -gt 0 ] && [ "$others" = 0 ] ||
        { echo "$setting: $others of $frames frames in the window were not play frames" >&2; exit 2; }
    echo "$(sed -n 's/^window_cpu_percent=//p' "$out/$n.txt") $(sed -n 's/^window_main_thread_cpu_percent=//p' "$out/$n.txt") $frames"
}

# The window or screen size of a setting, from a run that only starts and quits.
sizeOf() {
    case $1 in
        console) echo "400x240 window" ;;
        fullscreen) echo "1920x1080 full screen" ;;
        auto) echo "auto" ;;
        *) echo "$((320 * $1))x$((240 * $1)) window" ;;
    esac
}

echo "${depth}-bit screen:"
for setting in $settings; do
    lo= hi= mlo= mhi= frames=
    for n in $(seq "$runs"); do
        read -r all main frames < <(measure "$setting" "$setting-$n") || exit 2
        [ -n "$all" ] || exit 2
        lo=$(awk -v a="$all" -v b="${lo:-$all}" 'BEGIN { print (a < b ? a : b) }')
        hi=$(awk -v a="$all" -v b="${hi:-$all}" 'BEGIN { print (a > b ? a : b) }')
        mlo=$(awk -v a="$main" -v b="${mlo:-$main}" 'BEGIN { print (a < b ? a : b) }')
        mhi=$(awk -v a="$main" -v b="${mhi:-$main}" 'BEGIN { print (a > b ? a : b) }')
    done
    line=$(printf '  %-11s %-22s %5.2f - %5.2f %% of one core (game thread %5.2f - %5.2f %%), %s frames' \
        "$setting" "($(sizeOf "$setting"))" "$lo" "$hi" "$mlo" "$mhi" "$frames")
    if [ "$setting" = 3 ] && [ "$depth" = 24 ]; then
        if awk -v v="$hi" 'BEGIN { exit !(v <= 5) }'; then line="$line -- goal <= 5 %: met"; else line="$line -- goal <= 5 %: NOT met"; missed=1; fi
    fi
    echo "$line"
done
exit $missed
