#!/usr/bin/env bash
# trace_test.sh — the console build against the build machine's: the same scripted and bot-played
# runs on both binaries, each under its own harness, must leave the same traces.
#
#   trace_test.sh NATIVE_DIR TARGET_DIR DATA_DIR EMULATOR...
#
# NATIVE_DIR and TARGET_DIR are the two build trees: game/paxteron, tests/libpaxharness.so and
# the two bots, tests/libpaxtracebot.so (random play, tests/bots/trace_bot.cpp) and
# tests/libpaxwholegamebot.so (the test player, which wins levels by real claims). Both binaries
# run in DATA_DIR with the dummy drivers and the virtual clock; the target's under EMULATOR.
# Per run, everything the harness records must match byte for byte: the per-frame trace
# (virtual tick, rand() calls, the game's globals, floats to 9 digits), the mixer log, the saved
# screens, standard output and error, and the exit status. Each run must also reach the parts
# of the game it is there for, or matching traces would prove little.
#
# PAX_TARGET_STATIC=1: the target is the static device program (scripts/device-test.sh), whose
# test variant TARGET_DIR/tests/paxteron-harness has the harness and both bots linked in; it
# runs under EMULATOR with nothing preloaded, and names the bots as the native side does.
set -u

if [ $# -lt 4 ]; then
    echo "usage: $0 NATIVE_DIR TARGET_DIR DATA_DIR EMULATOR..." >&2
    exit 2
fi
NATIVE_DIR=$1 TARGET_DIR=$2 DATA_DIR=$3
shift 3
EMULATOR=("$@")

STATIC=${PAX_TARGET_STATIC:-0}
for d in "$NATIVE_DIR" "$TARGET_DIR"; do
    files="game/paxteron tests/libpaxharness.so tests/libpaxtracebot.so tests/libpaxwholegamebot.so"
    [ "$d" = "$TARGET_DIR" ] && [ "$STATIC" = 1 ] && files="game/paxteron tests/paxteron-harness"
    for f in $files; do
        [ -f "$d/$f" ] || { echo "FAIL: $d/$f is missing (the native tree is PAX_NATIVE_BUILD; build both)"; exit 1; }
    done
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxtrace-XXXXXX")
if [ -n "${PAX_KEEP_RUNS:-}" ] && [ "$PAX_KEEP_RUNS" != 0 ]; then
    echo "keeping $WORK"
else
    trap 'rm -rf "$WORK"' EXIT
fi

# More of the game's state than the harness traces by default.
EXTRA="playerdx:f playerdy:f bossdx:f bossdy:f backy:f henchChance Lvlhenchmen invinsibleUntil"
EXTRA="$EXTRA CUP CDOWN CLEFT CRIGHT CFIRE CQUIT"

failures=0

# Hang guards, not checks: every run is stopped only far beyond what it needs under emulation on
# a slow machine. PAX_GUARD_SCALE is the factor the console stage gives emulated runs.
GUARD=$((60 * ${PAX_GUARD_SCALE:-1}))

# Runs one binary: run SIDE NAME SCRIPT BOT BOT_ARG; SIDE is native or target, BOT tracebot,
# wholegamebot or empty for none.
run() {
    local side=$1 name=$2 script=$3 bot=$4 botArg=$5
    local dir="$WORK/$name/$side" tree
    [ "$side" = native ] && tree=$NATIVE_DIR || tree=$TARGET_DIR
    mkdir -p "$dir/shots"
    printf '%b' "$script" >"$dir/script.txt"
    local env=(env -i PATH="$PATH" HOME="${HOME:-/}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
               PAX_SCRIPT="$dir/script.txt" PAX_TRACE="$dir/trace.txt" PAX_SOUNDLOG="$dir/sound.txt"
               PAX_SHOT_DIR="$dir/shots" PAX_TRACE_EXTRA="$EXTRA" PAX_MAX_SECONDS=$GUARD)
    [ -n "$bot" ] && env+=(PAX_BOT="$tree/tests/libpax$bot.so" PAX_BOT_ARG="$botArg")
    local command
    if [ "$side" = native ]; then
        command=("${env[@]}" LD_PRELOAD="$tree/tests/libpaxharness.so" "$tree/game/paxteron")
    elif [ "$STATIC" = 1 ]; then
        command=("${env[@]}" "${EMULATOR[@]}" "$tree/tests/paxteron-harness")
    else
        # The preload goes to the emulated program, not to the emulator.
        command=("${env[@]}" "${EMULATOR[@]}" -E LD_PRELOAD="$tree/tests/libpaxharness.so"
                 "$tree/game/paxteron")
    fi
    (cd "$DATA_DIR" && timeout -s KILL $((GUARD + 30)) "${command[@]}" >"$dir/stdout.txt" 2>"$dir/stderr.txt")
    local status=$?
    echo $status >"$dir/status.txt"
    if [ $status = 125 ] || [ $status = 137 ]; then
        echo "HANG GUARD: the $side run of $name was stopped after $GUARD s or more of real time at frame $(wc -l <"$dir/trace.txt"); this is no verdict on the game (PAX_GUARD_SCALE raises the guard)"
    fi
}

# The largest value of a trace column, over all frames.
column_max() {
    awk -v key="$2" '{ for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) {
        v = substr($i, length(key) + 2) + 0; if (!seen || v > m) m = v; seen = 1 } }
        END { print seen ? m : "none" }' "$1"
}

# The smallest value of a trace column, over all frames.
column_min() {
    awk -v key="$2" '{ for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) {
        v = substr($i, length(key) + 2) + 0; if (!seen || v < m) m = v; seen = 1 } }
        END { print seen ? m : "none" }' "$1"
}

# How many frames show the given game state.
frames_in_state() {
    grep -c " GameState=$2 " "$1"
}

# Fails the scenario with a message.
fail() {
    echo "FAIL: $1: $2"
    failures=$((failures + 1))
}

# Runs a scenario on both binaries and compares everything they recorded; the checks after the
# name are "what=MIN" coverage demands on the native run (see coverage()).
scenario() {
    local name=$1 script=$2 bot=$3 botArg=$4
    shift 4
    local start=$SECONDS
    run native "$name" "$script" "$bot" "$botArg"
    run target "$name" "$script" "$bot" "$botArg"
    local n="$WORK/$name/native" t="$WORK/$name/target" same=1 f
    # The channel the mixer picks for an effect is the first one that SDL's audio thread has
    # finished playing: a matter of real time, which the emulation stretches, not of the CPU.
    for f in "$n" "$t"; do
        sed -E '/call=Mix_PlayChannelTimed/ s/ result=-?[0-9]+//' "$f/sound.txt" >"$f/sounds.txt"
    done
    for f in status.txt stdout.txt stderr.txt trace.txt sounds.txt; do
        if ! cmp -s "$n/$f" "$t/$f"; then
            same=0
            fail "$name" "$f differs"
            diff "$n/$f" "$t/$f" | head -6 | cut -c1-400 | sed 's/^/    /'
        fi
    done
    local shots
    shots=$(cd "$n/shots" && ls | wc -l)
    [ "$(cd "$t/shots" && ls | wc -l)" -eq "$shots" ] || { same=0; fail "$name" "a different number of saved screens"; }
    for f in "$n"/shots/*.bmp; do
        [ -e "$f" ] || continue
        if ! cmp -s "$f" "$t/shots/$(basename "$f")"; then
            same=0
            fail "$name" "saved screen $(basename "$f") differs"
            break
        fi
    done
    local frames rands sounds
    frames=$(wc -l <"$n/trace.txt")
    rands=$(column_max "$n/trace.txt" rand)
    sounds=$(wc -l <"$n/sound.txt")
    [ "$(cat "$n/status.txt")" = 0 ] || fail "$name" "the native run ended with status $(cat "$n/status.txt"): $(tail -c 300 "$n/stderr.txt")"
    coverage "$name" "$n/trace.txt" "$@"
    [ $same -eq 1 ] &&
        echo "$name: the same on both: $frames frames, $rands rand() calls, $sounds mixer calls, $shots screens ($((SECONDS - start)) s)"
}

# Checks that the native run reached what the scenario is there for:
#   frames=N    at least N frames
#   play=N      at least N frames of play
#   gameover=1  the game-over screen
#   levelover=N at least N frames of the level-over sequence
#   level=N     level N reached
#   lostlife=1  a life lost
#   henchmen=1  a henchman on the field
#   particles=1 particles on the screen
#   claimed=N   a claimed percentage of at least N
coverage() {
    local name=$1 trace=$2 demand what min got
    shift 2
    for demand in "$@"; do
        what=${demand%=*} min=${demand#*=}
        case $what in
            frames)    got=$(wc -l <"$trace") ;;
            play)      got=$(frames_in_state "$trace" 4) ;;
            gameover)  got=$(frames_in_state "$trace" 7) ;;
            levelover) got=$(frames_in_state "$trace" 5) ;;
            level)     got=$(column_max "$trace" level) ;;
            lostlife)  got=$(( 3 - $(column_min "$trace" lives) )) ;;
            henchmen)  got=$(column_max "$trace" ActiveHench) ;;
            particles) got=$(column_max "$trace" active_particles) ;;
            claimed)   got=$(column_max "$trace" percent) ;;
            *)         fail "$name" "unknown demand $demand"; continue ;;
        esac
        [ "$got" != none ] && [ "$got" -ge "$min" ] ||
            fail "$name" "the run no longer reaches $what=$min (got $got): the comparison would prove little"
    done
}

# Screens saved every 100 frames up to the given frame.
shots_until() {
    local f
    for ((f = 100; f <= $1; f += 100)); do
        printf 'f%d shot f%05d.bmp\\n' "$f" "$f"
    done
}

# The title: the menu moves both ways, then its third line ends the program.
scenario title "f1 shot first.bmp\n200 down down\n260 up down\n400 down down\n460 up down\n600 down up\n660 up up\n900 down down\n960 up down\n1200 down space\n$(shots_until 150)" "" "" \
    frames=100

# Play at random: cuts and claims, henchmen, explosions, lost lives, game overs and new games.
scenario play "$(shots_until 12000)" tracebot "7 12000" \
    play=3000 gameover=1 lostlife=1 henchmen=1 particles=1 claimed=1

# Levels won in a row: the level-over sequence with its bonus lives and fireworks, level after level.
scenario levels "$(shots_until 9000)" tracebot "3 9000 300" \
    levelover=1000 level=3 particles=1

# A whole game of the test player: two levels won by real claims, then lost to the henchmen.
scenario player "$(shots_until 20000)" wholegamebot "lose-after=2" \
    levelover=1000 level=3 claimed=81 lostlife=3 gameover=1

if [ $failures -ne 0 ]; then
    echo "$failures difference(s) between the build machine's run and the target's"
    exit 1
fi
echo "the target binary left the same traces as the build machine's"
