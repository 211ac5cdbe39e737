// nosound_test.cpp — the real paxteron on a machine whose audio device cannot be opened, with
// and without PAXTERON_NOSOUND_FALLBACK: two ways the device refuses (no such driver; a driver
// that starts but cannot open its output), each setting the game takes or names, and the game
// that then plays on, frame for frame as with SDL's dummy driver.

#include "runner.h"

#include <gtest/gtest.h>

namespace {

const char kWrapperLine[] = "Wrapper SDL_SetVideoMode!\n";
const char kNoDevice[] = "Unable to open audio!\n";
const char kNotice[] = "no sound device: playing without sound\n";
// Fire on the title's first line, a run to the right during play, escape back to the title and
// a quit there.
const char kSession[] = "40 down space\n60 up space\n1300 down right\n1900 up right\n2500 quit\n2600 quit\n";
enum { PLAYING = 4 };

// The audio devices that refuse to open: SDL knows no such driver; SDL's disk driver starts but
// cannot create its output file.
struct Refusal {
    const char *what;
    std::vector<std::string> env;
};
const Refusal kRefusals[] = {
    {"no such driver", {"SDL_AUDIODRIVER=nosuch"}},
    {"the driver's output refused", {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent/paxteron/audio.raw"}},
};

// A run of the session with the audio settings `env` and the fallback setting (`setting`
// "NAME=value" or "NAME" alone for unset).
GameRun runSession(const std::vector<std::string> &env, const std::string &setting)
{
    RunOptions o;
    o.script = kSession;
    o.env = env;
    o.env.push_back(setting);
    return runGame(o);
}

// The mixer's calls as two runs can share them: without a first, refused Mix_OpenAudio, and
// without the channels the effects got, which the real-time audio thread's progress chooses.
std::vector<Record> comparableSounds(const GameRun &run)
{
    std::vector<Record> sounds = run.sounds;
    if (!sounds.empty() && sounds[0].at("call") == "Mix_OpenAudio" && num(sounds[0], "result") != 0)
        sounds.erase(sounds.begin());
    for (Record &r : sounds)
        if (r.at("call") == "Mix_PlayChannelTimed")
            r.erase("result");
    return sounds;
}

} // namespace

TEST(NoSoundDevice, WithoutTheSettingTheGameSaysSoAndEndsWithOneBeforeAnyFrame)
{
    struct {
        const char *setting, *err;
    } settings[] = {
        {"PAXTERON_NOSOUND_FALLBACK", ""},
        {"PAXTERON_NOSOUND_FALLBACK=", ""},
        {"PAXTERON_NOSOUND_FALLBACK=0", ""},
        {"PAXTERON_NOSOUND_FALLBACK=yes",
         "PAXTERON_NOSOUND_FALLBACK=yes: expected 1 (play on without sound) or 0; taken as 0\n"},
    };
    for (const Refusal &refusal : kRefusals)
        for (auto s : settings) {
            GameRun run = runSession(refusal.env, s.setting);
            std::string what = std::string(refusal.what) + ", " + s.setting;
            EXPECT_EQ(run.status, 1) << what << ": " << run.summary();
            EXPECT_EQ(run.out, std::string(kWrapperLine) + kNoDevice) << what;
            EXPECT_EQ(run.err, s.err) << what;
            EXPECT_TRUE(run.frames.empty()) << what;
            EXPECT_EQ(run.soundCalls("Mix_OpenAudio").size(), 1u) << what;
            EXPECT_TRUE(run.soundCalls("Mix_LoadWAV_RW").empty()) << what;
        }
}

TEST(NoSoundDevice, WithTheSettingTheGameSaysSoAndPlaysAsWithTheDummyDriver)
{
    GameRun dummy = runSession({"SDL_AUDIODRIVER=dummy"}, "PAXTERON_NOSOUND_FALLBACK");
    ASSERT_EQ(dummy.status, 0) << dummy.summary();
    ASSERT_EQ(dummy.out, kWrapperLine);
    ASSERT_EQ(dummy.err, "");
    // The session reached play, and the mixer played the blip and three musics (the title's,
    // the level's, the title's again), so that the comparison covers both.
    long playing = 0;
    for (const Record &frame : dummy.frames)
        playing += num(frame, "GameState") == PLAYING;
    ASSERT_GT(playing, 60);
    ASSERT_EQ(dummy.soundCalls("Mix_PlayChannelTimed").size(), 1u);
    ASSERT_EQ(dummy.soundCalls("Mix_PlayMusic").size(), 3u);

    for (const Refusal &refusal : kRefusals) {
        GameRun run = runSession(refusal.env, "PAXTERON_NOSOUND_FALLBACK=1");
        EXPECT_EQ(run.status, 0) << refusal.what << ": " << run.summary();
        EXPECT_EQ(run.out, std::string(kWrapperLine) + kNoDevice) << refusal.what;
        EXPECT_EQ(run.err, kNotice) << refusal.what;
        // Every frame as with the dummy driver: state, clock, rand() calls, every traced global.
        EXPECT_TRUE(run.frames == dummy.frames) << refusal.what << ": " << run.frames.size() << " frames, "
                                                << dummy.frames.size() << " with the dummy driver";
        // One refused open, then the mixer's calls as with the dummy driver, the open included.
        std::vector<Record> opens = run.soundCalls("Mix_OpenAudio");
        ASSERT_EQ(opens.size(), 2u) << refusal.what;
        EXPECT_NE(num(opens[0], "result"), 0) << refusal.what;
        EXPECT_TRUE(comparableSounds(run) == comparableSounds(dummy)) << refusal.what;
    }

    // Where the device opens, the setting changes nothing.
    GameRun opened = runSession({"SDL_AUDIODRIVER=dummy"}, "PAXTERON_NOSOUND_FALLBACK=1");
    EXPECT_EQ(opened.status, 0) << opened.summary();
    EXPECT_EQ(opened.out, dummy.out);
    EXPECT_EQ(opened.err, "");
    EXPECT_TRUE(opened.frames == dummy.frames);
    EXPECT_TRUE(comparableSounds(opened) == comparableSounds(dummy));
}
