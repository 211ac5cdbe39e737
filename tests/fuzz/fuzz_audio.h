// fuzz_audio.h — the audio device of the sound fuzz targets, opened once, headless, as the game
// opens it (22050 Hz, signed 16-bit, stereo, 1024-frame chunks), and SDL_mixer's own mixing of
// it run on the fuzzing thread.
//
// SDL_OpenAudio is caught on its way to SDL: it notes SDL_mixer's callback, which mixes the
// effects and the music (and starts a music that has ended again when it loops). The device's
// thread is then paused for good, so that mixSound alone calls the callback: the sound a target
// mixes is the same however fast the machine is.

#ifndef PAX_FUZZ_AUDIO_H
#define PAX_FUZZ_AUDIO_H

#include "datacheck.h"
#include "game.h"

#include <cstdlib>
#include <dlfcn.h>

static void (*mixerCallback)(void *, Uint8 *, int);
static void *mixerData;

extern "C" int SDL_OpenAudio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained)
{
    static int (*real)(SDL_AudioSpec *, SDL_AudioSpec *) =
        (int (*)(SDL_AudioSpec *, SDL_AudioSpec *))dlsym(RTLD_NEXT, "SDL_OpenAudio");
    mixerCallback = desired->callback;
    mixerData = desired->userdata;
    return real(desired, obtained);
}

inline void openAudio()
{
    static bool open = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_AUDIO);
        if (Mix_OpenAudio(22050, AUDIO_S16, 2, 1024) != 0 || !mixerCallback)
            abort();
        SDL_PauseAudio(1);
        // Every sound is mixed into the game's format: a target's checks rely on it.
        int rate, channels;
        Uint16 format;
        if (!Mix_QuerySpec(&rate, &format, &channels) || rate != 22050 || format != AUDIO_S16 || channels != 2)
            abort();
        return true;
    }();
    (void)open;
}

// Mixes `ms` milliseconds of sound the way the audio thread does, a chunk of 1024 frames at a
// time.
inline void mixSound(int ms)
{
    static Uint8 chunk[1024 * 4];
    for (long done = 0; done < 22050L * ms / 1000; done += 1024)
        mixerCallback(mixerData, chunk, (int)sizeof chunk);
}

#endif
