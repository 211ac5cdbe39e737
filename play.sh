#!/usr/bin/env bash
# play.sh — installs what is missing, builds the game and its data, and starts it.
#
# On a machine without a sound device the game says "Unable to open audio!" and ends with
# status 1; then, and only then, it is started once more without sound (SDL's dummy audio
# driver), with one line saying so. The game's standard output passes through line by line as
# it is written.
set -u
source "$(dirname "$0")/scripts/setup.sh"
pax_require $PAX_BUILD_PACKAGES
pax_build "$PAX_ROOT/build" -DPAX_TESTS=OFF -DPAX_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
    echo "No display: run it in a desktop session, under Xvfb (xvfb-run -a ./play.sh), or headless with SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./play.sh"
    exit 1
fi
# On a desktop the game opens the largest window that fits the screen, unless the caller set
# PAXTERON_SCALE (even to nothing, which keeps the console's 400x240 screen).
export PAXTERON_SCALE=${PAXTERON_SCALE-auto}
cd "$PAX_ROOT/build/game" || exit 1
out=$(mktemp "${TMPDIR:-/tmp}/paxteron-XXXXXX") || exec ./paxteron
# An interrupt (Ctrl-C) is the game's to take: it quits, and this script reports its status.
trap : INT
stdbuf -oL ./paxteron | tee -i "$out"
status=${PIPESTATUS[0]}
if [ "$status" = 1 ] && grep -qx 'Unable to open audio!' "$out"; then
    rm -f "$out"
    echo "no sound device: playing without sound" >&2
    SDL_AUDIODRIVER=dummy exec ./paxteron
fi
rm -f "$out"
exit "$status"
