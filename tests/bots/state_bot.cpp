// state_bot.cpp — a harness bot (tests/harness/bot.h) that plays nothing: it says on standard
// output, one line "pax-state state=S menu=M" at the first frame and whenever the game's state
// or the title's selection changes. On the emulated handheld that is the console, where the
// host reads it to time its keys by what the game shows rather than by its own clock
// (tests/handheld/board/run.py's "console" and "until" steps).

#include "bot.h"

#include <cstdio>

// Nothing to set up; here so that both entry points exist.
extern "C" void paxBotInit(const char *) {}

extern "C" void paxBotFrame(const PaxBotApi *api)
{
    static int lastState = -1, lastMenu = -1;
    int state = -1, menu = -1;
    api->readInt("GameState", &state);
    api->readInt("menu_index", &menu);
    if (state != lastState || menu != lastMenu) {
        printf("pax-state state=%d menu=%d\n", state, menu);
        fflush(stdout);
        lastState = state;
        lastMenu = menu;
    }
}
