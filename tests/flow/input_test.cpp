// input_test.cpp — keyboard input and the title menu's logic, with the selected line's jitter seen
// where the title screen draws it.

#include "fixture.h"
#include "mixer_log.h"
#include "scripted_rand.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace {

// The tests show that GetInput leaves a flag as it is when no event arrives, so a flag set in one
// test would carry over into the next without this.
void clearFlags()
{
    CUP = CDOWN = CLEFT = CRIGHT = CFIRE = CQUIT = 0;
}

// Queues one key event. SDL copies it into its queue, so the local may go out of scope, and no
// flag changes until the test calls GetInput.
void key(Uint8 type, SDLKey sym)
{
    SDL_Event e = {};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

struct InputTest : ::testing::Test {
    void SetUp() override
    {
        setUpPlayfield();
        setUpSound();
        // Drains events an earlier test left queued. It must come before clearFlags, since those
        // events may themselves set flags.
        GetInput();
        clearFlags();
        clearMixerLog();
    }
};

} // namespace

TEST_F(InputTest, EachKeySetsItsFlagWhileHeld)
{
    struct {
        SDLKey sym;
        int *flag;
    } cases[] = {{SDLK_ESCAPE, &CQUIT}, {SDLK_SPACE, &CFIRE}, {SDLK_LCTRL, &CFIRE},
                 {SDLK_UP, &CUP},       {SDLK_DOWN, &CDOWN}, {SDLK_RIGHT, &CRIGHT},
                 {SDLK_LEFT, &CLEFT}};
    // Press and release are polled separately, and each key is up again before the next case, so
    // Space and left Control can both be checked through CFIRE.
    for (auto c : cases) {
        key(SDL_KEYDOWN, c.sym);
        GetInput();
        EXPECT_EQ(*c.flag, 1) << c.sym;
        key(SDL_KEYUP, c.sym);
        GetInput();
        EXPECT_EQ(*c.flag, 0) << c.sym;
    }
}

TEST_F(InputTest, OtherKeysChangeNothing)
{
    for (SDLKey sym : {SDLK_RETURN, SDLK_RCTRL, SDLK_LSHIFT, SDLK_LALT, SDLK_a, SDLK_z})
        key(SDL_KEYDOWN, sym);
    GetInput();
    EXPECT_EQ(CUP + CDOWN + CLEFT + CRIGHT + CFIRE + CQUIT, 0);
}

// Fire is one flag, not a count of held keys: the two presses each write 1, then the single
// release writes 0.
TEST_F(InputTest, SpaceAndLeftControlShareFire)
{
    key(SDL_KEYDOWN, SDLK_SPACE);
    key(SDL_KEYDOWN, SDLK_LCTRL);
    key(SDL_KEYUP, SDLK_LCTRL);
    GetInput();
    EXPECT_EQ(CFIRE, 0) << "releasing either clears fire though the other is held";
}

TEST_F(InputTest, APressAndReleaseBetweenPollsNeverShows)
{
    key(SDL_KEYDOWN, SDLK_DOWN);
    key(SDL_KEYUP, SDLK_DOWN);
    // One call handles both events in order, so the release's 0 overwrites the press's 1 before
    // the caller can look.
    GetInput();
    EXPECT_EQ(CDOWN, 0);
}

TEST_F(InputTest, QuitEventSetsQuitUntilEscapeIsReleased)
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    GetInput();
    EXPECT_EQ(CQUIT, 1);
    GetInput();
    EXPECT_EQ(CQUIT, 1) << "no release follows a quit event";
    key(SDL_KEYUP, SDLK_ESCAPE);
    GetInput();
    EXPECT_EQ(CQUIT, 0);
}

TEST_F(InputTest, BothDirectionsHeldSetBothFlags)
{
    key(SDL_KEYDOWN, SDLK_UP);
    key(SDL_KEYDOWN, SDLK_DOWN);
    GetInput();
    EXPECT_EQ(CUP, 1);
    EXPECT_EQ(CDOWN, 1);
}

// --- The title menu ----------------------------------------------------------------------------

namespace {

// Sets the input flags directly instead of queueing keys, and drives UpdateMenu on the virtual
// clock.
struct MenuTest : InputTest {
    Uint32 t = 0;
    void SetUp() override
    {
        InputTest::SetUp();
        resetRand();
        // Far past any delay left by an earlier test.
        static Uint32 epoch = 1000000;
        // Static, so it grows across tests: the first starts at 2000000 ms, the second at 3000000.
        epoch += 1000000;
        t = epoch;
        setTicks(t);
        menu_index = 0;
        GameState = GS_MENU;
    }
    // One menu frame at virtual time t.
    void frame(Uint32 at)
    {
        // Keeps the new time, so a later frame(t + n) counts from the last frame, not from the
        // start of the test.
        t = at;
        setTicks(t);
        UpdateMenu();
    }
};

} // namespace

TEST_F(MenuTest, HeldDownMovesEveryHundredMillisecondsAndWraps)
{
    CDOWN = 1;
    struct {
        Uint32 dt;
        int index;
    } frames[] = {{0, 1}, {16, 1}, {100, 1}, {101, 2}, {150, 2}, {202, 0}, {303, 1}};
    Uint32 start = t;
    for (auto f : frames) {
        frame(start + f.dt);
        EXPECT_EQ(menu_index, f.index) << "at +" << f.dt << " ms";
    }
    EXPECT_EQ(timesPlayed(0), 4) << "a blip for every move";
}

TEST_F(MenuTest, UpFromTheFirstLineWrapsToTheThirdAndDownWinsOverUp)
{
    CUP = 1;
    frame(t);
    EXPECT_EQ(menu_index, 2);
    CDOWN = 1;
    // With both held, down takes 2 round to 0; had up won, the index would be 1.
    frame(t + 101);
    EXPECT_EQ(menu_index, 0);
}

TEST_F(MenuTest, APressBetweenSamplesMovesNothing)
{
    frame(t); // arms the delay with nothing held
    CDOWN = 1;
    frame(t + 50);
    CDOWN = 0;
    // t already stands at +50, so this frame is 151 ms after the first: the delay has run out, but
    // nothing is held any more.
    frame(t + 101);
    EXPECT_EQ(menu_index, 0);
    EXPECT_EQ(timesPlayed(0), 0);
}

TEST_F(MenuTest, FireOnALineStartsAGameEndsTheProgramOrDoesNothing)
{
    struct {
        int line, state, blips;
    } cases[] = {{0, GS_NEW_GAME, 1}, {1, GS_MENU, 0}, {2, GS_QUIT, 1}};
    for (auto c : cases) {
        // The case before may have left the menu state, so it is set again each time.
        GameState = GS_MENU;
        clearMixerLog();
        menu_index = c.line;
        CFIRE = 1;
        frame(t + 1000);
        EXPECT_EQ(GameState, c.state) << "line " << c.line;
        EXPECT_EQ(timesPlayed(0), c.blips) << "line " << c.line;
    }
}

TEST_F(MenuTest, FireOnTheSecondLineStillLetsTheSelectionMove)
{
    menu_index = 1;
    CFIRE = 1;
    CDOWN = 1;
    frame(t);
    EXPECT_EQ(menu_index, 2);
    EXPECT_EQ(GameState, GS_MENU);
}

TEST_F(MenuTest, QuitEndsTheProgramSilentlyAndKeepsTheJitter)
{
    menu_shake = 2;
    CQUIT = 1;
    CFIRE = 1;
    frame(t);
    EXPECT_EQ(GameState, GS_QUIT);
    EXPECT_EQ(menu_shake, 2);
    EXPECT_EQ(randCalls(), 0);
    EXPECT_TRUE(playedEffects().empty());
}

namespace {

// The title screen of a menu frame, drawn with plain pictures: black where the animation and the
// logo would be, and menu lines of one colour, so that the display shows where each line stands.
struct MenuScreen : MenuTest {
    SDL_Surface *text = nullptr, *farmGirl = nullptr, *logo = nullptr, *lines = nullptr;
    Uint16 ink = 0;

    void SetUp() override
    {
        setUpPictures();
        MenuTest::SetUp();
        text = Surf_Text, farmGirl = Surf_FarmGirl, logo = Surf_Logo;
        SDL_PixelFormat *f = Surf_Display->format;
        // Made in the display's own pixel format, so that ink arrives unchanged and lineX can
        // compare it exactly.
        lines = SDL_CreateRGBSurface(SDL_SWSURFACE, 133, 32, 16, f->Rmask, f->Gmask, f->Bmask, 0);
        ink = (Uint16)SDL_MapRGB(f, 255, 0, 255);
        SDL_FillRect(lines, nullptr, ink);
        Surf_Text = lines;
        Surf_FarmGirl = Surf_Logo = nullptr;
    }
    void TearDown() override
    {
        Surf_Text = text, Surf_FarmGirl = farmGirl, Surf_Logo = logo;
        SDL_FreeSurface(lines);
    }

    // The left edge of menu line i on the display, -1 when its row shows no line; the line must
    // be 133 pixels wide there.
    int lineX(int i)
    {
        int y = 100 + 20 * i;
        const Uint16 *row = (const Uint16 *)((const Uint8 *)Surf_Display->pixels + y * Surf_Display->pitch);
        int x = 0;
        // The bound is tested before the pixel, so the scan never reads past column 319.
        while (x < 320 && row[x] != ink)
            x++;
        if (x == 320)
            return -1;
        int w = 0;
        while (x + w < 320 && row[x + w] == ink)
            w++;
        // A narrower run would mean a clipped or overdrawn line. EXPECT is used because gtest's
        // ASSERT macros need a function returning void.
        EXPECT_EQ(w, 133) << "line " << i;
        return x;
    }
};

} // namespace

TEST_F(MenuScreen, TheSelectedLineStandsFromThreePixelsLeftToTwoRightOfTheOthersANewDrawEachFrame)
{
    // The draw rand() gives the frame, the selected line, and where that line then stands.
    struct {
        // x is 37 + r % 6: 5 gives 42, 11 gives 42 again, 12 gives 37, and a RAND_MAX of
        // 2147483647 leaves 1, hence 38.
        int r, selected, x;
    } frames[] = {{0, 0, 37},  {1, 0, 38},  {2, 1, 39},  {3, 1, 40},  {4, 2, 41},
                  {5, 2, 42},  {6, 0, 37},  {11, 1, 42}, {12, 2, 37}, {RAND_MAX, 0, 38}};
    for (auto f : frames) {
        menu_index = f.selected;
        scriptRand({f.r});
        // Frames lie 1 ms apart, so the jitter is seen to change without waiting for the 100 ms
        // move delay.
        frame(t + 1);
        RenderMenu();
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(lineX(i), i == f.selected ? f.x : 40) << "rand() " << f.r << ", line " << i;
    }
    EXPECT_EQ(randCalls(), (long)(sizeof frames / sizeof frames[0])) << "one number a frame";
}
