#!/bin/bash
# screenshots.sh — the README's screenshots of the real game: the title, a play frame just after
# a claim, and the level-over sequence with its fireworks, as 320x240 PNGs.
#
# usage: tools/screenshots.sh BUILD_DIR [OUT_DIR]
#   BUILD_DIR  a native build with the tests and benchmarks (game/paxteron and its data,
#              tests/libpaxharness.so, bench/libmemory_bot.so)
#   OUT_DIR    where title.png, play.png and levelover.png land (default BUILD_DIR/screenshots)
# Needs ImageMagick (convert). The copies that README shows live in docs/screenshots/:
# tools/screenshots.sh build docs/screenshots renews them.
#
# The game runs with the dummy drivers under the preloaded harness in virtual time, so every
# run with the same input is the same game: a first run finds where things happen (the first
# play frame and the marker's place, the start of the level-over), a second one with the same
# input saves the frames (the harness's "shot", the real 400x240 screen; the game's picture is
# cut out at (40, 0)).
#   title, play  fire on the first menu line, then one cut: a loop out of the starting area that
#                closes on its own trail 40 pixels out (up, right, down, left, or left, down,
#                right, up, whichever side has room), saved shortly after the claim
#   levelover    the level is won by bench/memory_bot, which sets the claimed percentage; saved
#                just after 9 s into the sequence, when the count reaches 91 % and fireworks fly

set -u
build=${1:?usage: screenshots.sh BUILD_DIR [OUT_DIR]}
build=$(cd "$build" && pwd) || exit 1
out=${2:-$build/screenshots}
game=$build/game
harness=$build/tests/libpaxharness.so
bot=$build/bench/libmemory_bot.so
for need in "$game/paxteron" "$harness" "$bot"; do
    [ -e "$need" ] || { echo "missing $need: build it first" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/paxshots-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The console's screen, whatever the desktop settings of the caller.
unset PAXTERON_SCALE PAXTERON_FULLSCREEN

# Runs the game with a script (and optionally a bot); the trace goes to $work/NAME.trace.
run() {
    local name=$1 script=$2
    shift 2
    printf '%s' "$script" >"$work/$name.script"
    (cd "$game" && env LD_PRELOAD="$harness" PAX_SCRIPT="$work/$name.script" \
        PAX_TRACE="$work/$name.trace" PAX_SHOT_DIR="$work" PAX_MAX_SECONDS=120 "$@" \
        ./paxteron >"$work/$name.out" 2>&1) ||
        { echo "the $name run failed:" >&2; tail -5 "$work/$name.out" >&2; exit 1; }
}

# Prints the columns named after the first trace line that matches an awk condition.
first() {
    awk -v want="$2" '{
            delete v
            for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
            if ('"$3"') { n = split(want, w, " "); s = ""; for (i = 1; i <= n; i++) s = s v[w[i]] " "; print s; exit }
        }' "$1"
}

# Cuts the game's 320x240 picture out of a saved 400x240 screen into a PNG.
save() {
    [ -s "$work/$1.bmp" ] || { echo "no $1 frame was saved" >&2; exit 1; }
    convert "$work/$1.bmp" -crop 320x240+40+0 +repage "$out/$1.png" || exit 1
    echo "$out/$1.png"
}

# --- the title and a play frame after one claim ---------------------------------------------------
title='1500 shot title.bmp
1600 down space
1700 up space
'
run probe "$title"'9000 quit
9100 quit
'
read -r start px py < <(first "$work/probe.trace" "tick playerx playery" 'v["GameState"] == 4')
[ -n "${start:-}" ] || { echo "the game never reached play" >&2; exit 1; }
# Prints the script lines of a cut from tick T: each leg "KEY:PIXELS" held in turn, then fire
# let go, the shot and the quit. A step is one pixel a frame and frames come two every 16 ms, so
# a leg gets 8 ms a pixel and a little more; the last is long enough to meet the first leg.
legs() {
    local t=$1 key ms
    shift
    for leg in "$@"; do
        key=${leg%:*} ms=$((${leg#*:} * 8 + 8))
        echo "$t down $key"
        echo "$((t + ms)) up $key"
        t=$((t + ms + 8))
    done
    echo "$t up space"
    echo "$((t + 400)) shot play.bmp"
    echo "$((t + 1000)) quit"
    echo "$((t + 1100)) quit"
}
t=$((start + 100))
if [ "$py" -ge 45 ] && [ "$px" -le 275 ]; then
    cut="$t down space
$(legs $((t + 20)) up:40 right:40 down:20 left:60)"
elif [ "$px" -ge 45 ] && [ "$py" -le 195 ]; then
    cut="$t down space
$(legs $((t + 20)) left:40 down:40 right:20 up:60)"
else
    echo "the starting area leaves no room for the cut: the play frame shows no claim" >&2
    cut="$((t + 400)) shot play.bmp
$((t + 1000)) quit
$((t + 1100)) quit"
fi
run shots "$title$cut
"
save title
save play

# --- the level-over sequence with fireworks ------------------------------------------------------
run won '' PAX_BOT="$bot" PAX_MAX_TICKS=1200000
read -r over < <(first "$work/won.trace" "tick" 'v["GameState"] == 5')
[ -n "${over:-}" ] || { echo "no level was won" >&2; exit 1; }
run won2 "$((over + 9080)) shot levelover.bmp
" PAX_BOT="$bot" PAX_MAX_TICKS=1200000
save levelover
