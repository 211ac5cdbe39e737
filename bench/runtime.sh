#!/bin/bash
# runtime.sh — the real program measured from outside: its CPU use over 10 s of play at full
# pace with the real clock, and its peak resident memory over a whole game.
#
# usage: [PAX_LIBS=LIB_DIR] bench/runtime.sh BUILD_DIR
#   BUILD_DIR  a native build with the tests and benchmarks (game/paxteron and its data,
#              tests/libpaxharness.so, bench/runstat, bench/sdl_baseline, bench/libmemory_bot.so)
#   PAX_LIBS   run against the SDL, SDL_mixer and libmikmod in this folder instead of the
#              system's (LD_LIBRARY_PATH): the console's library set built for this machine by
#              `cmake --preset mipsel -B DIR -DPAX_CROSS_PREFIX=x86_64-linux-gnu-` and
#              `cmake --build DIR --target pax_libraries_mipsel` (DIR/sysroot/usr/lib), so
#              that the memory figure shows the console's libraries, not the desktop's
# Takes about 25 s. valgrind is optional (the game's own heap peak). The exit status is 0 when
# every goal is met, 1 when one is missed, 2 when a measurement failed.
#
# CPU: the game runs with the dummy drivers under the preloaded harness on the real clock; the
# harness presses fire in the title at 0.5 s, so play starts at about 1.6 s, and quits at 14 s.
# bench/runstat reads the CPU time of all the game's threads from 3 to 13 s after the start, and
# the harness's per-frame trace shows that every frame in that window was a play frame.
#
# Memory: the game runs a whole game in virtual time, driven by bench/memory_bot (the title, ten
# levels won with their pictures, music and level-over fireworks, the last life lost, the
# game-over screen, the title, quit); runstat reports the kernel's high-water mark of resident
# memory (VmHWM). For comparison: bench/sdl_baseline, SDL and SDL_mixer started as the game
# starts them with nothing loaded, and, under valgrind's massif, the game's own heap peak.

set -u
build=${1:?usage: runtime.sh BUILD_DIR}
build=$(cd "$build" && pwd) || exit 2
game=$build/game
harness=$build/tests/libpaxharness.so
runstat=$build/bench/runstat
baseline=$build/bench/sdl_baseline
bot=$build/bench/libmemory_bot.so
for need in "$game/paxteron" "$harness" "$runstat" "$baseline" "$bot"; do
    [ -e "$need" ] || { echo "missing $need: build it first" >&2; exit 2; }
done
out=$(mktemp -d "${TMPDIR:-/tmp}/paxruntime-XXXXXX") || exit 2
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The console's screen, whatever the desktop settings of the caller.
unset PAXTERON_SCALE PAXTERON_FULLSCREEN
missed=0
source "$(dirname "${BASH_SOURCE[0]}")/libs.sh"

# Prints one key's value from a runstat report.
field() {
    sed -n "s/^$2=//p" "$1"
}

# Judges value <= limit: sets `said` to "met" or "NOT met" and remembers a miss. (Not used in
# a command substitution, whose subshell would forget the miss.)
goal() {
    if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then said=met; else said="NOT met"; missed=1; fi
}

# Prints KiB as MiB with one decimal.
mib() {
    awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'
}

cd "$game" || exit 2

# --- CPU use over 10 s of play -------------------------------------------------------------------
printf '500 down space\n600 up space\n14000 quit\n14300 quit\n' >"$out/cpu.script"
"$runstat" --window 3 13 --report "$out/cpu.txt" -- env LD_PRELOAD="$harness" PAX_CLOCK=real \
    PAX_SCRIPT="$out/cpu.script" PAX_TRACE="$out/cpu.trace" ./paxteron >"$out/cpu.out" 2>&1
status=$?
[ "$status" = 0 ] || { echo "CPU run: status $status" >&2; cat "$out/cpu.txt" "$out/cpu.out" >&2; exit 2; }
# The frames shown from 3 to 13 s on SDL's clock, and how many of them were not play frames.
read -r frames others < <(awk '{
        for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        if (v["tick"] >= 3000 && v["tick"] < 13000) { n++; if (v["GameState"] != 4) o++ }
    } END { print n + 0, o + 0 }' "$out/cpu.trace")
[ "$frames" -gt 0 ] && [ "$others" = 0 ] ||
    { echo "CPU run: $others of $frames frames in the window were not play frames" >&2; exit 2; }
cpu=$(field "$out/cpu.txt" window_cpu_percent)
echo "CPU use over 10 s of play (real clock, dummy drivers, music playing):"
goal "$cpu" 5
echo "  all threads:        $cpu % of one core -- goal <= 5 %: $said"
echo "  game thread alone:  $(field "$out/cpu.txt" window_main_thread_cpu_percent) % (the rest is SDL's audio thread mixing the music)"
echo "  frames shown:       $frames in 10 s, all of them play frames"

# --- peak resident memory over a whole game --------------------------------------------------------
"$runstat" --report "$out/mem.txt" -- env LD_PRELOAD="$harness" PAX_BOT="$bot" \
    PAX_BOT_ARG="$out/bot.log" PAX_MAX_TICKS=1200000 PAX_MAX_SECONDS=120 ./paxteron >"$out/mem.out" 2>&1
status=$?
[ "$status" = 0 ] || { echo "memory run: status $status" >&2; cat "$out/mem.txt" "$out/mem.out" >&2; exit 2; }
grep -q "won_level=10" "$out/bot.log" && grep -q "state=7" "$out/bot.log" && grep -q "quit=1" "$out/bot.log" ||
    { echo "memory run: the game did not go through ten levels, a game over and the title" >&2; exit 2; }
peak=$(field "$out/mem.txt" peak_rss_kib)
# The plain binary, without the harness: start-up and three seconds of the title, then SIGTERM.
"$runstat" --term-after 3 --report "$out/plain.txt" -- ./paxteron >"$out/plain.out" 2>&1 ||
    { echo "plain run failed" >&2; cat "$out/plain.txt" "$out/plain.out" >&2; exit 2; }
plain=$(field "$out/plain.txt" peak_rss_kib)
"$runstat" --report "$out/base.txt" -- "$baseline" >/dev/null 2>&1 ||
    { echo "sdl_baseline failed" >&2; cat "$out/base.txt" >&2; exit 2; }
base=$(field "$out/base.txt" peak_rss_kib)
goal "$(mib "$peak")" 24
echo "peak resident memory (VmHWM, MiB), a whole game: ten levels, level-overs, game over, title:"
echo "  the game (under the harness):      $(mib "$peak") -- goal <= 24: $said (the harness's own libstdc++ included)"
echo "  the plain game, start-up + title:  $(mib "$plain")"
echo "  SDL and SDL_mixer alone (started): $(mib "$base") (the libraries started, nothing loaded)"
if command -v valgrind >/dev/null && command -v ms_print >/dev/null; then
    # Start-up to the third title frame, where the pictures are all loaded, under massif.
    printf 'f3 quit\n' >"$out/massif.script"
    env LD_PRELOAD="$harness" PAX_SCRIPT="$out/massif.script" PAX_MAX_SECONDS=120 \
        valgrind --tool=massif --massif-out-file="$out/massif.out" ./paxteron >"$out/massif.log" 2>&1
    heap=$(awk -F= '/^mem_heap_B=/ { if ($2 > m) m = $2 } END { print m + 0 }' "$out/massif.out")
    echo "  the game's heap peak (massif):     $(mib $((heap / 1024))), at start-up: the title sheet converted while its 8-bit load still lives"
fi
exit $missed
