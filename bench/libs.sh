# libs.sh — sourced by the benchmark scripts: with PAX_LIBS naming a folder with another build of
# SDL and SDL_mixer (the console's library set built for this machine), the game runs against it.
if [ -n "${PAX_LIBS:-}" ]; then
    libs=$(cd "$PAX_LIBS" && pwd) && [ -e "$libs/libSDL-1.2.so.0" ] && [ -e "$libs/libSDL_mixer-1.2.so.0" ] ||
        { echo "no libSDL-1.2.so.0 and libSDL_mixer-1.2.so.0 in $PAX_LIBS" >&2; exit 2; }
    export LD_LIBRARY_PATH=$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    echo "libraries: SDL and SDL_mixer from $libs"
else
    echo "libraries: the system's SDL and SDL_mixer"
fi
