// memory_bot.cpp — a harness bot (tests/harness/bot.h) that drives the real game through every
// part that holds memory, for the peak-memory measurement: the title, a new game, all ten
// levels with their backgrounds and random music, ten level-over sequences with fireworks, the
// loss of the last life, the game-over screen and its music, and the title again, then quit.
//
// It does not play: it wins each level by writing 100 into the game's `percent` (the play rules
// then count the displayed percentage up to 81 and on to the level-over, whose count passes 90
// and fires the bonus explosions). After the tenth level it leaves one life and lets a henchman
// take it (or, when none has after a minute of play, takes it itself). What it does is written,
// one line per event, to the file named by PAX_BOT_ARG when that is set.

#include "bot.h"

#include <cstdio>

static FILE *logFile;
static int lastState = -1;
static int levelsWon;
static unsigned long pressedAt;
static Uint32 lastLevelPlayStart;
static bool gameOverSeen, quitSent, oneLifeLeft;

// Notes an event of the run in the log, when there is one.
static void note(const PaxBotApi *api, const char *what, int value)
{
    if (logFile) {
        fprintf(logFile, "tick=%u frame=%lu %s=%d\n", (unsigned)api->tick, api->frame, what, value);
        fflush(logFile);
    }
}

// Opens the log named by the argument.
extern "C" void paxBotInit(const char *arg)
{
    if (arg && *arg)
        logFile = fopen(arg, "w");
}

// One frame: start the game from the title, win ten levels, then lose and quit.
extern "C" void paxBotFrame(const PaxBotApi *api)
{
    int state = -1, lives = 0, level = 0;
    api->readInt("GameState", &state);
    api->readInt("lives", &lives);
    api->readInt("level", &level);
    int *percent = (int *)api->global("percent");
    int *livesVar = (int *)api->global("lives");
    if (!percent || !livesVar)
        return;

    if (state != lastState) {
        note(api, "state", state);
        if (state == 5)
            note(api, "won_level", ++levelsWon);
        if (state == 4)
            lastLevelPlayStart = api->tick;
        if (state == 7)
            gameOverSeen = true;
        lastState = state;
    }

    // The title: fire on the first line starts a game (fire is let go two frames later, in
    // whatever state the game is by then); after the game over, quit.
    if (pressedAt && api->frame == pressedAt + 2)
        api->key(SDLK_SPACE, 0);
    if (state == 1) {
        if (gameOverSeen && !quitSent) {
            api->quit();
            quitSent = true;
            note(api, "quit", 1);
        } else if (!gameOverSeen && api->frame >= 30 && !pressedAt) {
            api->key(SDLK_SPACE, 1);
            pressedAt = api->frame;
        }
        return;
    }
    if (state != 4)
        return;
    if (levelsWon < 10) {
        *percent = 100;
        return;
    }
    // Ten levels won: one life left for a henchman to take, or taken here after a minute.
    if (!oneLifeLeft) {
        *livesVar = 1;
        oneLifeLeft = true;
        note(api, "lives_set", 1);
    } else if (api->tick - lastLevelPlayStart > 60000 && lives > 0) {
        *livesVar = 0;
        note(api, "lives_set", 0);
    }
}
