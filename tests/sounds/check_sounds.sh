#!/bin/bash
# check_sounds.sh — measures the generated sound with tools of their own (xmp renders the modules,
# sox measures everything) and fails for a file beyond its limits (docs/testing.md lists them).
# usage: check_sounds.sh DATA_DIR
set -euo pipefail
dir=${1:?usage: check_sounds.sh DATA_DIR}
table=$(mktemp)
trap 'rm -f "$table"' EXIT
"$(dirname "$0")/../../tools/sound/sound_table.sh" "$dir" --raw >"$table"

# Each file with its length limits in seconds (effects as the game needs them, modules from 60 s,
# as a level lasts minutes, to 300 s) and the most of its energy allowed below 300 Hz (-: none).
limits="blip1.wav 0.02 0.08 -;fill.wav 0.5 1.0 -;pop.wav 0.03 0.06 -;whirly.wav 0.55 0.85 -
excellnt.wav 1.0 1.5 -;evil_laugh.wav 1.5 2.0 -;playerdeath.wav 0.15 0.6 -
dov_-_no-mercy.mod 60 300 0.5;beyond_music.mod 60 300 -;spacedeb.mod 60 300 0.5;enigma.mod 60 300 -
stardstm.mod 60 300 0.5;elysium.mod 60 300 -;2unlimit.mod 60 300 0.5;cream_of_the_earth.mod 60 300 -
aurora.mod 60 300 -;annamull.mod 60 300 0.5"
tr ';' '\n' <<<"$limits" | awk -v table="$table" '
  BEGIN {
    while ((getline line < table) > 0) {
      split(line, f, " "); len[f[1]] = f[2]; peak[f[1]] = f[3]; rms[f[1]] = f[4]; low[f[1]] = f[5]; seam[f[1]] = f[7]; seen[f[1]] = 1
    }
    bad = 0; loudest = -999; quietest = 999
  }
  function db(a) { return a > 0 ? 20 * log(a) / log(10) : -999 }
  function fail(name, why) { printf "FAIL %s: %s\n", name, why; bad++ }
  {
    name = $1; lo = $2; hi = $3; maxlow = $4
    if (!seen[name] || len[name] == "unrendered") { fail(name, "missing or not rendered"); next }
    l = len[name] + 0; p = peak[name] + 0; r = rms[name] + 0
    if (l < lo || l > hi) fail(name, sprintf("length %.3f s outside %s..%s s", l, lo, hi))
    if (p >= 0.9999) fail(name, sprintf("clips (peak %.4f)", p))
    if (name ~ /\.wav$/ && db(p) < -11) fail(name, sprintf("peak %.1f dBFS below -11 dBFS", db(p)))
    if (name ~ /\.mod$/) {
      if (db(r) < -33) fail(name, sprintf("RMS %.1f dBFS below -33 dBFS", db(r)))
      if (db(p) > -1) fail(name, sprintf("peak %.1f dBFS above -1 dBFS", db(p)))
      if (seam[name] == "-" || seam[name] + 0 > 6) fail(name, sprintf("level drops %s dB at the loop", seam[name]))
      if (maxlow != "-" && low[name] + 0 > maxlow)
        fail(name, sprintf("%.1f %% of the energy below 300 Hz, more than %.0f %%", 100 * low[name], 100 * maxlow))
      if (db(r) > loudest) loudest = db(r); if (db(r) < quietest) quietest = db(r)
    }
    printf "ok   %-24s %8.2f s  peak %6.1f dBFS  RMS %6.1f dBFS", name, l, db(p), db(r)
    printf "%s", name ~ /\.mod$/ ? sprintf("  seam %5s dB  below 300 Hz %5.1f %%\n", seam[name], 100 * low[name]) : "\n"
  }
  END {
    if (loudest - quietest > 3)
      fail("modules", sprintf("RMS from %.1f to %.1f dBFS, more than 3 dB apart", quietest, loudest))
    if (bad) { printf "%d sound check(s) failed\n", bad; exit 1 }
  }'
