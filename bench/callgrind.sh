#!/bin/bash
# callgrind.sh — instruction counts by callgrind: the typical play frame split into SDL's blits
# and fills and the game's own work, the worst play frame, and the real program's start-up.
# usage: [PAX_LIBS=LIB_DIR] bench/callgrind.sh BUILD_DIR [OUT_DIR]   (docs/performance.md)
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
pax_bench_build "${1:?usage: callgrind.sh BUILD_DIR [OUT_DIR]}" bench/frame_instructions game/paxteron
pax_tools valgrind callgrind_annotate=valgrind
if [ -n "${2:-}" ]; then work=$2 && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 2; else pax_scratch callgrind; fi
pax_console
pax_libs

# annotate ARGS... FILE: callgrind_annotate run from the root, where no source file is found by a
# relative name: one that is found so lists the part of a function it holds apart from the rest
# (the display wrapper's SDL_UpperBlit, counted in the tree).
annotate() { (cd / && callgrind_annotate "$@" 2>/dev/null); }
# incl FILE FUNCTION: the function's inclusive count (0 when absent).
incl() {
    annotate --inclusive=yes --threshold=100 "$1" | awk -v name="$2" '
        { line = $0; sub(/^ +/, "", line) }
        line ~ /^[0-9,]+ / { split(line, f, " "); rest = substr(line, index(line, "  ") + 2)
            if (index(rest, ":" name " ") || index(rest, ":" name "(")) { gsub(/,/, "", f[1]); print f[1]; found = 1; exit } }
        END { if (!found) print 0 }'
}
# sdlPart FILE: SDL_UpperBlit (behind SDL_BlitSurface, and the display wrapper's copy at each
# flip) and SDL_FillRect, plus SDL_LowerBlit where SDL_UpperBlit did not call it.
sdlPart() {
    local via
    via=$(annotate --inclusive=yes --tree=caller --threshold=100 "$1" | awk '
        / < .*:SDL_UpperBlit / { pending = $1; next }
        / \* .*:SDL_LowerBlit / { if (pending != "") { gsub(/,/, "", pending); print pending; found = 1; exit } }
        !/ < / { pending = "" }
        END { if (!found) print 0 }')
    echo $(($(incl "$1" SDL_UpperBlit) + $(incl "$1" SDL_FillRect) + $(incl "$1" SDL_LowerBlit) - via))
}
# A callgrind file's total; A / B to D decimals; a number's digits in threes; a count per frame.
total() { awk '/^(summary|totals):/ { n = $2 } END { print n + 0 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-3}" 'BEGIN { if (b == 0) print "inf"; else printf "%.*f\n", d, a / b }'; }
grouped() { printf "%s" "$1" | rev | sed -E 's/([0-9]{3})/\1,/g; s/,$//' | rev; }
each() { grouped $(($(incl "$1" "$2") / n)); }
# count MODE: n frames (or blits) of frame_instructions' MODE under callgrind, into $work/MODE.callgrind.
count() {
    local file=$work/$1.callgrind
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect='countedWork*' --callgrind-out-file="$file" \
        "$build/bench/frame_instructions" "$1" "$n" >"$file.log" 2>&1 ||
        { echo "frame_instructions $1 failed:" >&2; tail -5 "$file.log" >&2; exit 2; }
    grep -q "as expected" "$file.log" || { echo "frame_instructions $1: wrong result" >&2; exit 2; }
}

n=10 t=$work/typical.callgrind
count typical
count playfield
frame=$(($(total "$t") / n)) sdl=$(($(sdlPart "$t") / n)) playfield=$(($(total "$work/playfield.callgrind") / n))
own=$((frame - sdl)) r=$(ratio $frame $sdl)
echo "typical play frame (level 4, 8 henchmen, 500 particles, 60 % claimed), per frame:"
echo "  whole frame (update + Render):        $(grouped $frame) instructions"
echo "  inside SDL's blits and fills:         $(grouped $sdl) ($(ratio $((sdl * 100)) $frame 1) %)"
echo "    of which the playfield's keyed blit $(grouped $playfield) ($(ratio $((playfield * 100)) $frame 1) %)"
goal $own 100000
echo "  the game's own work:                  $(grouped $own) -- goal <= 100,000: $said"
goal "$r" 1.10
echo "  whole frame / SDL's part:             $r -- goal <= 1.10: $said"
echo "    update():                           $(each "$t" update)"
echo "    particles (UpdateParticles, DrawParticles): $(grouped $((($(incl "$t" UpdateParticles) + $(incl "$t" DrawParticles)) / n)))"

n=5 w=$work/worst.callgrind
count worst
echo "worst play frame (10000 particles, 8 henchmen, a claim of 37842 against 37604 pixels), per frame:"
echo "  whole frame (update + Render):        $(grouped $(($(total "$w") / n))) instructions"
echo "  inside SDL's blits and fills:         $(grouped $(($(sdlPart "$w") / n)))"
echo "  the claim (Fill):                     $(each "$w" Fill)"
echo "  UpdateParticles:                      $(each "$w" UpdateParticles)"
echo "  DrawParticles:                        $(each "$w" DrawParticles) (SDL_MapRGB $(each "$w" SDL_MapRGB))"

# Callgrind dumps the start-up's counts at the end of the first RenderMenu; then SIGTERM (SDL
# makes it a quit event) must end the game with status 0.
n=1 s=$work/startup.callgrind
rm -f "$s" "$s".*
(cd "$build/game" && exec valgrind --tool=callgrind --dump-after='RenderMenu*' --callgrind-out-file="$s" ./paxteron >"$s.log" 2>&1) &
pid=$!
for _ in $(seq 600); do [ -s "$s.1" ] || ! kill -0 "$pid" 2>/dev/null && break; sleep 0.1; done
[ -s "$s.1" ] || { kill "$pid" 2>/dev/null; echo "start-up: no title frame was counted" >&2; tail -5 "$s.log" >&2; exit 2; }
kill -TERM "$pid"
wait "$pid" || { echo "start-up: the game ended with status $? after SIGTERM" >&2; exit 2; }
startup=$(total "$s.1") s=$s.1
echo "start-up to the first title frame (real binary, all threads, dynamic linking included):"
goal $startup 100000000
echo "  total:                                $(grouped $startup) instructions -- goal <= 100,000,000: $said"
echo "    dynamic linking (_dl_start):        $(each "$s" _dl_start)"
echo "    pictures (InitGfx):                 $(each "$s" InitGfx), of which SDL_DisplayFormat $(each "$s" SDL_DisplayFormat)"
echo "    video (InitVideo):                  $(each "$s" InitVideo)"
echo "    audio and effects (InitSound):      $(each "$s" InitSound)"
echo "    intro music (PlayIntroMusic):       $(each "$s" PlayIntroMusic)"
echo "    first title frame (RenderMenu):     $(each "$s" RenderMenu)"
[ -n "${2:-}" ] && echo "callgrind files in $work"
exit $missed
