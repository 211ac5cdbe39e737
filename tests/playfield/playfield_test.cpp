// playfield_test.cpp — the playfield's pixels and claimed count, the trail stack, the column
// flood fill and the area claim, driven directly on the playfield surface.

#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// The playfield moved into the middle of a larger buffer whose memory before and after holds
// one colour. A fill or test that reads past an edge of the playfield then finds that colour
// there, and one that writes past it changes the guard.
struct GuardedField {
    static const int GUARD = 320 * 241; // more than a row beyond each end of the playfield
    Uint16 guardColour;
    std::vector<Uint16> mem;
    void *saved;

    int shift;  // 1: the field starts half a 32-bit word off a word boundary

    explicit GuardedField(Uint16 guard, int misaligned = 0)
        : guardColour(guard), mem(2 * GUARD + 76800 + 1, guard), shift(misaligned)
    {
        saved = Surf_Reveal->pixels;
        Surf_Reveal->pixels = mem.data() + GUARD + shift;
        pixels = mem.data() + GUARD + shift;
    }
    ~GuardedField()
    {
        Surf_Reveal->pixels = saved;
        pixels = (Uint16 *)saved;
    }
    // True while no word outside the playfield has been written.
    bool intact() const
    {
        for (int i = 0; i < GUARD + shift; i++)
            if (mem[i] != guardColour)
                return false;
        for (size_t i = GUARD + shift + 76800; i < mem.size(); i++)
            if (mem[i] != guardColour)
                return false;
        return true;
    }
};

// A fresh all-hidden playfield with an empty stack and a zero count.
void hiddenField()
{
    setUpPlayfield();
    fillField(colour_hide);
    numPixelFill = 0;
    percent = 0;
}

// The 4-connected region of `colour` around (x, y), found by a plain breadth-first search.
std::vector<bool> referenceRegion(int x, int y, Uint16 colour)
{
    std::vector<bool> in(76800, false);
    if (get_pixel16(x, y) != colour)
        return in;
    std::deque<int> todo = {y * 320 + x};
    in[y * 320 + x] = true;
    while (!todo.empty()) {
        int i = todo.front();
        todo.pop_front();
        int cx = i % 320, cy = i / 320;
        const int nx[4] = {cx - 1, cx + 1, cx, cx}, ny[4] = {cy, cy, cy - 1, cy + 1};
        for (int k = 0; k < 4; k++) {
            if (nx[k] < 0 || nx[k] > 319 || ny[k] < 0 || ny[k] > 239)
                continue;
            int j = ny[k] * 320 + nx[k];
            if (!in[j] && pixels[j] == colour) {
                in[j] = true;
                todo.push_back(j);
            }
        }
    }
    return in;
}

std::vector<Uint16> snapshot()
{
    return std::vector<Uint16>(pixels, pixels + 76800);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Playfield
// ---------------------------------------------------------------------------------------------

TEST(Playfield, NewGameMapsTheThreeColoursOfTheSurface)
{
    setUpPlayfield();
    lives = 0;
    level = 7;
    pixels = nullptr;
    Init_Game();
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(colour_hide, 0x0000);
    EXPECT_EQ(colour_reveal, 0xFFFF);
    EXPECT_EQ(colour_track, 0xF800);
    // Revealed pixels are the surface's colour key, so they let the picture through.
    EXPECT_EQ(colour_reveal, Surf_Reveal->format->colorkey);
    EXPECT_NE(colour_hide, Surf_Reveal->format->colorkey);
    EXPECT_NE(colour_track, Surf_Reveal->format->colorkey);
    EXPECT_EQ(pixels, Surf_Reveal->pixels);
}

TEST(Playfield, PixelsAreRowsOf320WordsWithoutGaps)
{
    hiddenField();
    EXPECT_EQ(Surf_Reveal->pitch, 640);
    put_pixel16(7, 3, colour_track);
    EXPECT_EQ(pixels[3 * 320 + 7], colour_track);
    EXPECT_EQ(get_pixel16(7, 3), colour_track);
    EXPECT_EQ(connected(7, 3), 1);
    EXPECT_EQ(connected(8, 3), 0);
    EXPECT_EQ(connected(7, 4), 0);
    pixels[239 * 320 + 319] = colour_reveal;
    EXPECT_EQ(get_pixel16(319, 239), colour_reveal);
}

TEST(Playfield, ColourCheckReadsNothingOffTheField)
{
    setUpPlayfield();
    // Every word inside and around the playfield holds the colour asked for, so an unbounded
    // read would answer 1.
    GuardedField guard(colour_track);
    fillField(colour_track);
    struct { int x, y, expected; } cases[] = {
        {-1, 0, 0}, {-1, 120, 0}, {320, 0, 0}, {320, 120, 0}, {0, -1, 0}, {160, -1, 0},
        {0, 240, 0}, {160, 240, 0}, {-1, -1, 0}, {320, 240, 0}, {-5000, 3, 0}, {3, 5000, 0},
        {0, 0, 1}, {319, 239, 1}, {319, 0, 1}, {0, 239, 1},
    };
    for (auto c : cases)
        EXPECT_EQ(colourCheck(c.x, c.y, colour_track), c.expected) << c.x << "," << c.y;
    // Inside, the pixel is compared.
    put_pixel16(0, 0, colour_hide);
    put_pixel16(319, 239, colour_reveal);
    EXPECT_EQ(colourCheck(0, 0, colour_track), 0);
    EXPECT_EQ(colourCheck(0, 0, colour_hide), 1);
    EXPECT_EQ(colourCheck(319, 239, colour_track), 0);
    EXPECT_EQ(colourCheck(319, 239, colour_reveal), 1);
}

TEST(Percent, IsTheCountDividedBy768)
{
    struct { int count, percent; } cases[] = {
        {0, 0}, {767, 0}, {768, 1}, {1535, 1}, {62207, 80}, {62208, 81}, {76799, 99}, {76800, 100},
    };
    for (auto c : cases) {
        numPixelFill = 0;
        percent = -1;
        IncPercent(c.count);
        EXPECT_EQ(numPixelFill, c.count);
        EXPECT_EQ(percent, c.percent) << c.count;
    }
}

TEST(Percent, AddsToTheCountAndRecomputesEvenForZero)
{
    numPixelFill = 1000;
    percent = 55; // stale
    IncPercent(0);
    EXPECT_EQ(numPixelFill, 1000);
    EXPECT_EQ(percent, 1);
    IncPercent(61208);
    EXPECT_EQ(numPixelFill, 62208);
    EXPECT_EQ(percent, 81);
}

// ---------------------------------------------------------------------------------------------
// Trail stack
// ---------------------------------------------------------------------------------------------

TEST(TrailStack, PacksColumnTimes240PlusRowAndPopsInReverse)
{
    stackPointer = 0;
    struct { int x, y, packed; } cases[] = {{0, 0, 0}, {1, 0, 240}, {0, 1, 1}, {0, 239, 239},
                                            {160, 100, 38500}, {319, 239, 76799}};
    for (auto c : cases)
        ASSERT_EQ(push(c.x, c.y), 1);
    ASSERT_EQ(stackPointer, 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(stack[i + 1], cases[i].packed) << cases[i].x << "," << cases[i].y;
    for (int i = 5; i >= 0; i--) {
        int x = -1, y = -1;
        ASSERT_EQ(pop(x, y), 1);
        EXPECT_EQ(x, cases[i].x);
        EXPECT_EQ(y, cases[i].y);
        EXPECT_EQ(stackPointer, i);
    }
}

TEST(TrailStack, EmptyPopLeavesItsOutputsAlone)
{
    stackPointer = 0;
    int x = 12, y = 34;
    EXPECT_EQ(pop(x, y), 0);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(stackPointer, 0);
    emptyStack();
    EXPECT_EQ(stackPointer, 0);
}

TEST(TrailStack, Holds199999EntriesAndRefusesTheNext)
{
    stack[0] = 4242;
    stackPointer = 0;
    push(5, 6);
    EXPECT_EQ(stack[1], 5 * 240 + 6);
    stackPointer = STACK_SIZE - 2;
    EXPECT_EQ(push(319, 239), 1);
    EXPECT_EQ(stackPointer, 199999);
    EXPECT_EQ(stack[199999], 76799);
    EXPECT_EQ(push(1, 1), 0);
    EXPECT_EQ(stackPointer, 199999);
    EXPECT_EQ(stack[199999], 76799);
    emptyStack();
    EXPECT_EQ(stackPointer, 0);
    EXPECT_EQ(stack[0], 4242); // slot 0 is never written
}

// ---------------------------------------------------------------------------------------------
// Flood fill
// ---------------------------------------------------------------------------------------------

TEST(FloodFill, PaintsExactlyTheRegionOfTheSeed)
{
    struct Case {
        const char *what;
        void (*draw)();
        int x, y, count;
    };
    const Case cases[] = {
        {"all hidden, from a corner", [] {}, 0, 0, 76800},
        {"all hidden, from the far corner", [] {}, 319, 239, 76800},
        {"all hidden, from the middle", [] {}, 160, 120, 76800},
        {"one pixel enclosed by track", [] { drawField(9, 9, {"###", "#.#", "###"}); }, 10, 10, 1},
        {"a pocket in the top-left corner",
         [] { drawField(0, 0, {"...#", "...#", "####"}); }, 1, 0, 6},
        {"a pocket in the bottom-right corner",
         [] { drawField(316, 237, {"####", "#...", "#..."}); }, 319, 239, 6},
        // Column 0 ends each row next to column 319 of the row above in memory.
        {"column 0 alone", [] { vline(1, 0, 239, colour_track); vline(318, 0, 239, colour_track); },
         0, 120, 240},
        {"column 319 alone", [] { vline(1, 0, 239, colour_track); vline(318, 0, 239, colour_track); },
         319, 0, 240},
        {"row 0 alone", [] { hline(0, 319, 1, colour_track); }, 200, 0, 320},
        {"row 239 alone", [] { hline(0, 319, 238, colour_track); }, 0, 239, 320},
        {"around a track island",
         [] {
             outline(100, 100, 140, 140, colour_track);
             for (int y = 115; y <= 125; y++)
                 hline(115, 125, y, colour_track);
         },
         120, 139, 39 * 39 - 11 * 11},
        // Stretches that reach above and below the run they are found from, on both sides.
        {"a comb of teeth up and down",
         [] {
             drawField(50, 50, {"#############",
                                "#.#.#.#.#.#.#",
                                "#.#.#.#.#.#.#",
                                "#...........#",
                                "#.#.#.#.#.#.#",
                                "#.#.#.#.#.#.#",
                                "#############"});
         },
         56, 53, 11 + 6 * 2 + 6 * 2},
        {"a spiral",
         [] {
             drawField(30, 30, {"#########",
                                "#.......#",
                                "#.#####.#",
                                "#.#...#.#",
                                "#.#.#.#.#",
                                "#.#.###.#",
                                "#.#.....#",
                                "#.#######",
                                "#########"});
         },
         34, 33, 28},
        {"a seed on track", [] { put_pixel16(5, 5, colour_track); put_pixel16(5, 6, colour_track); },
         5, 5, 0},
        {"a revealed seed", [] { put_pixel16(5, 5, colour_reveal); put_pixel16(5, 6, colour_track); },
         5, 5, 0},
        {"a track seed in the bottom row", [] { hline(0, 319, 239, colour_track); }, 7, 239, 0},
    };
    setUpPlayfield();
    for (const Case &c : cases) {
        GuardedField guard(colour_hide);
        fillField(colour_hide);
        c.draw();
        std::vector<bool> region = referenceRegion(c.x, c.y, colour_hide);
        std::vector<Uint16> before = snapshot();
        pixels = nullptr; // the fill takes the surface's memory afresh
        EXPECT_EQ(floodFillScanlineStack(c.x, c.y, colour_reveal, colour_hide), c.count) << c.what;
        EXPECT_EQ(pixels, Surf_Reveal->pixels) << c.what;
        EXPECT_EQ(stackPointer, 0) << c.what;
        int wrong = 0;
        for (int i = 0; i < 76800; i++)
            wrong += pixels[i] != (region[i] ? colour_reveal : before[i]);
        EXPECT_EQ(wrong, 0) << c.what;
        EXPECT_TRUE(guard.intact()) << c.what;
    }
}

// A popped entry whose own pixel is not the old colour still starts a run just below it. The
// claim never seeds on track, but the fill's own entries rely on the same search.
TEST(FloodFill, ASeedOnTrackFillsTheRegionRightBelowIt)
{
    hiddenField();
    drawField(10, 10, {"#####",
                       "##o##",
                       "#...#",
                       "#...#",
                       "#####"});
    EXPECT_EQ(floodFillScanlineStack(12, 10, colour_reveal, colour_hide), 0);
    EXPECT_EQ(floodFillScanlineStack(12, 11, colour_reveal, colour_hide), 6);
    EXPECT_EQ(fieldPicture(10, 10, 5, 5), picture({"#####",
                                                   "##o##",
                                                   "#ooo#",
                                                   "#ooo#",
                                                   "#####"}));
}

// Random mazes of track at several densities: every seed, also on the edges, must give the
// region a plain search finds.
TEST(FloodFill, MatchesAPlainSearchOnRandomMazes)
{
    setUpPlayfield();
    std::mt19937 gen(20240611);
    // Both ways of reading a run's neighbours, one 64-bit word or two aligned 32-bit words,
    // and the field's memory also half a word off a word boundary, where the fill cannot read
    // its pixels in aligned words.
    const double densities[] = {0.05, 0.2, 0.35, 0.42, 0.5, 0.6};
    struct KeepsTheDefault {
        bool saved = fillInAlignedWords;
        ~KeepsTheDefault() { fillInAlignedWords = saved; }
    } keep;
    for (int run = 0; run < 24; run++) {
        fillInAlignedWords = run / 12;
        const int misaligned = run / 6 % 2;
        const double density = densities[run % 6];
        SCOPED_TRACE(std::string(fillInAlignedWords ? "aligned words" : "one word") +
                     (misaligned ? ", misaligned field" : ""));
        GuardedField guard(colour_hide, misaligned);
        fillField(colour_hide);
        std::bernoulli_distribution track(density);
        for (int i = 0; i < 76800; i++)
            if (track(gen))
                pixels[i] = colour_track;
        // Straight lines as well, so regions have long edges and large runs.
        for (int k = 0; k < 30; k++) {
            int a = gen() % 320, b = gen() % 240, len = gen() % 120;
            if (k & 1)
                hline(a, std::min(319, a + len), b, colour_track);
            else
                vline(a, b, std::min(239, b + len), colour_track);
        }
        const int seeds[][2] = {{0, 0}, {319, 239}, {0, 239}, {319, 0}, {160, 0}, {160, 239},
                                {0, 120}, {319, 120}, {(int)(gen() % 320), (int)(gen() % 240)},
                                {(int)(gen() % 320), (int)(gen() % 240)}};
        for (auto &s : seeds) {
            int x = s[0], y = s[1];
            put_pixel16(x, y, colour_hide);
            std::vector<bool> region = referenceRegion(x, y, colour_hide);
            int expected = 0;
            for (bool in : region)
                expected += in;
            std::vector<Uint16> before = snapshot();
            ASSERT_EQ(floodFillScanlineStack(x, y, colour_reveal, colour_hide), expected)
                << density << " at " << x << "," << y;
            int wrong = 0;
            for (int i = 0; i < 76800; i++)
                wrong += pixels[i] != (region[i] ? colour_reveal : before[i]);
            ASSERT_EQ(wrong, 0) << density << " at " << x << "," << y;
            ASSERT_EQ(stackPointer, 0);
            // And back, so the next seed finds the maze as it was.
            ASSERT_EQ(floodFillScanlineStack(x, y, colour_hide, colour_reveal), expected);
            ASSERT_TRUE(std::vector<Uint16>(pixels, pixels + 76800) == before);
        }
        EXPECT_TRUE(guard.intact()) << density;
    }
}

TEST(FloodFill, EqualColoursTouchNothing)
{
    hiddenField();
    drawField(0, 0, {"..#", "###"});
    push(3, 4);
    push(200, 100);
    std::vector<Uint16> before = snapshot();
    Uint16 *elsewhere = pixels + 1;
    pixels = elsewhere;
    EXPECT_EQ(floodFillScanlineStack(0, 0, colour_hide, colour_hide), 0);
    EXPECT_EQ(pixels, elsewhere);
    pixels = (Uint16 *)Surf_Reveal->pixels;
    EXPECT_TRUE(snapshot() == before);
    ASSERT_EQ(stackPointer, 2);
    EXPECT_EQ(stack[1], 3 * 240 + 4);
    EXPECT_EQ(stack[2], 200 * 240 + 100);
}

TEST(FloodFill, DiscardsEntriesLeftOnTheStack)
{
    hiddenField();
    vline(100, 0, 239, colour_track);
    // Leftovers pointing into the region on the other side of the line.
    push(200, 10);
    push(150, 200);
    push(101, 0);
    EXPECT_EQ(floodFillScanlineStack(10, 10, colour_reveal, colour_hide), 100 * 240);
    EXPECT_EQ(stackPointer, 0);
    EXPECT_EQ(get_pixel16(200, 10), colour_hide);
    EXPECT_EQ(get_pixel16(101, 0), colour_hide);
    EXPECT_EQ(countColour(colour_reveal), 100 * 240);
}

TEST(FloodFill, FillingBackRestoresTheRegionAndTakesTouchingRevealedPixels)
{
    hiddenField();
    const char *const before[] = {"########",
                                  "#....oo#",
                                  "#.##.#o#",
                                  "#....#.#",
                                  "########"};
    drawField(40, 40, {before[0], before[1], before[2], before[3], before[4]});
    EXPECT_EQ(floodFillScanlineStack(41, 41, colour_reveal, colour_hide), 10);
    EXPECT_EQ(fieldPicture(40, 40, 8, 5), picture({"########",
                                                   "#oooooo#",
                                                   "#o##o#o#",
                                                   "#oooo#.#",
                                                   "########"}));
    // Back from the same seed: the region and the revealed pixels it touches, and the one
    // hidden pixel beyond them stays as it was.
    EXPECT_EQ(floodFillScanlineStack(41, 41, colour_hide, colour_reveal), 13);
    EXPECT_EQ(fieldPicture(40, 40, 8, 5), picture({"########",
                                                   "#......#",
                                                   "#.##.#.#",
                                                   "#....#.#",
                                                   "########"}));
    EXPECT_EQ(stackPointer, 0);
}

// ---------------------------------------------------------------------------------------------
// Area claim
// ---------------------------------------------------------------------------------------------

namespace {

// A small walled picture drawn at (20, 20), a closing step given in its own coordinates, and
// the picture expected after the claim.
struct ClaimCase {
    const char *what;
    std::initializer_list<const char *> before;
    int x, y, dx, dy;
    int claimed;
    std::initializer_list<const char *> after;
};

void runClaim(const ClaimCase &c)
{
    hiddenField();
    drawField(20, 20, c.before);
    numPixelFill = 500;
    percent = -1;
    Fill(20 + c.x, 20 + c.y, c.dx, c.dy);
    int w = (int)strlen(*c.before.begin()), h = (int)c.before.size();
    EXPECT_EQ(fieldPicture(20, 20, w, h), picture(c.after)) << c.what;
    EXPECT_EQ(numPixelFill, 500 + c.claimed) << c.what;
    EXPECT_EQ(percent, numPixelFill / 768) << c.what;
    EXPECT_EQ(stackPointer, 0) << c.what;
    // Outside the walls nothing changed.
    EXPECT_EQ(countColour(colour_hide) + countColour(colour_track) + countColour(colour_reveal), 76800);
    EXPECT_EQ(get_pixel16(0, 0), colour_hide) << c.what;
    EXPECT_EQ(get_pixel16(319, 239), colour_hide) << c.what;
}

} // namespace

TEST(AreaClaim, KeepsTheSmallerSideAndGivesATieToSideB)
{
    const ClaimCase cases[] = {
        {"down, left side smaller", {"#######", "#.#...#", "#.#...#", "#.#...#", "#######"},
         2, 4, 0, 1, 3, {"#######", "#o#...#", "#o#...#", "#o#...#", "#######"}},
        {"down, tie to the right", {"#####", "#.#.#", "#.#.#", "#####"},
         2, 3, 0, 1, 2, {"#####", "#.#o#", "#.#o#", "#####"}},
        {"up, right side smaller", {"#######", "#...#.#", "#...#.#", "#...#.#", "#######"},
         4, 0, 0, -1, 3, {"#######", "#...#o#", "#...#o#", "#...#o#", "#######"}},
        {"up, tie to the left", {"#####", "#.#.#", "#.#.#", "#####"},
         2, 0, 0, -1, 2, {"#####", "#o#.#", "#o#.#", "#####"}},
        {"right, upper side smaller", {"#####", "#...#", "#####", "#...#", "#...#", "#...#", "#####"},
         4, 2, 1, 0, 3, {"#####", "#ooo#", "#####", "#...#", "#...#", "#...#", "#####"}},
        {"right, tie below", {"####", "#..#", "####", "#..#", "####"},
         3, 2, 1, 0, 2, {"####", "#..#", "####", "#oo#", "####"}},
        {"left, lower side smaller", {"#####", "#...#", "#...#", "#...#", "#####", "#...#", "#####"},
         0, 4, -1, 0, 3, {"#####", "#...#", "#...#", "#...#", "#####", "#ooo#", "#####"}},
        {"left, tie above", {"####", "#..#", "####", "#..#", "####"},
         0, 2, -1, 0, 2, {"####", "#oo#", "####", "#..#", "####"}},
    };
    for (const ClaimCase &c : cases)
        runClaim(c);
}

TEST(AreaClaim, ClaimsNothingWhenASeedIsNotHidden)
{
    const ClaimCase cases[] = {
        // The trail turned just before it closed: track on one side of its last pixel.
        {"track on side A", {"######", "#....#", "#..#.#", "#.##.#", "######"},
         3, 4, 0, 1, 0, {"######", "#....#", "#..#.#", "#.##.#", "######"}},
        {"track on side B", {"######", "#.##.#", "#..#.#", "#....#", "######"},
         3, 0, 0, -1, 0, {"######", "#.##.#", "#..#.#", "#....#", "######"}},
        // Side B is filled and turned back, and turning back takes the revealed pixels too.
        {"revealed on side A", {"######", "#o...#", "#o#..#", "#o#..#", "######"},
         2, 4, 0, 1, 0, {"######", "#....#", "#.#..#", "#.#..#", "######"}},
        // The marker went down a dead end and stepped back up onto its own trail.
        {"a dead-end spur", {"#######", "#..#..#", "#..#..#", "#.....#", "#######"},
         3, 1, 0, -1, 0, {"#######", "#..#..#", "#..#..#", "#.....#", "#######"}},
        {"both sides track", {"#####", "#.###", "#####"}, 3, 1, 1, 0, 0, {"#####", "#.###", "#####"}},
    };
    for (const ClaimCase &c : cases)
        runClaim(c);
}

// The larger side is turned back by a second fill, which also hides revealed pixels it touches;
// the count is not lowered for them.
TEST(AreaClaim, TurningBackHidesTouchingRevealedPixelsWithoutLoweringTheCount)
{
    const ClaimCase c = {"revealed patch on the larger side",
                         {"#######", "#.#..o#", "#.#..o#", "#.#...#", "#######"},
                         2, 4, 0, 1, 3,
                         {"#######", "#o#...#", "#o#...#", "#o#...#", "#######"}};
    runClaim(c);
}

TEST(AreaClaim, HalfFieldColumnsClaimTheRightPart)
{
    hiddenField();
    for (int x : {0, 1, 160, 319})
        vline(x, 0, 239, colour_track);
    Fill(160, 100, 0, 1);
    EXPECT_EQ(numPixelFill, 37920);
    EXPECT_EQ(percent, 49);
    EXPECT_EQ(countColour(colour_reveal), 37920);
    for (int y = 0; y < 240; y += 13) {
        EXPECT_EQ(get_pixel16(161, y), colour_reveal);
        EXPECT_EQ(get_pixel16(318, y), colour_reveal);
        EXPECT_EQ(get_pixel16(2, y), colour_hide);
        EXPECT_EQ(get_pixel16(159, y), colour_hide);
    }
    EXPECT_EQ(stackPointer, 0);
}

TEST(AreaClaim, ASmallPocketIsClaimedOffTheLargeRest)
{
    hiddenField();
    // The trail came down column 3 and closes on the line at row 9: a pocket of 3 x 9 pixels.
    vline(3, 0, 9, colour_track);
    hline(0, 3, 9, colour_track);
    Fill(3, 9, 0, 1);
    EXPECT_EQ(numPixelFill, 27);
    EXPECT_EQ(countColour(colour_reveal), 27);
    EXPECT_EQ(fieldPicture(0, 0, 5, 11), picture({"ooo#.", "ooo#.", "ooo#.", "ooo#.", "ooo#.",
                                                  "ooo#.", "ooo#.", "ooo#.", "ooo#.", "####.",
                                                  "....."}));
    EXPECT_EQ(countColour(colour_hide), 76800 - 27 - 13);
    EXPECT_EQ(stackPointer, 0);
}

TEST(AreaClaim, ASeedOffTheFieldIsNotReadAndClaimsNothing)
{
    struct { const char *what; int x, y, dx, dy; } cases[] = {
        {"right along row 0", 100, 0, 1, 0},    {"left along row 0", 100, 0, -1, 0},
        {"right along row 239", 100, 239, 1, 0}, {"left along row 239", 100, 239, -1, 0},
        {"down column 0", 0, 100, 0, 1},         {"up column 0", 0, 100, 0, -1},
        {"down column 319", 319, 100, 0, 1},     {"up column 319", 319, 100, 0, -1},
    };
    setUpPlayfield();
    for (auto c : cases) {
        // Beyond the edge everything looks hidden: a seed read there would be taken.
        GuardedField guard(colour_hide);
        fillField(colour_hide);
        numPixelFill = 0;
        percent = -1;
        Fill(c.x, c.y, c.dx, c.dy);
        EXPECT_EQ(numPixelFill, 0) << c.what;
        EXPECT_EQ(percent, 0) << c.what;
        EXPECT_EQ(countColour(colour_hide), 76800) << c.what;
        EXPECT_EQ(stackPointer, 0) << c.what;
        EXPECT_TRUE(guard.intact()) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Area claim against a plain reference
// ---------------------------------------------------------------------------------------------

namespace {

// The claim written straight from its rules on a copy of the field: a per-pixel 4-connected
// flood with a queue of its own, and the claim's steps one after the other.
struct PlainClaim {
    std::vector<Uint16> field;
    int numPixelFill, stackPointer;

    // Repaints the region of oldc around (x, y), the seed being of oldc; the fill's stack is
    // emptied. Equal colours change nothing and leave the stack alone.
    int flood(int x, int y, Uint16 newc, Uint16 oldc)
    {
        if (newc == oldc)
            return 0;
        stackPointer = 0;
        EXPECT_EQ(field[y * 320 + x], oldc) << "a claim seeds only on the colour it repaints";
        std::deque<int> todo = {y * 320 + x};
        field[y * 320 + x] = newc;
        int count = 0;
        while (!todo.empty()) {
            int i = todo.front();
            todo.pop_front();
            count++;
            int cx = i % 320, cy = i / 320;
            const int nx[4] = {cx - 1, cx + 1, cx, cx}, ny[4] = {cy, cy, cy - 1, cy + 1};
            for (int k = 0; k < 4; k++) {
                int j = ny[k] * 320 + nx[k];
                if (nx[k] >= 0 && nx[k] <= 319 && ny[k] >= 0 && ny[k] <= 239 && field[j] == oldc) {
                    field[j] = newc;
                    todo.push_back(j);
                }
            }
        }
        return count;
    }
    bool hidden(int x, int y) const
    {
        return x >= 0 && x <= 319 && y >= 0 && y <= 239 && field[y * 320 + x] == colour_hide;
    }
    void claim(int x, int y, int dx, int dy)
    {
        const int ax = x - dx - dy, ay = y - dy - dx, bx = x - dx + dy, by = y - dy + dx;
        // 1. Side A is filled when its seed is hidden.
        int countA = hidden(ax, ay) ? flood(ax, ay, colour_reveal, colour_hide) : 0;
        // 2. Seed B is looked at after that fill; not hidden: nothing claimed, A turned back.
        if (!hidden(bx, by)) {
            if (countA > 0)
                flood(ax, ay, colour_hide, colour_reveal);
            return;
        }
        // 3. Side B is filled.
        int countB = flood(bx, by, colour_reveal, colour_hide);
        // 4. The smaller side is counted, a tie going to B; 5. the other is turned back.
        if (countA < countB) {
            numPixelFill += countA;
            flood(bx, by, colour_hide, colour_reveal);
        } else {
            numPixelFill += countB;
            if (countA > 0)
                flood(ax, ay, colour_hide, colour_reveal);
        }
    }
};

// Claims (x, y, dx, dy) on the present field with Fill and with the plain claim, and compares
// the whole field, the count, the percentage and the stack pointer.
void expectPlainClaim(int x, int y, int dx, int dy, const std::string &what)
{
    PlainClaim plain = {snapshot(), numPixelFill, stackPointer};
    plain.claim(x, y, dx, dy);
    Fill(x, y, dx, dy);
    const std::string at = what + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") step (" +
                           std::to_string(dx) + ", " + std::to_string(dy) + ")";
    ASSERT_TRUE(snapshot() == plain.field) << at;
    ASSERT_EQ(numPixelFill, plain.numPixelFill) << at;
    ASSERT_EQ(percent, plain.numPixelFill / 768) << at;
    ASSERT_EQ(stackPointer, plain.stackPointer) << at;
}

void fillRect(int x0, int y0, int x1, int y1, Uint16 colour)
{
    for (int y = std::max(y0, 0); y <= std::min(y1, 239); y++)
        for (int x = std::max(x0, 0); x <= std::min(x1, 319); x++)
            put_pixel16(x, y, colour);
}

// A random field: rectangles and walks of track, revealed patches (walled or touching hidden
// pixels directly), stray revealed pixels and stray values of no playfield colour, then a
// trail left on the stack.
void randomField(std::mt19937 &rng)
{
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    fillField(colour_hide);
    for (int n = pick(6); n > 0; n--) {
        int x0 = pick(330) - 5, y0 = pick(250) - 5;
        int x1 = x0 + pick(200), y1 = y0 + pick(160);
        for (int x = x0; x <= x1; x++)
            for (int y : {y0, y1})
                if (x >= 0 && x <= 319 && y >= 0 && y <= 239)
                    put_pixel16(x, y, colour_track);
        for (int y = y0; y <= y1; y++)
            for (int x : {x0, x1})
                if (x >= 0 && x <= 319 && y >= 0 && y <= 239)
                    put_pixel16(x, y, colour_track);
    }
    for (int n = pick(4); n > 0; n--) {
        int x = pick(320), y = pick(240);
        for (int steps = pick(3000); steps > 0; steps--) {
            put_pixel16(x, y, colour_track);
            int d = pick(4);
            x = std::min(319, std::max(0, x + (d == 0) - (d == 1)));
            y = std::min(239, std::max(0, y + (d == 2) - (d == 3)));
        }
    }
    for (int n = pick(4); n > 0; n--) {
        int x0 = pick(320), y0 = pick(240), x1 = x0 + pick(60), y1 = y0 + pick(60);
        fillRect(x0, y0, x1, y1, colour_reveal);
        if (pick(2))
            outline(std::max(x0 - 1, 0), std::max(y0 - 1, 0), std::min(x1 + 1, 319), std::min(y1 + 1, 239),
                    colour_track);
    }
    const Uint16 strays[] = {colour_reveal, 0, 1, 2, 3, 0xFFFF, (Uint16)rng()};
    for (int n = pick(30); n > 0; n--)
        put_pixel16(pick(320), pick(240), strays[pick(7)]);
    for (int n = pick(50); n > 0; n--)
        push(pick(320), pick(240));
}

// A walled box split in two by a line of track; the claim closes on the line's last pixel, and
// the halves are equal unless a patch or a gap makes them differ.
void splitBox(std::mt19937 &rng, int &x, int &y, int &dx, int &dy)
{
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    fillField(colour_hide);
    const bool vertical = pick(2);
    const int half = 1 + pick(vertical ? 150 : 110), depth = 1 + pick(vertical ? 230 : 310);
    const int w = vertical ? 2 * half + 1 : depth, h = vertical ? depth : 2 * half + 1;
    const int x0 = pick(320 - w - 1), y0 = pick(240 - h - 1);
    outline(x0, y0, x0 + w + 1, y0 + h + 1, colour_track);
    if (vertical) {
        x = x0 + 1 + half;
        vline(x, y0, y0 + h + 1, colour_track);
        const bool down = pick(2);
        y = down ? y0 + h : y0 + 1;
        dx = 0;
        dy = down ? 1 : -1;
    } else {
        y = y0 + 1 + half;
        hline(x0, x0 + w + 1, y, colour_track);
        const bool right = pick(2);
        x = right ? x0 + w : x0 + 1;
        dx = right ? 1 : -1;
        dy = 0;
    }
    if (pick(3) == 0)
        put_pixel16(x0 + 1 + pick(w), y0 + 1 + pick(h), pick(2) ? colour_reveal : colour_track);
    if (pick(4) == 0)
        put_pixel16(vertical ? x : x0 + 1 + pick(w), vertical ? y0 + 1 + pick(h) : y, colour_hide);
}

// The playfield's colours as the surface maps them, and others under which a marker must be
// found among the low values, or no claim can fill at all.
struct Colours { const char *what; bool surface; Uint16 hide, reveal, track; };
const Colours colourSets[] = {
    {"the surface's colours", true, 0, 0, 0},
    {"0 to 2 taken, the marker above", false, 1, 0, 2},
    {"0 and 1 taken", false, 0xF800, 1, 0},
    {"hidden and revealed the same", false, 7, 7, 3},
};

void useColours(const Colours &c)
{
    setUpPlayfield();
    if (!c.surface) {
        colour_hide = c.hide;
        colour_reveal = c.reveal;
        colour_track = c.track;
    }
}

} // namespace

// Seeded random fields: closings anywhere and in every direction, on the edge rows and columns,
// on track pixels, in one region, between equal halves; after each claim everything observable
// is what the plain claim leaves.
TEST(AreaClaim, MatchesThePlainClaimOnRandomFields)
{
    const bool savedWords = fillInAlignedWords;
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const Colours &colours : colourSets) {
        for (bool aligned : {true, false}) {
            fillInAlignedWords = aligned;
            for (int misaligned : {0, 1}) {
                useColours(colours);
                GuardedField guard(colour_hide, misaligned);
                for (int round = 0; round < 40; round++) {
                    numPixelFill = pick(70000);
                    int x, y, dx, dy;
                    if (round % 4 == 3) {
                        splitBox(rng, x, y, dx, dy);
                    } else {
                        randomField(rng);
                        const int *s = steps[pick(4)];
                        dx = s[0];
                        dy = s[1];
                        // Anywhere, on the edge columns or rows, or one in, so that a seed is on them.
                        const int where = pick(5);
                        x = where == 1 ? 319 * pick(2) : where == 3 ? 1 + 317 * pick(2) : pick(320);
                        y = where == 2 ? 239 * pick(2) : where == 4 ? 1 + 237 * pick(2) : pick(240);
                    }
                    const std::string what = std::string(colours.what) + (aligned ? ", words" : ", 64 bits") +
                                             (misaligned ? ", field off a word" : "") + ", round " +
                                             std::to_string(round);
                    expectPlainClaim(x, y, dx, dy, what);
                    if (HasFatalFailure())
                        return;
                    // Another claim on what the first left, from a track pixel when there is one.
                    for (int tries = 0; tries < 50; tries++) {
                        int tx = pick(320), ty = pick(240);
                        if (get_pixel16(tx, ty) == colour_track || tries == 49) {
                            const int *s = steps[pick(4)];
                            expectPlainClaim(tx, ty, s[0], s[1], what + ", second claim");
                            if (HasFatalFailure())
                                return;
                            break;
                        }
                    }
                }
                EXPECT_TRUE(guard.intact()) << colours.what;
            }
        }
    }
    fillInAlignedWords = savedWords;
}

// Where a revealed pixel borders a side, in each place the fill can meet it, the turning back
// reaches through it: the claim must leave what the plain one leaves.
TEST(AreaClaim, MatchesThePlainClaimWhereRevealedPixelsBorderASide)
{
    struct {
        const char *what;
        int x0, y0;
        std::initializer_list<const char *> field;
        int x, y, dx, dy;
    } cases[] = {
        {"a revealed gap joins the larger side to the kept one", 20, 20,
         {"#########", "#..#....#", "#..o....#", "#..#....#", "#########"}, 3, 4, 0, 1},
        {"revealed only below a run of the larger side", 20, 20,
         {"########", "#.#....#", "#.#....#", "#.#.#o##", "########"}, 2, 4, 0, 1},
        {"revealed only above a run of the larger side", 20, 20,
         {"########", "#.#.#o##", "#.#....#", "#.#....#", "########"}, 2, 4, 0, 1},
        // Only beside a run in the columns the fill walks pixel by pixel: 318, 319 and 0.
        {"revealed in column 319, only right of a run", 312, 20,
         {"########", "#.#....#", "#.#....o", "#.#....#", "########"}, 2, 4, 0, 1},
        {"revealed in column 318, only left of a run", 312, 20,
         {"########", "#.#...#.", "#.#..#o.", "#.#...#.", "#.#.....", "########"}, 2, 5, 0, 1},
        {"revealed in column 1, only right of a run", 0, 20,
         {"########", ".#...#.#", ".o#..#.#", ".#...#.#", ".....#.#", "########"}, 5, 5, 0, 1},
        {"revealed on row 0 above the larger side", 20, 0,
         {"#.#o#..#", "#.#....#", "#.#....#", "########"}, 2, 3, 0, 1},
        {"revealed beside side A, which is turned back as B's seed is hidden by it", 20, 20,
         {"#######", "#o....#", "#.#...#", "#.#...#", "#######"}, 2, 4, 0, 1},
        {"revealed beside the smaller side only: kept, the larger side replayed", 20, 20,
         {"########", "#o#....#", "#.#....#", "#.#....#", "########"}, 2, 4, 0, 1},
        {"a tie, revealed beside side A", 20, 20,
         {"#####", "#o#.#", "#.#.#", "#.#.#", "#####"}, 2, 4, 0, 1},
        {"a tie, revealed beside side B", 20, 20,
         {"#####", "#.#o#", "#.#.#", "#.#.#", "#####"}, 2, 4, 0, 1},
        {"seeds in one region touching a revealed patch", 20, 20,
         {"#######", "#.....#", "#..#..#", "#oo#..#", "#######"}, 3, 2, 0, -1},
    };
    for (auto &c : cases) {
        hiddenField();
        drawField(c.x0, c.y0, c.field);
        numPixelFill = 100;
        expectPlainClaim(c.x0 + c.x, c.y0 + c.y, c.dx, c.dy, c.what);
        if (HasFatalFailure())
            return;
    }
}
