// title_test.cpp — the bitmap font, the scrolling greeting and the title screen.

#include "blit_log.h"
#include "fixture.h"
#include "scripted_rand.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// Loads the pictures before emptying the blit log, so that a test sees only what it draws itself.
// TitleTest builds on the same setup.
struct TextTest : ::testing::Test {
    void SetUp() override
    {
        setUpPictures();
        clearBlits();
    }
};

// The glyph blits onto the display: (glyph number, x, y) each.
struct Glyph {
    int glyph, x, y;
    // Lets EXPECT_EQ compare whole vectors of glyphs, so number, position and drawing order are
    // checked together.
    bool operator==(const Glyph &o) const { return glyph == o.glyph && x == o.x && y == o.y; }
};

// Keeps the blits whose source is the font, in drawing order. The font is one row of cells 16
// pixels wide, so a source x of 528 is glyph 33.
std::vector<Glyph> glyphsDrawn()
{
    std::vector<Glyph> out;
    for (const Blit &b : blitsOnto(Surf_Display))
        if (b.src == Surf_Font)
            out.push_back({b.from.x / 16, b.x, b.y});
    return out;
}

std::ostream &operator<<(std::ostream &os, const Glyph &g)
{
    return os << "{" << g.glyph << " @" << g.x << "," << g.y << "}";
}

// The glyph number is the character's index in fontMap: 0 for the blank, 33 for 'A'. The character
// must be in the map, since strchr gives null otherwise and the subtraction has no meaning.
int glyphNumber(char c)
{
    return (int)(strchr(fontMap, c) - fontMap);
}

} // namespace

TEST_F(TextTest, TheFontPictureHoldsACellForEveryCharacterOfTheMap)
{
    EXPECT_EQ(strlen(fontMap), 59u);
    // One row of 59 cells at 16 pixels each needs 944 pixels; a narrower picture would cut off the
    // last characters of the map.
    EXPECT_GE(Surf_Font->w, 59 * 16);
    EXPECT_GE(Surf_Font->h, 16);
}

TEST_F(TextTest, EveryCharacterAdvancesTheBlankIncluded)
{
    DrawFont(Surf_Display, 30, 20, "LIVES 3");
    std::vector<Glyph> expected;
    const char *text = "LIVES 3";
    for (int i = 0; text[i]; i++)
        expected.push_back({glyphNumber(text[i]), 30 + 16 * i, 20});
    EXPECT_EQ(glyphsDrawn(), expected);
    // The blank is character 5 and is blitted like the others, as glyph 0 at 30 + 5 * 16 = 110.
    EXPECT_EQ(glyphsDrawn()[5].glyph, 0);
    EXPECT_EQ(glyphsDrawn()[5].x, 110);
}

TEST_F(TextTest, DrawingStopsAtTheFirstCharacterWithoutAGlyph)
{
    // A few lowercase letters such as c, h, l and u have glyphs, but 'a' has none, so "AaB" ends
    // after the A and its B is never drawn. The last case holds two bytes above 127, which end the
    // text in the same way.
    struct {
        const char *text;
        std::vector<int> glyphs;
    } cases[] = {
        {"", {}},
        {"aB", {}},
        {"AaB", {33}},
        {"ch", {3, 4}},
        {"lu", {6, 10}},
        {"A\xC3\x84Z", {33}},
    };
    for (auto &c : cases) {
        clearBlits();
        DrawFont(Surf_Display, 0, 0, c.text);
        std::vector<int> got;
        for (const Glyph &g : glyphsDrawn())
            got.push_back(g.glyph);
        EXPECT_EQ(got, c.glyphs) << c.text;
    }
}

TEST_F(TextTest, CentringCountsTwentyCellsAcrossTheScreen)
{
    // The start is (320 - 16 * length) / 2: 9 characters give 88, and 21 give -8, so a text too
    // long hangs over both edges alike. The centred rows pass no y; 112 is (240 - 16) / 2, which
    // DrawFontCentred must find itself.
    struct {
        const char *text;
        int y, x;
        bool centred;
    } cases[] = {
        {"GAME OVER", 112, 88, true},
        {"PLEASE WAIT...", 112, 48, true},
        {"100%", 140, 128, false},
        {"ABCDEFGHIJKLMNOPQRST", 140, 0, false},
        {"ABCDEFGHIJKLMNOPQRSTU", 140, -8, false},
    };
    for (auto &c : cases) {
        clearBlits();
        if (c.centred)
            DrawFontCentred(Surf_Display, c.text);
        else
            DrawFontCentredX(Surf_Display, c.y, c.text);
        std::vector<Glyph> got = glyphsDrawn();
        // The whole text must be blitted, even the cell that starts left of the screen. Stopping
        // here also keeps got[0] from being read when nothing was drawn.
        ASSERT_EQ(got.size(), strlen(c.text)) << c.text;
        EXPECT_EQ(got[0].x, c.x) << c.text;
        EXPECT_EQ(got[0].y, c.y) << c.text;
    }
}

TEST_F(TextTest, AFailedGlyphBlitIsReportedAndTheOthersAreStillTried)
{
    SDL_Surface *font = Surf_Font;
    // Without a source surface each blit fails, so two characters must give two identical lines.
    Surf_Font = nullptr;
    testing::internal::CaptureStderr();
    DrawFont(Surf_Display, 0, 0, "AB");
    std::string err = testing::internal::GetCapturedStderr();
    // Put back before the check, because the other tests draw with the same global font.
    Surf_Font = font;
    std::string line = std::string("BlitSurface error: ") + SDL_GetError() + "\n";
    EXPECT_EQ(err, line + line);
}

// The scroller's position carries on between calls, so its walk is one test.
TEST_F(TextTest, TheGreetingScrollsAPixelACallAndWrapsToItsStart)
{
    // The length sets the period of the scroller: 321 characters of 16 pixels make 5136 calls.
    // Every character needs a glyph, as DrawFont would otherwise stop in the middle of the
    // greeting.
    ASSERT_EQ(strlen(message), 321u);
    for (const char *c = message; *c; c++)
        ASSERT_NE(strchr(fontMap, *c), nullptr) << "no glyph for '" << *c << "'";

    // Makes one drawMessage call itself, so each use counts as a step of the walk. It checks the
    // leftmost cell and returns all of them.
    auto cells = [](int expectFirstX, int expectFirstChar) {
        clearBlits();
        drawMessage();
        std::vector<Glyph> got = glyphsDrawn();
        EXPECT_EQ(got.at(0).x, expectFirstX);
        EXPECT_EQ(got.at(0).y, 200);
        EXPECT_EQ(got.at(0).glyph, glyphNumber(message[expectFirstChar]));
        return got;
    };

    // Call 1 expects the scroller at its very start, so nothing may have moved it earlier in this
    // process. Twenty cells fill the width exactly, the last at 19 * 16 = 304.
    std::vector<Glyph> first = cells(0, 0);
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(first.back().x, 304);
    std::vector<Glyph> second = cells(-1, 0);
    // One pixel further left, a 21st cell is needed to fill the gap at the right edge, at -1 + 20
    // * 16 = 319.
    EXPECT_EQ(second.size(), 21u);
    EXPECT_EQ(second.back().x, 319);
    // Calls 3 to 16, which use up the first character's 16 pixels.
    for (int i = 2; i < 16; i++)
        drawMessage();
    cells(0, 1); // the 17th call starts with the second character

    // Brings the total to 5120 calls, or 320 whole characters, so the next call starts with the
    // character at index 320.
    for (int i = 17; i < 320 * 16; i++)
        drawMessage();
    // The last full stop is first; the text goes on with its own beginning.
    std::vector<Glyph> last = cells(0, 320);
    ASSERT_EQ(last.size(), 20u);
    for (int i = 1; i < 20; i++)
        EXPECT_EQ(last[i].glyph, glyphNumber(message[i - 1])) << i;
    // Fifteen calls finish the last character's 16 pixels and complete the round of 5136.
    for (int i = 1; i < 16; i++)
        drawMessage();
    cells(0, 0); // 5136 calls in all: back at the start
}

// --- The title screen ------------------------------------------------------------------------

namespace {

struct TitleTest : TextTest {
    std::vector<Blit> frameOf(SDL_Surface *sheet)
    {
        std::vector<Blit> out;
        for (const Blit &b : blitsOnto(Surf_Display))
            if (b.src == sheet)
                out.push_back(b);
        return out;
    }
    // The animation frame the last RenderMenu showed.
    int girlFrame()
    {
        std::vector<Blit> b = frameOf(Surf_FarmGirl);
        EXPECT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].x, 28);
        EXPECT_EQ(b[0].y, 21);
        EXPECT_EQ(b[0].from.w, 264);
        EXPECT_EQ(b[0].from.h, 198);
        // The sheet holds ten frames of 264 x 198 to a row, so the column is the units digit of
        // the frame and the row its tens: x 1320 and y 792 are column 5 of row 4, frame 45.
        return b[0].from.x / 264 + 10 * (b[0].from.y / 198);
    }
    // Sets the clock first, since the animation steps by the tick it finds, and empties the log so
    // that girlFrame sees a single picture.
    int render(Uint32 at)
    {
        setTicks(at);
        clearBlits();
        RenderMenu();
        return girlFrame();
    }
};

} // namespace

// The animation's frame and direction carry on between calls, so its walk is one test.
TEST_F(TitleTest, TheAnimationPlaysForwardsHoldsAndPlaysBack)
{
    Uint32 t = 1;
    EXPECT_EQ(render(t), 1) << "the first call steps at once";
    EXPECT_EQ(render(t + 50), 1) << "the next step is due after 50 ms";
    int frame = 1;
    // A step is due only when more than 50 ms have passed, so strides of 51 move the animation one
    // frame per call.
    for (t += 51; frame < 78; t += 51) {
        frame = render(t);
        if (frame == 45) {
            std::vector<Blit> b = frameOf(Surf_FarmGirl);
            EXPECT_EQ(b[0].from.x, 1320);
            EXPECT_EQ(b[0].from.y, 792);
        }
    }
    std::vector<Blit> b = frameOf(Surf_FarmGirl);
    EXPECT_EQ(b[0].from.x, 2112);
    EXPECT_EQ(b[0].from.y, 1386);
    // The loop adds 51 once more after the call that showed frame 78, so the tick of that call is
    // one stride back.
    Uint32 reached = t - 51;
    EXPECT_EQ(render(reached + 500), 78) << "frame 78 is held for 500 ms";
    EXPECT_EQ(render(reached + 501), 77) << "then it plays back";
}

TEST_F(TitleTest, LayersAreBlackPictureLogoMenuAndScroller)
{
    render(1);
    std::vector<Blit> all = blitsOnto(Surf_Display);
    // Picture, logo, three menu lines and at least one glyph of the scroller make six. The list
    // begins with the picture, so the black ground is not checked here.
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(all[0].src, Surf_FarmGirl);
    EXPECT_EQ(all[1].src, Surf_Logo);
    EXPECT_TRUE(all[1].wholeSource);
    EXPECT_EQ(all[1].x, 0);
    EXPECT_EQ(all[1].y, 60);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(all[2 + i].src, Surf_Text);
    for (size_t i = 5; i < all.size(); i++)
        EXPECT_EQ(all[i].src, Surf_Font);
}

TEST_F(TitleTest, TheSelectedMenuLineTrembles)
{
    struct {
        int index, shake;
        int x[3];
    } cases[] = {{1, -3, {40, 37, 40}}, {0, 2, {42, 40, 40}}, {2, 0, {40, 40, 40}}};
    // Only the selected line is moved, by menu_shake from x 40: index 1 with -3 puts the middle
    // line at 37 and leaves the others.
    for (auto &c : cases) {
        menu_index = c.index;
        menu_shake = c.shake;
        render(1);
        std::vector<Blit> lines = frameOf(Surf_Text);
        ASSERT_EQ(lines.size(), 3u);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(lines[i].x, c.x[i]) << "line " << i;
            EXPECT_EQ(lines[i].y, 100 + 20 * i);
            // The lines lie 11 pixels apart in the text sheet but are 10 high, so a row between
            // them is never copied.
            EXPECT_EQ(lines[i].from.y, 11 * i);
            EXPECT_EQ(lines[i].from.w, 133);
            EXPECT_EQ(lines[i].from.h, 10);
        }
    }
    // Both are globals of the game, so they go back to 0 for whatever test renders the menu next.
    menu_index = 0;
    menu_shake = 0;
}
