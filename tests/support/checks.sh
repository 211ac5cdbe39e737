# checks.sh — the checks the test scripts share (sourced by bash): verdicts, a scratch folder,
# failures, hang guards (PAX_GUARD_SCALE), an X server of the test's own, the game started and
# ended by its process id, and folders compared file by file.
shopt -s inherit_errexit
passed=0 failed=0 pid=
PAX_CHECKS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The harness's leak suppressions for a sanitized game (tests/harness/lsan.supp says why).
pax_lsan="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$PAX_CHECKS_DIR/../harness/lsan.supp:print_suppressions=0"

# Prints "CHECKS_NAME: NAME: ok" or "...: FAILED" for COMMAND, counted in passed and failed: check NAME COMMAND...
check() { if "${@:2}"; then echo "$CHECKS_NAME: $1: ok"; passed=$((passed + 1)); else echo "$CHECKS_NAME: $1: FAILED"; failed=$((failed + 1)); fi; }

# Makes the scratch folder $work, removed at the exit (kept with PAX_KEEP_RUNS=1) after the game.
scratch() { work=$(mktemp -d "${TMPDIR:-/tmp}/pax$1-XXXXXX") && trap 'end_game; if [ -n "${PAX_KEEP_RUNS:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi' EXIT; }
# Says "FAIL: [$fail_what: ]MESSAGE" on standard error, with the game's output when fail_show is set, and stops.
fail() {
    { echo "FAIL: ${fail_what:+$fail_what: }$*"
      [ -z "${fail_show:-}" ] || { echo "--- game stdout:"; cat "$work/out"; echo "--- game stderr:"; cat "$work/err"; } 2>/dev/null; } >&2 || true
    exit 1
}
# Fails unless every TOOL is installed.
needs() { local tool; for tool; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done; }
# Prints SECONDS times the factor of the hang guards.
guard() { echo $(($1 * ${PAX_GUARD_SCALE:-1})); }
# Runs COMMAND every $poll_every seconds (default 0.1) until it succeeds, at most TRIES times: poll TRIES COMMAND...
poll() { local i; for ((i = 0; i < $1; i++)); do if "${@:2}"; then return 0; fi; sleep "${poll_every:-0.1}"; done; return 1; }
# Whether the game started last ($pid) runs, or has ended.
running() { kill -0 "$pid" 2>/dev/null; }; ended() { ! running; }
# Ends the game if it still runs: SIGKILL, as one held in the harness's wait reads no events.
end_game() { if [ -n "$pid" ] && running; then kill -KILL "$pid"; wait "$pid" 2>/dev/null || true; fi; pid=; }
# Waits for the game and sets status to its exit status.
reap() { status=0; wait "$pid" || status=$?; pid=; }
# Prints the first visible window of process PID.
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1 || true; }

# Runs COMMAND on an X server (Xvfb) of its own, which picks a free display itself (-displayfd: no
# race between servers started at once) and stays up between clients: with_xvfb WxHxDEPTH COMMAND...
with_xvfb() (
    local dir server display status=0
    dir=$(mktemp -d "${TMPDIR:-/tmp}/paxxvfb-XXXXXX")
    trap 'kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT && trap 'exit 143' TERM INT
    mkfifo "$dir/display"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
    server=$!
    read -r display <"$dir/display" || true
    [ -n "$display" ] || { echo "with_xvfb: Xvfb did not start: $(tail -3 "$dir/xvfb.log")" >&2; exit 1; }
    DISPLAY=:$display "${@:2}" || status=$?
    exit $status
)
# Runs COMMAND under a hang guard of SECONDS (times the factor) that says it stopped it: guarded SECONDS COMMAND...
guarded() {
    local seconds status=0
    seconds=$(guard "$1")
    timeout -k 5 "$seconds" "${@:2}" || status=$?
    [ "$status" != 124 ] && [ "$status" != 137 ] ||
        echo "FAIL: HANG GUARD: stopped after $seconds s of real time; the test hung or this machine is far slower than the guard allows (PAX_GUARD_SCALE raises it)" >&2
    return "$status"
}

# Prints the process at or below PID whose program is EXE: game_below PID EXE.
game_below() {
    local child
    if [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$2" ]; then echo "$1"; return; fi
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do game_below "$child" "$2"; done
}
# Prints "=VALUE" of variable NAME in process PID's environment, nothing when unset: env_of PID NAME.
env_of() { tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | sed -n "s/^$2=/=/p" || true; }
# Whether game EXE runs at or below $pid with SDL_AUDIODRIVER=DRIVER and SDL's SIGTERM handler (set at the
# video's start: before, the signal just kills it); sets game: sdl_started EXE =DRIVER.
sdl_started() {
    local mask
    game=$(game_below "$pid" "$1" | head -1)
    [ -n "$game" ] && [ "$(env_of "$game" SDL_AUDIODRIVER)" = "$2" ] || return 1
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$game/status" 2>/dev/null) && [ -n "$mask" ] && (((0x$mask & 0x4000) != 0))
}
# Fails for a game that never reached SDL's start within $waits tenths: hung, or ended (status).
never_started() {
    ! running || fail "$1: hang guard: the game had not started SDL within $((waits / 10)) s; stderr: $(cat "$work/err")"
    reap
    fail "$1: the game did not start (status $status); stderr: $(cat "$work/err")"
}
# Ends process GAME with SIGTERM, which SDL takes as a quit; $pid (it or its launcher) must end with 0: term_game WHAT GAME.
term_game() {
    kill -TERM "$2"
    poll "$waits" ended || fail "$1: hang guard: the game did not end within $((waits / 10)) s of SIGTERM"
    reap
    [ "$status" = 0 ] || fail "$1: exit status $status after SIGTERM, not 0; stderr: $(cat "$work/err")"
}

# Prints the files under DIR (or its SUBs), relative, sorted, through links, without the build's stamps.
tree_files() { (cd "$1" && find -L "${@:2}" -type f ! -name '.*-stamp' | sed 's|^\./||' | sort); }
# Whether OURS and THEIRS (or their SUBs) hold the same files byte for byte, naming each that is not: same_tree WHAT OURS THEIRS [SUB...]
same_tree() {
    local what=$1 ours=$2 theirs=$3 f count=0 bad=0
    set -- "${@:4}" && set -- "${@:-.}"
    diff <(tree_files "$ours" "$@" 2>/dev/null) <(tree_files "$theirs" "$@" 2>/dev/null) >"$work/$what.diff" ||
        { echo "$what: the file lists differ (< $ours, > $theirs):"; cat "$work/$what.diff"; bad=1; }
    while read -r f; do
        [ -f "$theirs/$f" ] || continue
        count=$((count + 1))
        cmp -s "$ours/$f" "$theirs/$f" || { echo "$what: $f differs: $(cmp "$ours/$f" "$theirs/$f" 2>&1 | sed 's|.*: ||')"; bad=1; }
    done < <(tree_files "$ours" "$@" 2>/dev/null)
    echo "$what: $count files compared"
    [ "$count" -gt 0 ] && [ "$bad" = 0 ]
}
