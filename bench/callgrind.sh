#!/bin/bash
# callgrind.sh — instruction counts of the game, by callgrind: the typical play frame split into
# SDL's blits and fills and the game's own work, the playfield's colour-keyed blit alone, the
# worst play frame, and the real program's start-up to its first title frame.
#
# usage: [PAX_LIBS=LIB_DIR] bench/callgrind.sh BUILD_DIR [OUT_DIR]
#   BUILD_DIR  a native build (bench/frame_instructions, game/paxteron and its data built)
#   OUT_DIR    where the callgrind files are kept (default: a scratch folder, removed)
#   PAX_LIBS   run against the SDL, SDL_mixer and libmikmod in this folder instead of the
#              system's (see bench/runtime.sh: the console's library set built for this machine)
# Needs valgrind (callgrind, callgrind_annotate). Takes about a minute. The exit status is 0
# when every goal is met, 1 when one is missed, 2 when a measurement failed.
#
# The split: SDL's part is the inclusive cost of SDL_UpperBlit (behind SDL_BlitSurface, also
# the display wrapper's copy at every flip) and of SDL_FillRect, plus any SDL_LowerBlit not
# reached through SDL_UpperBlit; the game's own work is everything else in the frame, SDL_MapRGB
# for the particles included.

set -u
build=${1:?usage: callgrind.sh BUILD_DIR [OUT_DIR]}
build=$(cd "$build" && pwd) || exit 2
frames=$build/bench/frame_instructions
game=$build/game
for need in "$frames" "$game/paxteron"; do
    [ -x "$need" ] || { echo "missing $need: build it first" >&2; exit 2; }
done
for tool in valgrind callgrind_annotate; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
if [ -n "${2:-}" ]; then
    out=$2
    mkdir -p "$out" || exit 2
else
    out=$(mktemp -d "${TMPDIR:-/tmp}/paxcallgrind-XXXXXX") || exit 2
    trap 'rm -rf "$out"' EXIT
fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The console's screen, whatever the desktop settings of the caller.
unset PAXTERON_SCALE PAXTERON_FULLSCREEN
missed=0
source "$(dirname "${BASH_SOURCE[0]}")/libs.sh"

# Prints the inclusive instruction count of a function in a callgrind file (0 when absent).
incl() {
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
        awk -v name="$2" '
            { line = $0; sub(/^ +/, "", line) }
            line ~ /^[0-9,]+ / {
                n = split(line, f, " ")
                rest = substr(line, index(line, "  ") + 2)
                if (index(rest, ":" name " ") || index(rest, ":" name "(")) {
                    gsub(/,/, "", f[1]); print f[1]; found = 1; exit
                }
            }
            END { if (!found) print 0 }'
}

# Prints the cost of SDL_LowerBlit that was reached through SDL_UpperBlit.
lowerViaUpper() {
    callgrind_annotate --inclusive=yes --tree=caller --threshold=100 "$1" 2>/dev/null |
        awk '
            / < .*:SDL_UpperBlit / { pending = $1; next }
            / \* .*:SDL_LowerBlit / { if (pending != "") { gsub(/,/, "", pending); print pending; found = 1; exit } }
            !/ < / { pending = "" }
            END { if (!found) print 0 }'
}

# Prints the total count of a callgrind file.
total() {
    awk '/^(summary|totals):/ { n = $2 } END { print n + 0 }' "$1"
}

# Prints a / b with the given number of decimals.
ratio() {
    awk -v a="$1" -v b="$2" -v d="${3:-3}" 'BEGIN { if (b == 0) print "inf"; else printf "%.*f\n", d, a / b }'
}

# Judges value <= limit: sets `said` to "met" or "NOT met" and remembers a miss. (Not used in
# a command substitution, whose subshell would forget the miss.)
goal() {
    if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then said=met; else said="NOT met"; missed=1; fi
}

# Groups the digits of a number in threes.
grouped() {
    printf "%s" "$1" | rev | sed -E 's/([0-9]{3})/\1,/g; s/,$//' | rev
}

# Runs COUNT frames (or blits) of a mode of frame_instructions under callgrind into FILE.
countFrames() {
    local mode=$1 count=$2 file=$3
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect='countedWork*' \
        --callgrind-out-file="$file" "$frames" "$mode" "$count" >"$file.log" 2>&1 ||
        { echo "frame_instructions $mode failed:" >&2; tail -5 "$file.log" >&2; exit 2; }
    grep -q "as expected" "$file.log" || { echo "frame_instructions $mode: wrong result" >&2; exit 2; }
}

# --- the typical play frame: 8 henchmen, 500 particles -----------------------------------------
n=10
countFrames typical $n "$out/typical.callgrind"
countFrames playfield $n "$out/playfield.callgrind"
t=$out/typical.callgrind
frame=$(($(total "$t") / n))
upper=$(incl "$t" SDL_UpperBlit)
fill=$(incl "$t" SDL_FillRect)
lower=$(incl "$t" SDL_LowerBlit)
direct=$((lower - $(lowerViaUpper "$t")))
sdl=$(((upper + fill + direct) / n))
own=$((frame - sdl))
playfield=$(($(total "$out/playfield.callgrind") / n))
echo "typical play frame (level 4, 8 henchmen, 500 particles, 60 % claimed), per frame:"
echo "  whole frame (update + Render):        $(grouped $frame) instructions"
echo "  inside SDL's blits and fills:         $(grouped $sdl) ($(ratio $((sdl * 100)) $frame 1) %)"
echo "    of which the playfield's keyed blit $(grouped $playfield) ($(ratio $((playfield * 100)) $frame 1) %)"
goal $own 100000
echo "  the game's own work:                  $(grouped $own) -- goal <= 100,000: $said"
r=$(ratio $frame $sdl)
goal "$r" 1.10
echo "  whole frame / SDL's part:             $r -- goal <= 1.10: $said"
echo "    update():                           $(grouped $(($(incl "$t" 'update') / n)))"
echo "    particles (UpdateParticles, DrawParticles): $(grouped $((($(incl "$t" UpdateParticles) + $(incl "$t" DrawParticles)) / n)))"

# --- the worst play frame: 10000 particles, the worst claim --------------------------------------
n=5
countFrames worst $n "$out/worst.callgrind"
w=$out/worst.callgrind
frame=$(($(total "$w") / n))
sdl=$((($(incl "$w" SDL_UpperBlit) + $(incl "$w" SDL_FillRect) + $(incl "$w" SDL_LowerBlit) - $(lowerViaUpper "$w")) / n))
echo "worst play frame (10000 particles, 8 henchmen, a claim of 37842 against 37604 pixels), per frame:"
echo "  whole frame (update + Render):        $(grouped $frame) instructions"
echo "  inside SDL's blits and fills:         $(grouped $sdl)"
echo "  the claim (Fill):                     $(grouped $(($(incl "$w" Fill) / n)))"
echo "  UpdateParticles:                      $(grouped $(($(incl "$w" UpdateParticles) / n)))"
echo "  DrawParticles:                        $(grouped $(($(incl "$w" DrawParticles) / n))) (SDL_MapRGB $(grouped $(($(incl "$w" SDL_MapRGB) / n))))"

# --- start-up of the real program to its first title frame ---------------------------------------
# Counted from the first instruction of the process, all threads, to the end of the first
# RenderMenu (whose flip shows the first title frame): callgrind dumps its counts there. Then the
# game is asked to end with SIGTERM (SDL makes it a quit event) and must end with status 0.
s=$out/startup.callgrind
rm -f "$s" "$s".*
(cd "$game" && exec valgrind --tool=callgrind --dump-after='RenderMenu*' --callgrind-out-file="$s" \
    ./paxteron >"$s.log" 2>&1) &
pid=$!
for _ in $(seq 600); do
    [ -s "$s.1" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! [ -s "$s.1" ]; then
    kill "$pid" 2>/dev/null
    echo "start-up: no title frame was counted" >&2
    tail -5 "$s.log" >&2
    exit 2
fi
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 0 ] || { echo "start-up: the game ended with status $status after SIGTERM" >&2; exit 2; }
first=$s.1
startup=$(total "$first")
echo "start-up to the first title frame (real binary, all threads, dynamic linking included):"
goal $startup 100000000
echo "  total:                                $(grouped $startup) instructions -- goal <= 100,000,000: $said"
echo "    dynamic linking (_dl_start):        $(grouped $(incl "$first" _dl_start))"
echo "    pictures (InitGfx):                 $(grouped $(incl "$first" InitGfx)), of which SDL_DisplayFormat $(grouped $(incl "$first" SDL_DisplayFormat))"
echo "    video (InitVideo):                  $(grouped $(incl "$first" InitVideo))"
echo "    audio and effects (InitSound):      $(grouped $(incl "$first" InitSound))"
echo "    intro music (PlayIntroMusic):       $(grouped $(incl "$first" PlayIntroMusic))"
echo "    first title frame (RenderMenu):     $(grouped $(incl "$first" RenderMenu))"
[ -n "${2:-}" ] && echo "callgrind files in $out"
exit $missed
