#!/bin/sh
# paxteron.sh — starts Paxteron from its own folder, where it finds gfx/ and sound/ (the game
# reads them relative to its working directory). Menus on the console start a program from
# anywhere; installed as paxteron.dge too, the name Dingux launchers look for.
cd "$(dirname "$0")" || exit 1
# The consoles have no mouse, and SDL 1.2's framebuffer console will not start without a mouse
# device unless told so: no mouse unless the caller says otherwise.
export SDL_NOMOUSE="${SDL_NOMOUSE-1}"
# A console has its sound device, and where it opens the setting changes nothing; should it not
# open, the game plays on silently instead of ending before its title (the console's SDL has the
# dummy audio driver). The caller may set it to 0.
export PAXTERON_NOSOUND_FALLBACK="${PAXTERON_NOSOUND_FALLBACK-1}"
# The later handhelds' sticks and a pad on a USB port are joysticks to SDL; the buttons of the
# Dingoo family stay keys either way. The caller may set it to 0.
export PAXTERON_GAMEPAD="${PAXTERON_GAMEPAD-1}"
exec ./paxteron
