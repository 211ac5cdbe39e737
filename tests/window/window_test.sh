#!/bin/bash
# window_test.sh — the real game in a real X window: Xvfb, SDL's X11 driver, key presses through
# the X server (xdotool), screenshots of the root window (ImageMagick). No harness, real time.
#
# Checks: a 400x240 window whose picture has the 320x240 title at (40, 0) between black bands;
# the trembling (selected) menu line stays on its line while no key is pressed, and presses of
# down move it to the next line, wrapping from the third to the first; escape ends the program
# with status 0.
#
# usage: window_test.sh PAXTERON READY_FOLDER PAXSHOT
# Needs Xvfb, xdotool, ImageMagick (import, convert). There is no window manager, so the
# pointer is moved into the window first: with the server's default focus, keys go there.

set -u

if [ "${1:-}" != --inside ]; then
    for tool in Xvfb xdotool import convert; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
    done
    # The X server is the test's own (with_xvfb.sh: a free display, no reset between clients).
    # The hang guard of the whole test, below ctest's own so that this one reports it.
    guard=$((280 * ${PAX_GUARD_SCALE:-1}))
    timeout -k 5 "$guard" "$(dirname "$0")/../support/with_xvfb.sh" 640x480x24 bash "$0" --inside "$@"
    status=$?
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        echo "FAIL: HANG GUARD: stopped after $guard s of real time; the test hung or this machine is far slower than the guard allows (PAX_GUARD_SCALE raises it)"
    fi
    exit "$status"
fi
shift
game=$1 ready=$2 paxshot=$3
# A sanitized build reports the music the game leaves loaded at its end; see the file.
suppressions=$(cd "$(dirname "$0")/.." && pwd)/harness/lsan.supp
work=$(mktemp -d "${TMPDIR:-/tmp}/paxwindow-XXXXXX")
pid=
# Waits for the game are hang guards, not checks: they allow far more than a slow machine needs.
waits=$((300 * ${PAX_GUARD_SCALE:-1}))

# Ends the game if it is still running (by its own process id) and removes the scratch folder.
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Reports a failure with what the game printed, and stops (on standard error, as it may be
# called inside a command substitution).
fail() {
    {
        echo "FAIL: $*"
        echo "--- game stdout:"; cat "$work/out" 2>/dev/null
        echo "--- game stderr:"; cat "$work/err" 2>/dev/null
    } >&2
    exit 1
}

# Saves the window's part of the root window as a BMP.
shot() {
    import -window root "BMP3:$work/root.bmp" 2>/dev/null &&
        convert "$work/root.bmp" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "BMP3:$1"
}

# Prints the line (0..2) that trembles on one screenshot, or "-" when every line stands at its
# place (the selected line's shake is 0 one time in six). Fails when a line is missing or when
# two lines tremble at once.
trembling() {
    local shakes shake line found=-
    shot "$work/menu.bmp" || fail "screenshot failed"
    shakes=$("$paxshot" menu "$work/menu.bmp" "$ready/gfx/text.bmp") || fail "paxshot menu failed"
    case "$shakes" in *'?'*) fail "menu lines not in place: $shakes";; esac
    read -r -a shake <<<"$shakes"
    for line in 0 1 2; do
        if [ "${shake[$line]}" != 0 ]; then
            [ "$found" = - ] || fail "lines $found and $line tremble on the same screenshot"
            found=$line
        fi
    done
    echo "$found"
}

# Prints the selected line from eight screenshots while no key is pressed: it must be the same
# line on every one that shows a trembling line, and at least one must.
selected() {
    local found=- now
    for _ in 1 2 3 4 5 6 7 8; do
        now=$(trembling) || exit 1
        if [ "$now" != - ]; then
            [ "$found" = - ] || [ "$found" = "$now" ] || fail "the trembling line went from $found to $now by itself"
            found=$now
        fi
        sleep 0.05
    done
    [ "$found" != - ] || fail "no menu line trembled in 8 shots"
    echo "$found"
}

cd "$ready" || fail "no ready folder $ready"
env -u LD_PRELOAD -u PAXTERON_SCALE -u PAXTERON_FULLSCREEN SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0" \
    "$game" >"$work/out" 2>"$work/err" &
pid=$!

wid=
for _ in $(seq "$waits"); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended before it opened a window"
    sleep 0.1
done
[ -n "$wid" ] || fail "hang guard: no window within $((waits / 10)) s"
eval "$(xdotool getwindowgeometry --shell "$wid")"
if [ "$WIDTH" != 400 ] || [ "$HEIGHT" != 240 ]; then fail "window is ${WIDTH}x${HEIGHT}, not 400x240"; fi

# The title replaces the loading screen once every picture is loaded.
title=
for _ in $(seq "$waits"); do
    shot "$work/title.bmp" || fail "screenshot failed"
    if "$paxshot" picture "$work/title.bmp" "$ready/gfx/logo.bmp" 0 60 0 0 0 >/dev/null; then
        title=yes
        break
    fi
    sleep 0.1
done
[ -n "$title" ] || fail "hang guard: the logo did not appear at (40, 60) of the window within $((waits / 10)) s or more"
[ "$("$paxshot" size "$work/title.bmp")" = "400 240" ] || fail "screenshot is not 400x240"
"$paxshot" bands "$work/title.bmp" >/dev/null || fail "the bands beside the picture are not black"
if "$paxshot" picture "$work/title.bmp" "$ready/gfx/logo.bmp" 1 60 0 0 0 >/dev/null; then
    fail "the logo also matches one pixel to the right: the check cannot tell places apart"
fi
echo "title: 400x240 window, logo at (40, 60), black bands"

xdotool mousemove --window "$wid" 200 120 || fail "xdotool mousemove failed"
line=$(selected) || exit 1
[ "$line" = 0 ] || fail "the menu starts on line $line, not 0"
echo "trembling line: $line"

# A press of 50 ms spans at most one of the menu's samples (100 ms apart, plus a frame), so it
# moves the selection by one line or, when no sample fell inside it, not at all; then press again.
for press in 1 2 3; do
    before=$line
    want=$(((before + 1) % 3))
    moved=
    for attempt in $(seq 20); do
        xdotool keydown Down sleep 0.05 keyup Down || fail "xdotool key press failed"
        sleep 0.15
        line=$(selected) || exit 1
        if [ "$line" = "$want" ]; then moved=yes; break; fi
        [ "$line" = "$before" ] || fail "one 50 ms press of down moved the trembling line from $before to $line"
    done
    [ -n "$moved" ] || fail "20 presses of down never moved the trembling line off line $before"
    echo "press $press of down (after $attempt attempts): trembling line $before -> $line"
done

xdotool keydown Escape
for _ in $(seq "$waits"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
xdotool keyup Escape 2>/dev/null
kill -0 "$pid" 2>/dev/null && fail "hang guard: escape did not end the program within $((waits / 10)) s"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status after escape, not 0"
[ "$(cat "$work/out")" = "Wrapper SDL_SetVideoMode!" ] || fail "unexpected standard output"
echo "escape: exit status 0"
echo "PASS"
