#!/bin/sh
# paxteron.sh — starts Paxteron from its own folder, where it finds gfx/ and sound/ (the game
# reads them relative to its working directory). Menus on the console start a program from
# anywhere; installed as paxteron.dge too, the name Dingux launchers look for.
cd "$(dirname "$0")" || exit 1
exec ./paxteron
