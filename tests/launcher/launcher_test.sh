#!/bin/bash
# launcher_test.sh — the three launchers (./play.sh, the installed paxteron command, the console's
# paxteron.sh) become the game, with PAXTERON_NOSOUND_FALLBACK=1 unless the caller set it: without
# a sound device the game itself says so and plays on (one start, no second one), and a signal
# to the launcher's process reaches the game and leaves no process behind. The game they
# become has gamepads on (PAXTERON_GAMEPAD=1).
#
# Each launcher runs unchanged in a scratch tree around the real game and the ready folder:
# play.sh beside a setup.sh that installs nothing, with a cmake on PATH that notes its arguments
# (the build is ctest's); the installed one in PREFIX/games beside PREFIX/lib/games/paxteron and
# PREFIX/share/games/paxteron; the console's beside the game. First under the harness with the
# dummy video driver, then in the X server's window (DISPLAY).
#
# usage: launcher_test.sh SOURCE_DIR PAXTERON READY_DIR HARNESS_LIB   (on an X server of its own)
set -u
if [ "${1:-}" != --inside ]; then
    source "$(dirname "$0")/../support/checks.sh"
    with_xvfb 640x480x24 bash "$0" --inside "$@"; exit
fi
shift
[ $# = 4 ] || { echo "usage: launcher_test.sh SOURCE_DIR PAXTERON READY_DIR HARNESS_LIB"; exit 2; }
src=$(realpath "$1") game=$(realpath "$2") ready=$(realpath "$3") harness=$(realpath "$4")
work=$(mktemp -d "${TMPDIR:-/tmp}/paxlaunch-XXXXXX")
trap '[ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
unset PAXTERON_SCALE PAXTERON_FULLSCREEN PAXTERON_NOSOUND_FALLBACK PAXTERON_GAMEPAD
# A sanitized game runs with the harness or stdbuf's library preloaded ahead of its runtime, and
# ends with the leaks lsan.supp tells of.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$src/tests/harness/lsan.supp:print_suppressions=0"
scale=${PAX_GUARD_SCALE:-1} waits=$((300 * ${PAX_GUARD_SCALE:-1})) # tenths of a second: hang guards
notice="no sound device: playing without sound"
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/play/scripts" "$work/play/build-play" "$work/bin" "$work/usr/games" \
    "$work/usr/lib/games/paxteron" "$work/usr/share/games" "$work/console"
cp "$src/play.sh" "$work/play/" && cp "$src/dist/system/paxteron" "$work/usr/games/" && cp "$src/dist/paxteron.sh" "$work/console/"
printf '%s\n' 'PAX_BUILD_PACKAGES=' 'pax_require() { :; }' >"$work/play/scripts/setup.sh"
printf '#!/bin/sh\necho "$PWD: cmake $*" >>"%s/cmake.log"\n' "$work" >"$work/bin/cmake" && chmod +x "$work/bin/cmake"
ln -s "$ready" "$work/play/build-play/game" && ln -s "$ready" "$work/usr/share/games/paxteron"
ln -s "$game" "$work/usr/lib/games/paxteron/paxteron" && ln -s "$game" "$ready/gfx" "$ready/sound" "$work/console/"
export PATH="$work/bin:$PATH"
launchers="$work/play/play.sh $work/usr/games/paxteron $work/console/paxteron.sh"

# Under the harness, no sound device, one start: with the setting the launcher gives, the game's
# own two lines and its title, status 0; with the caller's 0, its line alone and status 1.
printf 'f20 quit\n' >"$work/script"
for launcher in $launchers; do
    for fallback in "" 0; do
        what="$(basename "$launcher"), PAXTERON_NOSOUND_FALLBACK=${fallback:-(unset)}"
        want_status=0 want_err=$notice
        [ "$fallback" = 0 ] && want_status=1 want_err=
        rm -f "$work/trace" "$work/cmake.log"
        (cd "$work" && env ${fallback:+PAXTERON_NOSOUND_FALLBACK=$fallback} SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuch PAX_SCRIPT="$work/script" \
            PAX_TRACE="$work/trace" LD_PRELOAD="$harness" timeout -k 5 $((120 * scale)) "$launcher") >"$work/out" 2>"$work/err"
        status=$? title=$(cat "$work/trace" 2>/dev/null | grep -c ' GameState=1 ')
        [ "$status" = "$want_status" ] && [ "$(cat "$work/err")" = "$want_err" ] ||
            fail "$what: status $status, standard error '$(cat "$work/err")'"
        [ "$(cat "$work/out")" = "$(printf 'Wrapper SDL_SetVideoMode!\nUnable to open audio!')" ] ||
            fail "$what: standard output '$(cat "$work/out")'"
        [ -n "$fallback" ] || [ "$title" -ge 10 ] || fail "$what: $title title frames"
        [ "$launcher" != "$work/play/play.sh" ] ||
            [ "$(cat "$work/cmake.log")" = "$(printf '%s\n' "$work/play: cmake --preset play" "$work/play: cmake --build --preset play")" ] ||
            fail "$what: the build was not the play preset's: $(cat "$work/cmake.log")"
        echo "$what: status $status, standard error '$(cat "$work/err")', one start, $title title frames"
    done
done

# In Xvfb's window. SENDER "timeout" runs `timeout -s SIGNAL 5 LAUNCHER` without a sound device:
# status 124. SENDER "kill" (with the dummy audio driver, so that no line of the fallback flushes
# the output) sends SIGNAL to the launcher's process once it is the game, without a child, with
# PAXTERON_NOSOUND_FALLBACK=1, SDL has taken SIGTERM over and (but for the console's launcher,
# which has no stdbuf) the game's first line has passed while it runs; around it a guard that
# would only kill it. The game's status is STATUS, nothing on standard error. Either way no
# process of the run is left afterwards.
while read -r sender signal launcher want; do
    mark="$work/$sender-$signal-$(basename "$launcher")" what="$(basename "$launcher"), SIG$signal by $sender"
    guard=(timeout --foreground -s KILL $((120 * scale))) audio=dummy
    [ "$sender" = timeout ] && guard=(timeout -s "$signal" 5) audio=nosuch
    (cd "$work" && LAUNCHER_TEST_MARK="$mark" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=$audio \
        exec "${guard[@]}" "$launcher") >"$work/out" 2>"$work/err" &
    timer=$! pid='' ready=
    for _ in $(seq "$waits"); do
        [ "$sender" = kill ] && kill -0 "$timer" 2>/dev/null || break
        pid=$(tr -d ' ' 2>/dev/null <"/proc/$timer/task/$timer/children")
        if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe")" = "$game" ] &&
           (( 0x$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null || echo 0) & 0x4000 )) &&
           { [ "${launcher##*/}" = paxteron.sh ] || grep -qx "Wrapper SDL_SetVideoMode!" "$work/out"; }; then
            ready=yes
            break
        fi
        sleep 0.1
    done
    if [ "$sender" = kill ]; then
        [ -n "$ready" ] || fail "$what: the launcher's process did not become the game ($(readlink "/proc/$pid/exe")), or its output did not pass while it ran: '$(cat "$work/out")'"
        tr '\0' '\n' <"/proc/$pid/environ" | grep -qx PAXTERON_NOSOUND_FALLBACK=1 || fail "$what: no PAXTERON_NOSOUND_FALLBACK=1"
        tr '\0' '\n' <"/proc/$pid/environ" | grep -qx PAXTERON_GAMEPAD=1 || fail "$what: no PAXTERON_GAMEPAD=1"
        [ -z "$(cat "/proc/$pid/task/"*/children)" ] || fail "$what: the game has a child process"
        kill "-$signal" "$pid"
    fi
    { wait "$timer"; } 2>/dev/null # no word from this shell on the signal that ended it
    status=$? pid=''
    [ "$status" = "$want" ] || fail "$what: status $status, not $want; stderr: $(cat "$work/err")"
    [ "$sender" = timeout ] || [ ! -s "$work/err" ] || fail "$what: standard error '$(cat "$work/err")'"
    left=$(grep -lzxF "LAUNCHER_TEST_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null) # the run's processes
    [ -z "$left" ] || fail "$what: left behind: $(for p in $left; do readlink "${p%/environ}/exe"; done)"
    echo "$what: status $status, no process left behind"
done <<EOF
timeout TERM $work/play/play.sh 124
timeout TERM $work/usr/games/paxteron 124
kill TERM $work/play/play.sh 0
kill TERM $work/usr/games/paxteron 0
kill INT $work/usr/games/paxteron 0
kill HUP $work/usr/games/paxteron 129
kill TERM $work/console/paxteron.sh 0
EOF
echo PASS
