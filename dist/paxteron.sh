#!/bin/sh
# paxteron.sh — starts Paxteron from its own folder, where it finds gfx/ and sound/ (the game
# reads them relative to its working directory). Menus on the console start a program from
# anywhere; installed as paxteron.dge too, the name Dingux launchers look for.
cd "$(dirname "$0")" || exit 1
# The consoles have no mouse, and SDL 1.2's framebuffer console will not start without a mouse
# device unless told so: no mouse unless the caller says otherwise.
export SDL_NOMOUSE="${SDL_NOMOUSE-1}"
exec ./paxteron
