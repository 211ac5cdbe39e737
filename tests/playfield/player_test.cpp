// player_test.cpp — the marker's steps along track, the cut with fire, the closing of a trail,
// the walk back, and the random starting area of a level.
//
// The control flags are set directly, as the input module would leave them, and updatePlayer
// runs one frame per call. No henchmen are live, so a closing destroys none; the fill sound has
// no effect loaded and is simply not heard.

#include "fixture.h"
#include "scripted_rand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An all-hidden playfield, an empty trail, no keys, no henchmen and a zero count.
void freshField()
{
    setUpPlayfield();
    fillField(colour_hide);
    numPixelFill = 0;
    percent = 0;
    ActiveHench = 0;
    CLEFT = CRIGHT = CUP = CDOWN = CFIRE = 0;
    playerdx = playerdy = 0;
}

void keys(int left, int right, int up, int down, int fire)
{
    CLEFT = left;
    CRIGHT = right;
    CUP = up;
    CDOWN = down;
    CFIRE = fire;
}

void place(int x, int y)
{
    playerx = (float)x;
    playery = (float)y;
}

// Runs n frames of the marker with the keys as they are.
void frames(int n)
{
    for (int i = 0; i < n; i++)
        updatePlayer();
}

#define EXPECT_AT(x, y)                                                                            \
    do {                                                                                           \
        EXPECT_EQ(playerx, (float)(x));                                                            \
        EXPECT_EQ(playery, (float)(y));                                                            \
    } while (0)

std::vector<Uint16> snapshot()
{
    return std::vector<Uint16>(pixels, pixels + 76800);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Steps along track
// ---------------------------------------------------------------------------------------------

TEST(PlayerSteps, LeftWinsOverRightAndUpOverDownExceptAtTheEdge)
{
    struct { int x, y, left, right, up, down, dx, dy; } cases[] = {
        {100, 100, 1, 1, 0, 0, -1, 0}, {0, 100, 1, 1, 0, 0, 1, 0},   {319, 100, 1, 1, 0, 0, -1, 0},
        {0, 100, 1, 0, 0, 0, 0, 0},    {319, 100, 0, 1, 0, 0, 0, 0}, {100, 100, 0, 0, 1, 1, 0, -1},
        {100, 0, 0, 0, 1, 1, 0, 1},    {100, 239, 0, 0, 1, 1, 0, -1}, {100, 0, 0, 0, 1, 0, 0, 0},
        {100, 239, 0, 0, 0, 1, 0, 0},  {0, 0, 1, 1, 1, 1, 1, 1},     {319, 239, 1, 1, 1, 1, -1, -1},
        {319, 239, 0, 1, 0, 1, 0, 0},  {0, 239, 1, 0, 0, 1, 0, 0},
    };
    for (auto c : cases) {
        // Track everywhere, so the marker takes whatever step it chose.
        freshField();
        fillField(colour_track);
        place(c.x, c.y);
        keys(c.left, c.right, c.up, c.down, 0);
        updatePlayer();
        EXPECT_EQ(playerdx, (float)c.dx) << c.x << "," << c.y;
        EXPECT_EQ(playerdy, (float)c.dy) << c.x << "," << c.y;
        EXPECT_AT(c.x + c.dx, c.y + c.dy);
        EXPECT_EQ(playerAnimSpeed, 50);
        EXPECT_EQ(countColour(colour_track), 76800);
    }
}

TEST(PlayerSteps, TheHorizontalStepIsTriedFirstAndOnlyOntoTrack)
{
    // The marker in the middle of each picture holds right and down.
    struct { const char *what; std::initializer_list<const char *> around; int x, y; } cases[] = {
        {"corner right then down", {"...", ".##", "..#"}, 101, 101},
        {"only down", {"...", ".#.", ".##"}, 100, 101},
        {"only right", {"...", ".##", "..."}, 101, 100},
        {"a diagonal alone is not taken", {"...", ".#.", "..#"}, 100, 100},
        {"off-track neighbours are not entered", {"ooo", "o#o", "ooo"}, 100, 100},
    };
    for (auto &c : cases) {
        freshField();
        drawField(99, 99, c.around);
        std::vector<Uint16> before = snapshot();
        place(100, 100);
        keys(0, 1, 0, 1, 0);
        updatePlayer();
        EXPECT_AT(c.x, c.y);
        EXPECT_TRUE(snapshot() == before) << c.what;
        EXPECT_EQ(stackPointer, 0) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Cutting
// ---------------------------------------------------------------------------------------------

TEST(PlayerCut, EachFrameOfCuttingStoresThePixelLeftAndPaintsTheNewOne)
{
    for (int k : {1, 2, 3, 7, 40}) {
        freshField();
        hline(0, 319, 50, colour_track);
        place(60, 50);
        keys(0, 0, 0, 1, 1);
        frames(k);
        EXPECT_AT(60, 50 + k);
        ASSERT_EQ(stackPointer, k);
        for (int i = 1; i <= k; i++)
            EXPECT_EQ(stack[i], 60 * 240 + 50 + (i - 1)) << "entry " << i << " of " << k;
        for (int y = 51; y <= 50 + k; y++)
            EXPECT_EQ(get_pixel16(60, y), colour_track) << y;
        EXPECT_EQ(get_pixel16(60, 51 + k), colour_hide);
        EXPECT_EQ(countColour(colour_track), 320 + k);
        EXPECT_EQ(playerAnimSpeed, 15);
        EXPECT_EQ(numPixelFill, 0);
    }
}

TEST(PlayerCut, TwoDirectionsOffTrackMoveOnlyHorizontally)
{
    freshField();
    hline(0, 319, 50, colour_track);
    place(60, 50);
    keys(0, 0, 0, 1, 1);
    frames(2);
    ASSERT_EQ(stackPointer, 2);
    // Even with track on the diagonal the trail goes sideways once it is two entries long.
    put_pixel16(61, 53, colour_track);
    keys(0, 1, 0, 1, 1);
    updatePlayer();
    EXPECT_AT(61, 52);
    EXPECT_EQ(stackPointer, 3);
    EXPECT_EQ(stack[3], 60 * 240 + 52);
    EXPECT_EQ(get_pixel16(61, 52), colour_track);
    EXPECT_EQ(get_pixel16(60, 53), colour_hide);
}

TEST(PlayerCut, OnTrackTwoDirectionsFollowTrackOnlyWhenTheDiagonalIsTrack)
{
    // Diagonal neighbour on track: the marker runs the corner and nothing is painted.
    freshField();
    drawField(99, 99, {"...", ".##", "..#"});
    std::vector<Uint16> before = snapshot();
    place(100, 100);
    keys(0, 1, 0, 1, 1);
    updatePlayer();
    EXPECT_AT(101, 101);
    EXPECT_EQ(stackPointer, 0);
    EXPECT_TRUE(snapshot() == before);

    // Diagonal hidden: a cut, sideways, even though the marker runs along a track line.
    freshField();
    hline(0, 319, 100, colour_track);
    place(100, 100);
    keys(0, 1, 0, 1, 1);
    updatePlayer();
    EXPECT_AT(101, 100);
    ASSERT_EQ(stackPointer, 1);
    EXPECT_EQ(stack[1], 100 * 240 + 100);
    EXPECT_EQ(numPixelFill, 0);
    EXPECT_EQ(countColour(colour_track), 320);
}

TEST(PlayerCut, FireWithoutADirectionChangesNothing)
{
    for (int cut : {0, 2}) {
        freshField();
        hline(0, 319, 50, colour_track);
        place(60, 50);
        keys(0, 0, 0, 1, 1);
        frames(cut);
        std::vector<Uint16> before = snapshot();
        keys(0, 0, 0, 0, 1);
        frames(3);
        EXPECT_AT(60, 50 + cut);
        EXPECT_EQ(stackPointer, cut);
        EXPECT_TRUE(snapshot() == before) << cut;
        EXPECT_EQ(playerAnimSpeed, 15);
    }
}

TEST(PlayerCut, AFullStackLetsTheStepGoOnWithoutAnEntry)
{
    freshField();
    place(60, 60);
    stackPointer = STACK_SIZE - 1;
    stack[STACK_SIZE - 1] = 12345;
    keys(0, 0, 0, 1, 1);
    updatePlayer();
    EXPECT_AT(60, 61);
    EXPECT_EQ(stackPointer, STACK_SIZE - 1);
    EXPECT_EQ(stack[STACK_SIZE - 1], 12345);
    EXPECT_EQ(get_pixel16(60, 61), colour_track);
    stackPointer = 0;
}

TEST(PlayerCut, ACutThroughRevealedPixelsMakesThemTrack)
{
    freshField();
    hline(0, 319, 50, colour_track);
    hline(0, 319, 52, colour_reveal);
    place(60, 50);
    keys(0, 0, 0, 1, 1);
    frames(3);
    EXPECT_AT(60, 53);
    EXPECT_EQ(stackPointer, 3);
    EXPECT_EQ(get_pixel16(60, 52), colour_track);
    EXPECT_EQ(numPixelFill, 0);
}

// ---------------------------------------------------------------------------------------------
// Closing the trail
// ---------------------------------------------------------------------------------------------

// The marker cuts straight down from a box's top edge to its bottom edge, n trail pixels
// between them; the trail splits the box into 9 columns on the left and 29 on the right.
TEST(PlayerClose, ATrailOfNPixelsAddsNPlusOneAndTheSmallerSide)
{
    for (int n : {2, 3, 10, 39}) {
        freshField();
        outline(40, 40, 80, 41 + n, colour_track);
        place(50, 40);
        numPixelFill = 100;
        keys(0, 0, 0, 1, 1);
        frames(n + 1);
        EXPECT_AT(50, 41 + n);
        EXPECT_EQ(numPixelFill, 100 + (n + 1) + 9 * n) << n;
        EXPECT_EQ(percent, numPixelFill / 768);
        EXPECT_EQ(countColour(colour_reveal), 9 * n);
        for (int y = 41; y <= 40 + n; y++) {
            EXPECT_EQ(get_pixel16(49, y), colour_reveal);
            EXPECT_EQ(get_pixel16(50, y), colour_track);
            EXPECT_EQ(get_pixel16(51, y), colour_hide);
        }
        EXPECT_EQ(stackPointer, 0);
        EXPECT_EQ(CFIRE | CLEFT | CRIGHT | CUP | CDOWN, 0);
        // The step of the closing frame is kept until the next frame chooses anew.
        EXPECT_EQ(playerdx, 0.0f);
        EXPECT_EQ(playerdy, 1.0f);
    }
}

TEST(PlayerClose, BelowTwoEntriesATrackTargetIsFollowedInstead)
{
    freshField();
    hline(0, 319, 50, colour_track);
    hline(0, 319, 52, colour_track);
    place(60, 50);
    keys(0, 0, 0, 1, 1);
    frames(2);
    EXPECT_AT(60, 52);
    // The one entry stays: the marker is back on track but the cut has not closed.
    EXPECT_EQ(stackPointer, 1);
    EXPECT_EQ(numPixelFill, 0);
    EXPECT_EQ(countColour(colour_reveal), 0);
    EXPECT_EQ(CFIRE, 1);
}

// With two directions the along-track test looks at the diagonal, so a sideways cut can land on
// track with only two entries; that is not yet a closing.
TEST(PlayerClose, ACutOntoTrackWithTwoEntriesDoesNotClose)
{
    freshField();
    hline(0, 319, 50, colour_track);
    put_pixel16(61, 51, colour_track);
    place(60, 50);
    keys(0, 0, 0, 1, 1);
    updatePlayer();
    ASSERT_EQ(stackPointer, 1);
    keys(0, 1, 0, 1, 1);
    updatePlayer();
    EXPECT_AT(61, 51);
    EXPECT_EQ(stackPointer, 2);
    EXPECT_EQ(numPixelFill, 0);
    EXPECT_EQ(CFIRE, 1);
    EXPECT_EQ(countColour(colour_reveal), 0);
}

TEST(PlayerClose, KeysStayDeadAfterAClosingUntilPressedAgain)
{
    freshField();
    outline(40, 40, 80, 45, colour_track);
    place(50, 40);
    keys(0, 0, 0, 1, 1);
    frames(5);
    ASSERT_EQ(stackPointer, 0);
    ASSERT_GT(numPixelFill, 0);
    std::vector<Uint16> after = snapshot();
    // The keys are still held, but the flags stay clear until a new press sets them.
    frames(4);
    EXPECT_AT(50, 45);
    EXPECT_EQ(playerdx, 0.0f);
    EXPECT_EQ(playerdy, 0.0f);
    EXPECT_TRUE(snapshot() == after);
    keys(0, 1, 0, 0, 0);
    updatePlayer();
    EXPECT_AT(51, 45);
}

TEST(PlayerClose, SteppingBackOntoTheTrailClosesIt)
{
    freshField();
    hline(0, 319, 50, colour_track);
    place(60, 50);
    keys(0, 0, 0, 1, 1);
    frames(3);
    keys(0, 1, 0, 0, 1);
    frames(1);
    keys(0, 0, 1, 0, 1);
    frames(1);
    ASSERT_EQ(stackPointer, 5);
    EXPECT_AT(61, 52);
    // Left onto the trail's own pixel (60, 52): six entries, and the trail closes there. The
    // last trail pixel has trail below it, so nothing more is claimed.
    keys(1, 0, 0, 0, 1);
    updatePlayer();
    EXPECT_AT(60, 52);
    EXPECT_EQ(stackPointer, 0);
    EXPECT_EQ(numPixelFill, 6);
    EXPECT_EQ(CFIRE, 0);
    EXPECT_EQ(countColour(colour_reveal), 0);
    EXPECT_EQ(fieldPicture(59, 50, 4, 5), picture({"####", ".#..", ".##.", ".##.", "...."}));
}

// ---------------------------------------------------------------------------------------------
// Walking back
// ---------------------------------------------------------------------------------------------

TEST(PlayerRetreat, ReleasingFireWalksBackHidingEveryPixelLeft)
{
    freshField();
    hline(0, 319, 50, colour_track);
    hline(0, 319, 52, colour_reveal);
    hline(0, 319, 53, colour_reveal);
    place(60, 50);
    keys(0, 0, 0, 1, 1);
    frames(5);
    ASSERT_EQ(stackPointer, 5);
    // Fire released, down still held: the keys play no part in the walk back.
    keys(0, 0, 0, 1, 0);
    for (int k = 1; k <= 5; k++) {
        updatePlayer();
        EXPECT_AT(60, 55 - k);
        EXPECT_EQ(stackPointer, 5 - k);
        EXPECT_EQ(get_pixel16(60, 56 - k), colour_hide) << k;
        EXPECT_EQ(playerAnimSpeed, 50);
    }
    // Back on the track pixel the cut began from, with the revealed rows now broken.
    EXPECT_EQ(fieldPicture(59, 50, 3, 6), picture({"###", "...", "o.o", "o.o", "...", "..."}));
    updatePlayer();
    EXPECT_AT(60, 50);
    EXPECT_EQ(numPixelFill, 0);
}

// ---------------------------------------------------------------------------------------------
// Starting area
// ---------------------------------------------------------------------------------------------

TEST(StartingArea, DrawsATrackBorderAroundARevealedInsideFromFourDraws)
{
    // rand() results in order: width, height, column, row.
    struct { const char *what; std::initializer_list<int> draws; int x, y, w, h; } cases[] = {
        {"the worked example", {100, 200, 300, 400}, 2, 184, 21, 23},
        {"2 x 2 is solid track", {2, 2, 10, 20}, 10, 20, 2, 2},
        {"3 x 3 reveals one pixel", {3, 3, 5, 6}, 5, 6, 3, 3},
        {"the largest, at its far corner", {78, 58, 240, 180}, 240, 180, 78, 58},
        {"on the top-left corner", {40, 30, 0, 0}, 0, 0, 40, 30},
        // Below 2 the size is raised to 2 before the place is drawn, so the place uses the
        // raised size: 318 % 317 = 1, 238 % 237 = 1.
        {"width drawn 0", {0, 30, 318, 50}, 1, 50, 2, 30},
        {"width drawn 1", {80, 30, 318, 50}, 1, 50, 2, 30},
        {"height drawn 0", {40, 59, 100, 238}, 100, 1, 40, 2},
        {"height drawn 1", {40, 60, 100, 238}, 100, 1, 40, 2},
        {"both drawn 0", {0, 0, 318, 238}, 1, 1, 2, 2},
    };
    for (auto &c : cases) {
        freshField();
        fillField(colour_reveal); // the last level's pixels, all replaced
        stackPointer = 3;
        playerdx = 1;
        playerdy = -1;
        resetRand();
        scriptRand(c.draws);
        UpdateStart();
        EXPECT_EQ(randCalls(), 4) << c.what;
        int wrong = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                bool inRect = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                bool inside = x > c.x && x < c.x + c.w - 1 && y > c.y && y < c.y + c.h - 1;
                Uint16 want = inside ? colour_reveal : inRect ? colour_track : colour_hide;
                wrong += get_pixel16(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << c.what;
        EXPECT_EQ(numPixelFill, (c.w - 2) * (c.h - 2)) << c.what;
        EXPECT_EQ(countColour(colour_reveal), numPixelFill) << c.what;
        EXPECT_AT(c.x, c.y);
        EXPECT_EQ(get_pixel16(c.x, c.y), colour_track) << c.what;
        EXPECT_EQ(stackPointer, 3);
        EXPECT_EQ(playerdx, 1.0f);
        EXPECT_EQ(playerdy, -1.0f);
    }
    stackPointer = 0;
    resetRand();
}
