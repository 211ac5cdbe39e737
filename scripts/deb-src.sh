# deb-src.sh — Debian's source packages for the script that builds from them (web-build.sh):
# makes them known to apt, downloads them and unpacks them with Debian's patches, and runs
# the build steps (step). Sourced, not run; the caller defines die, say, SOURCE_PACKAGES,
# DEB_SRC_LIST and WORK (the downloads go to WORK/download, the unpacked trees to WORK/NAME,
# the logs to WORK/logs), and may set SOURCE_PINS to "package=version ..." for packages
# wanted at one exact version.
#
# An existing deb-src entry is refreshed; without one, one is derived from the configured Debian
# entries of this release (as root), written beside them, and only that entry is fetched.

# True when apt knows the source packages.
have_sources() {
    local pkg
    for pkg in $SOURCE_PACKAGES; do
        # grep reads to the end: apt-cache must not die of a closed pipe (pipefail).
        apt-cache showsrc --only-source "$pkg" 2>/dev/null | grep "^Package: $pkg\$" >/dev/null || return 1
    done
}

# The deb-src counterparts of the configured Debian entries of this release (its own suite,
# -updates and -security, component main), in the format of the file they come from. Writes
# DEB_SRC_LIST.sources and/or DEB_SRC_LIST.list; fails when there was nothing to derive from.
derive_deb_src() {
    local codename
    codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
    local files=() f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$DEB_SRC_LIST.sources" ] && files+=("$f")
    done
    if [ ${#files[@]} -gt 0 ]; then
        # deb822: copy each enabled "deb" stanza of the release with main, as Types: deb-src.
        awk -v codename="$codename" '
            function flush(   i, keep, s, line) {
                if (n == 0) return
                keep = types ~ /(^| )deb( |$)/ && comps ~ /(^| )main( |$)/ && enabled !~ /^no$/
                if (keep && codename != "") {
                    keep = 0
                    split(suites, s, " ")
                    for (i in s) if (s[i] == codename || index(s[i], codename "-") == 1) keep = 1
                }
                if (keep) {
                    for (i = 1; i <= n; i++) {
                        line = lines[i]
                        if (line ~ /^Types:/) line = "Types: deb-src"
                        print line
                    }
                    print ""
                }
                n = 0; types = comps = suites = enabled = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            {
                lines[++n] = $0
                field = tolower($1)
                value = $0; sub(/^[^:]*:[ \t]*/, "", value)
                if (field == "types:") types = value
                else if (field == "components:") comps = value
                else if (field == "suites:") suites = value
                else if (field == "enabled:") enabled = value
            }
            END { flush() }' "${files[@]}" > "$DEB_SRC_LIST.sources"
        [ -s "$DEB_SRC_LIST.sources" ] || rm -f "$DEB_SRC_LIST.sources"
    fi
    files=()
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && [ "$f" != "$DEB_SRC_LIST.list" ] && files+=("$f")
    done
    if [ ${#files[@]} -gt 0 ]; then
        # One-line format: "deb [options] URI suite components..." becomes deb-src ... main.
        awk -v codename="$codename" '
            $1 != "deb" { next }
            {
                i = 2; opts = ""
                if ($2 ~ /^\[/) {
                    while (i <= NF && $i !~ /\]$/) { opts = opts $i " "; i++ }
                    opts = opts $i " "; i++
                }
                uri = $i; suite = $(i + 1); main = 0
                for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
                if (!main) next
                if (codename != "" && suite != codename && index(suite, codename "-") != 1) next
                print "deb-src " opts uri " " suite " main"
            }' "${files[@]}" > "$DEB_SRC_LIST.list"
        [ -s "$DEB_SRC_LIST.list" ] || rm -f "$DEB_SRC_LIST.list"
    fi
    [ -f "$DEB_SRC_LIST.sources" ] || [ -f "$DEB_SRC_LIST.list" ]
}

# Makes the source packages known to apt: an existing deb-src entry is refreshed, a missing
# one is derived from the Debian entries and fetched on its own.
ensure_sources() {
    have_sources && return 0
    if apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then
        say "refreshing the package lists for the existing deb-src entries"
        [ "$(id -u)" -eq 0 ] || die "the source lists are stale: run apt-get update as root"
        apt-get update -qq || die "apt-get update failed"
    else
        [ "$(id -u)" -eq 0 ] || die "no deb-src entry for the Debian mirror: as root, add one (or run this script as root)"
        derive_deb_src || die "no Debian entry to derive a deb-src entry from in /etc/apt/sources.list*"
        local parts
        parts=$(mktemp -d)
        for f in "$DEB_SRC_LIST".sources "$DEB_SRC_LIST".list; do
            [ -f "$f" ] && say "added $f" && cp "$f" "$parts/"
        done
        # Only the new entries are fetched; the other package lists are left as they are.
        apt-get update -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$parts" \
            -o APT::Get::List-Cleanup=0
        local rc=$?
        rm -rf "$parts"
        [ $rc -eq 0 ] || die "apt-get update of the deb-src entries failed"
    fi
    have_sources || die "apt does not know the source packages $SOURCE_PACKAGES"
}

# Downloads the source packages into WORK/download unless all are there.
download_sources() {
    local pkg pin missing=""
    mkdir -p "$WORK/download" "$WORK/logs"
    for pkg in $SOURCE_PACKAGES; do
        ls "$WORK/download/${pkg}_"*.dsc >/dev/null 2>&1 || missing="$missing $pkg"
    done
    [ -z "$missing" ] && return 0
    ensure_sources
    say "downloading the source packages:$missing"
    local sandbox=() wanted=()
    [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
    for pkg in $missing; do
        for pin in ${SOURCE_PINS:-}; do
            [ "${pin%%=*}" = "$pkg" ] && pkg=$pin
        done
        wanted+=("$pkg")
    done
    (cd "$WORK/download" && apt-get source -qq --download-only "${sandbox[@]}" "${wanted[@]}") \
        >"$WORK/logs/download.log" 2>&1 || { tail -20 "$WORK/logs/download.log"; die "apt-get source failed"; }
}

# Unpacks one source package with Debian's patches applied into WORK/NAME, afresh, and notes its
# version in WORK/versions.
unpack() {
    local pkg=$1 name=$2 dsc
    dsc=$(ls "$WORK/download/${pkg}_"*.dsc | sort -V | tail -1)
    rm -rf "${WORK:?}/$name"
    dpkg-source -x "$dsc" "$WORK/$name" >"$WORK/logs/$name-unpack.log" 2>&1 ||
        { tail -20 "$WORK/logs/$name-unpack.log"; die "dpkg-source -x $dsc failed"; }
    # The patches touch configure.in; the shipped configure is used as it is, so keep make from
    # treating it as out of date.
    [ -f "$WORK/$name/configure" ] && touch "$WORK/$name/configure"
    basename "$dsc" >>"$WORK/versions"
}

# Runs a build step with its output in WORK/logs/NAME.log; says how long it took.
step() {
    local name=$1 start=$SECONDS
    shift
    say "building $name"
    "$@" >"$WORK/logs/$name.log" 2>&1 || { tail -30 "$WORK/logs/$name.log"; die "building $name failed (log: $WORK/logs/$name.log)"; }
    say "  $name: $((SECONDS - start)) s"
}
