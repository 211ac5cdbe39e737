#!/bin/bash
# guard_report.sh — each test's real time (ctest's JUnit file) beside its hang guard (guards.txt),
# slowest share first, marking those beyond a fifth; a report, never a failure: BUILD_DIR [JUNIT].
set -uo pipefail
build=${1:?usage: $0 BUILD_DIR [JUNIT_FILE]}
junit=${2:-$build/junit.xml} log=$build/Testing/Temporary/LastTest.log
[ -f "$build/guards.txt" ] && [ -f "$junit" ] || { echo "guards: no guards.txt or JUnit file in $build"; exit 0; }
lines=$(sed -n 's/.*<testcase name="\([^"]*\)".* time="\([0-9.]*\)".*/\1 \2/p' "$junit" |
    awk 'NR == FNR { guard[$1] = $2; next }
        ($1 in guard) && guard[$1] > 0 {
            share = 100 * $2 / guard[$1]
            printf "%6.1f %% %-24s %8.1f s of %5d s%s\n", share, $1, $2, guard[$1], (share > 20 ? "   MORE THAN A FIFTH" : "")
        }' "$build/guards.txt" - | sort -rn)
echo "$lines"
echo "guards ($(basename "$build")): the largest share is$(echo "$lines" | head -1 | awk '{ print " " $1 " % (" $3 ", " $4 " s of " $7 " s)" }')"
if [ -f "$log" ] && grep -q "paxrun: note:" "$log"; then
    echo "whole-program runs that took more than a fifth of their own guard:"
    grep "paxrun: note:" "$log" | sort | uniq -c | sed 's/^/  /'
fi
exit 0
