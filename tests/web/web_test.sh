#!/usr/bin/env bash
# web_test.sh — the web page's checks that need no browser (tests/web/checks.cmake runs them).
#
#   tests/web/web_test.sh session NAME WORK NATIVE_DIR
#       the native harness of NATIVE_DIR (a native build with the tests: game/paxteron,
#       tests/libpaxharness.so, the trace bot) plays session NAME into WORK/NAME: its trace,
#       its mixer log and saved screens, and session.txt, which tells web_test.mjs what to play
#   tests/web/web_test.sh download WEB_DIR
#       the page's download as its folder WEB_DIR/site holds it (the page, its scripts, the
#       program's .gz files), against its goal of 3.1 MB
set -u -o pipefail

fail() { echo "web: FAILED: $*"; exit 1; }

if [ "${1:-}" = download ] && [ $# -eq 2 ]; then
    total=0 sizes=""
    for f in index.html input.js loader.js audio.js paxteron.js.gz paxteron.wasm.gz paxteron.data.gz; do
        n=$(stat -c %s "$2/site/$f") || fail "no $2/site/$f"
        total=$((total + n))
        sizes="$sizes $f $((n / 1024)) KiB,"
    done
    echo "web: download:${sizes%,}; in all $total bytes (goal <= 3100000)"
    [ $total -le 3100000 ] || fail "the download exceeds its goal"
    # The zip holds the folder's files, index.html among them, at its root.
    zipped=$(cmake -E tar tf "$2/paxteron-web.zip" | sort) || fail "no readable $2/paxteron-web.zip"
    [ "$zipped" = "$(ls "$2/site" | sort)" ] || fail "paxteron-web.zip does not hold site/'s files at its root: $zipped"
    echo "web: paxteron-web.zip holds site/'s $(wc -l <<<"$zipped") files at its root"
    exit 0
fi
[ "${1:-}" = session ] && [ $# -eq 4 ] || { echo "usage: $0 session NAME WORK NATIVE_DIR | download WEB_DIR" >&2; exit 2; }
name=$2 dir=$3/$2 NATIVE_DIR=$4
for f in game/paxteron tests/libpaxharness.so tests/libpaxtracebot.so; do
    [ -f "$NATIVE_DIR/$f" ] || fail "$NATIVE_DIR/$f is missing (build $NATIVE_DIR with the tests)"
done
rm -rf "$dir" && mkdir -p "$dir/shots" || fail "cannot create $dir"

# One native run of the session, with a saved screen of frame SHOT (0: none): run_native SHOT [BOT BOT_ARG].
run_native() {
    local shot=$1 bot=${2:-} botArg=${3:-}
    cp "$dir/script.txt" "$dir/run.txt"
    [ "$shot" -gt 0 ] && echo "f$shot shot $dir/last.bmp" >>"$dir/run.txt"
    local env=(env -i PATH="$PATH" HOME="${HOME:-/}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
               PAX_SCRIPT="$dir/run.txt" PAX_TRACE="$dir/trace.txt" PAX_SOUNDLOG="$dir/sound.txt"
               PAX_SHOT_DIR="$dir/shots"
               PAX_TRACE_EXTRA="$PAX_TRACE_EXTRA" PAX_MAX_SECONDS=$((60 * ${PAX_GUARD_SCALE:-1})))
    [ -n "$bot" ] && env+=(PAX_BOT="$NATIVE_DIR/tests/$bot" PAX_BOT_ARG="$botArg")
    (cd "$NATIVE_DIR/game" && "${env[@]}" LD_PRELOAD="$NATIVE_DIR/tests/libpaxharness.so" ./paxteron \
        >"$dir/stdout.txt" 2>"$dir/stderr.txt") ||
        fail "the native $name session ended with status $? ($(tail -c 300 "$dir/stderr.txt"))"
    echo "$name ${bot:--} ${botArg:--}" >"$dir/session.txt"
}

# Fails unless the session shows a frame matching PATTERN: the comparison would prove little otherwise.
reaches() {
    grep -qE "$1" "$dir/trace.txt" || fail "the native $name session no longer reaches $2: the comparison would prove little"
}

# The bots' sessions save their screens every 100 frames, particles and all.
shots_until() {
    local f
    for ((f = 100; f <= $1; f += 100)); do printf 'f%d shot f%05d.bmp\n' "$f" "$f"; done >"$dir/script.txt"
}

case $name in
script)
    # The title's menu both ways, a game with moves and cuts, back to the title with Escape,
    # then the title's third line ends the program (SDL's quit event as a last resort). It runs
    # once more with its last frame saved.
    printf '%s\n' "200 down down" "300 up down" "400 down up" "500 up up" "700 down space" "800 up space" \
        "2200 down right" "2200 down space" "2900 up right" "2900 down down" "3500 up down" "3500 down left" \
        "4100 up left" "4100 up space" "4600 down escape" "4700 up escape" "5200 down down" "5300 up down" \
        "5500 down down" "5600 up down" "5900 down space" "6000 up space" "9000 quit" >"$dir/script.txt"
    run_native 0
    cp "$dir/trace.txt" "$dir/trace-first.txt"
    frames=$(wc -l <"$dir/trace.txt")
    run_native "$frames"
    cmp -s "$dir/trace.txt" "$dir/trace-first.txt" || fail "the saved screen changed the native trace"
    [ -f "$dir/last.bmp" ] || fail "the native session saved no screen of frame $frames"
    reaches " GameState=4 " "play" ;;
still)
    # The title alone, its frame 200 saved: the phone checks hold the page there and compare.
    echo "f210 quit" >"$dir/script.txt"
    run_native 200 ;;
play)
    # The console's comparison's bots, linked into the test variant: random play (cuts, claims,
    # henchmen, explosions, lost lives, game overs) and levels won in a row (the level-overs and
    # their fireworks).
    shots_until 12000
    run_native 0 libpaxtracebot.so "7 12000"
    reaches " GameState=7 " "a game over"
    reaches " active_particles=[1-9]" "an explosion" ;;
levels)
    shots_until 9000
    run_native 0 libpaxtracebot.so "3 9000 300"
    reaches " GameState=5 " "a level-over"
    reaches " level=3 " "level 3" ;;
*) fail "no session $name" ;;
esac
echo "web: the native $name session: $(wc -l <"$dir/trace.txt") frames"
