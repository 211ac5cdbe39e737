#!/usr/bin/env bash
# deb-source.sh — one of Debian's source packages, unpacked with Debian's patches applied.
#
#   scripts/deb-source.sh PACKAGE[=VERSION] DEST
#
# The package is downloaded once (apt-get source --download-only) into the download cache,
# PAX_SOURCE_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/paxteron/sources), and unpacked
# afresh into DEST (dpkg-source -x). Without VERSION the newest cached one is used, else the
# newest apt lists; when a mirror lists a version it does not hold, the older listed ones are
# tried, newest first. When apt knows no deb-src entry, one is derived from the configured
# Debian entries of this release (as root) and only that entry is fetched. A package that
# cannot be fetched gives one line, "deb-source: cannot fetch the Debian source package
# PACKAGE: REASON", and the exit status 3.
set -u -o pipefail

[ $# -eq 2 ] || { echo "usage: $0 PACKAGE[=VERSION] DEST" >&2; exit 2; }
pkg=${1%%=*} version=${1#"$pkg"} dest=$2
version=${version#=}
cache=${PAX_SOURCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/paxteron/sources}
list=/etc/apt/sources.list.d/paxteron-deb-src.sources
log=$cache/$pkg.log

cannot() { echo "deb-source: cannot fetch the Debian source package $pkg: $*" >&2; exit 3; }

# The cached .dsc of the package (of VERSION, without its epoch, when one is wanted).
cached() {
    if [ -n "$version" ]; then ls "$cache/${pkg}_${version#*:}.dsc" 2>/dev/null
    else ls "$cache/${pkg}_"*.dsc 2>/dev/null | sort -V | tail -1; fi
}

# True when apt lists the source package (grep reads to the end: no closed pipe for apt-cache).
known() { apt-cache showsrc --only-source "$pkg" 2>/dev/null | grep "^Package: $pkg\$" >/dev/null; }

# Makes the package known to apt: refreshes the deb-src entries there are, or derives them
# from the enabled deb stanzas of this release (deb822, component main) and fetches only those.
make_known() {
    known && return 0
    [ "$(id -u)" -eq 0 ] || cannot "apt lists no source for it; as root, add a deb-src entry (or run this as root)"
    if apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -x Sources >/dev/null; then
        apt-get update -qq >>"$log" 2>&1 || cannot "apt-get update failed (log: $log)"
    else
        local codename parts
        codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
        awk -v RS= -v ORS='\n\n' -v c="$codename" '/(^|\n)Types:([^\n]* )?deb( |\n|$)/ &&
            /(^|\n)Components:([^\n]* )?main( |\n|$)/ && !/(^|\n)Enabled: *no/ &&
            (c == "" || $0 ~ "(^|\n)Suites:[^\n]*" c) { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            /etc/apt/sources.list.d/*.sources >"$list.new" 2>/dev/null
        [ -s "$list.new" ] || { rm -f "$list.new"; cannot "no Debian entry in /etc/apt/sources.list.d to derive a deb-src entry from"; }
        mv "$list.new" "$list"
        # Only the new entry is fetched; the other package lists stay as they are.
        parts=$(mktemp -d) && cp "$list" "$parts/" && trap 'rm -rf "$parts"' EXIT
        apt-get update -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$parts" \
            -o APT::Get::List-Cleanup=0 >>"$log" 2>&1 || cannot "apt-get update of $list failed (log: $log)"
    fi
    known || cannot "apt lists no source package of that name"
}

# Downloads one version (or the newest, with none) into a fresh folder, then into the cache.
download() {
    local tmp sandbox=()
    [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
    tmp=$(mktemp -d "$cache/.download-XXXXXX")
    (cd "$tmp" && apt-get source -qq --download-only "${sandbox[@]}" "$pkg${1:+=$1}") >>"$log" 2>&1 &&
        mv "$tmp"/* "$cache/" && rmdir "$tmp" || { rm -rf "$tmp"; return 1; }
}

mkdir -p "$cache" || cannot "cannot create the download cache $cache"
exec 9>"$cache/.lock" && flock 9
if [ -z "$(cached)" ]; then
    make_known
    if ! download "$version" && [ -z "$version" ]; then
        for v in $(apt-cache showsrc --only-source "$pkg" | sed -n 's/^Version: //p' | sort -uVr); do
            download "$v" && break
        done
    fi
    [ -n "$(cached)" ] || cannot "apt-get source failed for ${version:-every listed version} (log: $log)"
fi
exec 9>&-

dsc=$(cached)
rm -rf "$dest" && mkdir -p "$(dirname "$dest")" || exit 1
dpkg-source -x "$dsc" "$dest" || { echo "deb-source: dpkg-source -x $dsc failed" >&2; exit 1; }
# The patches may touch configure.in; the shipped configure is used as it is.
[ -f "$dest/configure" ] && touch "$dest/configure"
echo "deb-source: $(basename "$dsc" .dsc) in $dest"
