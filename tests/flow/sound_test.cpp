// sound_test.cpp — effects and music through SDL_mixer.

#include "fixture.h"
#include "mixer_log.h"
#include "scripted_rand.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <unistd.h>

namespace {

// Clears the mixer log last, so that each test counts only the calls it makes itself, and resets
// rand() so that randCalls() starts from a known state.
struct SoundTest : ::testing::Test {
    void SetUp() override
    {
        setUpSound();
        resetRand();
        clearMixerLog();
    }
};

} // namespace

TEST_F(SoundTest, EveryEffectIsLoaded)
{
    for (int i = 0; i < NUM_EFFECTS; i++)
        EXPECT_NE(soundEffects[i], nullptr) << soundFiles[i];
}

TEST_F(SoundTest, EachTriggerPlaysItsOwnEffectOnce)
{
    // The order must match soundEffects and soundFiles, since one index serves all three. An
    // effect added without its trigger here leaves a null pointer at the end, which the loop would
    // call.
    void (*triggers[NUM_EFFECTS])() = {playBlip,          playFill,     playPop,        playWhirly,
                                       playLevelComplete, playGameOver, playPlayerDeath};
    for (int i = 0; i < NUM_EFFECTS; i++) {
        clearMixerLog();
        triggers[i]();
        ASSERT_EQ(playedEffects().size(), 1u);
        EXPECT_EQ(playedEffects()[0].chunk, soundEffects[i]) << soundFiles[i];
    }
    // Channel -1 means every channel, so no effect still sounding holds a channel when the next
    // test plays its own.
    Mix_HaltChannel(-1);
}

TEST_F(SoundTest, TwoEffectsInOneFrameBothPlayOnTheirOwnChannels)
{
    playPop();
    playPop();
    // A channel of -1 in the log means the mixer refused the effect, hence the checks for 0 or
    // more before the two are compared.
    ASSERT_EQ(playedEffects().size(), 2u);
    EXPECT_GE(playedEffects()[0].channel, 0);
    EXPECT_GE(playedEffects()[1].channel, 0);
    EXPECT_NE(playedEffects()[0].channel, playedEffects()[1].channel);
    Mix_HaltChannel(-1);
}

TEST_F(SoundTest, AMissingEffectIsSilentAndSaysNothing)
{
    // Index 1 is the effect playFill plays. The array is shared by all tests, so the pointer is
    // kept and put back at the end.
    Mix_Chunk *fill = soundEffects[1];
    soundEffects[1] = nullptr;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    playFill();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The trigger still reaches the mixer, which answers -1; the failure is only visible in the
    // log.
    EXPECT_EQ(playedEffects().at(0).channel, -1);
    soundEffects[1] = fill;
}

TEST_F(SoundTest, GameMusicPicksOneOfTheEightLevelModulesByTheDraw)
{
    // The draw rand() gives and the module that level then plays.
    struct {
        int r;
        const char *file;
    } draws[] = {
        {0, "sound/beyond_music.mod"},  {1, "sound/spacedeb.mod"},
        {2, "sound/enigma.mod"},        {3, "sound/stardstm.mod"},
        {4, "sound/2unlimit.mod"},      {5, "sound/cream_of_the_earth.mod"},
        {6, "sound/aurora.mod"},        {7, "sound/annamull.mod"},
        {8, "sound/beyond_music.mod"},  {12, "sound/2unlimit.mod"},
        {301, "sound/cream_of_the_earth.mod"}, {32767, "sound/annamull.mod"},
        {RAND_MAX - 2, "sound/cream_of_the_earth.mod"},
    };
    // The module is the draw modulo 8: 12 gives 4, 301 gives 5 and 32767 gives 7.
    for (auto d : draws) {
        clearMixerLog();
        scriptRand({d.r});
        PlayGameMusic();
        ASSERT_EQ(loadedMusic().size(), 1u) << d.r;
        EXPECT_EQ(loadedMusic()[0], d.file) << d.r;
        EXPECT_NE(Music, nullptr) << d.r;
        EXPECT_TRUE(Mix_PlayingMusic()) << d.r;
        // Drops the module so that the next round's checks of Music and of playing can't pass on
        // this one.
        StopMusic();
    }
    // The count runs on over the whole loop: 13 rows, 13 draws.
    EXPECT_EQ(randCalls(), (long)(sizeof draws / sizeof draws[0])) << "one draw a level";
}

TEST_F(SoundTest, GameOverAndIntroMusicHaveTheirOwnModules)
{
    PlayGameOverMusic();
    PlayIntroMusic();
    ASSERT_EQ(loadedMusic().size(), 2u);
    EXPECT_EQ(loadedMusic()[0], "sound/elysium.mod");
    EXPECT_EQ(loadedMusic()[1], "sound/dov_-_no-mercy.mod");
    StopMusic();
}

TEST_F(SoundTest, StopMusicStopsAndForgetsIt)
{
    PlayIntroMusic();
    ASSERT_NE(Music, nullptr);
    StopMusic();
    EXPECT_EQ(Music, nullptr);
    EXPECT_FALSE(Mix_PlayingMusic());
    StopMusic(); // with no music loaded it does nothing harmful
    EXPECT_EQ(Music, nullptr);
}

TEST_F(SoundTest, AMissingIntroModuleIsReportedWithSdlsErrorAndNoLineEnd)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The modules are named by relative paths, so changing the folder makes loading fail without
    // touching a file.
    ASSERT_EQ(chdir("/"), 0); // no sound/ folder there
    EXPECT_EQ(Mix_LoadMUS(musicFiles[0]), nullptr);
    // Copied at once, because SDL reuses its error buffer when PlayIntroMusic fails in turn.
    std::string error = SDL_GetError();
    testing::internal::CaptureStdout();
    PlayIntroMusic();
    // Pushes out what stdio still buffers before the capture is read.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // Goes back before the checks, as later tests need the relative paths again.
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(Music, nullptr);
    EXPECT_EQ(out, "Couldn't load intro music\n" + error);
    EXPECT_NE(out.back(), '\n');
}

TEST(SoundDevice, NoAudioDeviceEndsTheProcessWithStatusOne)
{
    // A fresh process: this one has the device open already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary anew for the child, so the changed driver setting
    // stays there and the parent's audio is untouched.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            InitSound();
        },
        testing::ExitedWithCode(1), "");
}
