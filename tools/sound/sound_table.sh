#!/bin/sh
# sound_table.sh — listen by numbers: measures every effect and module in a data folder's
# sound/ and prints a table of file, length, peak and RMS.
#
# Usage: tools/sound/sound_table.sh DATA_DIR [--raw]
# Effects are measured as they are; modules are first rendered with xmp (44.1 kHz stereo,
# looping off, so the render ends where the song would start over). With --raw the output is
# one line per file, "name seconds peak rms" with linear amplitudes, for scripts.
set -eu
dir=${1:?usage: sound_table.sh DATA_DIR [--raw]}
raw=${2:-}
for tool in sox xmp; do
  command -v $tool >/dev/null || { echo "sound_table.sh: $tool is not installed" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "seconds peak rms" of a WAV file, peak being the larger of the two extremes.
measure() {
  sox "$1" -n stat 2>&1 | awk '
    /^Length \(seconds\)/ { len = $3 }
    /^Maximum amplitude/  { max = $3 }
    /^Minimum amplitude/  { min = -$3 }
    /^RMS +amplitude/     { rms = $3 }
    END { printf "%s %s %s\n", len, (max > min ? max : min), rms }'
}

# Render the modules side by side; xmp stops at the end of the order list. The time limit only
# guards against a song that never ends.
for mod in "$dir"/sound/*.mod; do
  [ -e "$mod" ] || continue
  xmp -q --nocmd -t 600 -o "$work/$(basename "$mod").wav" "$mod" >/dev/null 2>&1 &
done
wait

for f in "$dir"/sound/*.wav "$dir"/sound/*.mod; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  case $name in
    *.mod) src="$work/$name.wav" ;;
    *) src=$f ;;
  esac
  if [ ! -s "$src" ]; then
    echo "$name unrendered 0 0"
    continue
  fi
  echo "$name $(measure "$src")"
done | if [ "$raw" = --raw ]; then cat; else
  awk 'function db(a) { return a > 0 ? sprintf("%.1f dBFS", 20 * log(a) / log(10)) : "silent" }
       BEGIN { print "| file | length | peak | RMS |"; print "|---|---:|---:|---:|" }
       { printf "| %s | %.2f s | %s | %s |\n", $1, $2, db($3), db($4) }'
fi
