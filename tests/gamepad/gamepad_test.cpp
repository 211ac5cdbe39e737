// gamepad_test.cpp — gamepads as a second keyboard: joystick events pushed into SDL's queue on
// the dummy display reach the control flags through the game's own GetInput, by hat, stick and
// button, beside the keys, with the settings that turn the pads on and move Back.

#include "fixture.h"
#include "gamepad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The flags held, as letters in a fixed order: Up Down Left Right Fire Quit.
std::string flags()
{
    std::string s;
    const struct {
        int *flag;
        char letter;
    } all[] = {{&CUP, 'U'}, {&CDOWN, 'D'}, {&CLEFT, 'L'}, {&CRIGHT, 'R'}, {&CFIRE, 'F'}, {&CQUIT, 'Q'}};
    for (auto &a : all)
        if (*a.flag)
            s += a.letter;
    return s;
}

void push(SDL_Event &e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 0) << SDL_GetError();
}

void hat(Uint8 value, Uint8 pad = 0, Uint8 which = 0)
{
    SDL_Event e = {};
    e.type = e.jhat.type = SDL_JOYHATMOTION;
    e.jhat.which = pad;
    e.jhat.hat = which;
    e.jhat.value = value;
    push(e);
}

SDL_Event axisMotion(Uint8 number, Sint16 value, Uint8 pad = 0)
{
    SDL_Event e = {};
    e.type = e.jaxis.type = SDL_JOYAXISMOTION;
    e.jaxis.which = pad;
    e.jaxis.axis = number;
    e.jaxis.value = value;
    return e;
}

void axis(Uint8 number, Sint16 value, Uint8 pad = 0)
{
    SDL_Event e = axisMotion(number, value, pad);
    push(e);
}

void button(Uint8 number, bool down, Uint8 pad = 0)
{
    SDL_Event e = {};
    e.type = e.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = pad;
    e.jbutton.button = number;
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(e);
}

void key(SDLKey sym, bool down)
{
    SDL_Event e = {};
    e.type = e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    push(e);
}

// Sets or (null) unsets an environment variable.
void setting(const char *name, const char *value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Starts the pads as the game does at start, with these settings; what it said on stderr.
std::string startWith(const char *gamepad, const char *back = nullptr)
{
    setting("PAXTERON_GAMEPAD", gamepad);
    setting("PAXTERON_GAMEPAD_BACK", back);
    testing::internal::CaptureStderr();
    startGamepads(readGamepadSettings());
    return testing::internal::GetCapturedStderr();
}

struct Gamepad : ::testing::Test {
    void SetUp() override
    {
        setUpPlayfield();
        // Every key of a flag let go, whatever an earlier test held.
        for (SDLKey sym : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE, SDLK_LCTRL, SDLK_ESCAPE})
            key(sym, false);
        GetInput();
        ASSERT_EQ(startWith("1"), "");
        ASSERT_EQ(flags(), "");
    }
    void TearDown() override
    {
        unsetenv("PAXTERON_GAMEPAD");
        unsetenv("PAXTERON_GAMEPAD_BACK");
    }
};

// One step of a session: an event (or none), then the flags after the next poll.
struct Step {
    void (*event)();
    const char *held;
};

void play(const Step *steps, size_t count, const char *what)
{
    for (size_t i = 0; i < count; i++) {
        if (steps[i].event)
            steps[i].event();
        GetInput();
        EXPECT_EQ(flags(), steps[i].held) << what << ", step " << i + 1;
    }
}

} // namespace

TEST_F(Gamepad, TheFirstHatAndTheFirstTwoAxesGiveTheFourDirections)
{
    struct {
        void (*press)();
        void (*release)();
        const char *held;
    } cases[] = {
        {[] { hat(SDL_HAT_UP); }, [] { hat(SDL_HAT_CENTERED); }, "U"},
        {[] { hat(SDL_HAT_DOWN); }, [] { hat(SDL_HAT_CENTERED); }, "D"},
        {[] { hat(SDL_HAT_LEFT); }, [] { hat(SDL_HAT_CENTERED); }, "L"},
        {[] { hat(SDL_HAT_RIGHT); }, [] { hat(SDL_HAT_CENTERED); }, "R"},
        {[] { hat(SDL_HAT_LEFTUP); }, [] { hat(SDL_HAT_CENTERED); }, "UL"},
        {[] { hat(SDL_HAT_RIGHTDOWN); }, [] { hat(SDL_HAT_CENTERED); }, "DR"},
        {[] { axis(1, -32768); }, [] { axis(1, 0); }, "U"},
        {[] { axis(1, 32767); }, [] { axis(1, 0); }, "D"},
        {[] { axis(0, -32768); }, [] { axis(0, 0); }, "L"},
        {[] { axis(0, 32767); }, [] { axis(0, 0); }, "R"},
        {[] { axis(0, -32768), axis(1, 32767); }, [] { axis(0, 0), axis(1, 0); }, "DL"},
        // Only the first hat and the first two axes: a second hat, the right stick and the
        // triggers move nothing.
        {[] { hat(SDL_HAT_UP, 0, 1); }, [] { hat(SDL_HAT_CENTERED, 0, 1); }, ""},
        {[] { axis(2, 32767), axis(3, -32768), axis(4, 32767); }, [] { axis(2, 0), axis(3, 0), axis(4, 0); }, ""},
        // Another pad moves the same flags.
        {[] { hat(SDL_HAT_LEFT, 3); }, [] { hat(SDL_HAT_CENTERED, 3); }, "L"},
        {[] { axis(1, 32767, 255); }, [] { axis(1, 0, 255); }, "D"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        cases[i].press();
        GetInput();
        EXPECT_EQ(flags(), cases[i].held) << "case " << i + 1 << " held";
        cases[i].release();
        GetInput();
        EXPECT_EQ(flags(), "") << "case " << i + 1 << " let go";
    }
}

TEST_F(Gamepad, PadEventsAreTakenInTheirOrder)
{
    const Step steps[] = {
        {[] { hat(SDL_HAT_UP), hat(SDL_HAT_DOWN); }, "D"},         // the hat rolled from up to down
        {[] { hat(SDL_HAT_CENTERED), hat(SDL_HAT_LEFT); }, "L"},
        {[] { hat(SDL_HAT_CENTERED), hat(SDL_HAT_RIGHT), hat(SDL_HAT_CENTERED); }, ""},  // too short to see
        {[] { axis(0, 32767), axis(0, -32768); }, "L"},            // the stick swung across at once
        {[] { axis(0, 0); }, ""},
        {[] { button(0, true), button(0, false); }, ""},
    };
    play(steps, sizeof steps / sizeof steps[0], "events between two polls");
}

TEST_F(Gamepad, AStickPressesBeyondHalfItsTravelAndLetsGoOnlyBelowTheLowerMark)
{
    struct {
        Sint16 value;
        const char *held;
    } travel[] = {
        {16384, ""},   {16385, "R"}, {12288, "R"}, {12287, ""},  {16000, ""},  {16384, ""},
        {16385, "R"},  {13000, "R"}, {16500, "R"}, {12288, "R"}, {100, ""},    {-16384, ""},
        {-16385, "L"}, {-12288, "L"}, {-14000, "L"}, {-12287, ""}, {-32768, "L"}, {32767, "R"},
        {0, ""},
    };
    for (auto t : travel) {
        axis(0, t.value);
        GetInput();
        EXPECT_EQ(flags(), t.held) << "axis 0 at " << t.value;
    }
    // A stick resting near the first mark, trembling across it: one press, no release.
    const Sint16 trembling[] = {16380, 16390, 16370, 16400, 15000, 16390, 14500, 16100};
    axis(1, 0);
    GetInput();
    int changes = 0, was = 0;
    for (Sint16 v : trembling) {
        axis(1, v);
        GetInput();
        changes += CDOWN != was;
        was = CDOWN;
    }
    EXPECT_EQ(changes, 1) << "the resting stick pressed once and held";
    EXPECT_EQ(flags(), "D");
    axis(1, 0);
    GetInput();
}

TEST_F(Gamepad, AStickAndAHatHeldTogetherAreOneDirectionSet)
{
    struct {
        const char *what;
        Step steps[5];
    } cases[] = {
        {"hat first, hat let go first",
         {{[] { hat(SDL_HAT_UP); }, "U"}, {[] { axis(1, -32768); }, "U"}, {[] { hat(SDL_HAT_CENTERED); }, "U"},
          {[] { axis(1, 0); }, ""}, {nullptr, ""}}},
        {"stick first, stick let go first",
         {{[] { axis(0, 32767); }, "R"}, {[] { hat(SDL_HAT_RIGHT); }, "R"}, {[] { axis(0, 0); }, "R"},
          {[] { hat(SDL_HAT_CENTERED); }, ""}, {nullptr, ""}}},
        {"two directions, one shared",
         {{[] { axis(1, -32768); }, "U"}, {[] { hat(SDL_HAT_LEFTUP); }, "UL"}, {[] { axis(1, 0); }, "UL"},
          {[] { hat(SDL_HAT_LEFT); }, "L"}, {[] { hat(SDL_HAT_CENTERED); }, ""}}},
        {"two pads on one direction",
         {{[] { hat(SDL_HAT_DOWN, 0); }, "D"}, {[] { hat(SDL_HAT_DOWN, 1); }, "D"},
          {[] { hat(SDL_HAT_CENTERED, 0); }, "D"}, {[] { hat(SDL_HAT_CENTERED, 1); }, ""}, {nullptr, ""}}},
        {"the stick let go below the lower mark while the hat holds",
         {{[] { axis(0, -20000); }, "L"}, {[] { hat(SDL_HAT_LEFT); }, "L"}, {[] { axis(0, -13000); }, "L"},
          {[] { hat(SDL_HAT_CENTERED); }, "L"}, {[] { axis(0, -12000); }, ""}}},
    };
    for (auto &c : cases)
        play(c.steps, 5, c.what);
}

TEST_F(Gamepad, AKeyAndAPadOnOneFlagKeepItWhileEitherHolds)
{
    struct {
        const char *what;
        Step steps[4];
    } cases[] = {
        {"space, then button 0",
         {{[] { key(SDLK_SPACE, true); }, "F"}, {[] { button(0, true); }, "F"}, {[] { key(SDLK_SPACE, false); }, "F"},
          {[] { button(0, false); }, ""}}},
        {"button 0, then space",
         {{[] { button(0, true); }, "F"}, {[] { key(SDLK_SPACE, true); }, "F"}, {[] { button(0, false); }, "F"},
          {[] { key(SDLK_SPACE, false); }, ""}}},
        {"the up key and the hat",
         {{[] { key(SDLK_UP, true); }, "U"}, {[] { hat(SDL_HAT_UP); }, "U"}, {[] { key(SDLK_UP, false); }, "U"},
          {[] { hat(SDL_HAT_CENTERED); }, ""}}},
        {"the stick and the left key",
         {{[] { axis(0, -32768); }, "L"}, {[] { key(SDLK_LEFT, true); }, "L"}, {[] { axis(0, 0); }, "L"},
          {[] { key(SDLK_LEFT, false); }, ""}}},
        {"escape and Back",
         {{[] { key(SDLK_ESCAPE, true); }, "Q"}, {[] { button(6, true); }, "Q"}, {[] { key(SDLK_ESCAPE, false); }, "Q"},
          {[] { button(6, false); }, ""}}},
        // Two keys of one flag stay plain levels, as without pads.
        {"space and left control",
         {{[] { key(SDLK_SPACE, true); }, "F"}, {[] { key(SDLK_LCTRL, true); }, "F"}, {[] { key(SDLK_LCTRL, false); }, ""},
          {[] { key(SDLK_SPACE, false); }, ""}}},
    };
    for (auto &c : cases)
        play(c.steps, 4, c.what);
}

TEST_F(Gamepad, AFlagTheGameClearedIsSetAgainOnlyByANewPress)
{
    // Closing a trail clears the controls while the player still holds them.
    const Step steps[] = {
        {[] { hat(SDL_HAT_UP), axis(1, -32768), key(SDLK_UP, true); }, "U"},
        {[] { CUP = 0; }, ""},
        {[] { hat(SDL_HAT_CENTERED); }, ""},        // letting go of one holder sets nothing
        {[] { key(SDLK_UP, false); }, ""},
        {[] { hat(SDL_HAT_UP); }, "U"},             // a new press does
        {[] { hat(SDL_HAT_CENTERED), axis(1, 0); }, ""},
    };
    play(steps, sizeof steps / sizeof steps[0], "a cleared flag");
}

TEST_F(Gamepad, TheFaceButtonsAndStartFireAndBackQuits)
{
    // An Xbox-style pad's numbers: 0-3 the face buttons, 4 and 5 the shoulders, 6 Back, 7 Start,
    // 8 the guide button, 9 and 10 the sticks' buttons.
    const char *held[] = {"F", "F", "F", "F", "", "", "Q", "F", "", "", "", "", "", "", "", ""};
    for (int b = 0; b < 16; b++) {
        button((Uint8)b, true);
        GetInput();
        EXPECT_EQ(flags(), held[b]) << "button " << b;
        button((Uint8)b, false);
        GetInput();
        EXPECT_EQ(flags(), "") << "button " << b << " let go";
    }
}

TEST_F(Gamepad, BackIsTheButtonTheSettingNamesAndStartTheOneAfterIt)
{
    const std::string refused = ": expected a button number from 0 to 63; Back stays button 6\n";
    struct {
        const char *setting;
        std::string err;
        int back;
    } cases[] = {
        {nullptr, "", 6},  {"", "", 6},    {"8", "", 8},     {"0", "", 0},       {"63", "", 63},
        {"07", "", 7},     {"64", "PAXTERON_GAMEPAD_BACK=64" + refused, 6},
        {"-1", "PAXTERON_GAMEPAD_BACK=-1" + refused, 6},  {"+8", "PAXTERON_GAMEPAD_BACK=+8" + refused, 6},
        {" 8", "PAXTERON_GAMEPAD_BACK= 8" + refused, 6},  {"8x", "PAXTERON_GAMEPAD_BACK=8x" + refused, 6},
        {"select", "PAXTERON_GAMEPAD_BACK=select" + refused, 6},
        {"99999999999999999999", "PAXTERON_GAMEPAD_BACK=99999999999999999999" + refused, 6},
    };
    for (auto &c : cases) {
        std::string what = std::string("PAXTERON_GAMEPAD_BACK=") + (c.setting ? c.setting : "(unset)");
        EXPECT_EQ(startWith("1", c.setting), c.err) << what;
        for (int b = 0; b < 64; b++) {
            // Back is Back alone, even on a face button; the rest keep their places.
            const char *want = b == c.back ? "Q" : b == c.back + 1 || b < 4 ? "F" : "";
            button((Uint8)b, true);
            GetInput();
            EXPECT_EQ(flags(), want) << what << ", button " << b;
            button((Uint8)b, false);
            GetInput();
            EXPECT_EQ(flags(), "") << what << ", button " << b << " let go";
        }
    }
}

TEST_F(Gamepad, WithoutTheSettingPadEventsChangeNothingAndSDLsJoystickPartNeverStarts)
{
    const std::string refused = ": expected 1 (gamepads on) or 0; gamepads stay off\n";
    struct {
        const char *setting;
        std::string err;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"0", ""},
        {"yes", "PAXTERON_GAMEPAD=yes" + refused},
        {"2", "PAXTERON_GAMEPAD=2" + refused},
        {"1 ", "PAXTERON_GAMEPAD=1 " + refused},
    };
    for (auto &c : cases) {
        std::string what = std::string("PAXTERON_GAMEPAD=") + (c.setting ? c.setting : "(unset)");
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        // A Back setting is not even read while the pads are off.
        EXPECT_EQ(startWith(c.setting, "none"), c.err) << what;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u) << what;
        hat(SDL_HAT_UP);
        axis(0, -32768);
        for (Uint8 b = 0; b < 8; b++)
            button(b, true);
        GetInput();
        EXPECT_EQ(flags(), "") << what;
        // The keys are as ever, and a pad's release does not clear what a key set.
        key(SDLK_SPACE, true);
        GetInput();
        button(0, false);
        GetInput();
        EXPECT_EQ(flags(), "F") << what;
        key(SDLK_SPACE, false);
        hat(SDL_HAT_CENTERED);
        axis(0, 0);
        GetInput();
        EXPECT_EQ(flags(), "") << what;
    }
    // And once on, the same start opens SDL's joystick part.
    EXPECT_EQ(startWith("1"), "");
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
}

TEST_F(Gamepad, AStickSweptForSecondsLeavesSDLsQueueRoomAndMakesTheSamePresses)
{
    // SDL hands a real pad's events to the game's filter before its queue of 127; events pushed
    // by a program pass no filter, so the test hands them to it itself.
    SDL_EventFilter filter = SDL_GetEventFilter();
    ASSERT_NE(filter, nullptr) << "the pads put a filter in front of SDL's queue";
    std::vector<SDL_Event> all;
    auto motion = [&all](Uint8 number, int value) { all.push_back(axisMotion(number, (Sint16)value)); };
    // Both sticks and a trigger swept end to end three times, a trembling rest near each mark,
    // in steps of 97: thousands of motions.
    for (int sweep = 0; sweep < 3; sweep++) {
        for (int v = -32768; v <= 32767; v += 97) {
            motion(0, v);
            motion(1, -v);
            motion(2, v);
            motion(3, v / 2);
        }
        for (int v = 32767; v >= -32768; v -= 97)
            motion(sweep == 1 ? 1 : 0, v);
        for (int mark : {16384, 12288, -12288, -16384})
            for (int t = 0; t < 40; t++)
                motion(0, mark + (t % 2 ? 3 : -3));
    }
    motion(0, 0);
    motion(1, 0);
    std::vector<SDL_Event> kept;
    for (SDL_Event &e : all)
        if (filter(&e))
            kept.push_back(e);
    EXPECT_LT(kept.size(), 127u / 2) << "of " << all.size() << " motions";

    // What the flags go through, event by event, with every motion and with the kept ones.
    auto changes = [](std::vector<SDL_Event> events) {
        std::vector<std::string> seen = {flags()};
        for (SDL_Event &e : events) {
            SDL_PushEvent(&e);
            GetInput();
            if (flags() != seen.back())
                seen.push_back(flags());
        }
        return seen;
    };
    std::vector<std::string> byAll = changes(all);
    ASSERT_GT(byAll.size(), 20u) << "the sweeps press and let go";
    ASSERT_EQ(startWith("1"), "");
    EXPECT_EQ(changes(kept), byAll);
    EXPECT_EQ(flags(), "");
}
