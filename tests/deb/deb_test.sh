#!/bin/bash
# deb_test.sh — the Debian package: scripts/deb.sh builds it from the source tree; its version is
# the project's; its file list is exactly the system layout (launcher, binary, data byte for byte
# as in the ready folder, menu entry, icons as the build's, manual page, copyright, changelog) with the right
# modes; its Depends come from the linked libraries. Unpacked into a scratch root (dpkg -x), its
# launcher, started from another folder and through a symbolic link, runs the packaged binary in
# the packaged data folder and sets PAXTERON_SCALE=auto only when the variable is unset, passes
# the game's output through as it comes, and starts the game once more without sound after it
# found no sound device (and only then); under
# the whole-program harness the game shows its title from the packaged data, quits there and
# ends with status 0. lintian reports no error and no warning.
#
# usage: deb_test.sh SOURCE_DIR BUILD_DIR READY_DIR ICON_DIR HARNESS_LIB PAXSHOT
# Exit status 77 (a skip, one line) when the packaging tools are missing.
#
# The launcher in the scratch root is the packaged file itself, unchanged: it finds the binary
# and the data from its own place (PREFIX/games -> PREFIX/lib/games, PREFIX/share/games), so
# run from ROOT/usr/games it uses ROOT's folders exactly as it uses /usr's when installed.

set -u
[ $# = 6 ] || { echo "usage: deb_test.sh SOURCE_DIR BUILD_DIR READY_DIR ICON_DIR HARNESS_LIB PAXSHOT"; exit 2; }
# Absolute paths: the games run from other folders.
src=$(realpath "$1") build=$(realpath "$2") ready=$(realpath "$3") icons=$(realpath "$4")
harness=$(realpath "$5") paxshot=$(realpath "$6")

missing=
for tool in dpkg-buildpackage dpkg-deb dh lintian; do
    command -v "$tool" >/dev/null || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "SKIP: the packaging tools are missing (${missing# }; install dpkg-dev debhelper lintian)"
    exit 77
fi

suppressions=$src/tests/harness/lsan.supp
# The desktop settings of the caller's shell stay out: each run below sets its own.
unset PAXTERON_SCALE PAXTERON_FULLSCREEN
# Waits for the game (in tenths of a second) are hang guards, not checks.
waits=$((300 * ${PAX_GUARD_SCALE:-1}))
work=$(mktemp -d "${TMPDIR:-/tmp}/paxdeb-test-XXXXXX")
pid=

# Ends the game if it still runs (by its own process id) and removes the scratch folder (kept
# with PAX_KEEP_RUNS=1).
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
    if [ -n "${PAX_KEEP_RUNS:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Reports a failure and stops.
fail() {
    echo "FAIL: $*"
    exit 1
}

# --- The build ------------------------------------------------------------------------------

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
DEB_BUILD_OPTIONS="parallel=$jobs" "$src/scripts/deb.sh" "$work/pkg" >"$work/build.log" 2>&1 ||
    fail "scripts/deb.sh failed: $(tail -20 "$work/build.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
deb=$work/pkg/paxteron_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") (the package's version differs from the project's $version?): $(ls "$work/pkg")"
[ "$(tail -1 "$work/build.log")" = "$deb" ] || fail "deb.sh's last line is not the package: $(tail -1 "$work/build.log")"
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# --- The file list --------------------------------------------------------------------------

# Every file of the package with its mode and owner, as "MODE OWNER PATH".
expected_files() {
    local f
    echo "-rwxr-xr-x root/root usr/games/paxteron"
    echo "-rwxr-xr-x root/root usr/lib/games/paxteron/paxteron"
    echo "-rw-r--r-- root/root usr/share/applications/paxteron.desktop"
    echo "-rw-r--r-- root/root usr/share/doc/paxteron/changelog.gz"
    echo "-rw-r--r-- root/root usr/share/doc/paxteron/copyright"
    for f in 32x32 64x64 128x128; do
        echo "-rw-r--r-- root/root usr/share/icons/hicolor/$f/apps/paxteron.png"
    done
    echo "-rw-r--r-- root/root usr/share/man/man6/paxteron.6.gz"
    while read -r f; do
        echo "-rw-r--r-- root/root usr/share/games/paxteron/$f"
    done < <(cd "$ready" && find gfx sound -type f)
}
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { p = $6; sub(/^\.\//, "", p); print $1, $2, p }' | sort >"$work/files"
expected_files | sort >"$work/expected"
diff "$work/expected" "$work/files" >"$work/diff" ||
    fail "the package's files differ from the layout (< expected, > packaged):
$(cat "$work/diff")"
echo "file list as expected ($(wc -l <"$work/files") files)"

# Depends: the linked libraries through shlibs, nothing hand-listed.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl1.2debian libsdl-mixer1.2; do
    [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done

# --- Unpacked into a scratch root ------------------------------------------------------------

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
while read -r f; do
    cmp -s "$ready/$f" "$root/usr/share/games/paxteron/$f" || fail "$f differs from the ready folder's"
done < <(cd "$ready" && find gfx sound -type f)
for f in 32x32 64x64 128x128; do
    cmp -s "$icons/$f/apps/paxteron.png" "$root/usr/share/icons/hicolor/$f/apps/paxteron.png" ||
        fail "the $f icon differs from the build's"
done
cmp -s "$src/dist/system/paxteron" "$root/usr/games/paxteron" || fail "the launcher is not dist/system/paxteron"
cmp -s "$src/dist/system/paxteron.desktop" "$root/usr/share/applications/paxteron.desktop" ||
    fail "the menu entry is not dist/system/paxteron.desktop"
zcat "$root/usr/share/man/man6/paxteron.6.gz" | cmp -s "$src/dist/system/paxteron.6" - ||
    fail "the manual page is not dist/system/paxteron.6"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/paxteron.desktop" >"$work/validate" 2>&1 ||
        fail "desktop-file-validate: $(cat "$work/validate")"
fi
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/paxteron.desktop")
[ "$exec_line" = paxteron ] || fail "the menu entry runs '$exec_line', not the command paxteron"
[ "$(sed -n 's/^Icon=//p' "$root/usr/share/applications/paxteron.desktop")" = paxteron ] ||
    fail "the menu entry's icon is not the packaged paxteron"
data_dir=$(cd "$root/usr/share/games/paxteron" && pwd -P)
binary=$(cd "$root/usr/lib/games/paxteron" && pwd -P)/paxteron

# The process id of the packaged game running below the launcher PID (the launcher itself once
# it has exec'd the game), or nothing yet.
game_below() {
    local p=$1 child
    if [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$binary" ]; then
        echo "$p"
        return
    fi
    for child in $(cat /proc/"$p"/task/*/children 2>/dev/null); do
        game_below "$child"
    done
}

# Starts LAUNCHER (with the environment change ENV, "NAME=value" or "-u NAME", and the audio
# driver AUDIO) from another folder without the harness, checks the game's folder, program,
# PAXTERON_SCALE and SDL_AUDIODRIVER, that its output passes through while it runs, and ends it
# with SIGTERM once SDL has taken that signal over: the launcher's status is the game's, 0. A
# driver that cannot open ("nosuch") makes the launcher say so in one line and start the game
# once more with the dummy driver.
check_launch() {
    local what=$1 launcher=$2 env=$3 scale=$4 audio=${5:-dummy} status cwd got game caught=
    local notice="" driver=$audio
    if [ "$audio" != dummy ]; then
        notice="no sound device: playing without sound"
        driver=dummy
    fi
    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && env $env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER="$audio" \
        LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0" \
        "$launcher") >"$work/out" 2>"$work/err" &
    pid=$!
    # The launcher runs the game as its child and watches its output (or, once it starts it
    # without sound, becomes it). SDL installs its SIGTERM handler when the video starts. The
    # waits are hang guards, far beyond what a slow start needs.
    for _ in $(seq "$waits"); do
        kill -0 "$pid" 2>/dev/null || break
        game=$(game_below "$pid" | head -1)
        if [ -n "$game" ] &&
           [ "$(tr '\0' '\n' 2>/dev/null <"/proc/$game/environ" | sed -n 's/^SDL_AUDIODRIVER=//p')" = "$driver" ] &&
           (( 0x$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$game/status" 2>/dev/null || echo 0) & 0x4000 )); then
            caught=yes
            break
        fi
        sleep 0.1
    done
    if [ -z "$caught" ]; then
        kill -0 "$pid" 2>/dev/null && fail "$what: hang guard: the game had not started SDL within $((waits / 10)) s; stderr: $(cat "$work/err")"
        wait "$pid"
        status=$?
        pid=
        fail "$what: the game did not start (status $status); stderr: $(cat "$work/err")"
    fi
    cwd=$(readlink "/proc/$game/cwd")
    got=$(tr '\0' '\n' <"/proc/$game/environ" | sed -n 's/^PAXTERON_SCALE=/=/p')
    [ "$cwd" = "$data_dir" ] || fail "$what: the game runs in $cwd, not in $data_dir"
    [ "$got" = "$scale" ] || fail "$what: the game got PAXTERON_SCALE${got:- unset}, expected PAXTERON_SCALE${scale:- unset}"
    # The video is set, so the game has written its line: it shows while the game still runs.
    grep -qx "Wrapper SDL_SetVideoMode!" "$work/out" ||
        fail "$what: the game's output did not pass through while it ran: '$(cat "$work/out")'"
    kill -TERM "$game"
    for _ in $(seq "$waits"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$what: hang guard: the game did not end within $((waits / 10)) s of SIGTERM"
    wait "$pid"
    status=$?
    pid=
    [ "$status" = 0 ] || fail "$what: exit status $status after SIGTERM, not 0; stderr: $(cat "$work/err")"
    [ "$(cat "$work/err")" = "$notice" ] || fail "$what: standard error is '$(cat "$work/err")', expected '$notice'"
    if [ "$audio" != dummy ]; then
        [ "$(cat "$work/out")" = "$(printf 'Wrapper SDL_SetVideoMode!\nUnable to open audio!\nWrapper SDL_SetVideoMode!')" ] ||
            fail "$what: standard output is not the game's two starts: '$(cat "$work/out")'"
        echo "$what: the audio driver failed, one line said so, the game ran again without sound"
    fi
    echo "$what: the game ran in the data folder with PAXTERON_SCALE${scale:- unset}; status 0"
}

mkdir -p "$work/links"
ln -s "$root/usr/games/paxteron" "$work/links/paxteron"
# what | launcher | environment change | PAXTERON_SCALE seen by the game ('=value', '' unset) |
# the audio driver asked for (dummy when empty)
while IFS='|' read -r what launcher env scale audio; do
    check_launch "$what" "$launcher" "$env" "$scale" "$audio"
done <<EOF
unset|$root/usr/games/paxteron|-u PAXTERON_SCALE|=auto|
empty, kept|$root/usr/games/paxteron|PAXTERON_SCALE=|=|
a number, kept|$root/usr/games/paxteron|PAXTERON_SCALE=2|=2|
through a symbolic link|$work/links/paxteron|-u PAXTERON_SCALE|=auto|
no sound device|$root/usr/games/paxteron|-u PAXTERON_SCALE|=auto|nosuch
EOF

# A start that fails otherwise is not retried: the video driver refused, the game's status as
# it is, nothing more said.
(cd "$work/elsewhere" && SDL_VIDEODRIVER=nosuch SDL_AUDIODRIVER=nosuch "$root/usr/games/paxteron") >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 255 ] || fail "no video: the launcher's status is $status, not the game's 255"
[ ! -s "$work/out" ] || fail "no video: standard output: '$(cat "$work/out")'"
# The game's own line about the display, and nothing of the launcher's.
[ "$(cat "$work/err")" = "Couldn't open the display: No available video device" ] ||
    fail "no video: standard error: $(cat "$work/err")"
echo "no video: the game's status 255 and its own line as they are, nothing more said"

# Under the harness: the title from the packaged data, a quit there, status 0. The console mode
# (PAXTERON_SCALE set and empty) keeps the saved screen at the 400x240 the screen checks read.
# The preload also reaches the launcher's shell and its readlink, which call nothing of SDL. The
# harness has its own hang guard; timeout is the one for a game that runs without it.
printf 'f20 shot title.bmp\nf30 quit\n' >"$work/script"
(cd "$work/elsewhere" && PAXTERON_SCALE= SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    PAX_SCRIPT="$work/script" PAX_SHOT_DIR="$work" PAX_TRACE="$work/trace" \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0" \
    LD_PRELOAD="$harness" exec timeout -k 5 $((120 * ${PAX_GUARD_SCALE:-1})) "$root/usr/games/paxteron") >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 124 ] || [ "$status" = 137 ] &&
    fail "under the harness: hang guard: stopped after $((120 * ${PAX_GUARD_SCALE:-1})) s of real time; stderr: $(cat "$work/err")"
[ "$status" = 0 ] || fail "under the harness: exit status $status, not 0; stderr: $(cat "$work/err")"
[ "$(cat "$work/out")" = "Wrapper SDL_SetVideoMode!" ] || fail "under the harness: standard output: $(cat "$work/out")"
[ -s "$work/err" ] && fail "under the harness: standard error: $(cat "$work/err")"
# The first frame shown is the loading screen, then the title's, and the last one, drawn as the
# quit is taken, already has the quitting state (8).
frames=$(wc -l <"$work/trace")
title=$(grep -c ' GameState=1 ' "$work/trace")
[ "$frames" -ge 31 ] || fail "under the harness: $frames frames traced, expected 31 or more"
[ "$title" = $((frames - 2)) ] || fail "under the harness: $title title frames of $frames, expected $((frames - 2))"
tail -1 "$work/trace" | grep -q ' GameState=8 ' || fail "under the harness: the last frame is not the quit's"
[ "$("$paxshot" size "$work/title.bmp")" = "400 240" ] || fail "the title shot is not 400x240"
shakes=$("$paxshot" menu "$work/title.bmp" "$data_dir/gfx/text.bmp") || fail "paxshot menu failed"
[[ "$shakes" != *"?"* ]] || fail "the title's menu lines are not where they belong: $shakes"
echo "under the harness: the title from the packaged data ($title frames, menu shakes $shakes), quit, status 0"

# --- lintian --------------------------------------------------------------------------------

lintian --info --display-info "$deb" >"$work/lintian" 2>&1
status=$?
grep -E '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings (above)"
[ "$status" = 0 ] || fail "lintian failed (status $status): $(cat "$work/lintian")"
echo "lintian: no error, no warning$(grep -c '^I: ' "$work/lintian" | sed 's/^0$//;s/^./; informational tags: &/')"
grep '^I: ' "$work/lintian"
echo PASS
