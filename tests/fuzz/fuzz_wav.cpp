// fuzz_wav.cpp — an effect file: the game's check, then, when it accepts the file,
// Mix_LoadWAV_RW on the mixer opened as the game opens it, which converts it to the game's
// format (22050 Hz, 16-bit stereo), and the effect played once to its end through SDL_mixer's
// mixing. What the mixer keeps of an effect stays within the bound the check promises.

#include "fuzz_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const Uint8 *data, size_t size)
{
    openAudio();
    char reason[DATA_REASON_SIZE];
    if (!checkWav(data, size, reason))
        return 0;
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, (int)size), 1);
    if (!chunk)
        return 0;
    // (Not a whole number of frames: SDL's halving of the rate leaves half a frame of an odd
    // number of them, which the mixer mixes as the bytes there are.)
    if (chunk->alen > WAV_MAX_CONVERTED)
        abort();
    if (Mix_PlayChannelTimed(-1, chunk, 0, -1) >= 0)
        mixSound((int)(chunk->alen / 4 * 1000 / 22050) + 50);
    Mix_HaltChannel(-1);
    Mix_FreeChunk(chunk);
    return 0;
}
