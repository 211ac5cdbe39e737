#!/usr/bin/env bash
# trace_test.sh — the console build against the build machine's: the same scripted and bot-played
# runs on both binaries, each under its own harness, must leave the same traces.
#
#   trace_test.sh NATIVE_DIR TARGET_DIR DATA_DIR EMULATOR...
#
# NATIVE_DIR and TARGET_DIR are the two build trees: game/paxteron, tests/libpaxharness.so and
# the two bots, tests/libpaxtracebot.so (random play, cross/trace_bot.cpp) and
# tests/libpaxwholegamebot.so (the test player, which wins levels by real claims). Both binaries
# run in DATA_DIR with the dummy drivers and the virtual clock; the target's under EMULATOR.
# Per run, everything the harness records must match byte for byte: the per-frame trace
# (virtual tick, rand() calls, the game's globals, floats to 9 digits), the mixer log, the saved
# screens, standard output and error, and the exit status. Each run must also reach the parts
# of the game it is there for, or matching traces would prove little.
#
# PAX_TARGET_STATIC=1: the target is the static device program, whose test variant
# TARGET_DIR/tests/paxteron-harness has the harness and both bots linked in; it runs under
# EMULATOR with nothing preloaded, and names the bots as the native side does.
set -u
[ $# -ge 4 ] || { echo "usage: $0 NATIVE_DIR TARGET_DIR DATA_DIR EMULATOR..." >&2; exit 2; }
NATIVE_DIR=$1 TARGET_DIR=$2 DATA_DIR=$3 STATIC=${PAX_TARGET_STATIC:-0}
EMULATOR=("${@:4}")
for d in "$NATIVE_DIR" "$TARGET_DIR"; do
    files="game/paxteron tests/libpaxharness.so tests/libpaxtracebot.so tests/libpaxwholegamebot.so"
    [ "$d" = "$TARGET_DIR" ] && [ "$STATIC" = 1 ] && files="game/paxteron tests/paxteron-harness"
    for f in $files; do
        [ -f "$d/$f" ] || { echo "FAIL: $d/$f is missing (the native tree is PAX_NATIVE_BUILD; build both)"; exit 1; }
    done
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxtrace-XXXXXX")
[ -n "${PAX_KEEP_RUNS:-}" ] && [ "$PAX_KEEP_RUNS" != 0 ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT

# More of the game's state than the harness traces by default.
EXTRA="playerdx:f playerdy:f bossdx:f bossdy:f backy:f henchChance Lvlhenchmen invinsibleUntil CUP CDOWN CLEFT CRIGHT CFIRE CQUIT"
failures=0
# Hang guards, not checks: every run is stopped only far beyond what it needs under emulation on
# a slow machine. PAX_GUARD_SCALE is the factor the console stage gives emulated runs.
GUARD=$((60 * ${PAX_GUARD_SCALE:-1}))

# Runs one binary: run SIDE NAME SCRIPT BOT BOT_ARG; SIDE is native or target, BOT tracebot,
# wholegamebot or empty for none.
run() {
    local side=$1 name=$2 script=$3 bot=$4 botArg=$5 tree=$TARGET_DIR command
    local dir="$WORK/$name/$side"
    [ "$side" = native ] && tree=$NATIVE_DIR
    mkdir -p "$dir/shots"
    printf '%b' "$script" >"$dir/script.txt"
    local env=(env -i PATH="$PATH" HOME="${HOME:-/}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
               PAX_SCRIPT="$dir/script.txt" PAX_TRACE="$dir/trace.txt" PAX_SOUNDLOG="$dir/sound.txt"
               PAX_SHOT_DIR="$dir/shots" PAX_TRACE_EXTRA="$EXTRA" PAX_MAX_SECONDS=$GUARD)
    [ -n "$bot" ] && env+=(PAX_BOT="$tree/tests/libpax$bot.so" PAX_BOT_ARG="$botArg")
    if [ "$side" = native ]; then
        command=("${env[@]}" LD_PRELOAD="$tree/tests/libpaxharness.so" "$tree/game/paxteron")
    elif [ "$STATIC" = 1 ]; then
        command=("${env[@]}" "${EMULATOR[@]}" "$tree/tests/paxteron-harness")
    else # The preload goes to the emulated program, not to the emulator.
        command=("${env[@]}" "${EMULATOR[@]}" -E LD_PRELOAD="$tree/tests/libpaxharness.so" "$tree/game/paxteron")
    fi
    (cd "$DATA_DIR" && timeout -s KILL $((GUARD + 30)) "${command[@]}" >"$dir/stdout.txt" 2>"$dir/stderr.txt")
    local status=$?
    echo $status >"$dir/status.txt"
    [ $status = 125 ] || [ $status = 137 ] &&
        echo "HANG GUARD: the $side run of $name was stopped after $GUARD s or more of real time at frame $(wc -l <"$dir/trace.txt"); this is no verdict on the game (PAX_GUARD_SCALE raises the guard)"
}

# The largest (column max) or smallest (column min) value of a trace column over all frames.
column() {
    awk -v key="$3" -v sign="$([ "$1" = max ] && echo 1 || echo -1)" '{ for (i = 1; i <= NF; i++)
        if (index($i, key "=") == 1) { v = substr($i, length(key) + 2) + 0; if (!seen || sign * v > sign * m) m = v; seen = 1 } }
        END { print seen ? m : "none" }' "$2"
}

fail() { echo "FAIL: $1: $2"; failures=$((failures + 1)); }

# Runs a scenario on both binaries and compares everything they recorded; the arguments after
# the bot's are "what=MIN" coverage demands on the native run (see coverage()).
scenario() {
    local name=$1 script=$2 bot=$3 botArg=$4 start=$SECONDS same=1 f shots
    shift 4
    run native "$name" "$script" "$bot" "$botArg"
    run target "$name" "$script" "$bot" "$botArg"
    local n="$WORK/$name/native" t="$WORK/$name/target"
    # The channel the mixer picks for an effect is the first one that SDL's audio thread has
    # finished playing: a matter of real time, which the emulation stretches, not of the CPU.
    for f in "$n" "$t"; do
        sed -E '/call=Mix_PlayChannelTimed/ s/ result=-?[0-9]+//' "$f/sound.txt" >"$f/sounds.txt"
    done
    for f in status.txt stdout.txt stderr.txt trace.txt sounds.txt; do
        cmp -s "$n/$f" "$t/$f" && continue
        same=0
        fail "$name" "$f differs"
        diff "$n/$f" "$t/$f" | head -6 | cut -c1-400 | sed 's/^/    /'
    done
    shots=$(ls "$n/shots" | wc -l)
    [ "$(ls "$t/shots" | wc -l)" -eq "$shots" ] || { same=0; fail "$name" "a different number of saved screens"; }
    for f in "$n"/shots/*.bmp; do
        [ -e "$f" ] && ! cmp -s "$f" "$t/shots/$(basename "$f")" && { same=0; fail "$name" "saved screen $(basename "$f") differs"; break; }
    done
    [ "$(cat "$n/status.txt")" = 0 ] || fail "$name" "the native run ended with status $(cat "$n/status.txt"): $(tail -c 300 "$n/stderr.txt")"
    coverage "$name" "$n/trace.txt" "$@"
    [ $same -eq 1 ] && echo "$name: the same on both: $(wc -l <"$n/trace.txt") frames, $(column max "$n/trace.txt" rand) rand() calls, $(wc -l <"$n/sound.txt") mixer calls, $shots screens ($((SECONDS - start)) s)"
}

# Checks that the native run reached what the scenario is there for: frames=N (at least N
# frames), play=N (frames of play), gameover=1 (the game-over screen), levelover=N (frames of
# the level-over sequence), level=N (level N reached), lostlife=N (lives lost), henchmen=1 (a
# henchman on the field), particles=1 (particles on the screen), claimed=N (a claimed percentage).
coverage() {
    local name=$1 trace=$2 demand what min got
    shift 2
    for demand in "$@"; do
        what=${demand%=*} min=${demand#*=}
        case $what in
            frames)    got=$(wc -l <"$trace") ;;
            play)      got=$(grep -c " GameState=4 " "$trace") ;;
            gameover)  got=$(grep -c " GameState=7 " "$trace") ;;
            levelover) got=$(grep -c " GameState=5 " "$trace") ;;
            level)     got=$(column max "$trace" level) ;;
            lostlife)  got=$(( 3 - $(column min "$trace" lives) )) ;;
            henchmen)  got=$(column max "$trace" ActiveHench) ;;
            particles) got=$(column max "$trace" active_particles) ;;
            claimed)   got=$(column max "$trace" percent) ;;
            *)         fail "$name" "unknown demand $demand"; continue ;;
        esac
        [ "$got" != none ] && [ "$got" -ge "$min" ] ||
            fail "$name" "the run no longer reaches $what=$min (got $got): the comparison would prove little"
    done
}

# Screens saved every 100 frames up to the given frame.
shots_until() { local f; for ((f = 100; f <= $1; f += 100)); do printf 'f%d shot f%05d.bmp\\n' "$f" "$f"; done; }

# The title: the menu moves both ways, then its third line ends the program.
scenario title "f1 shot first.bmp\n200 down down\n260 up down\n400 down down\n460 up down\n600 down up\n660 up up\n900 down down\n960 up down\n1200 down space\n$(shots_until 150)" "" "" \
    frames=100
# Play at random: cuts and claims, henchmen, explosions, lost lives, game overs and new games.
scenario play "$(shots_until 12000)" tracebot "7 12000" play=3000 gameover=1 lostlife=1 henchmen=1 particles=1 claimed=1
# Levels won in a row: the level-over sequence with its bonus lives and fireworks, level after level.
scenario levels "$(shots_until 9000)" tracebot "3 9000 300" levelover=1000 level=3 particles=1
# A whole game of the test player: two levels won by real claims, then lost to the henchmen.
scenario player "$(shots_until 20000)" wholegamebot "lose-after=2" levelover=1000 level=3 claimed=81 lostlife=3 gameover=1

[ $failures -eq 0 ] || { echo "$failures difference(s) between the build machine's run and the target's"; exit 1; }
echo "the target binary left the same traces as the build machine's"
