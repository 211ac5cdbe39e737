#!/bin/bash
# screenshots.sh — the README's screenshots of the real game as 320x240 PNGs: the title, a play
# frame just after a claim, the level-over with its fireworks (how: docs/soundtrack.md).
# usage: tools/screenshots.sh BUILD_DIR [OUT_DIR]     (default OUT_DIR: BUILD_DIR/screenshots)
set -u
source "$(dirname "$0")/../bench/common.sh"
pax_bench_build "${1:?usage: screenshots.sh BUILD_DIR [OUT_DIR]}" game/paxteron tests/libpaxharness.so bench/libmemory_bot.so
pax_tools convert=imagemagick
out=${2:-$build/screenshots}
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
pax_scratch shots
pax_console
bot=(PAX_BOT="$build/bench/libmemory_bot.so" PAX_MAX_TICKS=1200000)

# run NAME SCRIPT [ENV...]: the game under the harness in virtual time; its trace in $work/NAME.trace.
run() {
    printf '%s' "$2" >"$work/$1.script"
    (cd "$build/game" && env LD_PRELOAD="$build/tests/libpaxharness.so" PAX_SCRIPT="$work/$1.script" \
        PAX_TRACE="$work/$1.trace" PAX_SHOT_DIR="$work" PAX_MAX_SECONDS=120 "${@:3}" ./paxteron >"$work/$1.out" 2>&1) ||
        { echo "the $1 run failed:" >&2; tail -5 "$work/$1.out" >&2; exit 2; }
}

# Cuts the game's 320x240 picture out of a saved 400x240 screen at (40, 0) into a PNG.
save() {
    [ -s "$work/$1.bmp" ] || { echo "no $1 frame was saved" >&2; exit 2; }
    convert "$work/$1.bmp" -crop 320x240+40+0 +repage "$out/$1.png" && echo "$out/$1.png" || exit 2
}

# cut T [LEG...]: the script from tick T: fire held, each leg KEY:PIXELS in turn (a pixel a frame,
# two frames every 16 ms: 8 ms a pixel and a little more), fire let go; then the shot and the quit.
cut() {
    local t=$1 key ms
    if [ $# -gt 1 ]; then
        echo "$t down space"
        t=$((t + 20))
        for leg in "${@:2}"; do
            key=${leg%:*} ms=$((${leg#*:} * 8 + 8))
            printf '%s down %s\n%s up %s\n' $t $key $((t + ms)) $key
            t=$((t + ms + 8))
        done
        echo "$t up space"
    fi
    printf '%s shot play.bmp\n%s quit\n%s quit\n' $((t + 400)) $((t + 1000)) $((t + 1100))
}

title=$'1500 shot title.bmp\n1600 down space\n1700 up space\n'
run probe "$title"$'9000 quit\n9100 quit\n'
read -r start px py < <(pax_trace "$work/probe.trace" 'v["GameState"] == 4 { print v["tick"], v["playerx"], v["playery"]; exit }')
[ -n "${start:-}" ] || { echo "the game never reached play" >&2; exit 2; }
# One loop out of the starting area, closing on its own trail 40 pixels out, on the side with room.
if [ "$py" -ge 45 ] && [ "$px" -le 275 ]; then legs=(up:40 right:40 down:20 left:60)
elif [ "$px" -ge 45 ] && [ "$py" -le 195 ]; then legs=(left:40 down:40 right:20 up:60)
else
    echo "the starting area leaves no room for the cut: the play frame shows no claim" >&2
    legs=()
fi
run shots "$title$(cut $((start + 100)) "${legs[@]}")"$'\n'
save title
save play

# The level won by the bot, which sets the claimed percentage; saved just after 9 s into the
# level-over, when the count reaches 91 % and fireworks fly.
run won '' "${bot[@]}"
read -r over < <(pax_trace "$work/won.trace" 'v["GameState"] == 5 { print v["tick"]; exit }')
[ -n "${over:-}" ] || { echo "no level was won" >&2; exit 2; }
run won2 "$((over + 9080)) shot levelover.bmp"$'\n' "${bot[@]}"
save levelover
