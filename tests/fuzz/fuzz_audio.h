// fuzz_audio.h — the audio device of the sound fuzz targets, opened once, headless, as the game
// opens it (22050 Hz, signed 16-bit, stereo, 1024-frame chunks).

#ifndef PAX_FUZZ_AUDIO_H
#define PAX_FUZZ_AUDIO_H

#include "datacheck.h"
#include "game.h"

#include <cstdlib>

inline void openAudio()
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

#endif
