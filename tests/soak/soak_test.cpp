// soak_test.cpp — the game's own main loop run for a long time in virtual time, with random and
// bot input, and the soundness of the game's data checked after every frame.
//
// The test calls the game's entry point itself, once: title, new games, level starts, play,
// level-overs, game overs, the title again, until the frames asked for have been shown; then it
// leaves through the title like a player. One callback per frame comes from the display
// wrapper's copy of the game's picture onto the real 400x240 screen, after the frame is drawn;
// there the invariants are checked and the input for the next poll is queued as SDL key events.
//
// Each level is played in one of three ways, chosen at random: by the bot, by the bot with bursts
// of random keys, or by random keys alone. Time is the virtual clock's: every frame costs 0 to
// 4 ms of work, and the frame pacer's sleeps pass at once. rand() is the test support's own
// deterministic generator.
//
//   PAX_SOAK_FRAMES=n   frames to run (default 50000)
//   PAX_SOAK_SEED=n     seed of the input (default 1)
//   PAX_SOAK_MODE=m     play every level as "bot", "noisy" or "random" (default: a mix)

#include "player.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <random>
#include <sstream>
#include <string>

int paxteron_main(int, char **);

namespace {

enum Mode { MODE_BOT, MODE_NOISY, MODE_RANDOM, MODES };
const char *const kModeNames[MODES] = {"bot", "noisy", "random"};

struct Soak {
    long target = 50000;
    unsigned seed = 1;
    std::mt19937 rng;
    Bot *bot = nullptr;

    long frames = 0;
    bool finishing = false;
    std::vector<std::string> failures;

    // Input state.
    int mode = MODE_BOT;
    int onlyMode = -1;                // PAX_SOAK_MODE: play every level one way
    int lastState = -1, lastLevel = -1;
    long levelFrames = 0, menuFrames = 0, menuPlan = 0, burst = 0;
    int pending = 0;                  // events queued since the last frame that polled
    std::vector<int> releaseNext;     // keys pressed last frame that are let go now

    // What the run went through.
    long stateFrames[9] = {};
    long levelsStarted = 0, levelsWon = 0, gameOvers = 0, quitsToTitle = 0, levelCaps = 0;
    long levelsByMode[MODES] = {}, winsByMode[MODES] = {}, lossesByMode[MODES] = {};
    long maxParticles = 0, maxHench = 0, maxStack = 0, maxPercent = 0, maxLives = 0, maxLevel = 0;
    // Play frames that end with the marker on a pixel that is not track. The rules lead there:
    // with one trail entry the marker may step back onto the track pixel it left ("along track"
    // while fewer than two entries are stored); a new cut from there stores that pixel a second
    // time, and walking the trail back pops it twice, the second time painting it hidden under
    // the marker.
    long offTrack = 0, firstOffTrack = 0;
};

Soak *soak;

// A number from the environment, or the fallback when unset.
long envNumber(const char *name, long fallback)
{
    const char *s = getenv(name);
    return s && *s ? strtol(s, nullptr, 10) : fallback;
}

// Queues one key event, as the keyboard would deliver it at the next poll.
void pushKey(int sym, int down)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = (SDLKey)sym;
    SDL_PushEvent(&e);
    soak->pending++;
}

// Queues SDL's quit event (the window closed).
void pushQuit()
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    e.quit.type = SDL_QUIT;
    SDL_PushEvent(&e);
    soak->pending++;
}

// The game's control flags in the bot's order.
void gameFlags(int flags[6])
{
    flags[0] = CUP, flags[1] = CDOWN, flags[2] = CLEFT, flags[3] = CRIGHT, flags[4] = CFIRE,
    flags[5] = CQUIT;
}

// The game's globals as the bot reads them.
BotView gameView()
{
    BotView v;
    v.now = SDL_GetTicks();
    v.gameState = GameState;
    v.menuIndex = menu_index;
    v.level = level;
    v.lives = lives;
    v.numPixelFill = numPixelFill;
    v.percent = percent;
    v.dispPercent = dispPercent;
    v.invinsibleUntil = invinsibleUntil;
    v.pixels = pixels;
    v.hide = colour_hide;
    v.reveal = colour_reveal;
    v.track = colour_track;
    v.playerx = playerx;
    v.playery = playery;
    v.stack = stack;
    v.stackPointer = stackPointer;
    v.henchmen = henchmen;
    v.activeHench = ActiveHench;
    gameFlags(v.flags);
    return v;
}

// Notes a broken invariant (the first few are kept) and ends the run soon.
void fail(const std::string &what)
{
    if (soak->failures.size() < 10) {
        std::ostringstream s;
        s << "frame " << soak->frames << " (state " << GameState << ", level " << level
          << ", tick " << SDL_GetTicks() << "): " << what;
        soak->failures.push_back(s.str());
    }
    soak->finishing = true;
}

// True when a text buffer holds its terminator within its size.
bool terminated(const char *buffer, size_t size) { return memchr(buffer, 0, size) != nullptr; }

// Every frame's checks of the game's data.
void checkInvariants()
{
    int gs = GameState;
    if (gs < GS_INIT || gs > GS_QUIT)
        fail("GameState " + std::to_string(gs));
    if (stackPointer < 0 || stackPointer > STACK_SIZE - 1)
        fail("stackPointer " + std::to_string(stackPointer));
    if (ActiveHench < 0 || ActiveHench > Lvlhenchmen || Lvlhenchmen > MAX_HENCHMEN)
        fail("ActiveHench " + std::to_string(ActiveHench) + " of " + std::to_string(Lvlhenchmen));
    if (active_particles < 0 || active_particles > MAX_PARTICLES)
        fail("active_particles " + std::to_string(active_particles));
    if (lives < 0)
        fail("lives " + std::to_string(lives));
    if (!terminated(percentStr, sizeof percentStr) || !terminated(livesStr, sizeof livesStr) ||
        !terminated(levelStr, sizeof levelStr) || !terminated(lvlName, sizeof lvlName))
        fail("a text buffer without its terminator");
    for (int i = 0; i < ActiveHench && i < MAX_HENCHMEN; i++) {
        const Henchman &h = henchmen[i];
        if (!(h.x >= 0 && h.x <= 319 && h.y >= 0 && h.y <= 239) || h.x != (int)h.x || h.y != (int)h.y) {
            std::ostringstream s;
            s << "henchman " << i << " at (" << h.x << ", " << h.y << ")";
            fail(s.str());
        }
    }
    // The playfield exists from the first new game on; the title does not use it.
    if (gs < GS_LEVEL_START || gs > GS_GAME_OVER_SCREEN || !pixels)
        return;
    if (pixels != (Uint16 *)Surf_Reveal->pixels)
        fail("pixels is not the playfield surface's memory");
    const Uint16 hide = colour_hide, reveal = colour_reveal, track = colour_track;
    for (int i = 0; i < 320 * 240; i++) {
        Uint16 c = pixels[i];
        if (c != hide && c != reveal && c != track) {
            fail("playfield pixel (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) +
                 ") holds " + std::to_string(c));
            break;
        }
    }
    if (!(playerx >= 0 && playerx <= 319 && playery >= 0 && playery <= 239) ||
        playerx != (int)playerx || playery != (int)playery) {
        std::ostringstream s;
        s << "marker at (" << playerx << ", " << playery << ")";
        fail(s.str());
    } else if (gs == GS_PLAYING && get_pixel16((int)playerx, (int)playery) != track) {
        // The rules allow it (see offTrack): counted, not a failure.
        if (soak->offTrack++ == 0)
            soak->firstOffTrack = soak->frames;
    }
    for (int i = 1; i <= stackPointer && i < STACK_SIZE; i++)
        if (stack[i] < 0 || stack[i] >= 320 * 240) {
            fail("trail entry " + std::to_string(i) + " = " + std::to_string(stack[i]));
            break;
        }
    if ((gs == GS_PLAYING || gs == GS_LEVEL_COMPLETE) && (dispPercent > percent || dispPercent < 0))
        fail("dispPercent " + std::to_string(dispPercent) + " above percent " + std::to_string(percent));
}

// Counts what the run goes through.
void countFrame()
{
    Soak &s = *soak;
    int gs = GameState;
    s.stateFrames[gs >= 0 && gs <= 8 ? gs : 8]++;
    s.maxParticles = std::max(s.maxParticles, (long)active_particles);
    s.maxHench = std::max(s.maxHench, (long)ActiveHench);
    s.maxStack = std::max(s.maxStack, (long)stackPointer);
    s.maxPercent = std::max(s.maxPercent, (long)percent);
    s.maxLives = std::max(s.maxLives, (long)lives);
    s.maxLevel = std::max(s.maxLevel, (long)level);
    if (gs == GS_LEVEL_START && s.lastState != GS_LEVEL_START) {
        s.levelsStarted++;
        s.mode = (int)(s.rng() % 4);
        if (s.mode == 3)
            s.mode = MODE_BOT;
        if (s.onlyMode >= 0)
            s.mode = s.onlyMode;
        s.levelsByMode[s.mode]++;
        s.levelFrames = 0;
        s.burst = 0;
    }
    if (s.lastState == GS_PLAYING && gs == GS_LEVEL_COMPLETE) {
        s.levelsWon++;
        s.winsByMode[s.mode]++;
    }
    if (s.lastState == GS_PLAYING && (gs == GS_GAME_OVER || gs == GS_GAME_OVER_SCREEN)) {
        s.gameOvers++;
        s.lossesByMode[s.mode]++;
    }
    if (s.lastState == GS_PLAYING && gs == GS_MENU)
        s.quitsToTitle++;
}

// A random direction key, fire key or nothing.
int randomKey(std::mt19937 &rng)
{
    static const int keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE, SDLK_LCTRL};
    return keys[rng() % 6];
}

// Queues random presses and releases of the play keys.
void randomKeys(Soak &s, int perMille)
{
    if ((int)(s.rng() % 1000) < perMille)
        pushKey(randomKey(s.rng), s.rng() % 5 < 3);
}

// The title: random moves for a while (never fire off the first line, which could end the
// program), then back to the first line and fire.
void menuInput(Soak &s)
{
    int flags[6];
    gameFlags(flags);
    if (s.finishing) {
        botSendKeys(BOT_ESCAPE, flags, pushKey);
        return;
    }
    if (s.menuFrames == 1)
        s.menuPlan = s.rng() % 240;
    if (s.menuFrames < s.menuPlan) {
        if (!CFIRE && s.rng() % 40 == 0)
            pushKey(s.rng() % 2 ? SDLK_UP : SDLK_DOWN, s.rng() % 2);
        return;
    }
    botSendKeys(menu_index == 0 ? BOT_FIRE : BOT_UP, flags, pushKey);
}

// Play: the bot, the bot with bursts of random keys, or random keys; now and then escape or a
// closed window back to the title, and a level that drags on too long is left the same way.
void playInput(Soak &s)
{
    int flags[6];
    gameFlags(flags);
    s.levelFrames++;
    if (s.finishing) {
        botSendKeys(BOT_ESCAPE, flags, pushKey);
        return;
    }
    if (s.levelFrames > 40000) {
        s.levelCaps++;
        pushKey(SDLK_ESCAPE, 1);
        s.releaseNext.push_back(SDLK_ESCAPE);
        return;
    }
    unsigned r = s.rng() % 100000;
    if (r < 2) {
        pushQuit();
        return;
    }
    if (r < 4) {
        pushKey(SDLK_ESCAPE, 1);
        s.releaseNext.push_back(SDLK_ESCAPE);
        return;
    }
    switch (s.mode) {
    case MODE_BOT:
        botSendKeys(botDecide(s.bot, gameView()) & ~BOT_ESCAPE, flags, pushKey);
        break;
    case MODE_NOISY:
        if (s.burst == 0 && s.rng() % 300 == 0)
            s.burst = 1 + s.rng() % 30;
        if (s.burst > 0) {
            randomKeys(s, 500);
            if (--s.burst == 0)
                botForgetPlan(s.bot);
        } else {
            botSendKeys(botDecide(s.bot, gameView()) & ~BOT_ESCAPE, flags, pushKey);
        }
        break;
    default:
        randomKeys(s, 120);
        break;
    }
}

// Called once per frame shown, after the frame is drawn.
void onFrame()
{
    Soak &s = *soak;
    s.frames++;
    advanceTicks(s.rng() % 5);
    checkInvariants();
    countFrame();
    int gs = GameState;
    if (gs == GS_MENU || gs == GS_PLAYING)
        s.pending = 0;
    s.menuFrames = gs == GS_MENU ? s.menuFrames + 1 : 0;
    // Frames that are not followed by a poll still let the bot see them.
    if (gs != GS_PLAYING)
        botDecide(s.bot, gameView());
    for (int sym : s.releaseNext)
        pushKey(sym, 0);
    s.releaseNext.clear();
    if (s.frames >= s.target)
        s.finishing = true;
    if (s.pending < 40) {
        if (gs == GS_MENU)
            menuInput(s);
        else if (gs == GS_PLAYING)
            playInput(s);
    }
    s.lastState = gs;
    s.lastLevel = level;
}

} // namespace

// The display wrapper copies the game's picture onto the real 400x240 screen once per frame,
// after the frame has been drawn: that blit is the soak's frame callback.
extern "C" int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect)
{
    typedef int (*BlitFn)(SDL_Surface *, SDL_Rect *, SDL_Surface *, SDL_Rect *);
    static BlitFn real = (BlitFn)dlsym(RTLD_NEXT, "SDL_UpperBlit");
    int result = real(src, srcrect, dst, dstrect);
    if (soak && src && dst && src->w == 320 && dst->w == 400)
        onFrame();
    return result;
}

TEST(Soak, EveryFrameKeepsTheGamesDataSound)
{
    Soak s;
    s.target = envNumber("PAX_SOAK_FRAMES", 50000);
    s.seed = (unsigned)envNumber("PAX_SOAK_SEED", 1);
    s.rng.seed(s.seed);
    if (const char *only = getenv("PAX_SOAK_MODE"))
        for (int m = 0; m < MODES; m++)
            if (!strcmp(only, kModeNames[m]))
                s.onlyMode = m;
    s.bot = botCreate(botConfigure("no-menu"));
    soak = &s;
    setTicks(0);

    auto start = std::chrono::steady_clock::now();
    int status = paxteron_main(0, nullptr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    soak = nullptr;

    const BotStats &b = botStats(s.bot);
    std::ostringstream report;
    report << "soak: " << s.frames << " frames (seed " << s.seed << ") in " << seconds << " s real, "
           << SDL_GetTicks() / 1000 << " s virtual\n"
           << "  frames by state: menu " << s.stateFrames[GS_MENU] << ", level start "
           << s.stateFrames[GS_LEVEL_START] << ", play " << s.stateFrames[GS_PLAYING]
           << ", level over " << s.stateFrames[GS_LEVEL_COMPLETE] << ", game over "
           << s.stateFrames[GS_GAME_OVER_SCREEN] << "\n"
           << "  levels started " << s.levelsStarted << ", won " << s.levelsWon << ", game overs "
           << s.gameOvers << ", back to the title " << s.quitsToTitle << " (" << s.levelCaps
           << " levels too long)\n";
    for (int m = 0; m < MODES; m++)
        report << "  " << kModeNames[m] << " levels " << s.levelsByMode[m] << ": won "
               << s.winsByMode[m] << ", game over " << s.lossesByMode[m] << "\n";
    report << "  highest: level " << s.maxLevel << ", lives " << s.maxLives << ", percent "
           << s.maxPercent << ", particles " << s.maxParticles << ", henchmen " << s.maxHench
           << ", trail " << s.maxStack << "\n"
           << "  play frames with the marker off the track: " << s.offTrack << " (first at frame "
           << s.firstOffTrack << ")\n"
           << "  bot: " << b.plans << " cuts planned, " << b.closed << " closed, "
           << b.reverseCloses << " closed early on a henchman, " << b.evasions << " evasions, "
           << b.aborted << " given up\n";
    printf("%s", report.str().c_str());
    RecordProperty("frames", std::to_string(s.frames));
    RecordProperty("seconds", std::to_string(seconds));

    for (const std::string &f : s.failures)
        ADD_FAILURE() << f;
    EXPECT_EQ(status, 0) << "the game's main did not end normally";
    EXPECT_GE(s.frames, s.target);
    // The run must have gone through the game's sequences, or it proved little.
    if (s.target >= 50000) {
        EXPECT_GT(s.levelsWon, 0) << report.str();
        EXPECT_GT(s.gameOvers + s.quitsToTitle, 0) << report.str();
    }
    botDestroy(s.bot);
}
