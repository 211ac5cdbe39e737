// gamepad_program_test.cpp — the real paxteron played by pad under the harness: a session of
// hat, stick and button events traces exactly as the same presses made with keys, and without
// PAXTERON_GAMEPAD the pad's events change nothing at all.

#include "runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

enum { MENU = 1, PLAYING = 4, QUIT = 8 };

// One moment of the session: the key line and the pad line that do the same (either may be
// missing where the pad moves without changing what is held). START and BACK stand for the
// pad's Start and Back buttons.
struct Step {
    int tick;
    const char *keys;
    const char *pad;
};

const Step kSession[] = {
    {40, "down space", "button START down"},     // Start chooses the first line
    {60, "up space", "button START up"},
    {1500, "down space", "button 0 down"},       // fire: cut into the hidden area
    {1500, "down up", "axis 1 -32768"},
    {1600, nullptr, "axis 1 -14000"},            // still beyond the lower mark
    {1700, nullptr, "axis 1 -20000"},
    {1800, "up up", "axis 1 -12000"},
    {1800, "down left", "hat left"},
    {2000, "up left", "hat centred"},
    {2000, "down down", "axis 1 30000"},
    {2100, nullptr, "hat down"},
    {2200, nullptr, "axis 1 0"},                 // the hat still holds down
    {2300, "down right", "hat down+right"},
    {2350, nullptr, "axis 0 32767"},
    {2400, "up down", "hat right"},
    {2450, nullptr, "hat centred"},              // the stick still holds right
    {2500, "up space", "button 0 up"},
    {2600, "up right", "axis 0 0"},
    {3000, "down escape", "button BACK down"},   // back to the title
    {3050, "up escape", "button BACK up"},
    {3500, "down escape", "button BACK down"},   // and out of the program
};
// Only a fault reaches this: the session ends at 3500.
const char kGuard[] = "5000 quit\n";

// A copy of text with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The session's script by keys, or by pad with Back on button `back` and Start after it.
std::string script(bool byPad, int back)
{
    std::ostringstream s;
    for (const Step &step : kSession) {
        const char *line = byPad ? step.pad : step.keys;
        if (!line)
            continue;
        std::string text = replaced(line, "START", std::to_string(back + 1));
        s << step.tick << " " << replaced(text, "BACK", std::to_string(back)) << "\n";
    }
    return s.str() + kGuard;
}

GameRun run(const std::string &text, std::vector<std::string> env)
{
    RunOptions o;
    o.script = text;
    o.env = env;
    o.env.push_back("PAX_TRACE_EXTRA=CUP CDOWN CLEFT CRIGHT CFIRE CQUIT");
    return runGame(o);
}

// The mixer calls but for the channel an effect got, which depends on when the audio thread,
// in real time, finished the one before.
std::vector<Record> withoutChannels(std::vector<Record> sounds)
{
    for (Record &r : sounds)
        r.erase("result");
    return sounds;
}

// The first frame from `from` on with a column at a value; the trace's size when none.
size_t firstWith(const GameRun &r, const char *column, long value, size_t from = 0)
{
    for (size_t i = from; i < r.frames.size(); i++)
        if (num(r.frames[i], column) == value)
            return i;
    return r.frames.size();
}

} // namespace

TEST(GamepadProgram, ASessionByPadTracesExactlyAsTheSameSessionByKeys)
{
    GameRun keys = run(script(false, 6), {"PAXTERON_GAMEPAD", "PAXTERON_GAMEPAD_BACK"});
    ASSERT_EQ(keys.status, 0) << keys.summary();
    ASSERT_EQ(keys.err, "");

    // The session does what it is meant to: it plays, moves the marker while fire is held,
    // returns to the title and ends by Esc, not by the guard.
    size_t play = firstWith(keys, "GameState", PLAYING);
    ASSERT_LT(play, keys.frames.size()) << keys.summary();
    size_t cut = firstWith(keys, "CFIRE", 1, play);
    size_t up = firstWith(keys, "CUP", 1, play);
    size_t down = firstWith(keys, "CDOWN", 1, play);
    size_t title = firstWith(keys, "GameState", MENU, play);
    ASSERT_LT(cut, keys.frames.size());
    ASSERT_LT(up, keys.frames.size());
    ASSERT_LT(down, keys.frames.size());
    ASSERT_LT(title, keys.frames.size()) << "Esc in play returns to the title";
    EXPECT_NE(keys.frames[up].at("playery"), keys.frames[down].at("playery")) << "the marker moved";
    EXPECT_EQ(num(keys.frames.back(), "GameState"), QUIT);
    EXPECT_LT(num(keys.frames.back(), "tick"), 5000) << "Esc on the title ended the program";

    // Xbox-style numbers (Back 6, Start 7), and a 13-button pad's (Back 8, Start 9).
    struct {
        std::vector<std::string> env;
        int back;
    } pads[] = {
        {{"PAXTERON_GAMEPAD=1", "PAXTERON_GAMEPAD_BACK"}, 6},
        {{"PAXTERON_GAMEPAD=1", "PAXTERON_GAMEPAD_BACK=8"}, 8},
    };
    for (auto &p : pads) {
        GameRun pad = run(script(true, p.back), p.env);
        ASSERT_EQ(pad.status, 0) << "Back " << p.back << ": " << pad.summary();
        EXPECT_EQ(pad.out, keys.out) << "Back " << p.back;
        EXPECT_EQ(pad.err, "") << "Back " << p.back;
        ASSERT_EQ(pad.frames.size(), keys.frames.size()) << "Back " << p.back;
        for (size_t i = 0; i < keys.frames.size(); i++)
            ASSERT_EQ(pad.frames[i], keys.frames[i]) << "Back " << p.back << ": trace line " << i + 1;
        EXPECT_TRUE(withoutChannels(pad.sounds) == withoutChannels(keys.sounds)) << "Back " << p.back << ": the mixer calls differ";
    }
}

TEST(GamepadProgram, WithoutTheSettingThePadsEventsChangeNothing)
{
    // The title left alone until the guard's quit.
    GameRun idle = run(kGuard, {"PAXTERON_GAMEPAD"});
    ASSERT_EQ(idle.status, 0) << idle.summary();
    ASSERT_EQ(firstWith(idle, "GameState", PLAYING), idle.frames.size());
    struct {
        std::vector<std::string> env;
        std::string err;
    } cases[] = {
        {{"PAXTERON_GAMEPAD", "PAXTERON_GAMEPAD_BACK=8"}, ""},
        {{"PAXTERON_GAMEPAD=", "PAXTERON_GAMEPAD_BACK"}, ""},
        {{"PAXTERON_GAMEPAD=0", "PAXTERON_GAMEPAD_BACK"}, ""},
        {{"PAXTERON_GAMEPAD=on", "PAXTERON_GAMEPAD_BACK"},
         "PAXTERON_GAMEPAD=on: expected 1 (gamepads on) or 0; gamepads stay off\n"},
    };
    for (auto &c : cases) {
        GameRun pad = run(script(true, 8), c.env);
        ASSERT_EQ(pad.status, 0) << c.env[0] << ": " << pad.summary();
        EXPECT_EQ(pad.out, idle.out) << c.env[0];
        EXPECT_EQ(pad.err, c.err) << c.env[0];
        EXPECT_TRUE(pad.frames == idle.frames) << c.env[0] << ": the trace differs from the idle title's";
        EXPECT_TRUE(withoutChannels(pad.sounds) == withoutChannels(idle.sounds)) << c.env[0] << ": the mixer calls differ";
    }
}

TEST(GamepadProgram, MalformedPadLinesStopTheRunWithAMessage)
{
    const char *lines[] = {"100 hat\n",          "100 hat up+\n",         "100 hat sideways\n",
                           "100 hat 16\n",       "100 hat up left\n",     "100 axis 2\n",
                           "100 axis 256 0\n",   "100 axis 0 32768\n",    "100 axis 0 -32769\n",
                           "100 axis 0 1 2\n",   "100 button 3\n",        "100 button 3 pressed\n",
                           "100 button 256 down\n", "100 button x up\n"};
    for (const char *line : lines) {
        GameRun r = run(line, {"PAXTERON_GAMEPAD=1"});
        EXPECT_EQ(r.status, 123) << line << r.summary();
        EXPECT_NE(r.err.find("script line 1"), std::string::npos) << line << r.err;
        EXPECT_TRUE(r.frames.empty()) << line;
    }
}
