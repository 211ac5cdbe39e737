// desktop_test.cpp — the real paxteron with the desktop settings, under the preloaded harness in
// virtual time with the dummy drivers: without PAXTERON_SCALE (or with it empty or unknown) the
// game is the console's frame for frame, and a scaled window plays that same game with every
// frame the console's picture enlarged.
//
// Every run follows one script: the loading screen, the title, a game started and played for a
// second, back to the title, the end. What the real X window shows is the Xvfb test's
// (desktop_window_test.sh).

#include "runner.h"

#include <gtest/gtest.h>

namespace {

const char kScript[] = "f1 shot wait.bmp\nf60 shot title.bmp\n500 down space\n600 up space\n"
                       "2600 shot play.bmp\n3000 quit\n3300 quit\n";
const char *const kShots[] = {"wait.bmp", "title.bmp", "play.bmp"};
const char kWrapperLine[] = "Wrapper SDL_SetVideoMode!\n";

// A run of the script with settings added to the environment.
GameRun runWith(const std::vector<std::string> &env)
{
    RunOptions o;
    o.script = kScript;
    o.env = env;
    return runGame(o);
}

// The run without any desktop setting: the console's game.
const GameRun &console()
{
    static GameRun run = runWith({});
    return run;
}

// The mixer log without the channel each effect got, which depends on SDL's real-time audio
// thread, not on the run.
std::vector<Record> withoutChannels(std::vector<Record> sounds)
{
    for (Record &r : sounds)
        if (r.count("call") && r.at("call") == "Mix_PlayChannelTimed")
            r.erase("result");
    return sounds;
}

// Whether two saved frames are the same picture, pixel for pixel.
bool samePicture(const Picture &a, const Picture &b)
{
    return a.ok() && a.w == b.w && a.h == b.h && a.rgb == b.rgb;
}

// Checks that a run played the console's game: status, output, every frame of the trace and
// every mixer call.
void expectTheConsolesGame(const GameRun &run, const std::string &err, const std::string &what)
{
    const GameRun &ref = console();
    EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
    EXPECT_EQ(run.out, ref.out) << what;
    EXPECT_EQ(run.err, err) << what;
    EXPECT_GT(run.frames.size(), 300u) << what;
    EXPECT_TRUE(run.frames == ref.frames) << what << ": the trace differs";
    EXPECT_TRUE(withoutChannels(run.sounds) == withoutChannels(ref.sounds)) << what << ": the mixer calls differ";
}

} // namespace

TEST(DesktopSettings, UnsetEmptyOrUnknownSettingsPlayTheConsolesGameOnItsScreen)
{
    const GameRun &ref = console();
    ASSERT_EQ(ref.status, 0) << ref.summary();
    ASSERT_EQ(ref.out, kWrapperLine);
    ASSERT_EQ(ref.err, "");
    std::string refused = ": expected 1 to 8 or auto; using the console's 400x240 screen\n";
    struct {
        std::vector<std::string> env;
        std::string err;
    } cases[] = {
        {{"PAXTERON_SCALE="}, ""},
        {{"PAXTERON_FULLSCREEN=1"}, ""},
        {{"PAXTERON_SCALE=9"}, "PAXTERON_SCALE=9" + refused},
        {{"PAXTERON_SCALE=0", "PAXTERON_FULLSCREEN=1"}, "PAXTERON_SCALE=0" + refused},
        {{"PAXTERON_SCALE=big"}, "PAXTERON_SCALE=big" + refused},
    };
    for (auto &c : cases) {
        std::string what = c.env[0] + (c.env.size() > 1 ? " " + c.env[1] : "");
        GameRun run = runWith(c.env);
        expectTheConsolesGame(run, c.err, what);
        for (const char *shot : kShots) {
            Picture p = run.shot(shot);
            EXPECT_EQ(p.w, 400) << what << " " << shot;
            EXPECT_EQ(p.h, 240) << what << " " << shot;
            EXPECT_TRUE(samePicture(p, ref.shot(shot))) << what << " " << shot;
        }
    }
}

TEST(DesktopSettings, AScaledWindowPlaysTheSameGameWithEveryFrameEnlarged)
{
    const GameRun &ref = console();
    ASSERT_EQ(ref.status, 0) << ref.summary();
    // The dummy driver knows no desktop size: "auto" gives the smallest window.
    struct {
        const char *setting;
        int scale;
    } cases[] = {{"1", 1}, {"3", 3}, {"auto", 1}};
    for (auto &c : cases) {
        std::string what = std::string("PAXTERON_SCALE=") + c.setting;
        GameRun run = runWith({what});
        expectTheConsolesGame(run, "", what);
        for (const char *shot : kShots) {
            Picture p = run.shot(shot);
            ASSERT_TRUE(p.ok()) << what << " " << shot;
            EXPECT_EQ(p.w, 320 * c.scale) << what << " " << shot;
            EXPECT_EQ(p.h, 240 * c.scale) << what << " " << shot;
            // The console's picture without its bands, each pixel a block of scale x scale.
            Picture picture = cropped(ref.shot(shot), 40, 0, 320, 240);
            EXPECT_EQ(enlargedMismatches(p, picture, c.scale, 0, 0), 0) << what << " " << shot;
        }
    }
}
