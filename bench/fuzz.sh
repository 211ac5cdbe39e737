#!/usr/bin/env bash
# fuzz.sh — the fuzz stage's targets (cmake --preset fuzz: the data checks, then the library
# calls they guard, all instrumented) run longer than its smoke tests, with the figures per file
# type: executions, coverage and what was found (crashes, sanitizer reports, hangs, running out
# of memory). Usage: [PAX_FUZZ_TARGETS="bmp wav mod"] bench/fuzz.sh [SECONDS] [WORKERS]
#   SECONDS  how long each target runs (default 300)
#   WORKERS  parallel fuzzing processes per target (default 4; the targets run one after the
#            other, so no more than WORKERS cores are busy)
# The corpus starts afresh from the stage's seeds (tests/fuzz/seeds.py). Conditions of the
# figures: -timeout=1 (a unit over 1 s counts as a hang), libFuzzer's fork mode with WORKERS
# jobs, crashes, hangs and out-of-memory units counted and skipped rather than stopping the run,
# leak detection off (SDL keeps its video and audio state until exit). Found units are kept in
# build-fuzz/artifacts/TARGET/. Exit status: 0 when nothing was found, 1 otherwise, 2 when the
# stage could not be built.
set -u -o pipefail
seconds=${1:-300} workers=${2:-4}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null || exit 2
out=$root/build-fuzz targets=$root/build-fuzz/target/tests/fuzz
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/fuzz/ubsan.supp
found=0
for kind in ${PAX_FUZZ_TARGETS:-bmp wav mod}; do
    corpus=$out/corpus/$kind artifacts=$out/artifacts/$kind log=$out/fuzz_$kind.log
    rm -rf "$corpus" "$artifacts" && mkdir -p "$corpus" "$artifacts"
    echo "fuzz_$kind: $seconds s, $workers workers, $(ls "$targets/seeds/$kind" | wc -l) seeds"
    (cd "$out" && "$targets/fuzz_$kind" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -timeout=1 -max_total_time="$seconds" -artifact_prefix="$artifacts/" "$corpus" "$targets/seeds/$kind") \
        >"$log" 2>&1
    # The fork mode's last status line: #EXECS: cov: N ft: N corp: N exec/s: N oom/timeout/crash: A/B/C time: Ts
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
    read -r execs cov ft corp oom timeout crash took < <(sed -E 's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).* oom\/timeout\/crash: ([0-9]+)\/([0-9]+)\/([0-9]+) .*time: ([0-9]+)s.*/\1 \2 \3 \4 \5 \6 \7 \8/' <<<"$last")
    reports=$(grep -c -E '^(==[0-9]+==ERROR: |.*runtime error: )' "$log")
    printf "fuzz_%s: %s executions (%s/s) in %s s with %s workers; coverage %s edges, %s features, corpus %s units\n" \
        "$kind" "${execs:-0}" "$(( ${execs:-0} / (${took:-0} > 0 ? took : 1) ))" "${took:-?}" "$workers" "${cov:-0}" "${ft:-0}" "${corp:-0}"
    printf "  crashes %s, sanitizer reports %s, hangs over 1 s %s, out of memory %s\n" "${crash:-?}" "$reports" "${timeout:-?}" "${oom:-?}"
    [ -z "$last" ] && echo "  no status line: see $log"
    if [ -z "$last" ] || [ "$crash" != 0 ] || [ "$reports" != 0 ] || [ "$timeout" != 0 ] || [ "$oom" != 0 ]; then
        found=1
        ls "$artifacts" | sed 's/^/  found: /'
    fi
done
exit $found
