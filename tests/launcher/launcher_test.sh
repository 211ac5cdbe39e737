#!/bin/bash
# launcher_test.sh — the two launchers (./play.sh and the installed paxteron command) start the
# game once more without sound exactly when it ended with status 1 after "Unable to open audio!",
# say so in one line, and otherwise hand back the game's status as it is; the game's output
# passes through while it runs.
#
# Each launcher runs in a scratch tree of its own, unchanged: play.sh beside a setup.sh whose
# pax_require and pax_build do nothing (the build is ctest's), the packaged launcher in a
# PREFIX/games beside PREFIX/lib/games/paxteron and PREFIX/share/games/paxteron. First a
# stand-in game that prints and ends as each case says; then, for play.sh, the real game under
# the harness with an audio driver that cannot open (the packaged one's is deb_test's).
#
# usage: launcher_test.sh SOURCE_DIR PAXTERON READY_DIR HARNESS_LIB

set -u
[ $# = 4 ] || { echo "usage: launcher_test.sh SOURCE_DIR PAXTERON READY_DIR HARNESS_LIB"; exit 2; }
src=$(realpath "$1") game=$(realpath "$2") ready=$(realpath "$3") harness=$(realpath "$4")
work=$(mktemp -d "${TMPDIR:-/tmp}/paxlaunch-XXXXXX")
trap 'rm -rf "$work"' EXIT
unset PAXTERON_SCALE PAXTERON_FULLSCREEN
# Waits (tenths of a second) are hang guards, not checks.
waits=$((300 * ${PAX_GUARD_SCALE:-1}))
notice="no sound device: playing without sound"

fail() {
    echo "FAIL: $*"
    exit 1
}

# The stand-in game: notes each start's audio driver, prints STANDIN_SAYS, waits for the file
# STANDIN_GO when that is set, and ends with STANDIN_STATUS; started with the dummy audio
# driver it says "sound off" and ends with 0.
standin() {
    cat >"$1" <<'EOF'
#!/bin/sh
echo "${SDL_AUDIODRIVER:-unset}" >>"$STANDIN_STARTS"
if [ "${SDL_AUDIODRIVER:-}" = dummy ]; then
    echo "sound off"
    exit 0
fi
[ -n "$STANDIN_SAYS" ] && printf '%s\n' "$STANDIN_SAYS"
if [ -n "${STANDIN_GO:-}" ]; then
    while [ ! -e "$STANDIN_GO" ]; do sleep 0.05; done
fi
exit "$STANDIN_STATUS"
EOF
    chmod +x "$1"
}

# play.sh's tree: the script itself, a setup.sh that installs and builds nothing, the game.
mkdir -p "$work/play/scripts" "$work/play/build/game"
cp "$src/play.sh" "$work/play/play.sh"
cat >"$work/play/scripts/setup.sh" <<'EOF'
PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PAX_BUILD_PACKAGES=
pax_require() { :; }
pax_build() { :; }
EOF
standin "$work/play/build/game/paxteron"
# The installed command's tree.
mkdir -p "$work/usr/games" "$work/usr/lib/games/paxteron" "$work/usr/share/games/paxteron"
cp "$src/dist/system/paxteron" "$work/usr/games/paxteron"
standin "$work/usr/lib/games/paxteron/paxteron"

# Runs LAUNCHER with the stand-in saying SAYS and ending with STATUS (audio driver "nosuch"),
# and checks the launcher's status, its standard error and the starts' audio drivers.
check() {
    local launcher=$1 says=$2 status=$3 want_status=$4 want_err=$5 want_starts=$6 got
    rm -f "$work/starts"
    (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuch STANDIN_SAYS="$says" STANDIN_STATUS="$status" \
        STANDIN_STARTS="$work/starts" "$launcher") >"$work/out" 2>"$work/err"
    got=$?
    local what="$(basename "$launcher"): '$says', status $status"
    [ "$got" = "$want_status" ] || fail "$what: the launcher ended with $got, not $want_status"
    [ "$(cat "$work/err")" = "$want_err" ] || fail "$what: standard error '$(cat "$work/err")', expected '$want_err'"
    [ "$(tr '\n' ' ' <"$work/starts")" = "$want_starts" ] ||
        fail "$what: started with the audio drivers '$(tr '\n' ' ' <"$work/starts")', expected '$want_starts'"
    local want_out=$says
    [ "$want_starts" = "nosuch dummy " ] && want_out=$(printf '%s\n%s' "$says" "sound off")
    [ "$(cat "$work/out")" = "$want_out" ] || fail "$what: standard output '$(cat "$work/out")'"
    echo "$what: status $got, $( [ -n "$want_err" ] && echo "started again without sound" || echo "not started again")"
}

for launcher in "$work/play/play.sh" "$work/usr/games/paxteron"; do
    # says | status | launcher's status | standard error | starts' audio drivers
    while IFS='|' read -r says status want_status want_err want_starts; do
        check "$launcher" "$says" "$status" "$want_status" "$want_err" "$want_starts"
    done <<EOF
Unable to open audio!|1|0|$notice|nosuch dummy 
Unable to open audio!|2|2||nosuch 
Unable to open audio!|0|0||nosuch 
Unable to open audio! (no device)|1|1||nosuch 
Couldn't load intro music|1|1||nosuch 
|1|1||nosuch 
|0|0||nosuch 
|255|255||nosuch 
EOF

    # The output passes through while the game still runs.
    rm -f "$work/go" "$work/starts"
    (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuch STANDIN_SAYS="a line" STANDIN_STATUS=0 STANDIN_GO="$work/go" \
        STANDIN_STARTS="$work/starts" "$launcher") >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq "$waits"); do
        [ "$(cat "$work/out")" = "a line" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ "$(cat "$work/out")" = "a line" ] && kill -0 "$pid" 2>/dev/null ||
        fail "$(basename "$launcher"): the game's line did not show while it ran: '$(cat "$work/out")'"
    touch "$work/go"
    wait "$pid" || fail "$(basename "$launcher"): status $? after the line"
    echo "$(basename "$launcher"): the game's output shows while it runs"
done

# play.sh with the real game under the harness: no sound device, one line, a second start
# without sound that shows the title and quits, status 0.
rm -rf "$work/play/build/game"
ln -s "$ready" "$work/play/build/game"
printf 'f20 quit\n' >"$work/script"
suppressions=$src/tests/harness/lsan.supp
(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuch PAX_SCRIPT="$work/script" PAX_TRACE="$work/trace" \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0" \
    LD_PRELOAD="$harness" timeout -k 5 $((120 * ${PAX_GUARD_SCALE:-1})) "$work/play/play.sh") >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 124 ] || [ "$status" = 137 ] && fail "play.sh, the real game: hang guard: stopped; stderr: $(cat "$work/err")"
[ "$status" = 0 ] || fail "play.sh, the real game: status $status; stderr: $(cat "$work/err")"
[ "$(cat "$work/err")" = "$notice" ] || fail "play.sh, the real game: standard error '$(cat "$work/err")'"
[ "$(cat "$work/out")" = "$(printf 'Wrapper SDL_SetVideoMode!\nUnable to open audio!\nWrapper SDL_SetVideoMode!')" ] ||
    fail "play.sh, the real game: standard output '$(cat "$work/out")'"
[ "$(grep -c ' GameState=1 ' "$work/trace")" -ge 10 ] || fail "play.sh, the real game: the second start showed no title"
echo "play.sh, the real game: no sound device, one line, started again without sound, the title, status 0"
echo PASS
