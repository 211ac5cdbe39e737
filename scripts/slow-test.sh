#!/usr/bin/env bash
# slow-test.sh — ./test.sh on clean clones of HEAD, each pinned to a few cores beside busy
# stress-ng processes, so that every process of the suite runs slowly (docs/testing.md).
# usage: scripts/slow-test.sh [RUNS] [CORES] [LOAD]     (default: 3 runs, cores 0-3, 2 a core)
set -u
source "$(dirname "$0")/setup.sh"
pax_require stress-ng
runs=${1:-3} cores=${2:-0-3}
load=${3:-$((2 * $(taskset -c "$cores" nproc)))}
base=$(mktemp -d "${TMPDIR:-/tmp}/paxslow-XXXXXX")
status=0
echo "slow-test: $runs run(s) of ./test.sh on cores $cores with $load busy processes; logs in $base"
for run in $(seq "$runs"); do
    dir=$base/run$run
    git clone -q "$PAX_ROOT" "$dir" || exit 1
    taskset -c "$cores" stress-ng --cpu "$load" --quiet &
    stress=$! start=$SECONDS
    (cd "$dir" && taskset -c "$cores" ./test.sh) >"$dir.log" 2>&1
    rc=$?
    kill "$stress" && wait "$stress" 2>/dev/null
    [ "$rc" -eq 0 ] || status=1
    echo "slow-test: run $run: status $rc in $((SECONDS - start)) s ($(git -C "$dir" log -1 --format=%h))"
    grep -E "^mipsel: |^guards \(" "$dir.log" | sed 's/^/    /'
done
exit $status
