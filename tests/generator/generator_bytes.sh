#!/bin/bash
# generator_bytes.sh — a build of the data generator writes the very bytes of the main build's:
# each file it writes equals its namesake in DATA (gfx/, sound/) and ICONS, none missing or extra.
#   generator_bytes.sh build WORK DATA ICONS SOURCE [CMAKE_ARG...]  (builds SOURCE's paxgen alone)
#   generator_bytes.sh run WORK DATA ICONS PAXGEN_COMMAND...        (with an emulator in front)
set -euo pipefail
source "$(dirname "$0")/../support/checks.sh"
[ $# -ge 5 ] || { echo "usage: $0 build|run WORK DATA ICONS SOURCE|PAXGEN..." >&2; exit 2; }
mode=$1 work=$2 data=$3 icons=$4
shift 4
mkdir -p "$work"
if [ "$mode" = build ]; then
    source=$1
    shift
    { cmake -S "$source" -B "$work/build" "$@" && cmake --build "$work/build" --target paxgen -j"$(nproc)"; } >"$work.log" 2>&1 ||
        { tail -30 "$work.log"; echo "generator_bytes: building paxgen failed (log: $work.log)"; exit 1; }
    set -- "$work/build/tools/paxgen"
elif [ "$mode" != run ]; then
    echo "generator_bytes: unknown mode '$mode'" >&2
    exit 2
fi
rm -rf "$work/data" "$work/icons"
"$@" "$work/data" || { echo "generator_bytes: paxgen failed writing the data"; exit 1; }
"$@" --icons "$work/icons" || { echo "generator_bytes: paxgen failed writing the icons"; exit 1; }
status=0
same_tree data "$work/data" "$data" gfx sound || status=1
same_tree icons "$work/icons" "$icons" && exit $status
