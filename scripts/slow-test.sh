#!/usr/bin/env bash
# slow-test.sh — ./test.sh on a clean clone with every process slowed down, to prove that no
# verdict of the suite depends on the machine's speed.
#
#   scripts/slow-test.sh [RUNS] [CORES] [LOAD]
#
# Clones the committed HEAD of this repository into a fresh folder for each run (RUNS, default
# 3, one after another), pins the run to the cores CORES (default 0-3) and keeps LOAD busy
# processes (default twice as many as cores) of stress-ng on the same cores meanwhile, which
# gives each process of the suite about a third of a core. Prints each run's time and status,
# the console stage's and the guard report's summary lines, and exits 1 when any run failed.
# Needs stress-ng and taskset (Debian's stress-ng and util-linux); installs stress-ng as root.
set -u
source "$(dirname "$0")/setup.sh"
pax_require stress-ng
runs=${1:-3} cores=${2:-0-3}
count=$(taskset -c "$cores" nproc)
load=${3:-$((2 * count))}
base=$(mktemp -d "${TMPDIR:-/tmp}/paxslow-XXXXXX")
status=0
echo "slow-test: $runs run(s) of ./test.sh on cores $cores with $load busy processes; logs in $base"
for run in $(seq "$runs"); do
    dir=$base/run$run
    git clone -q "$PAX_ROOT" "$dir" || exit 1
    taskset -c "$cores" stress-ng --cpu "$load" --quiet &
    stress=$!
    start=$SECONDS
    (cd "$dir" && taskset -c "$cores" ./test.sh) >"$dir.log" 2>&1
    rc=$?
    kill "$stress"
    wait "$stress" 2>/dev/null
    [ "$rc" -eq 0 ] || status=1
    echo "slow-test: run $run: status $rc in $((SECONDS - start)) s ($(git -C "$dir" log -1 --format=%h))"
    grep -E "^mipsel: |^guards \(" "$dir.log" | sed 's/^/    /'
done
exit $status
