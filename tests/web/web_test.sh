#!/usr/bin/env bash
# web_test.sh — proves the web page (scripts/web-build.sh) in headless Chromium.
#
#   tests/web/web_test.sh WEB_DIR NATIVE_DIR
#
# WEB_DIR is web-build.sh's folder (default build-web), NATIVE_DIR a native build with the tests
# (test.sh's build/: game/paxteron, tests/libpaxharness.so, the trace bot and libm_check). The native harness plays the
# scripted session first (its trace, its mixer log and a saved screen of its last frame); then
# web_test.mjs runs the page's checks against them (its header lists them) and prints the
# figures. puppeteer-core comes from npm (package.json), installed once into a cache of its
# own (PAX_WEB_TEST_CACHE, by default ~/.cache/paxteron-web-test); Chromium is Debian's, found
# on PATH or named by PAX_CHROMIUM.
set -u -o pipefail

PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$PAX_ROOT/scripts/setup.sh"
HERE="$PAX_ROOT/tests/web"
if [ $# -ne 2 ]; then
    echo "usage: $0 WEB_DIR NATIVE_DIR" >&2
    exit 2
fi
fail() { echo "web: FAILED: $*"; echo "web: 0 passed, 1 failed"; exit 1; }
WEB_DIR=$(cd "$1" 2>/dev/null && pwd) || fail "no $1"
NATIVE_DIR=$(cd "$2" 2>/dev/null && pwd) || fail "no $2"
for f in "$WEB_DIR/index.html" "$WEB_DIR/harness.html" "$WEB_DIR/paxteron.wasm" "$WEB_DIR/paxteron-harness.wasm" \
         "$WEB_DIR/game/tests/libm_check.js" "$NATIVE_DIR/game/paxteron" "$NATIVE_DIR/tests/libpaxharness.so" \
         "$NATIVE_DIR/tests/libm_check"; do
    [ -f "$f" ] || fail "$f is missing (run scripts/web-build.sh, and build $NATIVE_DIR with the tests)"
done

pax_require chromium
command -v npm >/dev/null || pax_require npm
command -v node >/dev/null || pax_require nodejs

# puppeteer-core, installed again only when package.json changes.
CACHE=${PAX_WEB_TEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/paxteron-web-test}
mkdir -p "$CACHE" || fail "cannot create $CACHE"
if ! cmp -s "$HERE/package.json" "$CACHE/package.json" || [ ! -d "$CACHE/node_modules/puppeteer-core" ]; then
    cp "$HERE/package.json" "$CACHE/package.json"
    (cd "$CACHE" && npm install --no-audit --no-fund --loglevel=error >"$CACHE/npm.log" 2>&1) ||
        { tail -20 "$CACHE/npm.log"; rm -f "$CACHE/package.json"; fail "npm install of puppeteer-core failed"; }
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxweb-XXXXXX")
[ -n "${PAX_KEEP_RUNS:-}" ] && [ "$PAX_KEEP_RUNS" != 0 ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT

# The session: the title's menu both ways, a game with moves and cuts, back to the title with
# Escape, then the title's third line ends the program (SDL's quit event as a last resort).
cat >"$WORK/script.txt" <<'SCRIPT'
200 down down
300 up down
400 down up
500 up up
700 down space
800 up space
2200 down right
2200 down space
2900 up right
2900 down down
3500 up down
3500 down left
4100 up left
4100 up space
4600 down escape
4700 up escape
5200 down down
5300 up down
5500 down down
5600 up down
5900 down space
6000 up space
9000 quit
SCRIPT
# More of the game's state than the harness traces by default, as the console's comparison has.
export PAX_TRACE_EXTRA="playerdx:f playerdy:f bossdx:f bossdy:f backy:f henchChance Lvlhenchmen invinsibleUntil CUP CDOWN CLEFT CRIGHT CFIRE CQUIT"

# The native harness's run of one session into WORK/NAME: run_native NAME SHOT [BOT BOT_ARG],
# with a saved screen of frame SHOT (0: none).
run_native() {
    local name=$1 shot=$2 bot=${3:-} botArg=${4:-} dir="$WORK/$1"
    mkdir -p "$dir"
    : >"$dir/run.txt"
    [ -f "$dir/script.txt" ] && cp "$dir/script.txt" "$dir/run.txt"
    [ "$shot" -gt 0 ] && echo "f$shot shot $dir/last.bmp" >>"$dir/run.txt"
    mkdir -p "$dir/shots"
    local env=(env -i PATH="$PATH" HOME="${HOME:-/}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
               PAX_SCRIPT="$dir/run.txt" PAX_TRACE="$dir/trace.txt" PAX_SOUNDLOG="$dir/sound.txt"
               PAX_SHOT_DIR="$dir/shots"
               PAX_TRACE_EXTRA="$PAX_TRACE_EXTRA" PAX_MAX_SECONDS=$((60 * ${PAX_GUARD_SCALE:-1})))
    [ -n "$bot" ] && env+=(PAX_BOT="$NATIVE_DIR/tests/$bot" PAX_BOT_ARG="$botArg")
    (cd "$NATIVE_DIR/game" && "${env[@]}" LD_PRELOAD="$NATIVE_DIR/tests/libpaxharness.so" ./paxteron \
        >"$dir/stdout.txt" 2>"$dir/stderr.txt") ||
        fail "the native $name session ended with status $? ($(tail -c 300 "$dir/stderr.txt"))"
}

# Fails unless the native session NAME shows a frame matching PATTERN: the comparison would
# prove little otherwise.
reaches() {
    grep -qE "$2" "$WORK/$1/trace.txt" || fail "the native $1 session no longer reaches $3: the comparison would prove little"
}

# The scripted session, then once more with its last frame saved.
mkdir -p "$WORK/script"
mv "$WORK/script.txt" "$WORK/script/script.txt"
run_native script 0
frames=$(wc -l <"$WORK/script/trace.txt")
cp "$WORK/script/trace.txt" "$WORK/script/trace-first.txt"
run_native script "$frames"
cmp -s "$WORK/script/trace.txt" "$WORK/script/trace-first.txt" || fail "the saved screen changed the native trace"
[ -f "$WORK/script/last.bmp" ] || fail "the native session saved no screen of frame $frames"
reaches script " GameState=4 " "play"
# The console's comparison's bots, linked into the test variant: random play (cuts, claims,
# henchmen, explosions, lost lives, game overs) and levels won in a row (the level-overs and
# their fireworks).
# Their screens are saved every 100 frames, particles and all.
shots_until() {
    local f
    for ((f = 100; f <= $1; f += 100)); do
        printf 'f%d shot f%05d.bmp\n' "$f" "$f"
    done
}
mkdir -p "$WORK/play" "$WORK/levels"
shots_until 12000 >"$WORK/play/script.txt"
shots_until 9000 >"$WORK/levels/script.txt"
run_native play 0 libpaxtracebot.so "7 12000"
reaches play " GameState=7 " "a game over"
reaches play " active_particles=[1-9]" "an explosion"
run_native levels 0 libpaxtracebot.so "3 9000 300"
reaches levels " GameState=5 " "a level-over"
reaches levels " level=3 " "level 3"
printf '%s\n' "script - -" "play libpaxtracebot.so 7 12000" "levels libpaxtracebot.so 3 9000 300" >"$WORK/sessions.txt"

# A module finds its packages beside itself: the test runs from the cache's folder.
cp "$HERE/web_test.mjs" "$CACHE/web_test.mjs" && node "$CACHE/web_test.mjs" "$WEB_DIR" "$WORK" "$NATIVE_DIR"
