#!/bin/bash
# package_test.sh — the console package: `cmake --install` into a scratch prefix and `cpack`
# (TGZ) both give one folder paxteron/ holding the binary, the launchers paxteron.sh and
# paxteron.dge, and every picture and sound the game reads, byte for byte as in the ready
# folder and nothing else; the launcher, started from another folder, runs the game in its own
# folder (dummy drivers) until SIGTERM, which SDL turns into a quit: exit status 0.
#
# usage: package_test.sh BUILD_DIR READY_DIR CMAKE CPACK [cross]
# With "cross" (a build for another CPU) the game cannot run here: only the layout is checked.

set -u
build=$1 ready=$2 cmake=$3 cpack=$4 cross=${5:-}
suppressions=$(cd "$(dirname "$0")/.." && pwd)/harness/lsan.supp
work=$(mktemp -d "${TMPDIR:-/tmp}/paxpackage-XXXXXX")
pid=

# Ends the game if it still runs (by its own process id) and removes the scratch folder.
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Reports a failure and stops.
fail() {
    echo "FAIL: $*"
    exit 1
}

# The files the game opens by name: every picture and sound under its relative path.
required_files() {
    local i
    for f in ravodiduz_16x16 atom logo text boss fire farmgirl icon; do echo "gfx/$f.bmp"; done
    for i in 1 2 3 4 5 6 7 8 9 10; do echo "gfx/b/background$i.bmp"; done
    for f in blip1 fill pop whirly excellnt evil_laugh playerdeath; do echo "sound/$f.wav"; done
    for f in dov_-_no-mercy beyond_music spacedeb enigma stardstm elysium 2unlimit \
             cream_of_the_earth aurora annamull; do echo "sound/$f.mod"; done
}

# Checks one installed folder: the binary, the two launchers, the data as in the ready folder.
check_layout() {
    local dir=$1 what=$2 f
    [ -d "$dir" ] || fail "$what: no folder $dir"
    [ -f "$dir/paxteron" ] && [ -x "$dir/paxteron" ] || fail "$what: no executable paxteron"
    for f in paxteron.sh paxteron.dge; do
        [ -f "$dir/$f" ] && [ -x "$dir/$f" ] || fail "$what: no executable launcher $f"
    done
    cmp -s "$dir/paxteron.sh" "$dir/paxteron.dge" || fail "$what: paxteron.dge is not the launcher"
    while read -r f; do
        [ -s "$dir/$f" ] || fail "$what: $f is missing or empty"
    done < <(required_files)
    # Exactly the ready folder's data plus the binary and the launchers, nothing else.
    diff <( (cd "$ready" && find gfx sound -type f; printf '%s\n' paxteron paxteron.sh paxteron.dge) | sort) \
         <( (cd "$dir" && find . -type f | sed 's|^\./||') | sort) >"$work/diff" ||
        fail "$what: the files differ from the ready folder's (< ready, > installed):
$(cat "$work/diff")"
    while read -r f; do
        cmp -s "$ready/$f" "$dir/$f" || fail "$what: $f differs from the ready folder's"
    done < <(cd "$ready" && find gfx sound -type f)
    echo "$what: layout as expected ($(cd "$dir" && find . -type f | wc -l) files)"
}

# Starts the launcher from another folder, checks that the game runs in the package's folder,
# and ends it with SIGTERM a second after SDL has taken that signal over: status 0.
check_launch() {
    local dir=$1 what=$2 status cwd exe caught=
    # A sanitized build reports the music the game leaves loaded at its end; see the file.
    (cd / && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0" \
        exec "$dir/paxteron.sh") >"$work/out" 2>"$work/err" &
    pid=$!
    # The launcher replaces itself with the game, so the process keeps this id. SDL installs
    # its SIGTERM handler when the video starts: before that the signal would just kill it.
    # The waits are hang guards, far beyond what a slow or emulated start needs.
    local waits=$((300 * ${PAX_GUARD_SCALE:-1}))
    for _ in $(seq "$waits"); do
        kill -0 "$pid" 2>/dev/null || break
        if grep -q '^SigCgt:' "/proc/$pid/status" 2>/dev/null &&
           (( 0x$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status") & 0x4000 )); then
            caught=yes
            break
        fi
        sleep 0.1
    done
    if [ -z "$caught" ]; then
        kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; echo "hang guard: the game had not started SDL within $((waits / 10)) s"; }
        wait "$pid"
        status=$?
        pid=
        fail "$what: the game did not start (status $status); stderr: $(cat "$work/err")"
    fi
    cwd=$(readlink "/proc/$pid/cwd")
    exe=$(readlink "/proc/$pid/exe")
    [ "$cwd" = "$(cd "$dir" && pwd -P)" ] || fail "$what: the game runs in $cwd, not in its folder"
    [ "$exe" = "$(cd "$dir" && pwd -P)/paxteron" ] || fail "$what: the launcher runs $exe"
    sleep 1
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; status=$?; pid=; fail "$what: the game ended by itself (status $status); stderr: $(cat "$work/err")"; }
    kill -TERM "$pid"
    for _ in $(seq "$waits"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$what: hang guard: the game did not end within $((waits / 10)) s of SIGTERM"
    wait "$pid"
    status=$?
    pid=
    [ "$status" = 0 ] || fail "$what: exit status $status after SIGTERM, not 0; stderr: $(cat "$work/err")"
    [ "$(cat "$work/out")" = "Wrapper SDL_SetVideoMode!" ] ||
        fail "$what: unexpected standard output: $(cat "$work/out")"
    echo "$what: the launcher ran the game in its folder; SIGTERM ended it with status 0"
}

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -5 "$work/install.log")"
check_layout "$work/prefix/paxteron" "cmake --install"

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/pack" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -5 "$work/cpack.log")"
archives=("$work"/pack/paxteron-*.tar.gz)
[ ${#archives[@]} = 1 ] && [ -f "${archives[0]}" ] || fail "cpack made no single paxteron-*.tar.gz"
tar tzf "${archives[0]}" | grep -qvE '^(\./)?paxteron(/|$)' &&
    fail "the archive holds more than the folder paxteron/: $(tar tzf "${archives[0]}" | grep -vE '^(\./)?paxteron(/|$)' | head -3)"
mkdir "$work/unpacked" && tar xzf "${archives[0]}" -C "$work/unpacked" || fail "cannot unpack the archive"
check_layout "$work/unpacked/paxteron" "cpack $(basename "${archives[0]}")"

if [ "$cross" = cross ]; then
    echo "a build for another CPU: the packaged game is not started here"
else
    check_launch "$work/prefix/paxteron" "installed"
    check_launch "$work/unpacked/paxteron" "packed"
fi
echo PASS
