# setup.sh — shared by play.sh and test.sh: installs what is missing and builds the game.
#
# Sourced, not run. pax_require PKG... installs the Debian packages that are not there yet
# (as root with apt-get; otherwise prints the exact apt-get line and stops). pax_build DIR
# [cmake options...] configures and builds the game, its data and its tests into DIR.

PAX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

PAX_BUILD_PACKAGES="cmake g++ make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev"
# The Debian package's test (tests/deb_test.sh) builds it with dpkg-buildpackage and debhelper
# (which insist on build-essential) and checks it with lintian and desktop-file-validate.
PAX_TEST_PACKAGES="googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick sox xmp valgrind
                   build-essential dpkg-dev debhelper fakeroot lintian desktop-file-utils"
# The console stage (cmake --preset mipsel): the mipsel cross compiler, user-mode emulation, and
# dpkg-dev for apt-get source of the target libraries.
PAX_CROSS_PACKAGES="g++-mipsel-linux-gnu qemu-user-static dpkg-dev"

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

pax_build() {
    local dir=$1
    shift
    cmake -S "$PAX_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || exit 1
    cmake --build "$dir" -j"$(nproc)" || exit 1
}

# The data generator of the build machine, for the builds for other machines: sets NATIVE to
# PAX_NATIVE_BUILD when that tree has tools/paxgen, else builds one into DIR (its log in LOG).
# The caller defines die and say.
pax_native_paxgen() {
    local dir=$1 log=$2
    NATIVE=${PAX_NATIVE_BUILD:-}
    if [ -n "$NATIVE" ] && [ -x "$NATIVE/tools/paxgen" ]; then
        return 0
    fi
    [ -n "$NATIVE" ] && die "PAX_NATIVE_BUILD=$NATIVE has no tools/paxgen"
    NATIVE=$dir
    pax_require $PAX_BUILD_PACKAGES
    say "building the data generator into $NATIVE"
    (cmake -S "$PAX_ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAX_TESTS=OFF -DPAX_BENCH=OFF &&
     cmake --build "$NATIVE" --target paxgen -j"$(nproc)") >"$log" 2>&1 ||
        { tail -30 "$log"; die "building the data generator failed (log: $log)"; }
}
