// probe_bot.cpp — a bot that only proves the harness's bot hook works end to end.
//
// On the frame named by PAX_BOT_ARG ("FRAME OUTFILE") it records what it reads through the
// hook (tick, frame, menu_index, a float and a missing global, the screen's size) into OUTFILE
// and holds down; once the selection has moved it releases down and quits.

#include "bot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static unsigned long pressFrame;
static char outPath[4096];
static bool pressed, done;

// Reads "FRAME OUTFILE" from the bot's argument.
extern "C" void paxBotInit(const char *arg)
{
    if (sscanf(arg, "%lu %4095s", &pressFrame, outPath) != 2)
        pressFrame = 0;
}

// Holds down from the chosen frame until menu_index has left 0, then releases it and quits.
extern "C" void paxBotFrame(const PaxBotApi *api)
{
    if (!pressFrame || api->version != PAX_BOT_API_VERSION)
        return;
    int menu = -1;
    api->readInt("menu_index", &menu);
    if (api->frame == pressFrame) {
        float px = -1;
        int missing = 12345;
        int hasFloat = api->readFloat("playerx", &px);
        int hasMissing = api->readInt("no_such_global_anywhere", &missing);
        if (FILE *f = fopen(outPath, "w")) {
            fprintf(f, "frame=%lu tick=%u menu_index=%d hasFloat=%d hasMissing=%d missing=%d w=%d h=%d\n",
                api->frame, (unsigned)api->tick, menu, hasFloat, hasMissing, missing,
                api->screen ? api->screen->w : -1, api->screen ? api->screen->h : -1);
            fclose(f);
        }
        api->key(SDLK_DOWN, 1);
        pressed = true;
    } else if (pressed && menu > 0 && !done) {
        api->key(SDLK_DOWN, 0);
        api->quit();
        done = true;
    }
}
