#!/usr/bin/env bash
# deb.sh — builds the Debian package paxteron_VERSION_ARCH.deb and its debug symbols' package
# from this source tree (how: docs/packaging.md); the last line printed is the package's path.
# usage: scripts/deb.sh [OUTDIR]       (default: the current folder)
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fail() { echo "deb.sh: $*"; exit 1; }
for tool in dpkg-buildpackage dpkg-parsechangelog dh; do
    command -v "$tool" >/dev/null || fail "$tool is missing; install dpkg-dev and debhelper"
done
out=${1:-.}
mkdir -p "$out" && out=$(cd "$out" && pwd) || fail "cannot use the folder $out"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version) || exit 1
arch=$(dpkg --print-architecture) || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/paxdeb-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
src=$work/paxteron-$version
mkdir "$src" || exit 1
# The source: in a git checkout what a clean clone holds plus uncommitted work (tracked files
# deleted in the tree left out), otherwise everything but build*/ and .git.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done | tar -c --null -T - -f -)
else
    (cd "$root" && tar -c --exclude='./build*' --exclude=./.git -f - .)
fi | tar -x -C "$src" || fail "cannot copy the tree"
# Without a parallel= of the caller's, the package builds on every processor.
case " ${DEB_BUILD_OPTIONS:-} " in
    *" parallel="*) ;;
    *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)" ;;
esac
(cd "$src" && dpkg-buildpackage -us -uc -b) || fail "dpkg-buildpackage failed"
deb=paxteron_${version}_${arch}.deb
[ -f "$work/$deb" ] || fail "dpkg-buildpackage made no $deb"
for f in "$work/paxteron-dbgsym_${version}_${arch}".*deb; do [ -f "$f" ] && mv -f "$f" "$out/"; done
mv -f "$work/$deb" "$out/" || exit 1
echo "$out/$deb"
