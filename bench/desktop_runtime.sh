#!/bin/bash
# desktop_runtime.sh — the real program's CPU use in play on a virtual X server (Xvfb, 1920x1080)
# at each depth asked for: the console's 400x240 mode and the desktop window at several scales.
# usage: [PAX_RUNS=n] [PAX_SETTINGS="…"] bench/desktop_runtime.sh BUILD_DIR [DEPTH...]   (docs/performance.md)
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
pax_bench_build "${1:?usage: desktop_runtime.sh BUILD_DIR [DEPTH...]}" game/paxteron tests/libpaxharness.so bench/runstat
shift
pax_tools Xvfb=xvfb
pax_scratch desktop
runs=${PAX_RUNS:-3}
depths=${*:-24 16}
# min A [B], max A [B]: the lower and the higher of the two (A alone: A).
min() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }
max() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a > b ? a : b) }'; }

echo "CPU use over 10 s of play (real clock, X11 video on Xvfb 1920x1080, dummy audio, music playing),"
echo "utime + stime of all threads from /proc, lowest and highest of $runs runs:"
for depth in $depths; do
    pax_xvfb "1920x1080x$depth"
    echo "${depth}-bit screen:"
    for setting in ${PAX_SETTINGS:-console 1 3 auto fullscreen}; do
        case $setting in
            console)    env=(-u PAXTERON_SCALE -u PAXTERON_FULLSCREEN) size="400x240 window" ;;
            fullscreen) env=(PAXTERON_SCALE=auto PAXTERON_FULLSCREEN=1) size="1920x1080 full screen" ;;
            auto)       env=(-u PAXTERON_FULLSCREEN PAXTERON_SCALE=auto) size=auto ;;
            *)          env=(-u PAXTERON_FULLSCREEN PAXTERON_SCALE="$setting") size="$((320 * setting))x$((240 * setting)) window" ;;
        esac
        lo= hi= mlo= mhi=
        for n in $(seq "$runs"); do
            pax_play_cpu "$depth-$setting-$n" "${env[@]}" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
            lo=$(min "$cpu_all" $lo) hi=$(max "$cpu_all" $hi) mlo=$(min "$cpu_main" $mlo) mhi=$(max "$cpu_main" $mhi)
        done
        line=$(printf '  %-11s %-22s %5.2f - %5.2f %% of one core (game thread %5.2f - %5.2f %%), %s frames' \
            "$setting" "($size)" "$lo" "$hi" "$mlo" "$mhi" "$cpu_frames")
        if [ "$setting" = 3 ] && [ "$depth" = 24 ]; then goal "$hi" 5; line="$line -- goal <= 5 %: $said"; fi
        echo "$line"
    done
    kill "$xpid" && wait "$xpid" 2>/dev/null
    xpid=
done
exit $missed
