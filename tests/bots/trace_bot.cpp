// trace_bot.cpp — a bot for the console build's trace comparison: it plays at random, the same
// way on every CPU, so that the build machine's binary and the emulated target binary go through
// the title, level starts, cuts, claims, henchmen, lost lives, game overs and level-overs alike.
//
// PAX_BOT_ARG is "SEED LEAVE [WIN]":
//   SEED   seeds the bot's own generator; the C library's rand() belongs to the game alone.
//   LEAVE  the frame from which it presses escape until the program ends.
//   WIN    when above 0: after WIN frames of a level's play it raises the claimed percentage to
//          95 % and the shown one to 80 %, so that the level-over sequence (the pan, the count,
//          the bonus lives and the fireworks) runs without a player good enough to claim 81 %.
// It decides from the game's globals only, never from time or the screen.

#include "bot.h"

#include <cstdio>

namespace {

enum { GS_MENU = 1, GS_PLAYING = 4 };

unsigned long seed = 1, leaveFrame = 20000, winAfter;
int held[2];                 // keys held down now (0: none)
int pulseKey, pulseLeft;     // a key pressed for a few frames
int segmentLeft;             // frames left of the current move
unsigned long playFrames;    // frames of play since the level started

// The bot's own generator: a 32-bit linear congruential one, identical on every CPU.
unsigned nextRandom()
{
    seed = (seed * 1103515245u + 12345u) & 0xffffffffu;
    return (unsigned)(seed >> 8);
}

// Releases the keys of the current move.
void releaseHeld(const PaxBotApi *api)
{
    for (int &k : held) {
        if (k)
            api->key(k, 0);
        k = 0;
    }
}

// Presses a key for three frames, then lets it go (menu choices, escape).
void pulse(const PaxBotApi *api, int sym)
{
    if (pulseLeft)
        return;
    api->key(sym, 1);
    pulseKey = sym;
    pulseLeft = 3;
}

// Counts a pulse down and releases its key at the end.
void tickPulse(const PaxBotApi *api)
{
    if (pulseLeft && --pulseLeft == 0)
        api->key(pulseKey, 0);
}

// One frame of play: a random direction for a random while, fire held in most moves.
void play(const PaxBotApi *api)
{
    if (segmentLeft-- > 0)
        return;
    releaseHeld(api);
    static const int directions[4] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
    held[0] = directions[nextRandom() % 4];
    api->key(held[0], 1);
    if (nextRandom() % 10 < 7) {
        held[1] = SDLK_SPACE;
        api->key(held[1], 1);
    }
    segmentLeft = 4 + (int)(nextRandom() % 40);
}

} // namespace

// Reads "SEED LEAVE [WIN]".
extern "C" void paxBotInit(const char *arg)
{
    if (sscanf(arg, "%lu %lu %lu", &seed, &leaveFrame, &winAfter) < 2)
        fprintf(stderr, "trace_bot: PAX_BOT_ARG \"%s\" is not \"SEED LEAVE [WIN]\"\n", arg);
}

// Chooses this frame's keys from the game state.
extern "C" void paxBotFrame(const PaxBotApi *api)
{
    if (api->version != PAX_BOT_API_VERSION)
        return;
    tickPulse(api);
    int state = 0, menu = 0;
    api->readInt("GameState", &state);
    api->readInt("menu_index", &menu);
    if (api->frame >= leaveFrame) {
        releaseHeld(api);
        if (api->frame % 20 == 0)
            pulse(api, SDLK_ESCAPE);
        return;
    }
    if (state != GS_PLAYING) {
        releaseHeld(api);
        segmentLeft = 0;
        playFrames = 0;
        if (state == GS_MENU && api->frame % 30 == 0)
            pulse(api, menu == 0 ? SDLK_SPACE : SDLK_UP);
        return;
    }
    playFrames++;
    if (winAfter && playFrames == winAfter) {
        int *percent = (int *)api->global("percent");
        int *dispPercent = (int *)api->global("dispPercent");
        if (percent && dispPercent) {
            *percent = 95;
            *dispPercent = 80;
        }
    }
    play(api);
}
