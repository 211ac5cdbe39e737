#!/bin/bash
# sound_table.sh — listen by numbers: every effect and module of a data folder's sound/ measured
# (length, peak, RMS, energy split, loop seam, hanging notes, the lead above the accompaniment).
# usage: tools/sound/sound_table.sh DATA_DIR [--raw]     (the columns and --raw: docs/soundtrack.md)
set -eu
source "$(dirname "$0")/../../bench/common.sh"
dir=${1:?usage: sound_table.sh DATA_DIR [--raw]}
pax_tools sox xmp
modfacts=${MODFACTS:-$dir/../tools/modfacts}
pax_scratch sound

# measure WAV [EFFECT...]: "seconds peak rms" after the sox effects, the peak the larger extreme.
measure() {
  sox "$1" -n "${@:2}" stat 2>&1 | awk '/^Length \(seconds\)/ { len = $3 } /^Maximum amplitude/ { max = $3 }
    /^Minimum amplitude/ { min = -$3 } /^RMS +amplitude/ { rms = $3 } END { printf "%s %s %s\n", len, (max > min ? max : min), rms }'
}
rms() { measure "$@" | awk '{ print $3 }'; }

# Renders a module once (looping off; the time limit only guards against a song that never ends),
# then again with looping on until 3 s past its loop point.
render() {
  local out=$work/${1##*/}
  xmp -q --nocmd -t 600 -o "$out.wav" "$1" >/dev/null 2>&1 || return 0
  xmp -q --nocmd -l -t "$(awk -v l="$(soxi -D "$out.wav")" 'BEGIN { printf "%d", l + 4 }')" \
    -o "$out.loop.wav" "$1" >/dev/null 2>&1 || true
}

# Prints the raw line of one file.
row() {
  local name=${1##*/} src=$1 basic split seam=- facts=
  case $name in *.mod) src=$work/$name.wav ;; esac
  [ -s "$src" ] || { echo "$name unrendered 0 0 - - - - -"; return; }
  basic=$(measure "$src")
  split=$(awk -v t="${basic##* }" -v l="$(rms "$src" sinc -n 16383 -300)" -v h="$(rms "$src" sinc -n 16383 3000)" \
    'BEGIN { if (t > 0) printf "%.4f %.4f", (l / t) ^ 2, (h / t) ^ 2; else print "- -" }')
  case $name in *.mod)
    local loop=$work/$name.loop.wav len=${basic%% *}
    [ -s "$loop" ] && seam=$(awk -v b="$(rms "$loop" trim "$(awk -v l="$len" 'BEGIN { print l - 2 }')" 2)" \
      -v a="$(rms "$loop" trim "$len" 2)" 'BEGIN { printf "%.1f", (b > 0 && a > 0) ? 20 * log(b / a) / log(10) : 99 }')
    facts=$(grep "^$name " "$work/facts" || true)
  esac
  echo "$name $basic $split $seam $(sed -n 's/.* hanging=\([0-9]*\).*/\1/p' <<<"$facts" | grep . || echo -)" \
    "$(sed -n 's/.* leadabove=\([0-9.]*\).*/\1/p' <<<"$facts" | grep . || echo -)"
}

for mod in "$dir"/sound/*.mod; do [ -e "$mod" ] && render "$mod" & done
wait
"$modfacts" "$dir"/sound/*.mod >"$work/facts" 2>/dev/null || true
# Measured side by side, printed in order.
n=1000
for f in "$dir"/sound/*.wav "$dir"/sound/*.mod; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  row "$f" >"$work/row.$n" &
done
wait
cat "$work"/row.* 2>/dev/null | if [ "${2:-}" = --raw ]; then cat; else
  awk 'function db(a) { return a > 0 ? sprintf("%.1f dBFS", 20 * log(a) / log(10)) : "silent" }
       function pc(x) { return x == "-" ? "—" : sprintf("%.1f %%", 100 * x) }
       function dash(x, unit) { return x == "-" ? "—" : x unit }
       BEGIN { print "| file | length | peak | RMS | < 300 Hz | > 3 kHz | seam | hanging | lead above |"
               print "|---|---:|---:|---:|---:|---:|---:|---:|---:|" }
       { printf "| %s | %.2f s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, db($3), db($4),
                pc($5), pc($6), dash($7, " dB"), dash($8, ""), pc($9) }'
fi
