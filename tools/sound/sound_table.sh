#!/bin/sh
# sound_table.sh — listen by numbers: measures every effect and module in a data folder's
# sound/ and prints a table of file, length, peak, RMS, energy split, loop seam, hanging notes
# and the lead's place above the accompaniment.
#
# Usage: tools/sound/sound_table.sh DATA_DIR [--raw]
# Effects are measured as they are; modules are first rendered with xmp (44.1 kHz stereo,
# looping off, so the render ends where the song would start over, or where it jumps back).
#   < 300 Hz, > 3 kHz  share of the energy below 300 Hz and above 3 kHz (sox sinc filters of
#                      16383 taps)
#   seam               a second render plays on across the loop: how far the RMS of the 2 s
#                      after the loop point lies below that of the 2 s before it (dB; negative
#                      when it rises)
#   hanging, lead above  from the pattern data, by modfacts (built beside paxgen; the folder
#                      is DATA_DIR/../tools unless MODFACTS names the program): notes of looping
#                      instruments heard on into a pattern that gives their channel nothing, and
#                      the share of rows with lead and accompaniment in which the lead is on top
# With --raw the output is one line per file, "name seconds peak rms low high seam hanging
# leadabove" with linear amplitudes and shares from 0 to 1 ("-" where a figure does not apply),
# for scripts.
set -eu
dir=${1:?usage: sound_table.sh DATA_DIR [--raw]}
raw=${2:-}
for tool in sox xmp; do
  command -v $tool >/dev/null || { echo "sound_table.sh: $tool is not installed" >&2; exit 2; }
done
modfacts=${MODFACTS:-$dir/../tools/modfacts}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "seconds peak rms" of a WAV file, after the sox effects that follow its name; peak is
# the larger of the two extremes.
measure() {
  file=$1
  shift
  sox "$file" -n "$@" stat 2>&1 | awk '
    /^Length \(seconds\)/ { len = $3 }
    /^Maximum amplitude/  { max = $3 }
    /^Minimum amplitude/  { min = -$3 }
    /^RMS +amplitude/     { rms = $3 }
    END { printf "%s %s %s\n", len, (max > min ? max : min), rms }'
}

# The RMS of a WAV file, after the sox effects that follow its name.
rmsof() {
  measure "$@" | awk '{ print $3 }'
}

# Renders a module once (looping off), then again with looping on until 3 s past its loop
# point. The time limit of the first render only guards against a song that never ends.
render() {
  mod=$1 out=$work/$(basename "$1")
  xmp -q --nocmd -t 600 -o "$out.wav" "$mod" >/dev/null 2>&1 || return 0
  len=$(soxi -D "$out.wav")
  secs=$(awk -v l="$len" 'BEGIN { printf "%d", l + 4 }')
  xmp -q --nocmd -l -t "$secs" -o "$out.loop.wav" "$mod" >/dev/null 2>&1 || true
}

for mod in "$dir"/sound/*.mod; do
  [ -e "$mod" ] || continue
  render "$mod" &
done
wait

facts=$work/facts
if [ -x "$modfacts" ]; then
  "$modfacts" "$dir"/sound/*.mod >"$facts" 2>/dev/null || true
else
  : >"$facts"
fi

# Prints the raw line of one file.
row() {
  f=$1
  name=$(basename "$f")
  case $name in
    *.mod) src="$work/$name.wav" ;;
    *) src=$f ;;
  esac
  if [ ! -s "$src" ]; then
    echo "$name unrendered 0 0 - - - - -"
    return
  fi
  basic=$(measure "$src")
  total=$(echo "$basic" | awk '{ print $3 }')
  low=$(rmsof "$src" sinc -n 16383 -300)
  high=$(rmsof "$src" sinc -n 16383 3000)
  split=$(awk -v t="$total" -v l="$low" -v h="$high" \
    'BEGIN { if (t > 0) printf "%.4f %.4f", (l / t) ^ 2, (h / t) ^ 2; else print "- -" }')
  seam=- hanging=- above=-
  case $name in
    *.mod)
      loop="$work/$name.loop.wav"
      len=$(echo "$basic" | awk '{ print $1 }')
      if [ -s "$loop" ]; then
        before=$(rmsof "$loop" trim "$(awk -v l="$len" 'BEGIN { print l - 2 }')" 2)
        after=$(rmsof "$loop" trim "$len" 2)
        seam=$(awk -v b="$before" -v a="$after" \
          'BEGIN { printf "%.1f", (b > 0 && a > 0) ? 20 * log(b / a) / log(10) : 99 }')
      fi
      line=$(grep "^$name " "$facts" || true)
      if [ -n "$line" ]; then
        hanging=$(echo "$line" | sed -n 's/.* hanging=\([0-9]*\).*/\1/p')
        above=$(echo "$line" | sed -n 's/.* leadabove=\([0-9.]*\).*/\1/p')
      fi
      ;;
  esac
  echo "$name $basic $split $seam ${hanging:--} ${above:--}"
}

# Measured side by side, printed in order.
n=0
for f in "$dir"/sound/*.wav "$dir"/sound/*.mod; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  row "$f" >"$work/row.$(printf %03d $n)" &
done
wait
cat "$work"/row.* 2>/dev/null | if [ "$raw" = --raw ]; then cat; else
  awk 'function db(a) { return a > 0 ? sprintf("%.1f dBFS", 20 * log(a) / log(10)) : "silent" }
       function pc(x) { return x == "-" ? "—" : sprintf("%.1f %%", 100 * x) }
       function dash(x, unit) { return x == "-" ? "—" : x unit }
       BEGIN {
         print "| file | length | peak | RMS | < 300 Hz | > 3 kHz | seam | hanging | lead above |"
         print "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
       }
       { printf "| %s | %.2f s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, db($3), db($4),
                pc($5), pc($6), dash($7, " dB"), dash($8, ""), pc($9) }'
fi
