#!/bin/bash
# data_memory.sh — peak resident memory over a whole game on the largest sounds the data checks
# accept (bench/largest_data.py: every effect and every module at the checks' limits), beside
# the same game on the game's own data. The game is driven by bench/memory_bot under the
# preloaded harness in virtual time (ten levels won, each with a music, level-overs, the last
# life lost, the game over, the title); runstat reports the kernel's high-water mark (VmHWM).
# usage: [PAX_LIBS=LIB_DIR] bench/data_memory.sh BUILD_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
pax_bench_build "${1:?usage: data_memory.sh BUILD_DIR}" game/paxteron tests/libpaxharness.so bench/runstat \
    bench/libmemory_bot.so
pax_scratch datamemory
pax_console
pax_libs
python3 "$(dirname "${BASH_SOURCE[0]}")/largest_data.py" "$build/game" "$work/largest" || exit 2

# peak NAME DIR: a whole game in DIR; prints its peak resident memory in MiB.
peak() {
    (cd "$2" && "$build/bench/runstat" --report "$work/$1.txt" -- env LD_PRELOAD="$build/tests/libpaxharness.so" \
        PAX_BOT="$build/bench/libmemory_bot.so" PAX_BOT_ARG="$work/$1.log" PAX_MAX_TICKS=1200000 \
        PAX_MAX_SECONDS=600 ./paxteron >"$work/$1.out" 2>&1) || { echo "$1 run: status $?" >&2; cat "$work/$1.out" >&2; exit 2; }
    grep -q "won_level=10" "$work/$1.log" && grep -q "quit=1" "$work/$1.log" ||
        { echo "$1 run: the game did not go through ten levels and back to the title" >&2; exit 2; }
    [ -s "$work/$1.out" ] && grep -v '^Wrapper SDL_SetVideoMode!$' "$work/$1.out" >&2
    awk -F= '$1 == "peak_rss_kib" { printf "%.1f\n", $2 / 1024 }' "$work/$1.txt"
}
own=$(peak own "$build/game")
largest=$(peak largest "$work/largest")
goal "$largest" 64
echo "peak resident memory (VmHWM, MiB), a whole game under the harness:"
echo "  the game's own data:                 $own"
echo "  the largest sounds the checks accept: $largest -- goal <= 64: $said"
exit $missed
