#!/bin/bash
# runtime.sh — the real program measured from outside: its CPU use over 10 s of play at full pace
# on the real clock, and its peak resident memory over a whole game (how: docs/performance.md).
# usage: [PAX_LIBS=LIB_DIR] bench/runtime.sh BUILD_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
pax_bench_build "${1:?usage: runtime.sh BUILD_DIR}" game/paxteron tests/libpaxharness.so bench/runstat \
    bench/sdl_baseline bench/libmemory_bot.so
pax_scratch runtime
pax_console
pax_libs
field() { sed -n "s/^$2=//p" "$1"; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

pax_play_cpu cpu
echo "CPU use over 10 s of play (real clock, dummy drivers, music playing):"
goal "$cpu_all" 5
echo "  all threads:        $cpu_all % of one core -- goal <= 5 %: $said"
echo "  game thread alone:  $cpu_main % (the rest is SDL's audio thread mixing the music)"
echo "  frames shown:       $cpu_frames in 10 s, all of them play frames"

harness=$build/tests/libpaxharness.so
pax_runstat mem -- env LD_PRELOAD="$harness" PAX_BOT="$build/bench/libmemory_bot.so" PAX_BOT_ARG="$work/bot.log" \
    PAX_MAX_TICKS=1200000 PAX_MAX_SECONDS=120 ./paxteron
grep -q "won_level=10" "$work/bot.log" && grep -q "state=7" "$work/bot.log" && grep -q "quit=1" "$work/bot.log" ||
    { echo "memory run: the game did not go through ten levels, a game over and the title" >&2; exit 2; }
# The plain binary, without the harness: start-up and three seconds of the title, then SIGTERM.
pax_runstat plain --term-after 3 -- ./paxteron
pax_runstat base -- "$build/bench/sdl_baseline"
peak=$(field "$work/mem.txt" peak_rss_kib)
goal "$(mib "$peak")" 24
echo "peak resident memory (VmHWM, MiB), a whole game: ten levels, level-overs, game over, title:"
echo "  the game (under the harness):      $(mib "$peak") -- goal <= 24: $said (the harness's own libstdc++ included)"
echo "  the plain game, start-up + title:  $(mib "$(field "$work/plain.txt" peak_rss_kib)")"
echo "  SDL and SDL_mixer alone (started): $(mib "$(field "$work/base.txt" peak_rss_kib)") (the libraries started, nothing loaded)"
if command -v valgrind >/dev/null && command -v ms_print >/dev/null; then
    # Start-up to the third title frame, where the pictures are all loaded, under massif.
    printf 'f3 quit\n' >"$work/massif.script"
    (cd "$build/game" && env LD_PRELOAD="$harness" PAX_SCRIPT="$work/massif.script" PAX_MAX_SECONDS=120 \
        valgrind --tool=massif --massif-out-file="$work/massif.out" ./paxteron >"$work/massif.log" 2>&1)
    heap=$(awk -F= '/^mem_heap_B=/ { if ($2 > m) m = $2 } END { print m + 0 }' "$work/massif.out")
    echo "  the game's heap peak (massif):     $(mib $((heap / 1024))), at start-up: the title sheet converted while its 8-bit load still lives"
fi
exit $missed
