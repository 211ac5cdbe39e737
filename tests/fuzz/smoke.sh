#!/usr/bin/env bash
# smoke.sh TARGET SEEDS_DIR SECONDS — one fuzz target over its seeds, then SECONDS of fuzzing
# from them; any finding (a crash, a sanitizer report, a unit that hangs or runs out of memory)
# fails it. The corpus starts afresh from the seeds; a finding is kept in ./fuzz-artifacts/.
# A unit running beyond 30 s (times PAX_GUARD_SCALE) counts as a hang: a guard, far beyond any.
set -u
[ $# -eq 3 ] || { echo "usage: $0 TARGET SEEDS_DIR SECONDS" >&2; exit 2; }
target=$1 seeds=$2 seconds=$3
corpus=$(mktemp -d "${TMPDIR:-/tmp}/paxfuzz-XXXXXX")
trap 'rm -rf "$corpus"' EXIT
mkdir -p fuzz-artifacts
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(dirname "$0")/ubsan.supp
"$target" -max_total_time="$seconds" -timeout=$((30 * ${PAX_GUARD_SCALE:-1})) -print_final_stats=1 \
    -artifact_prefix="fuzz-artifacts/$(basename "$target")-" "$corpus" "$seeds" 2>&1
status=$?
[ "$status" -eq 0 ] || echo "FAIL: $(basename "$target") found something (status $status; the unit is in $PWD/fuzz-artifacts)"
exit "$status"
