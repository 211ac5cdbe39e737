# setup.sh — shared by play.sh, test.sh and the stages: installs what is missing.
#
# Sourced, not run. pax_require PKG... installs the Debian packages that are not there yet
# (as root with apt-get; otherwise prints the exact apt-get line and stops). The lists below
# say what each part needs; the builds themselves are the presets' (CMakePresets.json).

PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

PAX_BUILD_PACKAGES="cmake g++ make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev"
# The Debian package's test (tests/deb/deb_test.sh) builds it with dpkg-buildpackage and debhelper
# (which insist on build-essential) and checks it with lintian and desktop-file-validate.
PAX_TEST_PACKAGES="googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick sox xmp valgrind
                   build-essential dpkg-dev debhelper fakeroot lintian desktop-file-utils"
# The other stages: mipsel (the cross compiler, user-mode emulation, dpkg-dev for apt-get source),
# device (mksquashfs for the OPK, file), the emulated handheld (what qemu, the kernel and the
# card are built with), web (emscripten, Chromium; node and npm come with the stage when missing)
# and fuzz (clang with libFuzzer).
PAX_STAGE_PACKAGES="g++-mipsel-linux-gnu qemu-user-static dpkg-dev patch file squashfs-tools
                    e2fsprogs python3 flex bison bc libssl-dev ninja-build meson libglib2.0-dev
                    libpixman-1-dev emscripten chromium clang-14 libclang-rt-14-dev"

# apt-get update, waiting while another apt-get (an unattended upgrade, a second set-up) holds
# the package lists' lock: apt waits for the dpkg lock when told to, not for that one.
pax_apt_update() {
    local err try
    err=$(mktemp)
    for try in $(seq 90); do
        if apt-get -o DPkg::Lock::Timeout=900 update -qq "$@" 2>"$err"; then
            rm -f "$err"
            return 0
        fi
        grep -q "Could not get lock" "$err" || break
        sleep 10
    done
    cat "$err" >&2
    rm -f "$err"
    return 1
}

pax_require() {
    local missing=()
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    pax_apt_update || exit 1
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null || exit 1
}
