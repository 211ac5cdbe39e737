// nosound.cpp — playing on without a sound device (PAXTERON_NOSOUND_FALLBACK=1).
//
// Without a sound device the game says "Unable to open audio!" and ends with status 1. With the
// setting, SDL's audio is started again with its dummy driver, which takes the mixer's output
// and plays it nowhere, at the pace of a real device: the game then runs exactly as it runs
// with SDL_AUDIODRIVER=dummy, its effects and music mixed and never heard.

#include "nosound.h"

#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Whether the setting asks to play on: "1" yes; unset, empty or "0" no; anything else is named.
static bool noSoundFallbackSetting(const char *setting)
{
    if (!setting || !*setting || !strcmp(setting, "0"))
        return false;
    if (!strcmp(setting, "1"))
        return true;
    fprintf(stderr, "PAXTERON_NOSOUND_FALLBACK=%.40s: expected 1 (play on without sound) or 0; taken as 0\n",
            setting);
    return false;
}

// Opens the mixer through SDL's dummy driver when the setting asks for it; 1 once it is open.
int openAudioWithoutDevice(int frequency, Uint16 format, int channels, int chunksize)
{
    // "Unable to open audio!" is on its way to standard output: where standard error goes to the
    // same place, it comes before the lines said here.
    fflush(stdout);
    // The setting is read only now, when it matters: a value it does not take is named only on
    // a machine where it would have been used.
    if (!noSoundFallbackSetting(getenv("PAXTERON_NOSOUND_FALLBACK")))
        return 0;
    // SDL stops its audio after a failed open; stopping it here too makes sure that starting it
    // again picks the driver anew, which SDL takes from SDL_AUDIODRIVER.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(frequency, format, channels, chunksize) != 0)
        return 0;
    fputs("no sound device: playing without sound\n", stderr);
    return 1;
}
