#!/bin/bash
# package_test.sh — the console package: `cmake --install` and `cpack` (TGZ) both give one folder
# paxteron/: the binary, the launchers paxteron.sh and .dge, the ready folder's data byte for byte,
# nothing else; the launcher, started elsewhere, becomes the game in its folder; SIGTERM quits it.
# usage: package_test.sh BUILD_DIR READY_DIR CMAKE CPACK PAXGEN [cross]   (cross: the layout alone)
set -euo pipefail
source "$(dirname "$0")/../support/checks.sh"
build=$1 ready=$2 cmake=$3 cpack=$4 paxgen=$5 cross=${6:-}
scratch package
waits=$(guard 300) files=$("$paxgen" --list) || fail "paxgen --list failed"   # every data file the game reads
# Checks one installed folder DIR, WHAT in messages: check_layout DIR WHAT.
check_layout() {
    local dir=$1 what=$2 f
    [ -d "$dir" ] || fail "$what: no folder $dir"
    for f in paxteron paxteron.sh paxteron.dge; do [ -f "$dir/$f" ] && [ -x "$dir/$f" ] || fail "$what: no executable $f"; done
    cmp -s "$dir/paxteron.sh" "$dir/paxteron.dge" || fail "$what: paxteron.dge is not the launcher"
    for f in $files; do [ -s "$dir/$f" ] || fail "$what: $f is missing or empty"; done
    [ "$(ls -A "$dir" | tr '\n' ' ')" = "gfx paxteron paxteron.dge paxteron.sh sound " ] ||
        fail "$what: the folder holds more than the binary, the launchers, gfx/ and sound/: $(ls -A "$dir")"
    same_tree "$what" "$ready" "$dir" gfx sound || fail "$what: the data differ from the ready folder's"
}
# Starts DIR's launcher from / and checks that it became the game, in DIR, which runs on until
# SIGTERM: check_launch DIR WHAT.
check_launch() {
    local dir what=$2 && dir=$(cd "$1" && pwd -P)
    (cd / && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LSAN_OPTIONS="$pax_lsan" exec "$dir/paxteron.sh") \
        >"$work/out" 2>"$work/err" &
    pid=$!
    poll "$waits" sdl_started "$dir/paxteron" =dummy || never_started "$what"
    [ "$game" = "$pid" ] || fail "$what: the launcher runs the game as process $game instead of becoming it"
    [ "$(readlink "/proc/$pid/cwd")" = "$dir" ] || fail "$what: the game runs in $(readlink "/proc/$pid/cwd"), not in its folder"
    sleep 1
    running || { reap; fail "$what: the game ended by itself (status $status); stderr: $(cat "$work/err")"; }
    term_game "$what" "$pid"
    [ "$(cat "$work/out")" = "Wrapper SDL_SetVideoMode!" ] || fail "$what: unexpected standard output: $(cat "$work/out")"
    echo "$what: the launcher ran the game in its folder; SIGTERM ended it with status 0"
}
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed: $(tail -5 "$work/install.log")"
check_layout "$work/prefix/paxteron" "cmake --install"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/pack" >"$work/cpack.log" 2>&1 || fail "cpack failed: $(tail -5 "$work/cpack.log")"
archives=("$work"/pack/paxteron-*.tar.gz)
[ ${#archives[@]} = 1 ] && [ -f "${archives[0]}" ] || fail "cpack made no single paxteron-*.tar.gz"
outside=$(tar tzf "${archives[0]}" | grep -vE '^(\./)?paxteron(/|$)' || true)
[ -z "$outside" ] || fail "the archive holds more than the folder paxteron/: $(head -3 <<<"$outside")"
mkdir "$work/unpacked" && tar xzf "${archives[0]}" -C "$work/unpacked" || fail "cannot unpack the archive"
check_layout "$work/unpacked/paxteron" "cpack $(basename "${archives[0]}")"
if [ "$cross" = cross ]; then
    echo "a build for another CPU: the packaged game is not started here"
else
    check_launch "$work/prefix/paxteron" installed
    check_launch "$work/unpacked/paxteron" packed
fi
echo PASS
