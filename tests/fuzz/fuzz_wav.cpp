// fuzz_wav.cpp — an effect file: the game's check, then, when it accepts the file,
// Mix_LoadWAV_RW on the mixer opened as the game opens it (22050 Hz, 16-bit stereo).

#include "fuzz_audio.h"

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
