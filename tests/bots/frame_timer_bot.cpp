// frame_timer_bot.cpp — a harness bot (tests/harness/bot.h) for the handheld's speed benchmark
// (bench/handheld.sh): it lets the test player (tests/bots/wholegame_bot.cpp) play a whole game and
// times, on the guest's monotonic clock, each frame's own work with the player's planning left
// out.
//
// PAX_BOT_ARG is "FILE SETTINGS...": FILE receives one line per frame, "STATE US PARTICLES
// CLAIMED GAME_US" (the game's state at the frame's flip; the microseconds from the end of the
// player's planning at the previous flip to this flip; the live particles at the flip, and the
// pixels the frame added to the claimed count, which say what made a slow frame slow; and the
// game thread's own CPU time over the same stretch, the rest being the audio thread's), SETTINGS
// go to the test player. On the virtual clock SDL_Delay does
// not sleep, so that time is the frame's own work: the game's logic and drawing, SDL's flip,
// and whatever the audio thread took meanwhile, as on the console.

#include "bot.h"

#include <cstdio>
#include <cstring>
#include <ctime>

extern "C" void wholegamebot_paxBotInit(const char *arg);
extern "C" void wholegamebot_paxBotFrame(const PaxBotApi *api);

namespace {

FILE *out;
long long lastEnd = -1, lastThreadEnd;
int lastClaimed;

long long microseconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}


} // namespace

extern "C" void paxBotInit(const char *arg)
{
    static char file[256];
    const char *blank = arg ? strchr(arg, ' ') : nullptr;
    size_t n = blank ? (size_t)(blank - arg) : (arg ? strlen(arg) : 0);
    if (n >= sizeof file)
        n = sizeof file - 1;
    memcpy(file, arg ? arg : "", n);
    file[n] = 0;
    out = n ? fopen(file, "w") : nullptr;
    wholegamebot_paxBotInit(blank ? blank + 1 : "");
}

extern "C" void paxBotFrame(const PaxBotApi *api)
{
    long long start = microseconds(CLOCK_MONOTONIC), threadStart = microseconds(CLOCK_THREAD_CPUTIME_ID);
    int state = -1, live = 0, claimed = 0;
    api->readInt("GameState", &state);
    api->readInt("active_particles", &live);
    api->readInt("numPixelFill", &claimed);
    if (out && lastEnd >= 0)
        fprintf(out, "%d %lld %d %d %lld\n", state, start - lastEnd, live, claimed - lastClaimed,
                threadStart - lastThreadEnd);
    lastClaimed = claimed;
    wholegamebot_paxBotFrame(api);
    if (out)
        fflush(out);
    lastEnd = microseconds(CLOCK_MONOTONIC);
    lastThreadEnd = microseconds(CLOCK_THREAD_CPUTIME_ID);
}
