# common.sh — sourced by the measuring and tool scripts: the build they measure, their scratch
# folder and packages, the game's screen and libraries, their goals, Xvfb, and CPU use in play.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
missed=0

# pax_bench_build DIR FILE...: sets `build` to the build folder DIR, each FILE in it required.
pax_bench_build() {
    build=$(cd "$1" && pwd) || exit 2
    for f in "${@:2}"; do
        [ -e "$build/$f" ] || { echo "missing $build/$f: build it first (cmake --build --preset native)" >&2; exit 2; }
    done
}

# pax_tools COMMAND[=PACKAGE]...: installs by pax_require the package of each missing command.
pax_tools() {
    local t missing=()
    for t in "$@"; do command -v "${t%%=*}" >/dev/null || missing+=("${t#*=}"); done
    [ ${#missing[@]} -eq 0 ] || pax_require "${missing[@]}"
}

# pax_scratch NAME: a scratch folder `work`, removed at exit, when the game (gpid) and the X
# server (xpid) still running are ended.
pax_scratch() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/pax$1-XXXXXX") || exit 2
    trap '[ -n "${gpid:-}" ] && kill -KILL "$gpid" 2>/dev/null; [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
}

# The dummy drivers and the console's screen, whatever the desktop settings of the caller.
pax_console() {
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    unset PAXTERON_SCALE PAXTERON_FULLSCREEN
}

# With PAX_LIBS naming a folder with another build of SDL and SDL_mixer (the console's library
# set built for this machine), the game runs against those instead of the system's.
pax_libs() {
    [ -n "${PAX_LIBS:-}" ] || { echo "libraries: the system's SDL and SDL_mixer"; return; }
    local libs
    libs=$(cd "$PAX_LIBS" && pwd) && [ -e "$libs/libSDL-1.2.so.0" ] && [ -e "$libs/libSDL_mixer-1.2.so.0" ] ||
        { echo "no libSDL-1.2.so.0 and libSDL_mixer-1.2.so.0 in $PAX_LIBS" >&2; exit 2; }
    export LD_LIBRARY_PATH=$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    echo "libraries: SDL and SDL_mixer from $libs"
}

# goal VALUE LIMIT: `said` is "met" (VALUE <= LIMIT) or "NOT met", which sets `missed`. Not for
# a command substitution, whose subshell would forget the miss.
goal() {
    if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then said=met; else said="NOT met" missed=1; fi
}

# pax_xvfb WxHxD: starts Xvfb on the display it picks (-displayfd) and exports DISPLAY.
pax_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xpid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 2; }
    export DISPLAY=:$(cat "$work/display")
}

# pax_trace FILE PROGRAM: the awk PROGRAM over the harness's per-frame trace, each line's
# NAME=VALUE fields in v[NAME].
pax_trace() { awk '{ delete v; for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } } '"$2" "$1"; }

# pax_runstat NAME [OPTION...] -- COMMAND...: bench/runstat runs the command in the game's ready
# folder, its report in $work/NAME.txt; a failure is told with the report and the output.
pax_runstat() {
    (cd "$build/game" && "$build/bench/runstat" --report "$work/$1.txt" "${@:2}" >"$work/$1.out" 2>&1) ||
        { echo "$1 run: status $?" >&2; cat "$work/$1.txt" "$work/$1.out" >&2; exit 2; }
}

# pax_play_cpu NAME [ENV...]: the game under the harness on the real clock, fire pressed in the
# title at 0.5 s, quit at 14 s; runstat reads its CPU time from 3 to 13 s after the start, when
# the trace must show play frames only. Sets cpu_all, cpu_main (% of one core) and cpu_frames.
pax_play_cpu() {
    local run=$work/$1 others
    printf '500 down space\n600 up space\n14000 quit\n14300 quit\n' >"$run.script"
    pax_runstat "$1" --window 3 13 -- env "${@:2}" LD_PRELOAD="$build/tests/libpaxharness.so" PAX_CLOCK=real \
        PAX_SCRIPT="$run.script" PAX_TRACE="$run.trace" ./paxteron
    read -r cpu_frames others < <(pax_trace "$run.trace" \
        'v["tick"] >= 3000 && v["tick"] < 13000 { n++; if (v["GameState"] != 4) o++ } END { print n + 0, o + 0 }')
    [ "$cpu_frames" -gt 0 ] && [ "$others" = 0 ] ||
        { echo "$1: $others of $cpu_frames frames in the window were not play frames" >&2; exit 2; }
    cpu_all=$(sed -n 's/^window_cpu_percent=//p' "$run.txt")
    cpu_main=$(sed -n 's/^window_main_thread_cpu_percent=//p' "$run.txt")
}
