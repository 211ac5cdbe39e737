// state_bot.cpp — a harness bot (tests/harness/bot.h) that plays nothing: it says on standard
// output, one line "pax-state state=S menu=M x=X y=Y fill=F percent=P" at the first frame and
// whenever one of them changes: the game's state, the title's selection, the marker's place
// (whole pixels), the claimed count and its percentage. On the emulated handheld that is the
// console, where the host reads it to time its keys by what the game shows rather than by its
// own clock (tests/handheld/board/run.py's "console", "state" and "until" steps).
//
// At each change of the game's state it says also what memory the kernel has available, a
// line "pax-memory state=S available=KIB" (MemAvailable of /proc/meminfo; -1 without it).
//
// PAX_BOT_ARG "pace=MS" (1 to 999) makes every frame last at least MS ms of real time: on the harness's
// virtual clock the game draws the same frames, in the same order, as fast as the CPU goes;
// paced, keys sent from outside meet it at a player's speed.

#include "bot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static long paceMs;

extern "C" void paxBotInit(const char *arg)
{
    if (arg && strncmp(arg, "pace=", 5) == 0)
        paceMs = strtol(arg + 5, nullptr, 10);
    if (paceMs < 0 || paceMs > 999)
        paceMs = 0;
}

// MemAvailable of /proc/meminfo in KiB, or -1.
static long availableKib()
{
    long kib = -1;
    if (FILE *f = fopen("/proc/meminfo", "r")) {
        char line[128];
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "MemAvailable: %ld", &kib) == 1)
                break;
        fclose(f);
    }
    return kib;
}

// Sleeps until MS ms of the monotonic clock have passed since the previous frame.
static void pace(long ms)
{
    static timespec last;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (last.tv_sec || last.tv_nsec) {
        long elapsed = (now.tv_sec - last.tv_sec) * 1000L + (now.tv_nsec - last.tv_nsec) / 1000000L;
        if (elapsed < ms) {
            timespec rest = {0, (ms - elapsed) * 1000000L};
            nanosleep(&rest, nullptr);
            clock_gettime(CLOCK_MONOTONIC, &now);
        }
    }
    last = now;
}

extern "C" void paxBotFrame(const PaxBotApi *api)
{
    static int last[6] = {-1, -1, -1, -1, -1, -1};
    int now[6] = {-1, -1, -1, -1, -1, -1};
    float x = -1, y = -1;
    api->readInt("GameState", &now[0]);
    api->readInt("menu_index", &now[1]);
    api->readFloat("playerx", &x);
    api->readFloat("playery", &y);
    now[2] = (int)x;
    now[3] = (int)y;
    api->readInt("numPixelFill", &now[4]);
    api->readInt("percent", &now[5]);
    if (now[0] != last[0]) {
        printf("pax-memory state=%d available=%ld\n", now[0], availableKib());
        fflush(stdout);
    }
    if (memcmp(now, last, sizeof now) != 0) {
        printf("pax-state state=%d menu=%d x=%d y=%d fill=%d percent=%d\n", now[0], now[1], now[2], now[3],
               now[4], now[5]);
        fflush(stdout);
        memcpy(last, now, sizeof now);
    }
    if (paceMs > 0)
        pace(paceMs);
}
