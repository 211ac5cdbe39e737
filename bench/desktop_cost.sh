#!/bin/bash
# desktop_cost.sh — what the desktop window costs the machine: the game's CPU time and the X
# server's while it runs, beside KBounce's where that is installed (how: docs/desktop-cost.md).
# usage: [PAX_RUNS=n] [PAX_SECONDS=s] bench/desktop_cost.sh [READY_DIR]    (default build/game)
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ready=$(cd "${1:-$PAX_ROOT/build/game}" && pwd) || exit 2
[ -x "$ready/paxteron" ] || { echo "no $ready/paxteron: build the game first" >&2; exit 2; }
runs=${PAX_RUNS:-3} seconds=${PAX_SECONDS:-10} hz=$(getconf CLK_TCK)
pax_tools Xvfb=xvfb xdotool
kbounce=$(command -v kbounce || { [ -x /usr/games/kbounce ] && echo /usr/games/kbounce; })
# A skipped KBounce is told in one line, with the one reason that holds.
if [ -z "$kbounce" ]; then echo "KBounce skipped: kbounce is not installed (apt-get install kbounce)"
elif ! command -v dbus-run-session >/dev/null; then kbounce=; echo "KBounce skipped: dbus-run-session (package dbus) is missing"
fi
pax_scratch cost
pax_xvfb 1920x1080x24
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# measure NAME: the game's (gpid) and the X server's CPU time over the measuring time, after 2 s
# to settle, appended to the results as "NAME game x" in per mille of one core.
measure() {
    sleep 2
    local g0=$(ticks "$gpid") x0=$(ticks "$xpid") g1 x1
    sleep "$seconds"
    g1=$(ticks "$gpid") x1=$(ticks "$xpid")
    kill -0 "$gpid" 2>/dev/null || { echo "$1: the game ended while it was measured" >&2; exit 2; }
    echo "$1 $(((g1 - g0) * 1000 / (hz * seconds))) $(((x1 - x0) * 1000 / (hz * seconds)))" >>"$work/results"
}

# play NAME SETTLE FIRST THEN INPUT...: measures the game (gpid) SETTLE s after its window shows,
# as "NAME FIRST", then after xdotool's INPUT into the window (WIN), as "NAME THEN"; ends it.
play() {
    local w= input=("${@:5}")
    for _ in $(seq 300); do
        w=$(xdotool search --onlyvisible --pid "$gpid" 2>/dev/null | head -1)
        [ -n "$w" ] || ! kill -0 "$gpid" 2>/dev/null && break
        sleep 0.1
    done
    [ -n "$w" ] || { echo "no window of process $gpid" >&2; exit 2; }
    sleep "$2"
    measure "$1 $3"
    xdotool mousemove --window "$w" 480 360 "${input[@]//WIN/$w}" 2>/dev/null
    measure "$1 $4"
    kill -KILL "$gpid"
    wait $gpid $session 2>/dev/null
    gpid=
}

for run in $(seq "$runs"); do
    (cd "$ready" && PAXTERON_SCALE=3 PAXTERON_FULLSCREEN= SDL_AUDIODRIVER=dummy exec ./paxteron) >/dev/null 2>&1 &
    gpid=$! session=
    # In play a quit only goes back to the title: once measured, the game is simply ended.
    play Paxteron 0 title play key --window WIN space
    [ -n "$kbounce" ] || continue
    dbus-run-session -- "$kbounce" -qwindowgeometry 960x720+0+0 >/dev/null 2>&1 &
    session=$!
    for _ in $(seq 300); do gpid=$(pgrep -P "$session" -x kbounce) && break; sleep 0.1; done
    [ -n "$gpid" ] || { echo "KBounce did not start" >&2; exit 2; }
    play KBounce 1 welcome game click 1
done

echo "One Xvfb 1920x1080x24, 960x720 windows, utime+stime from /proc over $seconds s, share of one core,"
echo "lowest–highest of $runs interleaved runs ($(nproc) cores, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)):"
echo
echo "| | game | X server | total |"
echo "|---|---:|---:|---:|"
# Each measurement's lowest and highest game, X server and total over the runs.
awk '{ n = $1 " " $2; v[1] = $3; v[2] = $4; v[3] = $3 + $4
       for (c = 1; c <= 3; c++) { if (!(n in seen) || v[c] < lo[n, c]) lo[n, c] = v[c]; if (!(n in seen) || v[c] > hi[n, c]) hi[n, c] = v[c] }
       seen[n] = 1 }
     END { split("Paxteron title,Paxteron play,KBounce welcome,KBounce game", names, ",")
           for (i = 1; i <= 4; i++) if (names[i] in seen) { n = names[i]; printf "| %s |", n
               for (c = 1; c <= 3; c++) printf " %.1f–%.1f %% |", lo[n, c] / 10, hi[n, c] / 10; print "" } }' "$work/results"
