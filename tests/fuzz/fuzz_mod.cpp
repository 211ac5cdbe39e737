// fuzz_mod.cpp — a music file: the game's check, then, when it accepts the file, the game's
// load (Mix_LoadMUS_RW: SDL_mixer's MOD support through libmikmod) on the mixer opened as the
// game opens it, and two seconds of it played in an endless loop, as the game plays its music:
// libmikmod's player runs the song, and SDL_mixer starts it again each time it ends.

#include "fuzz_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const Uint8 *data, size_t size)
{
    openAudio();
    char reason[DATA_REASON_SIZE];
    if (!checkMod(data, size, reason))
        return 0;
    SDL_RWops *stream = SDL_RWFromConstMem(data, (int)size);
    Mix_Music *music = Mix_LoadMUS_RW(stream);
    SDL_RWclose(stream);
    if (music && Mix_PlayMusic(music, -1) == 0)
        mixSound(2000);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    return 0;
}
