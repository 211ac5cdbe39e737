# checks.sh — the verdicts of a checking script (scripts/device-test.sh,
# tests/handheld/handheld_test.sh). Sourced, not run; the caller sets CHECKS_NAME, the word each
# line begins with.
#
# check NAME COMMAND... runs the command and prints "CHECKS_NAME: NAME: ok" or "...: FAILED",
# counting them in passed and failed.

passed=0
failed=0

# Records one check's verdict: check NAME COMMAND...
check() {
    local name=$1
    shift
    if "$@"; then
        echo "$CHECKS_NAME: $name: ok"
        passed=$((passed + 1))
    else
        echo "$CHECKS_NAME: $name: FAILED"
        failed=$((failed + 1))
    fi
}
