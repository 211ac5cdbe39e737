// fuzz_mod.cpp — a music file: the game's check, then, when it accepts the file,
// Mix_LoadMUS_RW (SDL_mixer's MOD support through libmikmod) on the mixer opened as the game
// opens it.

#include "fuzz_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const Uint8 *data, size_t size)
{
    openAudio();
    char reason[DATA_REASON_SIZE];
    if (!checkMod(data, size, reason))
        return 0;
    SDL_RWops *stream = SDL_RWFromConstMem(data, (int)size);
    Mix_Music *music = Mix_LoadMUS_RW(stream);
    Mix_FreeMusic(music);
    SDL_RWclose(stream);
    return 0;
}
