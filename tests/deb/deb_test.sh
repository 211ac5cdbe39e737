#!/bin/bash
# deb_test.sh — the Debian package (scripts/deb.sh): its version, files, modes and Depends; its
# launcher unpacked into a scratch root, run without and with the harness; lintian
# (docs/testing.md says what it checks). Exit status 77 (a skip) without the packaging tools.
# usage: deb_test.sh SOURCE_DIR BUILD_DIR READY_DIR ICON_DIR HARNESS_LIB PAXSHOT
set -euo pipefail
source "$(dirname "$0")/../support/checks.sh"
[ $# = 6 ] || { echo "usage: deb_test.sh SOURCE_DIR BUILD_DIR READY_DIR ICON_DIR HARNESS_LIB PAXSHOT"; exit 2; }
src=$(realpath "$1") build=$(realpath "$2") ready=$(realpath "$3") icons=$(realpath "$4")
harness=$(realpath "$5") paxshot=$(realpath "$6")
for tool in dpkg-buildpackage dpkg-deb dh lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: the packaging tools are missing ($tool; install dpkg-dev debhelper lintian)"; exit 77; }
done
unset PAXTERON_SCALE PAXTERON_FULLSCREEN   # the caller's desktop settings: each run sets its own
waits=$(guard 300)
scratch deb-test
jobs=$(nproc) && [ "$jobs" -le 8 ] || jobs=8
DEB_BUILD_OPTIONS="parallel=$jobs" "$src/scripts/deb.sh" "$work/pkg" >"$work/build.log" 2>&1 ||
    fail "scripts/deb.sh failed: $(tail -20 "$work/build.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
deb=$work/pkg/paxteron_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") (the package's version differs from the project's $version?): $(ls "$work/pkg")"
[ "$(tail -1 "$work/build.log")" = "$deb" ] || fail "deb.sh's last line is not the package: $(tail -1 "$work/build.log")"
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"
# Every file of the package as "MODE OWNER PATH".
{
    printf -- '-rwxr-xr-x root/root usr/%s\n' games/paxteron lib/games/paxteron/paxteron
    printf -- '-rw-r--r-- root/root usr/share/%s\n' applications/paxteron.desktop doc/paxteron/changelog.gz \
        doc/paxteron/copyright icons/hicolor/{32x32,64x64,128x128}/apps/paxteron.png man/man6/paxteron.6.gz
    tree_files "$ready" gfx sound | sed 's|^|-rw-r--r-- root/root usr/share/games/paxteron/|'
} | sort >"$work/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { p = $6; sub(/^\.\//, "", p); print $1, $2, p }' | sort >"$work/files"
diff "$work/expected" "$work/files" >"$work/diff" ||
    fail "the package's files differ from the layout (< expected, > packaged): $(cat "$work/diff")"
echo "file list as expected ($(wc -l <"$work/files") files)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl1.2debian libsdl-mixer1.2; do [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"; done
root=$work/root share=$work/root/usr/share
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
same_tree "packaged data" "$share/games/paxteron" "$ready" gfx sound || fail "the packaged data differ from the ready folder's"
same_tree "packaged icons" "$share/icons/hicolor" "$icons" || fail "the packaged icons differ from the build's"
for f in games/paxteron share/applications/paxteron.desktop; do
    cmp -s "$src/dist/system/${f##*/}" "$root/usr/$f" || fail "usr/$f is not dist/system/${f##*/}"
done
zcat "$share/man/man6/paxteron.6.gz" | cmp -s "$src/dist/system/paxteron.6" - || fail "the manual page is not dist/system/paxteron.6"
! command -v desktop-file-validate >/dev/null || desktop-file-validate "$share/applications/paxteron.desktop" >"$work/validate" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/validate")"
for key in Exec Icon; do
    [ "$(sed -n "s/^$key=//p" "$share/applications/paxteron.desktop")" = paxteron ] || fail "the menu entry's $key is not the packaged paxteron"
done
data_dir=$(cd "$share/games/paxteron" && pwd -P)
binary=$(cd "$root/usr/lib/games/paxteron" && pwd -P)/paxteron

# Starts LAUNCHER from another folder with ENV ("NAME=value" or "-u NAME") and the audio driver
# AUDIO; checks the game's folder, PAXTERON_SCALE (SCALE), its output passing through, SIGTERM's
# status 0, and after a driver that cannot open the game's own line and its playing on silently
# in the same start (the game keeps the driver it was given in its environment).
check_launch() {
    local what=$1 launcher=$2 env=$3 scale=$4 audio=${5:-dummy} notice="" got
    [ "$audio" = dummy ] || notice="no sound device: playing without sound"
    # shellcheck disable=SC2086
    (cd "$work/elsewhere" && env $env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER="$audio" LSAN_OPTIONS="$pax_lsan" \
        "$launcher") >"$work/out" 2>"$work/err" &
    pid=$!
    poll "$waits" sdl_started "$binary" "=$audio" || never_started "$what"
    [ "$(readlink "/proc/$game/cwd")" = "$data_dir" ] || fail "$what: the game runs in $(readlink "/proc/$game/cwd"), not in $data_dir"
    got=$(env_of "$game" PAXTERON_SCALE) && [ "$got" = "$scale" ] || fail "$what: the game got PAXTERON_SCALE${got:- unset}, expected PAXTERON_SCALE${scale:- unset}"
    # The video is set, so the game has written its line: it shows while the game still runs.
    grep -qx "Wrapper SDL_SetVideoMode!" "$work/out" || fail "$what: the game's output did not pass through while it ran: '$(cat "$work/out")'"
    term_game "$what" "$game"
    [ "$(cat "$work/err")" = "$notice" ] || fail "$what: standard error is '$(cat "$work/err")', expected '$notice'"
    [ "$audio" = dummy ] || [ "$(cat "$work/out")" = "$(printf 'Wrapper SDL_SetVideoMode!\nUnable to open audio!')" ] ||
        fail "$what: standard output is not the game's one start: '$(cat "$work/out")'"
    echo "$what: the game ran in the data folder with PAXTERON_SCALE${scale:- unset}${notice:+, after $notice}; status 0"
}
mkdir -p "$work/links" "$work/elsewhere"
ln -s "$root/usr/games/paxteron" "$work/links/paxteron"
# what | launcher | environment change | PAXTERON_SCALE the game sees | audio driver asked for
while IFS='|' read -r what launcher env scale audio; do check_launch "$what" "$launcher" "$env" "$scale" "$audio"; done <<EOF
unset|$root/usr/games/paxteron|-u PAXTERON_SCALE|=auto|
empty, kept|$root/usr/games/paxteron|PAXTERON_SCALE=|=|
a number, kept|$root/usr/games/paxteron|PAXTERON_SCALE=2|=2|
through a symbolic link|$work/links/paxteron|-u PAXTERON_SCALE|=auto|
no sound device|$root/usr/games/paxteron|-u PAXTERON_SCALE|=auto|nosuch
EOF
# A start that fails otherwise plays on in no way: the video driver refused, the game's status and
# its own line about the display as they are, nothing of the launcher's.
status=0 && (cd "$work/elsewhere" && SDL_VIDEODRIVER=nosuch SDL_AUDIODRIVER=nosuch "$root/usr/games/paxteron") >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 255 ] || fail "no video: the launcher's status is $status, not the game's 255"
[ ! -s "$work/out" ] || fail "no video: standard output: '$(cat "$work/out")'"
[ "$(cat "$work/err")" = "Couldn't open the display: No available video device" ] || fail "no video: standard error: $(cat "$work/err")"
echo "no video: the game's status 255 and its own line as they are, nothing more said"
# Under the harness, in the console mode (PAXTERON_SCALE set and empty: the 400x240 screen the
# checks read). The preload reaches the launcher's shell and readlink too, which call no SDL.
printf 'f20 shot title.bmp\nf30 quit\n' >"$work/script"
status=0 && (cd "$work/elsewhere" && PAXTERON_SCALE= SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PAX_SCRIPT="$work/script" PAX_SHOT_DIR="$work" \
    PAX_TRACE="$work/trace" LSAN_OPTIONS="$pax_lsan" LD_PRELOAD="$harness" guarded 120 "$root/usr/games/paxteron") >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 0 ] || fail "under the harness: exit status $status, not 0; stderr: $(cat "$work/err")"
[ "$(cat "$work/out")" = "Wrapper SDL_SetVideoMode!" ] || fail "under the harness: standard output: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "under the harness: standard error: $(cat "$work/err")"
# The loading screen, then the title's frames; the last, drawn as the quit is taken, quits (8).
frames=$(wc -l <"$work/trace") title=$(grep -c ' GameState=1 ' "$work/trace" || true)
[ "$frames" -ge 31 ] || fail "under the harness: $frames frames traced, expected 31 or more"
[ "$title" = $((frames - 2)) ] || fail "under the harness: $title title frames of $frames, expected $((frames - 2))"
tail -1 "$work/trace" | grep -q ' GameState=8 ' || fail "under the harness: the last frame is not the quit's"
[ "$("$paxshot" size "$work/title.bmp")" = "400 240" ] || fail "the title shot is not 400x240"
shakes=$("$paxshot" menu "$work/title.bmp" "$data_dir/gfx/text.bmp") || fail "paxshot menu failed"
[[ "$shakes" != *"?"* ]] || fail "the title's menu lines are not where they belong: $shakes"
echo "under the harness: the title from the packaged data ($title frames, menu shakes $shakes), quit, status 0"
status=0 && lintian --info --display-info "$deb" >"$work/lintian" 2>&1 || status=$?
! grep -E '^[EW]: ' "$work/lintian" || fail "lintian reports errors or warnings (above)"
[ "$status" = 0 ] || fail "lintian failed (status $status): $(cat "$work/lintian")"
echo "lintian: no error, no warning; informational tags:"
grep '^I: ' "$work/lintian" || echo none
echo PASS
