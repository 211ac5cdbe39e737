#!/usr/bin/env bash
# deb.sh — builds the Debian package paxteron_VERSION_ARCH.deb from this source tree.
#
# usage: scripts/deb.sh [OUTDIR]       (default: the current folder)
#
# The tree is copied into a scratch folder first (in a git checkout: the tracked files and the
# untracked ones git does not ignore, i.e. a clean clone plus uncommitted work; otherwise
# everything but build*/ and .git), and dpkg-buildpackage -us -uc -b runs there over debian/,
# so neither the tree nor its parent folder gets build products. The package, and the package of
# its debug symbols, are moved to OUTDIR; the last line printed is the package's path.
#
# Needs dpkg-dev and debhelper, plus the build packages of the game (debian/control:
# Build-Depends). DEB_BUILD_OPTIONS is passed on; without a parallel= in it the build uses
# parallel=$(nproc).
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-.}

for tool in dpkg-buildpackage dpkg-parsechangelog dh; do
    command -v "$tool" >/dev/null ||
        { echo "deb.sh: $tool is missing; install dpkg-dev and debhelper"; exit 1; }
done
mkdir -p "$out" && out=$(cd "$out" && pwd) || { echo "deb.sh: cannot use the folder $out"; exit 1; }

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version) || exit 1
arch=$(dpkg --print-architecture) || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/paxdeb-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
src=$work/paxteron-$version
mkdir "$src" || exit 1

# The source: what a clean clone holds, plus uncommitted work.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        tar -c --null -T - -f -) | tar -x -C "$src" || { echo "deb.sh: cannot copy the tree"; exit 1; }
else
    (cd "$root" && tar -c --exclude='./build*' --exclude=./.git -f - .) | tar -x -C "$src" ||
        { echo "deb.sh: cannot copy the tree"; exit 1; }
fi

case " ${DEB_BUILD_OPTIONS:-} " in
    *" parallel="*) ;;
    *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)" ;;
esac

(cd "$src" && dpkg-buildpackage -us -uc -b) || { echo "deb.sh: dpkg-buildpackage failed"; exit 1; }

deb=paxteron_${version}_${arch}.deb
[ -f "$work/$deb" ] || { echo "deb.sh: dpkg-buildpackage made no $deb"; exit 1; }
for f in "$work"/paxteron-dbgsym_"${version}"_"${arch}".*deb; do
    [ -f "$f" ] && mv -f "$f" "$out/"
done
mv -f "$work/$deb" "$out/" || exit 1
echo "$out/$deb"
