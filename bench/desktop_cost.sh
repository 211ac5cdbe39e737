#!/bin/bash
# desktop_cost.sh — what the desktop window costs the machine: the game's CPU time and the X
# server's while it runs, side by side with KBounce (KDE's game of the same genre) when that is
# installed. Run on demand; it is no test.
#
# usage: bench/desktop_cost.sh [READY_DIR]
#   READY_DIR  the game's ready folder (paxteron, gfx/, sound/); default build/game
# Environment: PAX_RUNS=n runs (default 3), PAX_SECONDS=s per measurement (default 10).
# Needs Xvfb and xdotool (tests' packages); KBounce is measured only where /usr/games/kbounce
# (or kbounce on the PATH) exists, with dbus-run-session for its session bus.
#
# One Xvfb at 1920x1080x24 serves every measurement. Each game runs in a 960x720 window
# (PAXTERON_SCALE=3; KBounce with -qwindowgeometry 960x720) with the dummy audio driver for
# Paxteron (SDL_mixer still mixes the music) and whatever sound KBounce finds. A measurement
# reads utime + stime of the game's process (all its threads) and of the X server from
# /proc/PID/stat over PAX_SECONDS, after 2 s to settle, and gives each as a share of one core.
# Paxteron: the title, then play (fire pressed in the title, the player left standing);
# KBounce: its welcome screen, then a running game (a click on the welcome screen). The runs
# interleave (Paxteron, KBounce, Paxteron, ...), and the table gives the lowest and highest of
# each figure over the runs.

set -u
root=$(cd "$(dirname "$0")/.." && pwd)
ready=$(cd "${1:-$root/build/game}" && pwd) || exit 2
[ -x "$ready/paxteron" ] || { echo "no $ready/paxteron: build the game first" >&2; exit 2; }
runs=${PAX_RUNS:-3}
seconds=${PAX_SECONDS:-10}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (apt-get install xvfb xdotool)" >&2; exit 2; }
done
kbounce=$(command -v kbounce || { [ -x /usr/games/kbounce ] && echo /usr/games/kbounce; })
if [ -n "$kbounce" ] && ! command -v dbus-run-session >/dev/null; then
    echo "KBounce skipped: dbus-run-session (package dbus) is missing"
    kbounce=
fi
[ -n "$kbounce" ] || echo "KBounce skipped: kbounce is not installed (apt-get install kbounce)"

work=$(mktemp -d "${TMPDIR:-/tmp}/paxcost-XXXXXX")
xpid= gpid=
cleanup() {
    [ -n "$gpid" ] && kill -KILL "$gpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 2; }
export DISPLAY=:$(cat "$work/display")
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
hz=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}

# Measures process PID and the X server over the measuring time; appends "NAME game x" to the
# results, as per mille of one core.
measure() {
    local name=$1 pid=$2 g0 x0 g1 x1
    sleep 2
    g0=$(ticks "$pid") x0=$(ticks "$xpid")
    sleep "$seconds"
    g1=$(ticks "$pid") x1=$(ticks "$xpid")
    kill -0 "$pid" 2>/dev/null || { echo "$name: the game ended while it was measured" >&2; exit 2; }
    echo "$name $(( (g1 - g0) * 1000 / (hz * seconds) )) $(( (x1 - x0) * 1000 / (hz * seconds) ))" >>"$work/results"
}

# The visible window of process PID, waited for (a hang guard of 30 s).
window_of() {
    local w
    for _ in $(seq 300); do
        w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return; }
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    echo "no window of process $1" >&2
    exit 2
}

paxteron() {
    (cd "$ready" && PAXTERON_SCALE=3 PAXTERON_FULLSCREEN= SDL_AUDIODRIVER=dummy exec ./paxteron) >/dev/null 2>&1 &
    gpid=$!
    local w
    w=$(window_of "$gpid")
    measure "Paxteron title" "$gpid"
    xdotool mousemove --window "$w" 480 360 key --window "$w" space 2>/dev/null
    measure "Paxteron play" "$gpid"
    # In play a quit only goes back to the title: the figures are taken, so it is simply ended.
    kill -KILL "$gpid"
    wait "$gpid" 2>/dev/null
    gpid=
}

kbounce() {
    dbus-run-session -- "$kbounce" -qwindowgeometry 960x720+0+0 >/dev/null 2>&1 &
    local session=$! pid= w
    for _ in $(seq 300); do
        pid=$(pgrep -P "$session" -x kbounce)
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "KBounce did not start" >&2; exit 2; }
    gpid=$pid
    w=$(window_of "$pid")
    sleep 1
    measure "KBounce welcome" "$pid"
    xdotool mousemove --window "$w" 480 360 click 1 2>/dev/null
    measure "KBounce game" "$pid"
    kill -KILL "$pid"
    wait "$session" 2>/dev/null
    gpid=
}

for run in $(seq "$runs"); do
    paxteron
    [ -n "$kbounce" ] && kbounce
done

# Lowest and highest of a column for one name, as "a.b–c.d %".
range() {
    awk -v name="$1" -v col="$2" '
        { n = $1 " " $2 } n == name { v = $(col + 2); if (!seen++ || v < lo) lo = v; if (v > hi || seen == 1) hi = v }
        END { printf "%.1f–%.1f %%", lo / 10, hi / 10 }' "$work/results"
}
total() {
    awk -v name="$1" '
        { n = $1 " " $2 } n == name { v = $3 + $4; if (!seen++ || v < lo) lo = v; if (v > hi || seen == 1) hi = v }
        END { printf "%.1f–%.1f %%", lo / 10, hi / 10 }' "$work/results"
}
echo "One Xvfb 1920x1080x24, 960x720 windows, utime+stime from /proc over $seconds s, share of one core,"
echo "lowest–highest of $runs interleaved runs ($(nproc) cores, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)):"
echo
echo "| | game | X server | total |"
echo "|---|---:|---:|---:|"
for name in "Paxteron title" "Paxteron play" "KBounce welcome" "KBounce game"; do
    grep -q "^$name " "$work/results" || continue
    echo "| $name | $(range "$name" 1) | $(range "$name" 2) | $(total "$name") |"
done
