// rand_test.cpp — the device runtime's rand() (platform/static/runtime/rand.c) draws the very
// sequence of the build machine's C library, so that the console plays the desktop's levels.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

// The device's generator under names of its own, beside the C library's.
#define PAX_RAND_NAME(name) device_##name
extern "C" {
#include "../../platform/static/runtime/rand.c"
}

namespace {

const int DRAWS = 200000;

// The index of the first draw where the two generators part, or -1.
int firstDifference(int draws)
{
    for (int i = 0; i < draws; i++)
        if (rand() != device_rand())
            return i;
    return -1;
}

} // namespace

// Must run first: the game never seeds, so its levels come from the unseeded sequence.
TEST(DeviceRand, TheUnseededSequenceIsTheCLibrarys)
{
    EXPECT_EQ(firstDifference(DRAWS), -1);
}

TEST(DeviceRand, EverySeedGivesTheCLibrarysSequence)
{
    const unsigned seeds[] = {0, 1, 2, 42, 16807, 127773, 0x7fffffffu, 0x80000000u, 0xffffffffu, 123456789u};
    for (unsigned seed : seeds) {
        srand(seed);
        device_srand(seed);
        EXPECT_EQ(firstDifference(DRAWS), -1) << "seed " << seed;
    }
}

TEST(DeviceRand, RandAndRandomShareOneGenerator)
{
    srandom(7);
    device_srandom(7);
    for (int i = 0; i < 10000; i++) {
        if (i % 3 == 0)
            ASSERT_EQ(random(), device_random()) << i;
        else
            ASSERT_EQ(rand(), device_rand()) << i;
    }
    srand(99);
    device_srand(99);
    EXPECT_EQ(firstDifference(1000), -1);
}

TEST(DeviceRand, ResultsStayWithinZeroToRandMax)
{
    device_srand(3);
    for (int i = 0; i < DRAWS; i++) {
        int r = device_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RAND_MAX);
    }
}
