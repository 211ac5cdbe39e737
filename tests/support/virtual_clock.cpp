// virtual_clock.cpp — SDL_GetTicks and SDL_Delay replaced by a virtual clock for the tests.
//
// Only the test's own thread sees the virtual clock: SDL's audio thread keeps real time, as its
// mixing would otherwise move the clock on behind the test's back.

#include "virtual_clock.h"

#include <dlfcn.h>
#include <pthread.h>

static Uint32 now;
static std::vector<Uint32> delays;
static const pthread_t testThread = pthread_self();

void setTicks(Uint32 ms)
{
    now = ms;
    delays.clear();
}

void advanceTicks(Uint32 ms)
{
    now += ms;
}

const std::vector<Uint32> &recordedDelays()
{
    return delays;
}

extern "C" Uint32 SDL_GetTicks(void)
{
    if (!pthread_equal(pthread_self(), testThread)) {
        static Uint32 (*real)(void) = (Uint32(*)(void))dlsym(RTLD_NEXT, "SDL_GetTicks");
        return real();
    }
    return now;
}

// A sleep of the test's thread passes virtual time at once.
extern "C" void SDL_Delay(Uint32 ms)
{
    if (!pthread_equal(pthread_self(), testThread)) {
        static void (*real)(Uint32) = (void (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Delay");
        real(ms);
        return;
    }
    delays.push_back(ms);
    now += ms;
}
