#!/bin/bash
# desktop_window_test.sh — the desktop window on a real X server (Xvfb): its size, name and icon
# for each setting, and what the X window really shows, against the frames the harness saves.
#
# Every window, and the whole screen, must show exactly the frame the harness saved of it
# (16 bits: the same 5-6-5 values). Then, on a 1920x1080 screen of depth 24 (an ordinary
# desktop's):
#   - unset: the console's 400x240 window, named "Paxteron", with an icon
#   - PAXTERON_SCALE=1: a 320x240 window showing the console's picture without its bands, the
#     very same colours on the screen
#   - PAXTERON_SCALE=3: a 960x720 window, named, with an icon, showing that picture enlarged
#     exactly 3 times (every pixel a 3x3 block)
#   - PAXTERON_SCALE=auto: the largest window that fits, 1280x960, the picture enlarged 4 times
#   - PAXTERON_FULLSCREEN=1 with a scale: the whole 1920x1080 screen, the picture enlarged 4
#     times, 1280x960 at (320, 60), black around it
#   - PAXTERON_SCALE=9: one line on standard error, and the console's window and picture
# and on two more screens: 1366x768x24, where "auto" gives 640x480; 1920x1080 at depth 16,
# where scale 3 shows the same enlarged picture.
#
# On both 1920x1080 screens (24 and 16 bits) a stretch of 175 frames at scale 3 follows: the
# animated title, the level's start and play with moving opponents and a claim. A flip there
# sends the X server only the rectangles that changed, so each frame the harness saves is
# compared with what the X server shows once the game has shown it (the harness holds the game
# until then): a rectangle missed or misplaced leaves stale pixels that the next frames show.
#
# Every run is the real game under the harness in virtual time, with SDL's X11 driver: the
# script saves the 100th frame (on the title) and then holds the game in the harness's wait, so
# that frame stays on the screen while the window is read (xdotool, xwininfo, xprop) and saved
# (ImageMagick's import, from the X server); then the game is ended by its process id. Standard
# output, written at the end, is the whole-program test's (desktop_test); standard error, written
# at once, is checked here.
#
# usage: desktop_window_test.sh PAXTERON READY_FOLDER PAXSHOT HARNESS_LIB
# Needs Xvfb, xdotool, xwininfo, xprop, ImageMagick (import).

set -u

if [ "${1:-}" != --inside ]; then
    for tool in Xvfb xdotool xwininfo xprop import; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/paxdesktop-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # The hang guard of each screen's part, three of them below ctest's own guard so that this
    # one reports a hang; a part takes a few seconds.
    guard=$((90 * ${PAX_GUARD_SCALE:-1}))
    # Each screen is an X server of the test's own (with_xvfb.sh: a free display, no reset
    # between clients).
    status=0
    for screen in 1920x1080x24 1366x768x24 1920x1080x16; do
        timeout -k 5 "$guard" "$(dirname "$0")/../support/with_xvfb.sh" "$screen" bash "$0" --inside "$screen" "$work" "$@"
        status=$?
        if [ "$status" = 124 ] || [ "$status" = 137 ]; then
            echo "FAIL: HANG GUARD: stopped after $guard s of real time; the test hung or this machine is far slower than the guard allows (PAX_GUARD_SCALE raises it)"
        fi
        [ "$status" = 0 ] || break
    done
    [ "$status" = 0 ] && echo "PASS"
    exit "$status"
fi
shift
screen=$1 work=$2 game=$3 ready=$4 paxshot=$5 harness=$6
suppressions=$(cd "$(dirname "$0")/.." && pwd)/harness/lsan.supp
pid=
# Waits for the game are hang guards, not checks: they allow far more than a slow machine needs
# (seconds; a game reaches its 100th frame in well under one).
waits=$((30 * ${PAX_GUARD_SCALE:-1}))

# Ends the game if it is still running (by its own process id). It is held in the harness's
# wait, where it reads no events: only SIGKILL ends it.
stop() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
    fi
    pid=
}
trap stop EXIT

# Reports a failure with what the game printed, and stops.
fail() {
    echo "FAIL: $screen: $*"
    echo "--- game stdout:"; cat "$work/out" 2>/dev/null
    echo "--- game stderr:"; cat "$work/err" 2>/dev/null
    exit 1
}

# Whether a saved frame is complete: SDL writes a BMP's file size into its header last.
complete() {
    [ -s "$1" ] && [ "$(od -An -t u4 -j 2 -N 4 "$1" | tr -d ' ')" = "$(stat -c %s "$1")" ]
}

# Starts the game on the script $work/script with the harness's hang guard GUARD (seconds) and
# the given settings (NAME=value, or -u NAME); sets pid.
launch() {
    local guard=$1
    shift
    (cd "$ready" && exec env -u PAXTERON_SCALE -u PAXTERON_FULLSCREEN "$@" SDL_VIDEODRIVER=x11 \
        SDL_AUDIODRIVER=dummy LD_PRELOAD="$harness" PAX_SCRIPT="$work/script" PAX_MAX_SECONDS="$guard" \
        LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0" \
        "$game") >"$work/out" 2>"$work/err" &
    pid=$!
}

# Waits until the game has saved the frame FILE, which WHAT names in a failure.
await() {
    local file=$1 what=$2
    for _ in $(seq "$((100 * waits))"); do
        complete "$file" && return 0
        kill -0 "$pid" 2>/dev/null || fail "$what: the game ended before it"
        sleep 0.01
    done
    fail "hang guard: $what: not saved within $waits s"
}

# Starts the game with the given settings (NAME=value, or -u NAME) and waits until its 100th
# frame is saved as NAME.bmp and held on the screen; sets pid and wid.
start() {
    local name=$1
    shift
    stop
    rm -f "$work/$name.bmp"
    printf 'f100 shot %s\nf100 wait %d\n' "$work/$name.bmp" $((1000 * waits)) >"$work/script"
    launch $((waits + 10)) "$@"
    await "$work/$name.bmp" "$name: the 100th frame"
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$wid" ] || fail "$name: no visible window of the game"
}

# Checks the window's size and place on the screen, its name and its icon.
window() {
    local name=$1 size=$2 place=$3 info
    info=$(xwininfo -id "$wid") || fail "$name: xwininfo failed"
    local w h x y
    w=$(sed -n 's/^ *Width: //p' <<<"$info")
    h=$(sed -n 's/^ *Height: //p' <<<"$info")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    [ "${w}x$h" = "$size" ] || fail "$name: the window is ${w}x$h, not $size"
    [ -z "$place" ] || [ "$x,$y" = "$place" ] || fail "$name: the window is at $x,$y, not $place"
    [ "$(xdotool getwindowname "$wid")" = Paxteron ] || fail "$name: the window is named '$(xdotool getwindowname "$wid")'"
    local hints
    hints=$(xprop -id "$wid" WM_HINTS) || fail "$name: xprop failed"
    grep -q "bitmap id # to use for icon" <<<"$hints" && grep -q "bitmap id # of mask for icon" <<<"$hints" ||
        fail "$name: the window has no icon with a mask: $hints"
}

# Saves what the X server shows of a window (or of the whole screen, "root") as NAME-x.bmp,
# once it shows the frame the harness saved as NAME.bmp: the harness saves a frame just before
# it hands it to SDL's flip. "565" compares the colours as 5-6-5 values (a 16-bit screen read by
# ImageMagick, which fills in the low bits).
capture() {
    local name=$1 window=$2 compare=enlarged said=
    [ "${3:-}" = 565 ] && compare=enlarged565
    for _ in $(seq "$((10 * waits))"); do
        import -window "$window" "BMP3:$work/$name-x.bmp" 2>/dev/null || fail "$name: import failed"
        said=$("$paxshot" "$compare" "$work/$name-x.bmp" "$work/$name.bmp" 1 0 0) && return 0
        sleep 0.1
    done
    fail "$name: the screen did not show the saved frame within $waits s: $said"
}

# The stretch of frames compared one by one: the animated title, the press of fire, the level's
# start (its areas flashing), and play: the marker leaves the starting line, draws a U below it
# and closes it, which claims the area inside; the opponents move all the while. The cut is the
# one this field allows: the game is deterministic, and the trace shows the claim was made.
stretch_keys='f101 down space
f103 up space
f235 down space
f235 down down
f255 up down
f255 down right
f285 up right
f285 down up
f310 up up
f310 up space'
stretch_frames() {
    seq 61 100          # the title, every frame
    seq 101 4 227       # the level's start
    seq 228 330         # play, every frame, through the claim at about frame 305
}

# Plays the stretch with the settings given and compares every frame the harness saves with
# what the X server shows of the window once the game has shown it: the harness holds the game
# after that frame until the comparison is done. "565" compares as 5-6-5 values. Each frame
# must match at once; nothing is waited for but the game reaching the frame.
stretch() {
    local name=$1 compare=$2 f said
    shift 2
    stop
    mkdir -p "$work/$name"
    {
        echo "$stretch_keys"
        for f in $(stretch_frames); do
            printf 'f%d shot %s\nf%d hold %s\n' "$f" "$work/$name/$f.bmp" "$f" "$work/$name/$f.go"
        done
        printf 'f340 quit\nf350 quit\n'
    } >"$work/script"
    launch $((20 * waits)) "$@" PAX_TRACE="$work/$name.trace"
    local count=0
    for f in $(stretch_frames); do
        await "$work/$name/$f.bmp" "$name: frame $f"
        if [ "$count" = 0 ]; then
            wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
            [ -n "$wid" ] || fail "$name: no visible window of the game"
        fi
        import -window "$wid" "BMP3:$work/$name/$f-x.bmp" 2>/dev/null || fail "$name: frame $f: import failed"
        said=$("$paxshot" "$compare" "$work/$name/$f-x.bmp" "$work/$name/$f.bmp" 1 0 0) ||
            fail "$name: frame $f: the window does not show the frame the game showed: $said"
        rm -f "$work/$name/$f.bmp" "$work/$name/$f-x.bmp"
        touch "$work/$name/$f.go"
        count=$((count + 1))
    done
    wait "$pid"
    local status=$?
    pid=
    [ "$status" = 0 ] || fail "$name: the game ended with status $status"
    [ ! -s "$work/err" ] || fail "$name: unexpected standard error"
    # The stretch held what it is meant to: title frames, play frames, and a claim in them.
    local trace=$work/$name.trace
    grep -q '^frame=100 .* GameState=1 ' "$trace" || fail "$name: frame 100 is not the title's"
    grep -q '^frame=300 .* GameState=4 ' "$trace" || fail "$name: frame 300 is not play"
    grep -q '^frame=330 .* numPixelFill=[1-9]' "$trace" || fail "$name: no area claimed by frame 330"
    echo "$name: $count frames of the title, the level's start and play with a claim, each as the X server shows it"
}

# paxshot enlarged, failing with what it printed.
enlarged() {
    local what=$1 said
    shift
    said=$("$paxshot" enlarged "$@") || fail "$what: $said"
}

if [ "$screen" = 1920x1080x24 ]; then
    start console
    window console 400x240 ""
    capture console "$wid"
    [ ! -s "$work/err" ] || fail "console: unexpected standard error"
    echo "unset: 400x240 window named Paxteron with an icon, showing the saved frame"

    start scale1 PAXTERON_SCALE=1
    window scale1 320x240 ""
    capture scale1 "$wid"
    enlarged "scale 1 against the console's picture" "$work/scale1-x.bmp" "$work/console.bmp" 1 0 0 40 0 320 240
    echo "scale 1: 320x240 window showing the console's picture in the console's colours"

    start scale3 PAXTERON_SCALE=3
    window scale3 960x720 ""
    capture scale3 "$wid"
    enlarged "scale 3 against the scale-1 picture" "$work/scale3-x.bmp" "$work/scale1.bmp" 3 0 0
    [ ! -s "$work/err" ] || fail "scale 3: unexpected standard error"
    echo "scale 3: 960x720 window named Paxteron with an icon, the picture enlarged exactly 3 times"

    start auto PAXTERON_SCALE=auto
    window auto 1280x960 ""
    capture auto "$wid"
    enlarged "auto against the scale-1 picture" "$work/auto-x.bmp" "$work/scale1.bmp" 4 0 0
    echo "auto on 1920x1080: 1280x960 window, the picture enlarged 4 times"

    start full PAXTERON_SCALE=3 PAXTERON_FULLSCREEN=1
    window full 1920x1080 0,0
    capture full root
    enlarged "the whole screen against the scale-1 picture" "$work/full-x.bmp" "$work/scale1.bmp" 4 320 60
    enlarged "the saved full-screen frame" "$work/full.bmp" "$work/scale1.bmp" 4 320 60
    echo "full screen on 1920x1080: the picture enlarged 4 times, 1280x960 at (320, 60), black around it"

    start bad PAXTERON_SCALE=9
    window bad 400x240 ""
    capture bad "$wid"
    enlarged "a bad value: the window against the console's" "$work/bad-x.bmp" "$work/console.bmp" 1 0 0
    [ "$(cat "$work/err")" = "PAXTERON_SCALE=9: expected 1 to 8 or auto; using the console's 400x240 screen" ] ||
        fail "a bad value: standard error is not the one line"
    echo "PAXTERON_SCALE=9: one line on standard error, the console's window and picture"

    stretch stretch24 enlarged PAXTERON_SCALE=3
elif [ "$screen" = 1366x768x24 ]; then
    start small PAXTERON_SCALE=auto
    window small 640x480 ""
    capture small "$wid"
    enlarged "auto on 1366x768 against the scale-1 picture" "$work/small-x.bmp" "$work/scale1.bmp" 2 0 0
    echo "auto on 1366x768: 640x480 window, the picture enlarged 2 times"
else
    start deep16 PAXTERON_SCALE=3
    window deep16 960x720 ""
    capture deep16 "$wid" 565
    enlarged "scale 3 on a 16-bit screen: the saved frame against the scale-1 picture" "$work/deep16.bmp" "$work/scale1.bmp" 3 0 0
    echo "scale 3 on a 16-bit screen: 960x720 window, the same picture enlarged exactly 3 times"

    stretch stretch16 enlarged565 PAXTERON_SCALE=3
fi
stop
exit 0
