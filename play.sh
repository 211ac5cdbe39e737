#!/usr/bin/env bash
# play.sh — installs what is missing, builds the game and its data, and starts it.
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
cd "$PAX_ROOT/build/game" && exec ./paxteron
