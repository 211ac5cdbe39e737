#!/usr/bin/env bash
# web_test.sh — proves the web page (scripts/web-build.sh) in headless Chromium.
#
#   tests/web/web_test.sh WEB_DIR NATIVE_DIR
#
# WEB_DIR is web-build.sh's folder (default build-web), NATIVE_DIR a native build with the tests
# (test.sh's build/: game/paxteron and tests/libpaxharness.so). The native harness plays the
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
         "$NATIVE_DIR/game/paxteron" "$NATIVE_DIR/tests/libpaxharness.so"; do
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

# The native harness's run, with a saved screen of the frame given (0: none).
native() {
    local shot=$1
    cp "$WORK/script.txt" "$WORK/run.txt"
    [ "$shot" -gt 0 ] && echo "f$shot shot $WORK/last.bmp" >>"$WORK/run.txt"
    (cd "$NATIVE_DIR/game" && env -i PATH="$PATH" HOME="${HOME:-/}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        PAX_SCRIPT="$WORK/run.txt" PAX_TRACE="$WORK/trace.txt" PAX_SOUNDLOG="$WORK/sound.txt" \
        PAX_TRACE_EXTRA="$PAX_TRACE_EXTRA" PAX_MAX_SECONDS=$((60 * ${PAX_GUARD_SCALE:-1})) \
        LD_PRELOAD="$NATIVE_DIR/tests/libpaxharness.so" ./paxteron >"$WORK/stdout.txt" 2>"$WORK/stderr.txt")
}
native 0 || fail "the native session ended with status $? ($(tail -c 300 "$WORK/stderr.txt"))"
frames=$(wc -l <"$WORK/trace.txt")
cp "$WORK/trace.txt" "$WORK/trace-first.txt"
native "$frames" || fail "the native session with its saved screen ended with status $?"
cmp -s "$WORK/trace.txt" "$WORK/trace-first.txt" || fail "the saved screen changed the native trace"
[ -f "$WORK/last.bmp" ] || fail "the native session saved no screen of frame $frames"
grep -q " GameState=4 " "$WORK/trace.txt" || fail "the native session never reached play: the comparison would prove little"

# A module finds its packages beside itself: the test runs from the cache's folder.
cp "$HERE/web_test.mjs" "$CACHE/web_test.mjs" && node "$CACHE/web_test.mjs" "$WEB_DIR" "$WORK"
