// main_test.cpp — the frame pacer.

#include "virtual_clock.h"
#include "game.h"

#include <gtest/gtest.h>

// Runs frames of `work` ms each and returns the tick at which each frame started.
static std::vector<Uint32> frameStarts(Uint32 start, Uint32 work, int frames)
{
    setTicks(start);
    std::vector<Uint32> starts;
    for (int i = 0; i < frames; i++) {
        starts.push_back(SDL_GetTicks() - start);
        advanceTicks(work);
        waitframe();
    }
    return starts;
}

TEST(FramePacer, CountsTheNextFrameFromTheTickBeforeTheSleep)
{
    // The first call never sleeps; then frames alternate between sleeping and not.
    std::vector<Uint32> expected = {0, 4, 20, 24, 40, 44, 60, 64};
    EXPECT_EQ(frameStarts(0, 4, 8), expected);
    std::vector<Uint32> sleeps = {12, 12, 12, 12};
    EXPECT_EQ(recordedDelays(), sleeps);
}

TEST(FramePacer, NeverSleepsWhenTheWorkTakesAFrameOrMore)
{
    std::vector<Uint32> expected = {0, 20, 40, 60};
    EXPECT_EQ(frameStarts(100000, 20, 4), expected);
    EXPECT_TRUE(recordedDelays().empty());
}

TEST(FramePacer, SixtyFramesASecondMeanSixteenMilliseconds)
{
    std::vector<Uint32> expected = {0, 0, 16, 16, 32};
    EXPECT_EQ(frameStarts(200000, 0, 5), expected);
}
