#!/bin/sh
# generator_bytes.sh — a build of the data generator writes the very bytes of the main build's.
#
#   generator_bytes.sh build WORK DATA ICONS SOURCE [CMAKE_ARG...]
#   generator_bytes.sh run   WORK DATA ICONS PAXGEN_COMMAND...
#
# "build" configures SOURCE in WORK/build with the given arguments, builds its paxgen alone and
# runs it; "run" runs a paxgen built already (with an emulator in front, for a target build).
# Either way the generator writes into WORK/data and WORK/icons, and every file it writes must
# equal, byte for byte, its namesake in DATA (the main build's ready folder: gfx/ and sound/) and
# ICONS (its desktop icons), with no file missing or extra on either side. Each differing file
# is named; the exit status is 1 when any differs.
set -u

if [ $# -lt 5 ]; then
    echo "usage: $0 build|run WORK DATA ICONS SOURCE|PAXGEN..." >&2
    exit 2
fi
mode=$1 work=$2 data=$3 icons=$4
shift 4

mkdir -p "$work"
if [ "$mode" = build ]; then
    source=$1
    shift
    cmake -S "$source" -B "$work/build" "$@" >"$work.log" 2>&1 &&
        cmake --build "$work/build" --target paxgen -j"$(nproc)" >>"$work.log" 2>&1 ||
        { tail -30 "$work.log"; echo "generator_bytes: building paxgen failed (log: $work.log)"; exit 1; }
    set -- "$work/build/tools/paxgen"
elif [ "$mode" != run ]; then
    echo "generator_bytes: unknown mode '$mode'" >&2
    exit 2
fi

rm -rf "$work/data" "$work/icons"
"$@" "$work/data" || { echo "generator_bytes: paxgen failed writing the data"; exit 1; }
"$@" --icons "$work/icons" || { echo "generator_bytes: paxgen failed writing the icons"; exit 1; }

# Lists the files under folder $1 (relative to it, sorted, through links), leaving out the
# build's stamps.
list() { (cd "$1" && find -L . -type f ! -name '.*-stamp' | sed 's|^\./||' | sort); }

status=0
# Compares every file of folder $2 (written here) with folder $3 (the main build's); $1 names
# the pair in messages.
compare() {
    list "$2" >"$work/$1.ours"
    list "$3" >"$work/$1.theirs"
    if ! diff "$work/$1.ours" "$work/$1.theirs" >"$work/$1.diff"; then
        echo "$1: the file lists differ (< written here, > the main build's):"
        cat "$work/$1.diff"
        status=1
    fi
    count=0 differ=0
    while read -r f; do
        [ -f "$3/$f" ] || continue
        count=$((count + 1))
        if ! cmp -s "$2/$f" "$3/$f"; then
            echo "$1: $f differs: $(cmp "$2/$f" "$3/$f" 2>&1 | sed 's|.*: ||' | head -1)"
            differ=$((differ + 1))
            status=1
        fi
    done <"$work/$1.ours"
    echo "$1: $count files compared, $differ differ"
    [ "$count" -gt 0 ] || { echo "$1: nothing was compared"; status=1; }
}

# The main build's ready folder holds the game's binary too: only the generator's folders count.
rm -rf "$work/theirs"
mkdir -p "$work/theirs"
for sub in gfx sound; do
    [ -d "$data/$sub" ] && ln -s "$data/$sub" "$work/theirs/$sub"
done
compare data "$work/data" "$work/theirs"
compare icons "$work/icons" "$icons"
exit $status
