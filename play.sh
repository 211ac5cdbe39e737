#!/usr/bin/env bash
# play.sh — installs what is missing, builds the game and its data into build-play/ (apart from
# the tests' build/) and becomes the game. Without a sound device it plays on silently
# (PAXTERON_NOSOUND_FALLBACK=1), on a desktop in the largest window that fits the screen
# (PAXTERON_SCALE=auto), with gamepads (PAXTERON_GAMEPAD=1), each unless the caller set it
# (PAXTERON_NOSOUND_FALLBACK=0: no game without a device; PAXTERON_SCALE set and empty: the
# console's 400x240 screen). Its output passes line by line as it is written.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/scripts/setup.sh"
pax_require $PAX_BUILD_PACKAGES
cd "$root"
cmake --preset play >/dev/null
cmake --build --preset play
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
    echo "No display: run it in a desktop session, under Xvfb (xvfb-run -a ./play.sh), or headless with SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./play.sh"
    exit 1
fi
export PAXTERON_SCALE=${PAXTERON_SCALE-auto} PAXTERON_NOSOUND_FALLBACK=${PAXTERON_NOSOUND_FALLBACK-1} \
    PAXTERON_GAMEPAD=${PAXTERON_GAMEPAD-1}
cd build-play/game
exec stdbuf -oL ./paxteron
