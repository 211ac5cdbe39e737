// screens_test.cpp — the animated sprites (boss, henchmen, marker) and the game screens.
//
// Most tests draw with sheets of the test's own: every cell of a sheet is one solid 16-bit
// value, 0xS000 + cell number with S naming the sheet, and row r of the test's background holds
// 0x5000 + r. A pixel of the display thus tells which sheet and cell or which picture row put it
// there. The blit log tells which cell was asked for and where, clipped or not. The last tests
// use the pictures of the ready data folder.

#include "blit_log.h"
#include "fixture.h"
#include "scripted_rand.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum { BOSS = 1, HENCHMAN = 2, PLAYER = 3, FONT = 4, PICTURE = 5 };
const Uint16 UNTOUCHED = 0x0123; // what the display holds before a test draws

// A 16-bit surface in the display's format.
SDL_Surface *makeSurface(int w, int h)
{
    SDL_PixelFormat *f = Surf_Display->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, f->Rmask, f->Gmask, f->Bmask, 0);
}

// A sheet of w x h cells, each filled with 0xS000 + its number counted row by row.
SDL_Surface *makeSheet(int sheet, int w, int h, int cellW, int cellH)
{
    SDL_Surface *s = makeSurface(w, h);
    int perRow = w / cellW;
    for (int row = 0; row < h / cellH; row++)
        for (int col = 0; col < perRow; col++) {
            SDL_Rect cell = {(Sint16)(col * cellW), (Sint16)(row * cellH), (Uint16)cellW, (Uint16)cellH};
            SDL_FillRect(s, &cell, (Uint32)((sheet << 12) + row * perRow + col));
        }
    return s;
}

// A background picture whose row r holds 0x5000 + r.
SDL_Surface *makePicture(int h)
{
    SDL_Surface *s = makeSurface(320, h);
    for (int r = 0; r < h; r++) {
        SDL_Rect row = {0, (Sint16)r, 320, 1};
        SDL_FillRect(s, &row, (Uint32)((PICTURE << 12) + r));
    }
    return s;
}

// The raw pixel of the display at (x, y).
Uint16 shown(int x, int y)
{
    return ((Uint16 *)Surf_Display->pixels)[y * Surf_Display->pitch / 2 + x];
}

// The sheet a display pixel comes from (0 when none of ours).
int sheetOf(Uint16 pixel)
{
    return pixel >> 12;
}

// A copy of every pixel of the display.
std::vector<Uint16> displayPixels()
{
    std::vector<Uint16> all;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            all.push_back(shown(x, y));
    return all;
}

// A text as the font's blits drew it: the characters and the first glyph's corner.
struct Text {
    std::string text;
    int x, y;
    bool operator==(const Text &o) const { return text == o.text && x == o.x && y == o.y; }
};

// Prints a text for failure messages.
std::ostream &operator<<(std::ostream &os, const Text &t)
{
    return os << "\"" << t.text << "\" @" << t.x << "," << t.y;
}

// The texts drawn onto the display since the last clearBlits: runs of glyph blits 16 pixels
// apart on one row.
std::vector<Text> textsDrawn()
{
    std::vector<Text> texts;
    for (const Blit &b : blitsOnto(Surf_Display)) {
        if (b.src != Surf_Font)
            continue;
        char c = fontMap[b.from.x / 16];
        if (!texts.empty()) {
            Text &last = texts.back();
            if (last.y == b.y && last.x + 16 * (int)last.text.size() == b.x) {
                last.text += c;
                continue;
            }
        }
        texts.push_back({std::string(1, c), b.x, b.y});
    }
    return texts;
}

// The blits of one sheet onto the display since the last clearBlits.
std::vector<Blit> blitsOf(SDL_Surface *sheet)
{
    std::vector<Blit> of;
    for (const Blit &b : blitsOnto(Surf_Display))
        if (b.src == sheet)
            of.push_back(b);
    return of;
}

// A source cell's corner.
struct Cell {
    int x, y;
    bool operator==(const Cell &o) const { return x == o.x && y == o.y; }
    bool operator!=(const Cell &o) const { return !(*this == o); }
};

// Prints a cell for failure messages.
std::ostream &operator<<(std::ostream &os, const Cell &c)
{
    return os << "(" << c.x << "," << c.y << ")";
}

// The draw calls of the three sprites at fixed places; one henchman alive.
void drawBoss() { DrawBoss(200, 150); }
void drawOneHenchman()
{
    henchmen[0] = {100, 100, 0, 0};
    ActiveHench = 1;
    renderHenchmen();
}
void drawPlayer() { DrawPlayer(100, 100); }

// One animated sprite: its sheet, cell size, cells per row, frame count and a draw call.
struct Sprite {
    const char *name;
    SDL_Surface **sheet;
    int cellW, cellH, perRow, frames;
    void (*draw)();
};

const Sprite sprites[] = {
    {"boss", &Surf_Boss, 128, 126, 4, 16, drawBoss},
    {"henchman", &Surf_Henchman, 30, 60, 7, 33, drawOneHenchman},
    {"player", &Surf_Player, 35, 34, 4, 16, drawPlayer},
};

// Draws the sprite once and returns the cell it blitted, checking it was one whole cell.
Cell cellShown(const Sprite &s)
{
    clearBlits();
    s.draw();
    std::vector<Blit> b = blitsOf(*s.sheet);
    EXPECT_EQ(b.size(), 1u) << s.name;
    if (b.empty())
        return {-1, -1};
    EXPECT_EQ(b[0].from.w, s.cellW) << s.name;
    EXPECT_EQ(b[0].from.h, s.cellH) << s.name;
    return {b[0].from.x, b[0].from.y};
}

// The frame number of a cell of the sprite's sheet.
int frameOf(const Sprite &s, Cell c)
{
    return c.y / s.cellH * s.perRow + c.x / s.cellW;
}

// The screens with sheets of the test's own; nothing on screen unless a test puts it there.
struct Screens : ::testing::Test {
    SDL_Surface *saved[5];
    SDL_Surface **slots[5] = {&Surf_Font, &Surf_Boss, &Surf_Henchman, &Surf_Player, &Surf_Background};

    void SetUp() override
    {
        setUpPlayfield();
        for (int i = 0; i < 5; i++)
            saved[i] = *slots[i];
        Surf_Font = makeSheet(FONT, 944, 16, 16, 16);
        Surf_Boss = makeSheet(BOSS, 512, 504, 128, 126);
        Surf_Henchman = makeSheet(HENCHMAN, 210, 300, 30, 60);
        Surf_Player = makeSheet(PLAYER, 140, 136, 35, 34);
        Surf_Background = makePicture(240);
        fillField(colour_reveal);
        ActiveHench = 0;
        active_particles = 0;
        invinsibleUntil = 0;
        playerAnimSpeed = 50;
        lives = 3;
        dispPercent = 0;
        level = 1;
        backy = 0.0f;
        // Sprites far off the screen, clipped away entirely.
        playerx = playery = -200;
        bossx = bossy = -1000;
        SDL_FillRect(Surf_Display, nullptr, UNTOUCHED);
        advanceTicks(100000);
        clearBlits();
        resetRand();
    }

    void TearDown() override
    {
        for (int i = 0; i < 5; i++) {
            SDL_FreeSurface(*slots[i]);
            *slots[i] = saved[i];
        }
    }
};

// Checks, in a run of the program of its own, what the first draws of the run show: every
// clock steps at its first call, and the marker's alpha climbs from there. Exits 0 when all
// holds, else 1 with the differences on standard error.
void firstDrawsOfTheRun()
{
    int wrong = 0;
    auto expectCell = [&](const Sprite &s, Cell want) {
        Cell got = cellShown(s);
        if (got != want) {
            fprintf(stderr, "%s: first cell (%d,%d), not (%d,%d)\n", s.name, got.x, got.y, want.x, want.y);
            wrong++;
        }
    };
    invinsibleUntil = 1;
    expectCell(sprites[0], {128, 0});
    expectCell(sprites[1], {30, 0});
    expectCell(sprites[2], {35, 0});

    std::vector<int> want;
    for (int a = 10; a <= 250; a += 10)
        want.push_back(a);
    for (int a = 5; a <= 245; a += 10)
        want.push_back(a);
    want.push_back(0);
    want.push_back(10);
    for (size_t i = 0; i < want.size(); i++) {
        if (i > 0) {
            advanceTicks(51);
            DrawPlayer(100, 100);
        }
        int alpha = Surf_Player->format->alpha;
        if (alpha != want[i]) {
            fprintf(stderr, "alpha at step %zu is %d, not %d\n", i + 1, alpha, want[i]);
            wrong++;
        }
    }
    _exit(wrong ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sprite animation
// ---------------------------------------------------------------------------------------------

TEST_F(Screens, EveryClockStepsAtItsFirstCallOfTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstDrawsOfTheRun(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Screens, EachSpriteRunsThroughItsCellsRowByRow)
{
    struct {
        int sprite, frame;
        Cell cell;
    } cases[] = {
        {0, 1, {128, 0}},   {0, 4, {0, 126}},   {0, 5, {128, 126}}, {0, 15, {384, 378}},
        {1, 6, {180, 0}},   {1, 7, {0, 60}},    {1, 13, {180, 60}}, {1, 28, {0, 240}},
        {1, 32, {120, 240}},
        {2, 3, {105, 0}},   {2, 4, {0, 34}},    {2, 7, {105, 34}},  {2, 15, {105, 102}},
    };
    for (int i = 0; i < 3; i++) {
        const Sprite &s = sprites[i];
        std::vector<Cell> cycle;
        for (int step = 0; step < 2 * s.frames + 1; step++) {
            advanceTicks(100);
            cycle.push_back(cellShown(s));
        }
        // Frame 0 is the sheet's first cell; the run is read from where it was first shown.
        size_t zero = 0;
        while (zero < cycle.size() && cycle[zero] != Cell{0, 0})
            zero++;
        ASSERT_LT(zero, (size_t)s.frames) << s.name << " never shows its first cell";
        EXPECT_EQ(cycle[zero + s.frames], (Cell{0, 0})) << s.name << " has " << s.frames << " frames";
        for (int f = 1; f < s.frames; f++)
            EXPECT_NE(cycle[zero + f], (Cell{0, 0})) << s.name << " returns to its first cell early";
        for (auto c : cases) {
            if (c.sprite != i)
                continue;
            EXPECT_EQ(cycle[zero + c.frame], c.cell) << s.name << " frame " << c.frame;
        }
    }
}

TEST_F(Screens, ASpriteStepsOnceItsPeriodHasPassedAndNeverCatchesUp)
{
    for (const Sprite &s : sprites) {
        advanceTicks(100);
        Cell first = cellShown(s);
        advanceTicks(50);
        EXPECT_EQ(cellShown(s), first) << s.name << ": the step is due only after 50 ms";
        advanceTicks(1);
        Cell second = cellShown(s);
        EXPECT_EQ(frameOf(s, second), (frameOf(s, first) + 1) % s.frames) << s.name;
        advanceTicks(10000);
        Cell third = cellShown(s);
        EXPECT_EQ(frameOf(s, third), (frameOf(s, second) + 1) % s.frames) << s.name << " caught up";
    }
}

TEST_F(Screens, TheMarkersPeriodIsTheOneInForceAtItsStep)
{
    const Sprite &player = sprites[2];
    playerAnimSpeed = 15;
    advanceTicks(100);
    Cell first = cellShown(player);
    playerAnimSpeed = 50;
    advanceTicks(15);
    EXPECT_EQ(cellShown(player), first);
    advanceTicks(1);
    Cell second = cellShown(player);
    EXPECT_EQ(frameOf(player, second), (frameOf(player, first) + 1) % 16);
    advanceTicks(50);
    EXPECT_EQ(cellShown(player), second);
    advanceTicks(1);
    EXPECT_EQ(frameOf(player, cellShown(player)), (frameOf(player, second) + 1) % 16);
}

TEST_F(Screens, TheHenchmenClockRunsAlsoWithNoHenchmanAlive)
{
    const Sprite &henchman = sprites[1];
    advanceTicks(100);
    Cell first = cellShown(henchman);
    ActiveHench = 0;
    advanceTicks(100);
    clearBlits();
    renderHenchmen();
    EXPECT_TRUE(blitsOnto(Surf_Display).empty());
    advanceTicks(100);
    EXPECT_EQ(frameOf(henchman, cellShown(henchman)), (frameOf(henchman, first) + 2) % 33);
}

TEST_F(Screens, SpritesAreDrawnAtTheirOffsetsWithTheHenchmansTruncations)
{
    struct {
        const char *what;
        SDL_Surface **sheet;
        float x, y;
        int screenX, screenY;
    } cases[] = {
        {"boss", &Surf_Boss, 200, 150, 136, 87},
        {"boss", &Surf_Boss, 0, 0, -64, -63},
        {"boss", &Surf_Boss, 320, 240, 256, 177},
        {"henchman", &Surf_Henchman, 100.0f, 100.0f, 85, 50},
        {"henchman", &Surf_Henchman, 10.5f, 100.0f, -4, 50},  // -4.5 truncates toward zero
        {"henchman", &Surf_Henchman, 14.5f, 49.5f, 0, 0},
        {"henchman", &Surf_Henchman, 319.0f, 239.0f, 304, 189},
        // 1e-8 - 15 is -15 in single precision; 1e-8 - 50 stays above -50 in double.
        {"henchman", &Surf_Henchman, 1e-8f, 1e-8f, -15, -49},
        {"player", &Surf_Player, 100, 100, 83, 83},
        {"player", &Surf_Player, 0, 0, -17, -17},
    };
    for (auto c : cases) {
        clearBlits();
        if (*c.sheet == Surf_Boss) {
            DrawBoss((int)c.x, (int)c.y);
        } else if (*c.sheet == Surf_Henchman) {
            henchmen[0] = {c.x, c.y, 0, 0};
            ActiveHench = 1;
            renderHenchmen();
        } else {
            DrawPlayer((int)c.x, (int)c.y);
        }
        std::vector<Blit> b = blitsOf(*c.sheet);
        ASSERT_EQ(b.size(), 1u) << c.what;
        EXPECT_EQ(b[0].x, c.screenX) << c.what << " at " << c.x << "," << c.y;
        EXPECT_EQ(b[0].y, c.screenY) << c.what << " at " << c.x << "," << c.y;
    }
}

TEST_F(Screens, EveryLiveHenchmanShowsTheSameFrame)
{
    henchmen[0] = {50, 100, 1, 0};
    henchmen[1] = {150, 120, 0, 1};
    henchmen[2] = {250, 140, -1, 0};
    henchmen[3] = {300, 200, 0, -1}; // beyond the live count
    ActiveHench = 3;
    renderHenchmen();
    std::vector<Blit> b = blitsOf(Surf_Henchman);
    ASSERT_EQ(b.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(b[i].x, (int)henchmen[i].x - 15);
        EXPECT_EQ(b[i].y, (int)henchmen[i].y - 50);
        EXPECT_EQ(b[i].from.x, b[0].from.x);
        EXPECT_EQ(b[i].from.y, b[0].from.y);
    }
}

TEST_F(Screens, TheMarkerBlinksOnlyWhileInvincibleAndItsFadeRunsOnRegardless)
{
    // Not invincible: opaque, whatever the fade holds.
    for (int until : {0, -5}) {
        invinsibleUntil = until;
        for (int step = 0; step < 3; step++) {
            advanceTicks(51);
            DrawPlayer(100, 100);
            EXPECT_EQ(Surf_Player->format->alpha, 255) << until;
            EXPECT_TRUE(Surf_Player->flags & SDL_SRCALPHA);
        }
    }
    // Invincible: each step raises the alpha by 10, modulo 255.
    invinsibleUntil = (int)SDL_GetTicks() + 100000;
    std::vector<int> alphas;
    for (int step = 0; step < 60; step++) {
        advanceTicks(51);
        DrawPlayer(100, 100);
        EXPECT_TRUE(Surf_Player->flags & SDL_SRCALPHA);
        alphas.push_back(Surf_Player->format->alpha);
    }
    bool wrapped = false;
    for (size_t i = 1; i < alphas.size(); i++) {
        EXPECT_EQ(alphas[i], (alphas[i - 1] + 10) % 255) << "step " << i;
        wrapped |= alphas[i - 1] == 250 && alphas[i] == 5;
    }
    EXPECT_TRUE(wrapped) << "250 is followed by 5";

    // A call between steps keeps the alpha; the steps taken while opaque still count.
    int last = alphas.back();
    DrawPlayer(100, 100);
    EXPECT_EQ(Surf_Player->format->alpha, last);
    invinsibleUntil = 0;
    for (int step = 0; step < 3; step++) {
        advanceTicks(51);
        DrawPlayer(100, 100);
    }
    invinsibleUntil = 1;
    advanceTicks(51);
    DrawPlayer(100, 100);
    EXPECT_EQ(Surf_Player->format->alpha, (last + 40) % 255);
}

// ---------------------------------------------------------------------------------------------
// The play screen
// ---------------------------------------------------------------------------------------------

TEST_F(Screens, ThePlayScreenLayersPictureFieldHenchmenMarkerParticlesBossAndTexts)
{
    hline(0, 9, 205, colour_hide);
    put_pixel16(5, 230, colour_track);
    henchmen[0] = {100, 150, 0, 0}; // cell at 85..114 x 100..159
    ActiveHench = 1;
    playerx = 110, playery = 130; // cell at 93..127 x 113..146
    bossx = 250, bossy = 60;      // cell at 186..313 x -3..122
    particles[0] = {100, 120, 0, 0.0, 0, 255, 0}; // on henchman and marker
    particles[1] = {200, 100, 0, 0.0, 0, 255, 0}; // under the boss
    active_particles = 2;
    dispPercent = 42;
    Uint16 green = (Uint16)SDL_MapRGB(Surf_Display->format, 0, 255, 0);

    Render();

    EXPECT_EQ(shown(5, 5), (PICTURE << 12) + 5) << "the picture shows through claimed ground";
    EXPECT_EQ(shown(5, 205), colour_hide);
    EXPECT_EQ(shown(5, 230), colour_track);
    EXPECT_EQ(sheetOf(shown(86, 101)), HENCHMAN);
    EXPECT_EQ(sheetOf(shown(95, 115)), PLAYER) << "the marker covers the henchman";
    EXPECT_EQ(shown(100, 120), green) << "particles cover the marker";
    EXPECT_EQ(sheetOf(shown(200, 100)), BOSS) << "the boss covers the particles";
    EXPECT_EQ(sheetOf(shown(241, 21)), FONT) << "the percentage lies above the boss";
    EXPECT_EQ(sheetOf(shown(31, 21)), FONT);
    EXPECT_EQ(textsDrawn(), (std::vector<Text>{{"42%", 240, 20}, {"LIVES 3", 30, 20}}));
}

TEST_F(Screens, ThePercentageTremblesMoreAsTheLevelsEndComesNear)
{
    // 2519 leaves a - 1 for every a from 1 to 9, so 0 and 2519 give the ends of the range.
    struct {
        int shown, low, high;
    } cases[] = {
        {66, 0, 0},   {67, -1, 0},  {68, -1, 0}, {69, -1, 1}, {70, -1, 1}, {71, -2, 1},
        {72, -2, 1},  {73, -2, 2},  {74, -2, 2}, {75, -3, 2}, {76, -3, 2}, {77, -3, 3},
        {78, -3, 3},  {79, -4, 3},  {80, -4, 3}, {81, -4, 4},
    };
    for (auto c : cases) {
        dispPercent = c.shown;
        std::string text = std::to_string(c.shown) + "%";
        for (bool lowFirst : {true, false}) {
            resetRand();
            scriptRand({lowFirst ? 0 : 2519, lowFirst ? 2519 : 0});
            clearBlits();
            Render();
            EXPECT_EQ(randCalls(), 2) << c.shown;
            int x = 240 + (lowFirst ? c.low : c.high), y = 20 + (lowFirst ? c.high : c.low);
            ASSERT_FALSE(textsDrawn().empty());
            EXPECT_EQ(textsDrawn()[0], (Text{text, x, y})) << "x is drawn first";
        }
    }
}

TEST_F(Screens, UpTo65PercentThePercentageStandsStillAndDrawsNoNumber)
{
    for (int percent : {0, 42, 65}) {
        resetRand();
        clearBlits();
        dispPercent = percent;
        Render();
        EXPECT_EQ(randCalls(), 0) << percent;
        ASSERT_FALSE(textsDrawn().empty());
        EXPECT_EQ(textsDrawn()[0], (Text{std::to_string(percent) + "%", 240, 20}));
    }
}

TEST_F(Screens, StatusTextsShowWhatFitsTheirBuffers)
{
    struct {
        int shown, lives;
        const char *percentText, *livesText;
    } cases[] = {
        {42, 3, "42%", "LIVES 3"},          {100, 999, "100%", "LIVES 999"},
        {0, 1000, "0%", "LIVES 999"},       {7, 5000, "7%", "LIVES 999"},
        {7, INT_MAX, "7%", "LIVES 999"},    {1234, -100, "999%", "LIVES -99"},
    };
    for (auto c : cases) {
        dispPercent = c.shown;
        lives = c.lives;
        for (void (*screen)() : {Render, RenderLevelOver}) {
            resetRand();
            clearBlits();
            screen();
            EXPECT_STREQ(livesStr, c.livesText);
            EXPECT_STREQ(percentStr, c.percentText);
            bool percentShown = false, livesShown = false;
            for (const Text &t : textsDrawn()) {
                percentShown |= t.text == c.percentText;
                livesShown |= t.text == c.livesText;
            }
            EXPECT_TRUE(percentShown) << c.percentText;
            EXPECT_TRUE(livesShown) << c.livesText;
        }
    }
}

TEST_F(Screens, AMissingPictureLeavesTheScreensBlackBehindTheField)
{
    SDL_FreeSurface(Surf_Background);
    Surf_Background = nullptr;
    backy = 0.0f;
    for (void (*screen)() : {Render, RenderStart, RenderLevelOver}) {
        SDL_FillRect(Surf_Display, nullptr, UNTOUCHED);
        screen();
        EXPECT_EQ(shown(5, 5), 0);
        EXPECT_EQ(shown(319, 239), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The level start, level-over and game-over screens
// ---------------------------------------------------------------------------------------------

TEST_F(Screens, TheStartScreenShowsTheLevelsNumberAndNameCentredOverItsStartingArea)
{
    struct {
        int level;
        const char *name;
        std::vector<Text> texts;
    } cases[] = {
        {10, "KNOW WHAT YOU'RE NOT", {{"LEVEL 10", 96, 112}, {"KNOW WHAT YOU'RE NOT", 0, 140}}},
        {1, "WHO AM I?", {{"LEVEL 1", 104, 112}, {"WHO AM I?", 88, 140}}},
        {1000, "", {{"LEVEL 999", 88, 112}}},
    };
    fillField(colour_hide);
    for (int y = 10; y <= 50; y++)
        hline(10, 50, y, colour_reveal);
    // Sprites and particles where they would show: the start screen draws none of them.
    henchmen[0] = {200, 200, 0, 0};
    ActiveHench = 1;
    playerx = 250, playery = 200;
    bossx = 160, bossy = 60;
    particles[0] = {20, 20, 0, 0.0, 0, 255, 0};
    active_particles = 1;
    for (auto &c : cases) {
        level = c.level;
        strcpy(lvlName, c.name);
        clearBlits();
        RenderStart();
        EXPECT_EQ(textsDrawn(), c.texts) << c.level;
        std::vector<Blit> b = blitsOnto(Surf_Display);
        ASSERT_GE(b.size(), 2u);
        EXPECT_TRUE(b[0].src == Surf_Background && b[0].wholeSource && b[0].x == 0 && b[0].y == 0);
        EXPECT_TRUE(b[1].src == Surf_Reveal && b[1].wholeSource && b[1].x == 0 && b[1].y == 0);
        for (size_t i = 2; i < b.size(); i++)
            EXPECT_EQ(b[i].src, Surf_Font) << "only texts over the field";
        EXPECT_EQ(shown(20, 20), (PICTURE << 12) + 20);
        EXPECT_EQ(shown(100, 200), colour_hide);
    }
}

TEST_F(Screens, TheLevelOverScreenShowsThePannedPictureFromRowTruncatedBacky)
{
    SDL_FreeSurface(Surf_Background);
    Surf_Background = makePicture(480);
    fillField(colour_hide); // the field is not drawn here
    struct {
        float backy;
        int firstRow;
    } cases[] = {{12.7f, 12}, {0.0f, 0}, {-0.5f, 0}, {0.5f, 0}, {239.5f, 239}, {240.0f, 240}};
    for (auto c : cases) {
        backy = c.backy;
        RenderLevelOver();
        for (int y = 0; y < 240; y++)
            ASSERT_EQ(shown(0, y), (PICTURE << 12) + c.firstRow + y) << "backy " << c.backy << " row " << y;
    }
}

TEST_F(Screens, TheLevelOverScreenPraisesThenShowsFireworksPercentageAndLives)
{
    dispPercent = 85;
    lives = 4;
    backy = 0.0f;
    particles[0] = {81, 113, 0, 0.0, 0, 255, 0}; // on the W of WELL DONE!
    active_particles = 1;
    RenderLevelOver();
    EXPECT_EQ(textsDrawn(), (std::vector<Text>{{"WELL DONE!", 80, 112}, {"85%", 136, 140}, {"LIVES 4", 104, 160}}));
    EXPECT_EQ(shown(81, 113), (Uint16)SDL_MapRGB(Surf_Display->format, 0, 255, 0));
    EXPECT_EQ(sheetOf(shown(82, 113)), FONT);
}

TEST_F(Screens, TheGameOverScreenAddsItsTextToTheFrozenLastFrame)
{
    henchmen[0] = {150, 130, 0, 0};
    ActiveHench = 1;
    playerx = 160, playery = 120;
    bossx = 170, bossy = 110;
    dispPercent = 42;
    Render();
    std::vector<Uint16> before = displayPixels();
    clearBlits();

    RenderGameOver();

    EXPECT_EQ(textsDrawn(), (std::vector<Text>{{"GAME OVER", 88, 112}}));
    EXPECT_EQ(blitsOnto(Surf_Display).size(), 9u) << "nothing but the nine glyphs";
    std::vector<Uint16> after = displayPixels();
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            bool inText = x >= 88 && x < 88 + 9 * 16 && y >= 112 && y < 128;
            if (inText)
                ASSERT_EQ(sheetOf(after[y * 320 + x]), FONT) << x << "," << y;
            else
                ASSERT_EQ(after[y * 320 + x], before[y * 320 + x]) << x << "," << y;
        }
}

TEST_F(Screens, DrawBlitsAWholePictureOnlyWhenBothSurfacesExist)
{
    SDL_Surface *logo = makeSheet(BOSS, 40, 20, 40, 20);
    struct {
        SDL_Surface *dest, *src;
        int result;
    } cases[] = {{Surf_Display, nullptr, 0}, {nullptr, logo, 0}, {nullptr, nullptr, 0}, {Surf_Display, logo, 1}};
    for (auto c : cases) {
        SDL_FillRect(Surf_Display, nullptr, UNTOUCHED);
        clearBlits();
        EXPECT_EQ(Draw(c.dest, c.src, 30, 60), c.result);
        if (c.result == 0) {
            EXPECT_TRUE(blitsOnto(Surf_Display).empty());
            EXPECT_EQ(shown(30, 60), UNTOUCHED);
        } else {
            EXPECT_EQ(sheetOf(shown(30, 60)), BOSS);
            EXPECT_EQ(sheetOf(shown(69, 79)), BOSS);
            EXPECT_EQ(shown(70, 60), UNTOUCHED);
            EXPECT_EQ(shown(29, 60), UNTOUCHED);
        }
    }
    SDL_FreeSurface(logo);
}

// ---------------------------------------------------------------------------------------------
// With the pictures of the ready data folder
// ---------------------------------------------------------------------------------------------

// The game's own pictures, loaded from the ready data folder, over a black background.
struct RealPictures : ::testing::Test {
    SDL_Surface *background = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(access("gfx/atom.bmp", R_OK), 0) << "the data folder is not ready: build gamedata";
        setUpPictures();
        fillField(colour_reveal);
        background = Surf_Background;
        Surf_Background = nullptr;
        ActiveHench = 0;
        active_particles = 0;
        playerx = playery = -200;
        bossx = bossy = -1000;
        lives = 3;
        dispPercent = 42;
        clearBlits();
    }
    void TearDown() override { Surf_Background = background; }
};

TEST_F(RealPictures, TheSpriteSheetsHoldEveryFrame)
{
    EXPECT_GE(Surf_Boss->w, 512);
    EXPECT_GE(Surf_Boss->h, 504);
    EXPECT_GE(Surf_Henchman->w, 210);
    EXPECT_GE(Surf_Henchman->h, 300);
    EXPECT_GE(Surf_Player->w, 140);
    EXPECT_GE(Surf_Player->h, 136);
}

TEST_F(RealPictures, ThePlayScreenShowsTheFontsOwnGlyphsForTheStatus)
{
    Render();
    ASSERT_EQ(Surf_Font->format->BitsPerPixel, 16);
    Uint16 key = (Uint16)Surf_Font->format->colorkey;
    const Uint16 *font = (const Uint16 *)Surf_Font->pixels;
    int fontPitch = Surf_Font->pitch / 2;
    struct {
        const char *text;
        int x, y;
    } texts[] = {{"42%", 240, 20}, {"LIVES 3", 30, 20}};
    for (auto t : texts) {
        int drawn = 0;
        for (int i = 0; t.text[i]; i++) {
            int glyph = (int)(strchr(fontMap, t.text[i]) - fontMap);
            for (int v = 0; v < 16; v++)
                for (int u = 0; u < 16; u++) {
                    Uint16 pixel = font[v * fontPitch + 16 * glyph + u];
                    if (pixel == key)
                        continue;
                    drawn++;
                    ASSERT_EQ(shown(t.x + 16 * i + u, t.y + v), pixel) << t.text << " glyph " << i;
                }
        }
        EXPECT_GT(drawn, 0) << t.text << " has no visible pixel";
    }
}
