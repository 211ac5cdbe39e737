#!/usr/bin/env bash
# test.sh — installs what is missing, builds everything and runs every test through ctest.
#
# The suite runs three times: the whole of it on the normal build, then the unit tests once more
# on a build with AddressSanitizer and UndefinedBehaviorSanitizer, then all of it cross-built for
# the console's mipsel CPU under emulation; then the device build's checks, the emulated
# handheld's and the web page's, when asked (below).
# The exit status is the suite's. After each stage a report sets every test's time beside its
# hang guard (tests/guard_report.sh).
set -u
source "$(dirname "$0")/scripts/setup.sh"
pax_require $PAX_BUILD_PACKAGES $PAX_TEST_PACKAGES
jobs=$(nproc)

# Explicit, since ./play.sh configures the same folder without tests.
pax_build "$PAX_ROOT/build" -DPAX_TESTS=ON -DPAX_BENCH=ON
(cd "$PAX_ROOT/build" && ctest --output-on-failure -j"$jobs" --output-junit junit.xml)
status=$?
"$PAX_ROOT/tests/guard_report.sh" "$PAX_ROOT/build"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
pax_build "$PAX_ROOT/build-sanitize" -DPAX_SANITIZE=ON -DPAX_TESTS=ON -DPAX_BENCH=OFF
# Leaks are left to the valgrind run: SDL and the X libraries keep memory until exit.
(cd "$PAX_ROOT/build-sanitize" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j"$jobs" -L unit --output-junit junit.xml)
[ $? -ne 0 ] && status=1
"$PAX_ROOT/tests/guard_report.sh" "$PAX_ROOT/build-sanitize"

echo "== the console build: cross-compiled for mipsel, every test under qemu-mipsel"
(cd "$PAX_ROOT" && cmake --preset mipsel -DPAX_NATIVE_BUILD="$PAX_ROOT/build" >/dev/null &&
    cmake --build --preset mipsel && ctest --preset mipsel --output-junit junit.xml) || status=1
"$PAX_ROOT/tests/guard_report.sh" "$PAX_ROOT/build-mipsel"

# The device build (static, MIPS32 release 1, soft float) only once its runtime has been built
# here, or when asked with PAX_DEVICE=1: building the runtime takes minutes.
if [ "${PAX_DEVICE:-0}" = 1 ] || [ -f "$PAX_ROOT/build-device/runtime/.complete" ]; then
    echo "== the device build: static MIPS32 release 1 with soft float, under qemu's 4KEcR1"
    PAX_NATIVE_BUILD="$PAX_ROOT/build" "$PAX_ROOT/scripts/device-build.sh" "$PAX_ROOT/build-device" &&
        "$PAX_ROOT/scripts/device-test.sh" "$PAX_ROOT/build-device" "$PAX_ROOT/build" || status=1
fi

# The emulated handheld (scripts/handheld.sh: qemu's Malta board with a release 1 CPU, its own
# kernel, framebuffer, OSS sound and keyboard) under the same rule: once its parts have been
# built here, or with PAX_DEVICE=1.
if [ "${PAX_DEVICE:-0}" = 1 ] || [ -f "$PAX_ROOT/build-handheld/card.img.complete" ]; then
    echo "== the emulated handheld: the device package on a MIPS32 release 1 board, -m 32"
    "$PAX_ROOT/scripts/handheld.sh" build "$PAX_ROOT/build-device" "$PAX_ROOT/build-handheld" &&
        "$PAX_ROOT/tests/handheld/handheld_test.sh" "$PAX_ROOT/build-handheld" "$PAX_ROOT/build" || status=1
fi

# The web page (WebAssembly, in headless Chromium) only once its libraries have been built here,
# or when asked with PAX_WEB=1: building them downloads Debian's sources.
if [ "${PAX_WEB:-0}" = 1 ] || [ -f "$PAX_ROOT/build-web/libs/.complete" ]; then
    echo "== the web page: WebAssembly in headless Chromium"
    PAX_NATIVE_BUILD="$PAX_ROOT/build" "$PAX_ROOT/scripts/web-build.sh" "$PAX_ROOT/build-web" &&
        "$PAX_ROOT/tests/web/web_test.sh" "$PAX_ROOT/build-web" "$PAX_ROOT/build" || status=1
fi

exit $status
