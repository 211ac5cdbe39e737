#!/bin/bash
# window_test.sh — the real game in a real X window (Xvfb), in real time without the harness: its
# title, its menu under presses of down, escape (docs/testing.md says what it checks).
# usage: window_test.sh PAXTERON READY_FOLDER PAXSHOT
set -euo pipefail
source "$(dirname "$0")/../support/checks.sh"
if [ "${1:-}" != --inside ]; then
    needs Xvfb xdotool import convert
    with_xvfb 640x480x24 guarded 280 bash "$0" --inside "$@"; exit
fi
game=$2 ready=$3 paxshot=$4 fail_show=yes
scratch window
waits=$(guard 300)   # tenths of a second: hang guards far beyond what a slow machine needs
# Saves the window's part of the root window as a BMP.
shot() { import -window root "BMP3:$work/root.bmp" 2>/dev/null && convert "$work/root.bmp" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "BMP3:$1"; }
# Prints the line (0..2) that trembles on one screenshot, or "-" when every line stands still
# (the shake is 0 one time in six); fails for a missing line or two lines trembling at once.
trembling() {
    local shakes shake line found=-
    shot "$work/menu.bmp" || fail "screenshot failed"
    shakes=$("$paxshot" menu "$work/menu.bmp" "$ready/gfx/text.bmp") || fail "paxshot menu failed"
    [[ "$shakes" != *'?'* ]] || fail "menu lines not in place: $shakes"
    read -r -a shake <<<"$shakes"
    for line in 0 1 2; do
        if [ "${shake[$line]}" != 0 ]; then [ "$found" = - ] || fail "lines $found and $line tremble on the same screenshot"; found=$line; fi
    done
    echo "$found"
}
# Prints the selected line of eight shots with no key pressed: the same on every shot showing one, at least one.
selected() {
    local found=- now
    for _ in 1 2 3 4 5 6 7 8; do
        now=$(trembling) && sleep 0.05
        [ "$now" = - ] || [ "$found" = - ] || [ "$found" = "$now" ] || fail "the trembling line went from $found to $now by itself"
        [ "$now" = - ] || found=$now
    done
    [ "$found" != - ] || fail "no menu line trembled in 8 shots"
    echo "$found"
}
# Whether the game's window is shown (sets wid); whether it shows the title.
shown() { wid=$(window_of "$pid"); [ -n "$wid" ] || { running || fail "the game ended before it opened a window"; false; }; }
titled() { shot "$work/title.bmp" || fail "screenshot failed"; "$paxshot" picture "$work/title.bmp" "$ready/gfx/logo.bmp" 0 60 0 0 0 >/dev/null; }

cd "$ready" || fail "no ready folder $ready"
env -u LD_PRELOAD -u PAXTERON_SCALE -u PAXTERON_FULLSCREEN SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    LSAN_OPTIONS="$pax_lsan" "$game" >"$work/out" 2>"$work/err" &
pid=$! && poll "$waits" shown || fail "hang guard: no window within $((waits / 10)) s"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "${WIDTH}x$HEIGHT" = 400x240 ] || fail "window is ${WIDTH}x${HEIGHT}, not 400x240"
poll "$waits" titled || fail "hang guard: the logo did not appear at (40, 60) of the window within $((waits / 10)) s or more"
[ "$("$paxshot" size "$work/title.bmp")" = "400 240" ] || fail "screenshot is not 400x240"
"$paxshot" bands "$work/title.bmp" >/dev/null || fail "the bands beside the picture are not black"
! "$paxshot" picture "$work/title.bmp" "$ready/gfx/logo.bmp" 1 60 0 0 0 >/dev/null ||
    fail "the logo also matches one pixel to the right: the check cannot tell places apart"
echo "title: 400x240 window, logo at (40, 60), black bands"
# No window manager: the pointer in the window gives it the keys.
xdotool mousemove --window "$wid" 200 120 || fail "xdotool mousemove failed"
line=$(selected)
[ "$line" = 0 ] || fail "the menu starts on line $line, not 0"
# A press of 50 ms spans at most one of the menu's samples (100 ms apart): one line, or none.
for press in 1 2 3; do
    before=$line want=$(((line + 1) % 3))
    for attempt in $(seq 20); do
        xdotool keydown Down sleep 0.05 keyup Down sleep 0.15 || fail "xdotool key press failed"
        line=$(selected)
        [ "$line" != "$want" ] || break
        [ "$line" = "$before" ] || fail "one 50 ms press of down moved the trembling line from $before to $line"
    done
    [ "$line" = "$want" ] || fail "20 presses of down never moved the trembling line off line $before"
    echo "press $press of down (after $attempt attempts): trembling line $before -> $line"
done
xdotool keydown Escape && { poll "$waits" ended || true; } && { xdotool keyup Escape 2>/dev/null || true; }
ended || fail "hang guard: escape did not end the program within $((waits / 10)) s"
reap && [ "$status" = 0 ] || fail "exit status $status after escape, not 0"
[ "$(cat "$work/out")" = "Wrapper SDL_SetVideoMode!" ] || fail "unexpected standard output"
echo "escape: exit status 0; PASS"
