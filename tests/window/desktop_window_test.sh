#!/bin/bash
# desktop_window_test.sh — the desktop window on real X servers (Xvfb): for each setting the
# window's size, place, name and icon, and that the X server shows exactly the frame the harness
# saved; on two screens a stretch of play compared frame by frame (docs/testing.md lists them).
# usage: desktop_window_test.sh PAXTERON READY_FOLDER PAXSHOT HARNESS_LIB
set -euo pipefail
source "$(dirname "$0")/../support/checks.sh"
if [ "${1:-}" != --inside ]; then
    needs Xvfb xdotool xwininfo xprop import
    scratch desktop
    # One X server per screen; each part's guard, three below ctest's, is far beyond its seconds.
    for screen in 1920x1080x24 1366x768x24 1920x1080x16; do
        with_xvfb "$screen" guarded 90 bash "$0" --inside "$screen" "$work" "$@"
    done
    echo PASS && exit
fi
screen=$2 work=$3 game=$4 ready=$5 paxshot=$6 harness=$7 fail_what=$2 fail_show=yes
trap end_game EXIT
waits=$(guard 30)   # seconds: hang guards; a game reaches its 100th frame in well under one
# Whether a saved frame is complete: SDL writes a BMP's file size into its header last.
complete() { [ -s "$1" ] && [ "$(od -An -t u4 -j 2 -N 4 "$1" | tr -d ' ')" = "$(stat -c %s "$1")" ]; }
# Starts the game on $work/script, the harness's guard SECONDS, SETTINGs NAME=value or -u NAME: launch SECONDS SETTING...
launch() {
    (cd "$ready" && exec env -u PAXTERON_SCALE -u PAXTERON_FULLSCREEN "${@:2}" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        LD_PRELOAD="$harness" PAX_SCRIPT="$work/script" PAX_MAX_SECONDS="$1" LSAN_OPTIONS="$pax_lsan" "$game") >"$work/out" 2>"$work/err" &
    pid=$!
}
# Waits until the game has saved the frame FILE; WHAT names it: await FILE WHAT.
saved() { complete "$1" || { running || fail "$2: the game ended before it"; false; }; }
await() { poll_every=0.01 poll "$((100 * waits))" saved "$1" "$2" || fail "hang guard: $2: not saved within $waits s"; }
# Sets wid to the game's window.
find_window() { wid=$(window_of "$pid"); [ -n "$wid" ] || fail "$1: no visible window of the game"; }
# Whether X window WINDOW shows the saved frame BASE.bmp, read into BASE-x.bmp (sets said): shows WINDOW BASE COMPARE.
shows() { import -window "$1" "BMP3:$2-x.bmp" 2>/dev/null || fail "$2: import failed"; said=$("$paxshot" "$3" "$2-x.bmp" "$2.bmp" 1 0 0); }
# Starts the game with the SETTINGs holding its 100th frame (NAME.bmp) on the screen; checks the window's SIZE,
# PLACE (x,y or ""), name and icon, and that WHERE (window, root, 565: the window in 5-6-5 values)
# shows the frame: view NAME SIZE PLACE WHERE SETTING...
view() {
    local name=$1 size=$2 place=$3 where=$4 info compare=enlarged target got at said=
    shift 4
    end_game
    printf 'f100 shot %s\nf100 wait %d\n' "$work/$name.bmp" $((1000 * waits)) >"$work/script"
    launch $((waits + 10)) "$@"
    await "$work/$name.bmp" "$name: the 100th frame"
    find_window "$name"
    info=$(xwininfo -id "$wid") || fail "$name: xwininfo failed"
    got=$(sed -n 's/^ *Width: //p; s/^ *Height: //p' <<<"$info" | paste -sd x)
    at=$(sed -n 's/^ *Absolute upper-left [XY]: *//p' <<<"$info" | paste -sd ,)
    [ "$got" = "$size" ] || fail "$name: the window is $got, not $size"
    [ -z "$place" ] || [ "$at" = "$place" ] || fail "$name: the window is at $at, not $place"
    [ "$(xdotool getwindowname "$wid")" = Paxteron ] || fail "$name: the window is named '$(xdotool getwindowname "$wid")'"
    info=$(xprop -id "$wid" WM_HINTS) || fail "$name: xprop failed"
    grep -q "bitmap id # to use for icon" <<<"$info" && grep -q "bitmap id # of mask for icon" <<<"$info" || fail "$name: the window has no icon with a mask: $info"
    target=$wid
    if [ "$where" = root ]; then target=root; elif [ "$where" = 565 ]; then compare=enlarged565; fi
    poll "$((10 * waits))" shows "$target" "$work/$name" "$compare" || fail "$name: the screen did not show the saved frame within $waits s: $said"
}
# paxshot enlarged, failing with what it printed: enlarged WHAT ARG...
enlarged() { local said; said=$("$paxshot" enlarged "${@:2}") || fail "$1: $said"; }
# The stretch: the animated title, fire, the level's start with its areas flashing, then play:
# the marker leaves the starting line, draws a U below it and closes it, claiming the area inside
# while the opponents move. The game is deterministic; the trace shows the claim was made.
stretch_keys='f101 down space\nf103 up space\nf235 down space\nf235 down down\nf255 up down\nf255 down right\nf285 up right\nf285 down up\nf310 up up\nf310 up space\n'
# The title, every frame; the level's start, every fourth; play, every frame through the claim.
stretch_frames() { seq 61 100; seq 101 4 227; seq 228 330; }
# Plays the stretch with the SETTINGs; after each frame the harness holds the game until the
# window, read at once, matches the saved frame (COMPARE: enlarged or enlarged565): stretch NAME COMPARE SETTING...
stretch() {
    local name=$1 compare=$2 f said count=0 trace=$work/$1.trace
    shift 2
    end_game
    mkdir -p "$work/$name"
    { printf '%b' "$stretch_keys"; for f in $(stretch_frames); do printf 'f%d shot %s\nf%d hold %s\n' "$f" "$work/$name/$f.bmp" "$f" "$work/$name/$f.go"; done
      printf 'f340 quit\nf350 quit\n'; } >"$work/script"
    launch $((20 * waits)) "$@" PAX_TRACE="$trace"
    for f in $(stretch_frames); do
        await "$work/$name/$f.bmp" "$name: frame $f"
        [ "$count" != 0 ] || find_window "$name"
        shows "$wid" "$work/$name/$f" "$compare" || fail "$name: frame $f: the window does not show the frame the game showed: $said"
        rm -f "$work/$name/$f.bmp" "$work/$name/$f-x.bmp" && touch "$work/$name/$f.go" && count=$((count + 1))
    done
    reap
    [ "$status" = 0 ] && [ ! -s "$work/err" ] || fail "$name: the game ended with status $status and standard error '$(cat "$work/err")'"
    grep -q '^frame=100 .* GameState=1 ' "$trace" || fail "$name: frame 100 is not the title's"
    grep -q '^frame=300 .* GameState=4 ' "$trace" || fail "$name: frame 300 is not play"
    grep -q '^frame=330 .* numPixelFill=[1-9]' "$trace" || fail "$name: no area claimed by frame 330"
    echo "$name: $count frames of the title, the level's start and play with a claim, each as the X server shows it"
}
# Each view: screen, name, window size and place, what is read, settings; the view it must show enlarged, from
# the X server's copy (x) or the saved frame, with paxshot's factor and place; standard error (-: any); message.
while IFS='|' read -r on name size place where settings against from args err message; do
    [ "$on" = "$screen" ] || continue
    # shellcheck disable=SC2086
    view "$name" "$size" "$place" "$where" $settings
    if [ "$from" = x ]; then from=$name-x; else from=$name; fi
    # shellcheck disable=SC2086
    [ -z "$against" ] || enlarged "$name against $against" "$work/$from.bmp" "$work/$against.bmp" $args
    [ "$err" = - ] || [ "$(cat "$work/err")" = "$err" ] || fail "$name: standard error is not '$err'"
    [ "$name" != full ] || enlarged "the saved full-screen frame" "$work/full.bmp" "$work/scale1.bmp" $args
    echo "$message"
done <<'EOF'
1920x1080x24|console|400x240||window||||||unset: 400x240 window named Paxteron with an icon, showing the saved frame
1920x1080x24|scale1|320x240||window|PAXTERON_SCALE=1|console|x|1 0 0 40 0 320 240|-|scale 1: 320x240 window showing the console's picture in the console's colours
1920x1080x24|scale3|960x720||window|PAXTERON_SCALE=3|scale1|x|3 0 0||scale 3: 960x720 window named Paxteron with an icon, the picture enlarged exactly 3 times
1920x1080x24|auto|1280x960||window|PAXTERON_SCALE=auto|scale1|x|4 0 0|-|auto on 1920x1080: 1280x960 window, the picture enlarged 4 times
1920x1080x24|full|1920x1080|0,0|root|PAXTERON_SCALE=3 PAXTERON_FULLSCREEN=1|scale1|x|4 320 60|-|full screen on 1920x1080: the picture enlarged 4 times, 1280x960 at (320, 60), black around it
1920x1080x24|bad|400x240||window|PAXTERON_SCALE=9|console|x|1 0 0|PAXTERON_SCALE=9: expected 1 to 8 or auto; using the console's 400x240 screen|PAXTERON_SCALE=9: one line on standard error, the console's window and picture
1366x768x24|small|640x480||window|PAXTERON_SCALE=auto|scale1|x|2 0 0|-|auto on 1366x768: 640x480 window, the picture enlarged 2 times
1920x1080x16|deep16|960x720||565|PAXTERON_SCALE=3|scale1|saved|3 0 0|-|scale 3 on a 16-bit screen: 960x720 window, the same picture enlarged exactly 3 times
EOF
case $screen in
1920x1080x24) stretch stretch24 enlarged PAXTERON_SCALE=3 ;;
1920x1080x16) stretch stretch16 enlarged565 PAXTERON_SCALE=3 ;;
esac
