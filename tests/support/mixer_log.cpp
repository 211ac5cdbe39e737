// mixer_log.cpp — Mix_PlayChannelTimed and Mix_LoadMUS_RW recorded, then passed on.

#include "mixer_log.h"
#include "datacheck.h"
#include "game.h"

#include <dlfcn.h>

static std::vector<PlayedEffect> effects;
static std::vector<std::string> music;

void clearMixerLog()
{
    effects.clear();
    music.clear();
}

const std::vector<PlayedEffect> &playedEffects()
{
    return effects;
}

int timesPlayed(int effect)
{
    int n = 0;
    for (const PlayedEffect &e : effects)
        n += e.chunk == soundEffects[effect];
    return n;
}

const std::vector<std::string> &loadedMusic()
{
    return music;
}

extern "C" int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks)
{
    typedef int (*PlayFn)(int, Mix_Chunk *, int, int);
    static PlayFn real = (PlayFn)dlsym(RTLD_NEXT, "Mix_PlayChannelTimed");
    int got = real(channel, chunk, loops, ticks);
    // Noted after the call, as the channel is known only then; a play that fails is noted too,
    // with channel -1.
    effects.push_back({chunk, got});
    return got;
}

// The game loads a music from the bytes of the data file it has just read.
extern "C" Mix_Music *Mix_LoadMUS_RW(SDL_RWops *src)
{
    typedef Mix_Music *(*LoadFn)(SDL_RWops *);
    static LoadFn real = (LoadFn)dlsym(RTLD_NEXT, "Mix_LoadMUS_RW");
    music.push_back(dataFileRead ? dataFileRead : "-");
    return real(src);
}
