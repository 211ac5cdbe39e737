// fuzz_wav.cpp — an effect file: the game's check, then, when it accepts the file,
// Mix_LoadWAV_RW on the mixer opened as the game opens it (22050 Hz, 16-bit stereo).

#include "game.h"

#include <cstdlib>

// Opens the audio device once, headless, as the game does.
static void openAudio()
{
    static bool open = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_AUDIO);
        if (Mix_OpenAudio(22050, AUDIO_S16, 2, 1024) != 0)
            abort();
        return true;
    }();
    (void)open;
}

extern "C" int LLVMFuzzerTestOneInput(const Uint8 *data, size_t size)
{
    openAudio();
    char reason[DATA_REASON_SIZE];
    if (!checkWav(data, size, reason))
        return 0;
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, (int)size), 1);
    Mix_FreeChunk(chunk);
    return 0;
}
