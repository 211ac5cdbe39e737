// player.h — a player for the tests: reads the game's state and says which keys to hold.
//
// The same decision code plays in two places: the in-process soak (soak_test.cpp), which hands
// it the globals of the game linked into the test, and the whole-program bot (wholegame_bot.cpp),
// which the harness loads into the real binary and which reads the same globals by name. Given
// the same state and the same history the bot always chooses the same keys, so a run stays as
// deterministic as the game's own random sequence.
//
// How it plays: on the track it plans one cut at a time, a rectangle bump off a straight piece
// of track into the hidden area, chosen by the claim it would bring (worked out beforehand with a
// flood fill of its own over a copy of the playfield), walks there along the track and cuts it.
// A henchman that follows the trail is killed by closing the trail before it arrives, along the
// straight line to the track that claims most (one step back onto the trail always closes it);
// one that comes near on the track is dodged by cutting from where the marker stands, or by
// stepping off the track to wait.

#ifndef PAX_PLAYER_H
#define PAX_PLAYER_H

#include "game.h"

// Keys to hold, as a bit mask.
enum {
    BOT_UP = 1,
    BOT_DOWN = 2,
    BOT_LEFT = 4,
    BOT_RIGHT = 8,
    BOT_FIRE = 16,
    BOT_ESCAPE = 32
};

// What the bot reads of the game, one frame's worth.
struct BotView {
    Uint32 now;                  // SDL_GetTicks of the game's thread
    int gameState, menuIndex, level, lives;
    int numPixelFill, percent, dispPercent, invinsibleUntil;
    const Uint16 *pixels;        // the 320x240 playfield
    Uint16 hide, reveal, track;  // its three colours
    float playerx, playery;
    const int *stack;            // the trail stack, entries 1..stackPointer
    int stackPointer;
    const Henchman *henchmen;
    int activeHench;
    int flags[6];                // CUP, CDOWN, CLEFT, CRIGHT, CFIRE, CQUIT as the game holds them
};

// How the bot plays a run; parsed from a text of blank-separated words (botConfigure):
//   lose-after=N   win N levels, then seek the henchmen until the game is over (default: never)
//   quit-after=N   after N levels won, go back to the title from play and end the program
//   menu-wait=N    title frames to wait before acting in the title (default 30)
//   plain          win each level as fast as it can, without aiming at the bonus lives
//   no-menu        leave the title menu alone (the soak drives the title itself)
// With neither lose-after nor quit-after the bot wins every level; after a game over it waits
// menu-wait title frames and ends the program.
struct BotConfig {
    int loseAfter = -1;
    int quitAfter = -1;
    int menuWait = 30;
    bool bonus = true;
    bool menu = true;
};

// What the bot did, for the tests' reports.
struct BotStats {
    long plans = 0;          // cuts planned
    long closed = 0;         // cuts closed as planned
    long reverseCloses = 0;  // trails closed early on a henchman that followed them
    long evasions = 0;       // steps off the track away from a henchman
    long aborted = 0;        // cuts given up (walked back)
    long noPlan = 0;         // frames on the track without any cut to make
    long levelsWon = 0;
    long gameOvers = 0;
};

struct Bot;

// Parses a configuration; unknown words are reported on standard error and ignored.
BotConfig botConfigure(const char *text);
Bot *botCreate(const BotConfig &config);
void botDestroy(Bot *bot);
// The keys to hold from the next poll on, given the state after this frame.
int botDecide(Bot *bot, const BotView &view);
const BotStats &botStats(const Bot *bot);
// Forgets the current plan (the soak calls this after it has disturbed the game itself).
void botForgetPlan(Bot *bot);

// Turns the keys to hold into key events: a press for every wanted key whose flag is clear (the
// game clears the flags when a trail closes, so a held key has to be pressed anew), a release
// for every unwanted key whose flag is set. send(sym, down) delivers one event.
void botSendKeys(int keys, const int flags[6], void (*send)(int sym, int down));

#endif
