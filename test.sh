#!/usr/bin/env bash
# test.sh — installs what is missing, then builds and tests every stage through its preset of
# the one CMake project (CMakePresets.json), one after the other:
#   native    the whole suite on this machine (build/)
#   sanitize  the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   mipsel    the suite cross-built for the console's CPU, under qemu-mipsel
#   device    the static console program, its proofs, and the emulated handheld
#   web       the page, in headless Chromium
#   fuzz      the data checks under libFuzzer: every target over its seeds and a little more
#
#   ./test.sh [STAGE...]        (default: every stage)
#
# The exit status is the suite's. Each stage ends with its time and verdict, then every test's
# time beside its hang guard (tests/support/guard_report.sh); the last lines sum the stages up.
set -u
source "$(dirname "$0")/scripts/setup.sh"
pax_require $PAX_BUILD_PACKAGES $PAX_TEST_PACKAGES $PAX_STAGE_PACKAGES
cd "$PAX_ROOT" || exit 1

status=0
summary=()
for stage in ${*:-native sanitize mipsel device web fuzz}; do
    echo "== $stage"
    start=$SECONDS
    dir=build-$stage
    # The stages for other machines compare with this machine's build, and bring their own
    # when there is none.
    args=()
    [ -f build/CMakeCache.txt ] && args=(-DPAX_NATIVE_BUILD="$PAX_ROOT/build")
    case $stage in native) dir=build args=() ;; sanitize) args=() ;; esac
    if cmake --preset "$stage" "${args[@]}" >/dev/null && cmake --build --preset "$stage" &&
       ctest --preset "$stage" --output-junit junit.xml; then
        verdict=passed
    else
        verdict=FAILED
        status=1
    fi
    [ -f "$dir/junit.xml" ] && tests/support/guard_report.sh "$dir"
    summary+=("$stage: $verdict in $((SECONDS - start)) s")
    echo "== ${summary[-1]}"
done
printf '%s\n' "${summary[@]}"
exit $status
