#!/usr/bin/env bash
# cross-test.sh — the console stage of the suite: the game, its tests and the harness cross-built
# for mipsel, and every test run under qemu-mipsel.
#
#   scripts/cross-test.sh CROSS_DIR NATIVE_DIR
#
# Installs the cross packages, prepares the target libraries (scripts/cross-sysroot.sh, cached in
# CROSS_DIR/sysroot), builds CROSS_DIR with cmake/mipsel-linux.cmake using NATIVE_DIR's data
# generator, and runs ctest there; the trace comparison runs NATIVE_DIR's binary beside the
# target's. NATIVE_DIR must be built already (test.sh builds it first).
#
# Every real-time guard of the target tests is PAX_GUARD_SCALE times the native one (default 20):
# the emulation runs the game about four times slower than the build machine here, and the
# guards must hold on slower machines still. A guard only stops a hang; no verdict depends on it.
#
# The target code is compiled with char unsigned, the opposite of the build machine (and of
# MIPS's own default): with the native suite this shows that nothing depends on char's sign.
# A compiler warning fails the stage. The last line says how many target tests passed.
set -u

source "$(dirname "$0")/setup.sh"

if [ $# -ne 2 ]; then
    echo "usage: $0 CROSS_DIR NATIVE_DIR" >&2
    exit 2
fi
CROSS_DIR=$1
NATIVE_DIR=$2

# Says why the stage stopped before its tests and fails.
stage_failed() {
    echo "mipsel: FAILED: $*"
    echo "mipsel: 0 passed, 0 failed (no target test ran)"
    exit 1
}

if ! (pax_require $PAX_CROSS_PACKAGES); then
    stage_failed "the cross packages ($PAX_CROSS_PACKAGES) are not installed and could not be"
fi
[ -x "$NATIVE_DIR/tools/paxgen" ] || stage_failed "no native build in $NATIVE_DIR (its tools/paxgen runs the data generation)"

start=$SECONDS
"$PAX_ROOT/scripts/cross-sysroot.sh" "$CROSS_DIR" || stage_failed "the target libraries could not be built"
sysroot_seconds=$((SECONDS - start))

start=$SECONDS
log="$CROSS_DIR/build.log"
cmake -S "$PAX_ROOT" -B "$CROSS_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PAX_ROOT/cmake/mipsel-linux.cmake" -DPAX_SYSROOT="$CROSS_DIR/sysroot" \
    -DPAX_HOST_PAXGEN="$NATIVE_DIR/tools/paxgen" -DPAX_NATIVE_BUILD="$NATIVE_DIR" \
    -DPAX_BENCH=OFF -DCMAKE_CXX_FLAGS=-funsigned-char -DPAX_GUARD_SCALE="${PAX_GUARD_SCALE:-20}" >"$log" 2>&1 ||
    { tail -30 "$log"; stage_failed "configuring the cross build failed (log: $log)"; }
cmake --build "$CROSS_DIR" -j"$(nproc)" >>"$log" 2>&1 ||
    { grep -E "error|warning" "$log" | head -40; stage_failed "the cross build failed (log: $log)"; }
build_seconds=$((SECONDS - start))
warnings=$(grep -c "warning:" "$log")

start=$SECONDS
ctest_log="$CROSS_DIR/ctest.log"
(cd "$CROSS_DIR" && ctest --output-on-failure -j"$(nproc)" --output-junit junit.xml) 2>&1 | tee "$ctest_log"
ctest_status=${PIPESTATUS[0]}
"$PAX_ROOT/tests/support/guard_report.sh" "$CROSS_DIR"
test_seconds=$((SECONDS - start))

# "94% tests passed, 1 tests failed out of 18" gives the counts.
summary=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$ctest_log" | tail -1)
failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/')
total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
if [ -z "$summary" ] || [ "$total" -eq 0 ]; then
    stage_failed "ctest ran no target test"
fi

status=0
[ "$ctest_status" -ne 0 ] && status=1
if [ "$warnings" -ne 0 ]; then
    echo "mipsel: $warnings compiler warning(s), which fail the stage:"
    grep -A3 "warning:" "$log" | head -40
    status=1
fi
echo "mipsel: target libraries ${sysroot_seconds} s, build ${build_seconds} s, tests ${test_seconds} s"
echo "mipsel: $((total - failed)) passed, $failed failed"
exit $status
