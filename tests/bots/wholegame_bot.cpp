// wholegame_bot.cpp — the test player (player.h) as a bot of the whole-program harness:
// loaded into the real paxteron with PAX_BOT, it reads the game's globals by name at every frame
// shown and queues the key events of the keys the player decides to hold. PAX_BOT_ARG holds the
// player's settings (botConfigure), for example "quit-after=1" or "lose-after=2".

#include "harness/bot.h"
#include "bots/player.h"

namespace {

Bot *player;
const PaxBotApi *api;

// Reads an int global, 0 when the program does not export it.
int readInt(const char *name)
{
    int value = 0;
    api->readInt(name, &value);
    return value;
}

// Reads a float global, 0 when the program does not export it.
float readFloat(const char *name)
{
    float value = 0;
    api->readFloat(name, &value);
    return value;
}

// Reads a 16-bit global, 0 when the program does not export it.
Uint16 readColour(const char *name)
{
    const Uint16 *p = (const Uint16 *)api->global(name);
    return p ? *p : 0;
}

// Delivers one key event through the harness, at the game's next poll.
void sendKey(int sym, int down) { api->key(sym, down); }

} // namespace

// Creates the player with the settings of PAX_BOT_ARG.
extern "C" void paxBotInit(const char *arg) { player = botCreate(botConfigure(arg)); }

// One frame shown: read the game, decide, and queue the key changes for the next poll. Only the
// title and play poll at every frame, so only their frames send keys; in the timed sequences the
// events would pile up in SDL's queue.
extern "C" void paxBotFrame(const PaxBotApi *frameApi)
{
    if (!player || frameApi->version != PAX_BOT_API_VERSION)
        return;
    api = frameApi;
    BotView v;
    v.now = api->tick;
    v.gameState = readInt("GameState");
    v.menuIndex = readInt("menu_index");
    v.level = readInt("level");
    v.lives = readInt("lives");
    v.numPixelFill = readInt("numPixelFill");
    v.percent = readInt("percent");
    v.dispPercent = readInt("dispPercent");
    v.invinsibleUntil = readInt("invinsibleUntil");
    Uint16 *const *field = (Uint16 *const *)api->global("pixels");
    v.pixels = field ? *field : nullptr;
    v.hide = readColour("colour_hide");
    v.reveal = readColour("colour_reveal");
    v.track = readColour("colour_track");
    v.playerx = readFloat("playerx");
    v.playery = readFloat("playery");
    v.stack = (const int *)api->global("stack");
    v.stackPointer = readInt("stackPointer");
    v.henchmen = (const Henchman *)api->global("henchmen");
    v.activeHench = v.henchmen ? readInt("ActiveHench") : 0;
    static const char *const flagNames[6] = {"CUP", "CDOWN", "CLEFT", "CRIGHT", "CFIRE", "CQUIT"};
    for (int i = 0; i < 6; i++)
        v.flags[i] = readInt(flagNames[i]);
    if (v.gameState == GS_PLAYING && (!v.pixels || !v.stack))
        return;
    int keys = botDecide(player, v);
    if (v.gameState == GS_MENU || v.gameState == GS_PLAYING)
        botSendKeys(keys, v.flags, sendKey);
}
