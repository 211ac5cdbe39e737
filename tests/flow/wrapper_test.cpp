// wrapper_test.cpp — the display wrapper: the game's picture centred on the 400x240 mode, and
// the desktop mode: its scale settings, its converter and its window.

#include "desktop.h"
#include "game.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

// SDL consults its list of modes before it sets one, also from within SDL_SetVideoMode. The test
// binary's definition wins over SDL's own for SDL itself, so a test can make the display refuse
// every full-screen mode, as a desktop whose driver has none of the size asked for does.
static bool refuseFullScreen;
static int fullScreenRefusals;

extern "C" SDL_Rect **SDL_ListModes(SDL_PixelFormat *format, Uint32 flags)
{
    typedef SDL_Rect **(*ListModesFn)(SDL_PixelFormat *, Uint32);
    static ListModesFn own = (ListModesFn)dlsym(RTLD_NEXT, "SDL_ListModes");
    if (refuseFullScreen && (flags & SDL_FULLSCREEN)) {
        fullScreenRefusals++;
        return nullptr;
    }
    return own ? own(format, flags) : nullptr;
}

namespace {

// The desktop mode's two settings as the game's environment would hold them; null: unset.
static void desktopSettings(const char *scale, const char *fullscreen)
{
    if (scale)
        setenv("PAXTERON_SCALE", scale, 1);
    else
        unsetenv("PAXTERON_SCALE");
    if (fullscreen)
        setenv("PAXTERON_FULLSCREEN", fullscreen, 1);
    else
        unsetenv("PAXTERON_FULLSCREEN");
}

struct WrapperTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    }
    // Every test starts in the console's mode, whatever the environment of the run says, on a display
// that gives every mode asked for.
    void SetUp() override
    {
        desktopSettings(nullptr, nullptr);
        refuseFullScreen = false;
        fullScreenRefusals = 0;
    }
    void TearDown() override { SetUp(); }
};

Uint16 pixelAt(SDL_Surface *s, int x, int y)
{
    return ((Uint16 *)s->pixels)[y * (s->pitch / 2) + x];
}

} // namespace

TEST_F(WrapperTest, SettingTheModeSaysSoAndHandsOutASurfaceOfTheRequestedSize)
{
    testing::internal::CaptureStdout();
    SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, SDL_FULLSCREEN);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrapper SDL_SetVideoMode!\n");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->w, 320);
    EXPECT_EQ(game->h, 240);
    EXPECT_EQ(game->format->BitsPerPixel, 16);
    EXPECT_EQ(game->flags & SDL_HWSURFACE, 0u);
    SDL_Surface *real = SDL_GetVideoSurface();
    ASSERT_NE(real, nullptr);
    EXPECT_NE(real, game);
    EXPECT_EQ(real->w, 400);
    EXPECT_EQ(real->h, 240);
    EXPECT_EQ(real->format->BitsPerPixel, 16);
}

TEST_F(WrapperTest, FlipShowsThePictureCentredAndLeavesTheBandsAlone)
{
    struct {
        int w, h, left;
    } cases[] = {{320, 240, 40}, {400, 240, 0}};
    for (auto c : cases) {
        SDL_Surface *game = SDL_SetVideoMode(c.w, c.h, 16, 0);
        SDL_Surface *real = SDL_GetVideoSurface();
        SDL_FillRect(real, nullptr, 0x1234);
        SDL_FillRect(game, nullptr, 0xF800);
        EXPECT_EQ(SDL_Flip(game), 0);
        EXPECT_EQ(pixelAt(real, c.left, 0), 0xF800) << c.w;
        EXPECT_EQ(pixelAt(real, c.left + c.w - 1, 239), 0xF800) << c.w;
        if (c.left > 0) {
            EXPECT_EQ(pixelAt(real, c.left - 1, 0), 0x1234);
            EXPECT_EQ(pixelAt(real, c.left + c.w, 239), 0x1234);
        }
    }
}

TEST_F(WrapperTest, FreeingOtherSurfacesOrNullLeavesTheScreensAlone)
{
    SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
    SDL_Surface *other = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0, 0, 0, 0);
    SDL_FreeSurface(other);
    SDL_FreeSurface(nullptr);
    SDL_FillRect(game, nullptr, 0x07E0);
    EXPECT_EQ(SDL_Flip(game), 0);
    EXPECT_EQ(pixelAt(SDL_GetVideoSurface(), 40, 0), 0x07E0);
}

// ---------------------------------------------------------------------------------------------
// Desktop mode: the scale settings, the converter, and the wrapper with PAXTERON_SCALE set.
// ---------------------------------------------------------------------------------------------

TEST(DesktopScale, ASettingIsOneToEightOrAutoAndNothingElse)
{
    struct {
        const char *setting;
        int scale;
    } cases[] = {{nullptr, 0}, {"", 0},    {"1", 1},   {"3", 3},    {"8", 8},    {"auto", 4},
                 {"0", -1},    {"9", -1},  {"10", -1}, {"03", -1},  {" 3", -1},  {"3 ", -1},
                 {"-2", -1},   {"x", -1},  {"AUTO", -1}, {"auto4", -1}};
    for (auto c : cases)
        EXPECT_EQ(scaleSetting(c.setting, 1920, 1080), c.scale) << (c.setting ? c.setting : "(unset)");
}

TEST(DesktopScale, AutoIsTheLargestWindowThatLeavesRoomForAFrameAndAPanel)
{
    struct {
        int w, h, scale;
    } cases[] = {{1920, 1080, 4}, {1920, 1200, 4}, {2560, 1440, 5}, {3840, 2160, 8}, {7680, 4320, 8},
                 {1366, 768, 2},  {1280, 1024, 3}, {1280, 800, 2},  {1024, 768, 2},  {800, 600, 2},
                 {640, 480, 1},   {320, 240, 1},   {0, 0, 1}};
    for (auto c : cases)
        EXPECT_EQ(autoScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(DesktopScale, TheWholeScreenTakesTheLargestScaleThatFits)
{
    struct {
        int w, h, scale;
    } cases[] = {{1920, 1080, 4}, {1280, 960, 4}, {1279, 960, 3}, {1280, 959, 3},
                 {3840, 2160, 9}, {320, 240, 1},  {200, 100, 1}};
    for (auto c : cases)
        EXPECT_EQ(largestScale(c.w, c.h, 320, 240), c.scale) << c.w << "x" << c.h;
}

namespace {

// A pixel of any 16-, 24- or 32-bit surface, as SDL stores it.
Uint32 anyPixel(SDL_Surface *s, int x, int y)
{
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 2:
        return *(const Uint16 *)p;
    case 3:
        return SDL_BYTEORDER == SDL_LIL_ENDIAN ? (Uint32)(p[0] | p[1] << 8 | p[2] << 16)
                                               : (Uint32)(p[2] | p[1] << 8 | p[0] << 16);
    default:
        return *(const Uint32 *)p;
    }
}

// A pixel of a game picture (16 bits).
Uint16 &gamePixel(SDL_Surface *s, int x, int y)
{
    return ((Uint16 *)((Uint8 *)s->pixels + y * s->pitch))[x];
}

// The plain conversion of one game pixel (5-6-5) into a format, one pixel at a time: each
// channel's bits moved to the top of a byte with the low bits 0 (as SDL converts the console's
// screen for a display), then mapped.
Uint32 referencePixel(Uint16 p, SDL_PixelFormat *f)
{
    return SDL_MapRGB(f, (Uint8)((p >> 11) << 3), (Uint8)(((p >> 5) & 63) << 2), (Uint8)((p & 31) << 3));
}

// The destination formats the converter serves: the usual 32-, 24- and 16-bit display layouts.
struct Format {
    const char *name;
    int bpp;
    Uint32 r, g, b, a;
};
const Format kFormats[] = {
    {"xrgb8888", 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {"xbgr8888", 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {"argb8888", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {"rgb888", 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {"bgr888", 24, 0xFF, 0xFF00, 0xFF0000, 0},
    {"rgb565", 16, 0xF800, 0x07E0, 0x001F, 0},
    {"bgr565", 16, 0x001F, 0x07E0, 0xF800, 0},
    {"rgb555", 16, 0x7C00, 0x03E0, 0x001F, 0},
};

// Every 16-bit value once in any 65536 pixels in a row (an odd multiplier permutes them).
Uint16 everyValue(int i) { return (Uint16)(i * 40503u); }
// Scattered values from a hash.
Uint16 scattered(int i) { return (Uint16)((Uint32)(i + 1) * 2654435761u >> 13); }

// A game picture of w x h in the game's format, pixel i (row by row) from `value`.
SDL_Surface *gamePicture(int w, int h, Uint16 (*value)(int))
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0, 0, 0, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            gamePixel(s, x, y) = value(y * w + x);
    return s;
}

// The pixels of a game picture, rows packed, as the converter's record of what is shown.
std::vector<Uint16> packed(SDL_Surface *s)
{
    std::vector<Uint16> v;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            v.push_back(gamePixel(s, x, y));
    return v;
}

// A destination of the format, with room for a w x h picture at scale n at (x, y) and a band
// on every side, filled with a value the converter never writes there.
SDL_Surface *destination(const Format &f, int w, int h, int n, int x, int y)
{
    SDL_Surface *d = SDL_CreateRGBSurface(SDL_SWSURFACE, x + w * n + 5, y + h * n + 3, f.bpp, f.r, f.g, f.b, f.a);
    SDL_FillRect(d, nullptr, 0x00A5C3E1);
    return d;
}

// Counts the pixels of dst that are not what src enlarged n times at (x, y) must give, by the
// plain conversion, with every pixel around it still holding the value at (0, 0) before; the
// first difference is reported. `rows`, when given, limits the check inside to those source rows
// and source columns [x0, x1] (the rest must hold the band's value too).
struct Region {
    int row0, row1, x0, x1;
};
int mismatches(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n, Uint32 band, const std::string &what,
               const Region *only = nullptr)
{
    int bad = 0;
    for (int dy = 0; dy < dst->h; dy++)
        for (int dx = 0; dx < dst->w; dx++) {
            bool inside = dx >= x && dy >= y && dx < x + src->w * n && dy < y + src->h * n;
            int sx = (dx - x) / n, sy = (dy - y) / n;
            if (inside && only)
                inside = sy >= only->row0 && sy <= only->row1 && sx >= only->x0 && sx <= only->x1;
            Uint32 want = inside ? referencePixel(gamePixel(src, sx, sy), dst->format) : band;
            Uint32 got = anyPixel(dst, dx, dy);
            if (got != want && !bad++)
                ADD_FAILURE() << what << ": first difference at (" << dx << ", " << dy << "): 0x" << std::hex
                              << got << " instead of 0x" << want;
        }
    return bad;
}

} // namespace

TEST(Converter, EveryValueInEveryFormatComesOutAsThePlainConversionGivesIt)
{
    SDL_Surface *src = gamePicture(256, 256, everyValue);
    for (const Format &f : kFormats)
        for (int n : {1, 2}) {
            SDL_Surface *dst = destination(f, 256, 256, n, 3, 2);
            Uint32 band = anyPixel(dst, 0, 0);
            enlargePicture(src, dst, 3, 2, n);
            EXPECT_EQ(mismatches(src, dst, 3, 2, n, band, std::string(f.name) + " x" + std::to_string(n)), 0);
            SDL_FreeSurface(dst);
        }
    SDL_FreeSurface(src);
}

TEST(Converter, EveryScaleInEveryFormatMakesEachPixelABlockOfNByN)
{
    // An odd width, so that 24-bit rows end in padding; scales beyond 8 serve the whole screen.
    SDL_Surface *src = gamePicture(29, 17, scattered);
    for (const Format &f : kFormats)
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
            int x = n % 3 + 1, y = n % 2 + 1;
            SDL_Surface *dst = destination(f, src->w, src->h, n, x, y);
            Uint32 band = anyPixel(dst, 0, 0);
            enlargePicture(src, dst, x, y, n);
            EXPECT_EQ(mismatches(src, dst, x, y, n, band, std::string(f.name) + " x" + std::to_string(n)), 0);
            SDL_FreeSurface(dst);
        }
    SDL_FreeSurface(src);
}

TEST(Converter, AChangedPictureComesOutAsTheWholePictureWouldAndTheRecordFollows)
{
    // Changes at the ends of rows, inside and across groups of four pixels, whole rows and none.
    struct {
        int row;
        std::vector<int> columns;   // negative: counted from the end of the row
    } changes[] = {{1, {0}},  {2, {-1}},    {4, {4, 5, 6, 7}}, {5, {5}}, {6, {3, -2}},
                   {8, {13}}, {9, {-5, -4, -3, -2, -1}},       {10, {0, -1}}, {11, {1, 2}}};
    for (int w : {320, 29, 3})
        for (const Format &f : kFormats)
            for (int n : {1, 3, 8}) {
                SDL_Surface *before = gamePicture(w, 13, scattered);
                SDL_Surface *after = gamePicture(w, 13, scattered);
                for (int x = 0; x < w; x++)
                    gamePixel(after, x, 3) ^= 0x1234;   // row 3: every pixel
                for (auto &c : changes)
                    for (int col : c.columns)
                        gamePixel(after, ((col % w) + w) % w, c.row) ^= 0x8421;
                std::vector<Uint16> shown = packed(before);
                SDL_Surface *dst = destination(f, w, 13, n, 2, 1);
                Uint32 band = anyPixel(dst, 0, 0);
                enlargePicture(before, dst, 2, 1, n);
                enlargeChanges(after, dst, 2, 1, n, shown.data());
                std::string what = std::string(f.name) + " x" + std::to_string(n) + " width " + std::to_string(w);
                EXPECT_EQ(mismatches(after, dst, 2, 1, n, band, what), 0);
                EXPECT_TRUE(shown == packed(after)) << what;
                SDL_FreeSurface(dst);
                SDL_FreeSurface(before);
                SDL_FreeSurface(after);
            }
}

TEST(Converter, OnlyTheSpanFromTheFirstToTheLastChangedPixelIsWrittenAgain)
{
    for (const Format &f : kFormats) {
        SDL_Surface *before = gamePicture(40, 6, scattered);
        SDL_Surface *after = gamePicture(40, 6, scattered);
        gamePixel(after, 5, 2) ^= 0x0F0F;
        gamePixel(after, 9, 2) ^= 0xF0F0;
        std::vector<Uint16> shown = packed(before);
        SDL_Surface *dst = destination(f, 40, 6, 3, 1, 1);
        Uint32 band = anyPixel(dst, 0, 0);
        // The screen as the record says it is, then wiped: whatever is rewritten shows.
        enlargePicture(before, dst, 1, 1, 3);
        SDL_FillRect(dst, nullptr, 0x00A5C3E1);
        enlargeChanges(after, dst, 1, 1, 3, shown.data());
        Region span = {2, 2, 5, 9};
        EXPECT_EQ(mismatches(after, dst, 1, 1, 3, band, f.name, &span), 0);
        // Nothing changed since: nothing is written.
        SDL_FillRect(dst, nullptr, 0x00A5C3E1);
        enlargeChanges(after, dst, 1, 1, 3, shown.data());
        Region none = {-1, -1, -1, -1};
        EXPECT_EQ(mismatches(after, dst, 1, 1, 3, band, std::string(f.name) + " unchanged", &none), 0);
        SDL_FreeSurface(dst);
        SDL_FreeSurface(before);
        SDL_FreeSurface(after);
    }
}

namespace {

// SDL's own SDL_SetVideoMode, past the wrapper: sets the dummy display's format and the size
// SDL reports as the desktop's before the wrapper sets its mode.
SDL_Surface *sdlsOwnMode(int w, int h, int bpp)
{
    typedef SDL_Surface *(*SetVideoModeFn)(int, int, int, Uint32);
    static SetVideoModeFn own = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    return own ? own(w, h, bpp, SDL_SWSURFACE) : nullptr;
}

// Fills the game's picture with scattered values, with the bits of `lit` set in each, flips it,
// and counts the pixels of the real screen that are not that picture enlarged n times at (x, y)
// on black.
int flipScattered(SDL_Surface *game, int x, int y, int n, const std::string &what, Uint16 lit = 0)
{
    for (int gx = 0; gx < 320; gx++)
        for (int gy = 0; gy < 240; gy++)
            gamePixel(game, gx, gy) = scattered(gy * 320 + gx) | lit;
    EXPECT_EQ(SDL_Flip(game), 0) << what;
    return mismatches(game, SDL_GetVideoSurface(), x, y, n, 0, what);
}

} // namespace

TEST_F(WrapperTest, AScaleGivesAWindowOfThatManyTimesThePictureAndEveryFlipEnlargesIt)
{
    struct {
        const char *setting;
        int desktopW, desktopH, bpp, scale;
    } cases[] = {{"3", 1920, 1080, 32, 3}, {"1", 1920, 1080, 24, 1}, {"2", 800, 600, 16, 2},
                 {"auto", 1920, 1080, 32, 4}, {"auto", 1366, 768, 16, 2}, {"8", 640, 480, 32, 8}};
    for (auto c : cases) {
        std::string what = std::string(c.setting) + " on " + std::to_string(c.desktopW) + "x" +
                           std::to_string(c.desktopH) + "x" + std::to_string(c.bpp);
        ASSERT_NE(sdlsOwnMode(c.desktopW, c.desktopH, c.bpp), nullptr);
        desktopSettings(c.setting, nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrapper SDL_SetVideoMode!\n") << what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what;
        ASSERT_NE(game, nullptr) << what;
        EXPECT_EQ(game->w, 320);
        EXPECT_EQ(game->h, 240);
        EXPECT_EQ(game->format->BitsPerPixel, 16);
        EXPECT_EQ(game->format->Rmask, 0xF800u);
        EXPECT_EQ(game->flags & SDL_HWSURFACE, 0u);
        SDL_Surface *real = SDL_GetVideoSurface();
        ASSERT_NE(real, game);
        EXPECT_EQ(real->w, 320 * c.scale) << what;
        EXPECT_EQ(real->h, 240 * c.scale) << what;
        EXPECT_EQ(real->format->BitsPerPixel, c.bpp) << what << ": the display's own format";
        EXPECT_EQ(real->flags & SDL_FULLSCREEN, 0u) << what;
        // The first flip, then one with a few changes, then one with a change everywhere.
        for (int x = 0; x < 320; x++)
            for (int y = 0; y < 240; y++)
                gamePixel(game, x, y) = scattered(y * 320 + x);
        EXPECT_EQ(SDL_Flip(game), 0);
        EXPECT_EQ(mismatches(game, real, 0, 0, c.scale, 0, what + ", first flip"), 0);
        SDL_Rect box = {100, 50, 30, 70};
        SDL_FillRect(game, &box, 0x07E0);
        gamePixel(game, 319, 239) = 0xFFFF;
        EXPECT_EQ(SDL_Flip(game), 0);
        EXPECT_EQ(mismatches(game, real, 0, 0, c.scale, 0, what + ", a few changes"), 0);
        SDL_FillRect(game, nullptr, 0x001F);
        EXPECT_EQ(SDL_Flip(game), 0);
        EXPECT_EQ(mismatches(game, real, 0, 0, c.scale, 0, what + ", all changed"), 0);
        SDL_FreeSurface(game);
    }
}

TEST_F(WrapperTest, TheWholeScreenShowsThePictureCentredAtTheLargestScaleOnBlack)
{
    struct {
        int desktopW, desktopH, scale, x, y;
    } cases[] = {{1920, 1080, 4, 320, 60}, {1000, 700, 2, 180, 110}, {1366, 768, 3, 203, 24}};
    for (auto c : cases) {
        std::string what = std::to_string(c.desktopW) + "x" + std::to_string(c.desktopH);
        ASSERT_NE(sdlsOwnMode(c.desktopW, c.desktopH, 32), nullptr);
        SDL_FillRect(SDL_GetVideoSurface(), nullptr, 0xFFFFFF);   // what was there must go
        desktopSettings("2", "1");
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(game, nullptr);
        SDL_Surface *real = SDL_GetVideoSurface();
        EXPECT_EQ(real->w, c.desktopW) << what;
        EXPECT_EQ(real->h, c.desktopH) << what;
        EXPECT_NE(real->flags & SDL_FULLSCREEN, 0u) << what;
        EXPECT_EQ(flipScattered(game, c.x, c.y, c.scale, what, 0x0821), 0);   // never black
        SDL_FreeSurface(game);
    }
}

TEST_F(WrapperTest, PicturesKeepTheGamesFormatWhenTheScreenHasTheDisplays)
{
    SDL_Surface *picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, 0);
    struct {
        const char *setting;
        int realBpp;
    } cases[] = {{"2", 32}, {nullptr, 16}};
    for (auto c : cases) {
        ASSERT_NE(sdlsOwnMode(640, 480, 32), nullptr);
        desktopSettings(c.setting, nullptr);
        ASSERT_NE(SDL_SetVideoMode(320, 240, 16, 0), nullptr);
        EXPECT_EQ(SDL_GetVideoSurface()->format->BitsPerPixel, c.realBpp);
        SDL_Surface *converted = SDL_DisplayFormat(picture);
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(converted->format->BitsPerPixel, 16);
        EXPECT_EQ(converted->format->Rmask, 0xF800u);
        EXPECT_EQ(converted->format->Gmask, 0x07E0u);
        EXPECT_EQ(converted->format->Bmask, 0x001Fu);
        EXPECT_NE(converted->flags & SDL_SRCCOLORKEY, 0u) << "the key goes along";
        EXPECT_EQ(converted->flags & SDL_HWSURFACE, 0u);
        SDL_FreeSurface(converted);
    }
    SDL_FreeSurface(picture);
}

TEST_F(WrapperTest, AnUnknownSettingSaysSoInOneLineAndTheConsolesScreenServes)
{
    struct {
        const char *scale, *fullscreen, *message;
        int w, h;
    } cases[] = {
        {"9", nullptr, "PAXTERON_SCALE=9: expected 1 to 8 or auto; using the console's 400x240 screen\n", 400, 240},
        {"x", "1", "PAXTERON_SCALE=x: expected 1 to 8 or auto; using the console's 400x240 screen\n", 400, 240},
        {"auto ", nullptr, "PAXTERON_SCALE=auto : expected 1 to 8 or auto; using the console's 400x240 screen\n", 400, 240},
        {"", "1", "", 400, 240},
        {nullptr, "1", "", 400, 240},
        {"2", "yes", "PAXTERON_FULLSCREEN=yes: expected 1 (the whole screen) or 0; using a window\n", 640, 480},
        {"2", "0", "", 640, 480},
        {"2", "", "", 640, 480},
    };
    for (auto c : cases) {
        std::string what = std::string(c.scale ? c.scale : "(unset)") + " / " + (c.fullscreen ? c.fullscreen : "(unset)");
        ASSERT_NE(sdlsOwnMode(1920, 1080, 32), nullptr);
        desktopSettings(c.scale, c.fullscreen);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrapper SDL_SetVideoMode!\n") << what;
        ASSERT_NE(game, nullptr);
        SDL_Surface *real = SDL_GetVideoSurface();
        EXPECT_EQ(real->w, c.w) << what;
        EXPECT_EQ(real->h, c.h) << what;
        EXPECT_EQ(real->flags & SDL_FULLSCREEN, 0u) << what;
        if (c.w == 400) {
            EXPECT_EQ(real->format->BitsPerPixel, 16) << what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Desktop mode's fallbacks: what the display or the game asks for that the converter cannot serve.
// ---------------------------------------------------------------------------------------------

TEST_F(WrapperTest, AGameAskingForAnotherDepthThanSixteenBitsGetsTheConsolesScreen)
{
    struct {
        const char *scale, *fullscreen;
        int bpp;
    } cases[] = {{"2", nullptr, 32}, {"auto", nullptr, 24}, {"3", "1", 32}, {nullptr, nullptr, 32}};
    for (auto c : cases) {
        std::string what = std::string(c.scale ? c.scale : "(unset)") + " at " + std::to_string(c.bpp) + " bits";
        ASSERT_NE(sdlsOwnMode(1920, 1080, 32), nullptr);
        desktopSettings(c.scale, c.fullscreen);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        SDL_Surface *game = SDL_SetVideoMode(320, 240, c.bpp, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrapper SDL_SetVideoMode!\n") << what;
        ASSERT_NE(game, nullptr) << what;
        EXPECT_EQ(game->w, 320);
        EXPECT_EQ(game->h, 240);
        EXPECT_EQ(game->format->BitsPerPixel, c.bpp) << what;
        SDL_Surface *real = SDL_GetVideoSurface();
        ASSERT_NE(real, game);
        EXPECT_EQ(real->w, 400) << what;
        EXPECT_EQ(real->h, 240) << what;
        EXPECT_EQ(real->format->BitsPerPixel, 16) << what;
        EXPECT_EQ(real->flags & SDL_FULLSCREEN, 0u) << what;
        // SDL converts the picture on the way to the screen.
        SDL_FillRect(real, nullptr, 0x1234);
        SDL_FillRect(game, nullptr, SDL_MapRGB(game->format, 255, 0, 0));
        EXPECT_EQ(SDL_Flip(game), 0);
        EXPECT_EQ(pixelAt(real, 40, 0), 0xF800) << what;
        EXPECT_EQ(pixelAt(real, 359, 239), 0xF800) << what;
        EXPECT_EQ(pixelAt(real, 39, 0), 0x1234) << what;
        EXPECT_EQ(pixelAt(real, 360, 239), 0x1234) << what;
        SDL_FreeSurface(game);
        desktopSettings(nullptr, nullptr);
    }
}

TEST_F(WrapperTest, OnAnEightBitDisplayTheScreenHasSixteenBitsWhichSdlEmulates)
{
    struct {
        const char *fullscreen;
        int w, h, scale, x, y;
    } cases[] = {{nullptr, 640, 480, 2, 0, 0}, {"1", 1920, 1080, 4, 320, 60}};
    for (auto c : cases) {
        std::string what = c.fullscreen ? "whole screen" : "window";
        ASSERT_NE(sdlsOwnMode(1920, 1080, 8), nullptr);
        desktopSettings("2", c.fullscreen);
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(game, nullptr) << what;
        SDL_Surface *real = SDL_GetVideoSurface();
        EXPECT_EQ(real->w, c.w) << what;
        EXPECT_EQ(real->h, c.h) << what;
        EXPECT_EQ(real->format->BitsPerPixel, 16) << what;
        EXPECT_EQ(game->format->BitsPerPixel, 16) << what;
        EXPECT_EQ(flipScattered(game, c.x, c.y, c.scale, what, 0x0821), 0);   // never black
        SDL_FreeSurface(game);
    }
}

TEST_F(WrapperTest, AScreenThatMayLoseItsPixelsGetsTheWholePictureAtEveryFlip)
{
    // A software screen keeps what it was given, and a flip rewrites only what changed; a screen
    // in video memory may be swapped or lost, and every flip rewrites all of it.
    struct {
        const char *what;
        Uint32 flags;
        bool whole;
    } cases[] = {{"software screen", 0, false}, {"video memory", SDL_HWSURFACE, true}};
    for (auto c : cases) {
        ASSERT_NE(sdlsOwnMode(1920, 1080, 32), nullptr);
        desktopSettings("2", nullptr);
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(game, nullptr) << c.what;
        SDL_Surface *real = SDL_GetVideoSurface();
        real->flags |= c.flags;
        EXPECT_EQ(flipScattered(game, 0, 0, 2, std::string(c.what) + ", first flip"), 0);
        // The screen's pixels are lost, and one pixel of the picture changes.
        SDL_FillRect(real, nullptr, 0x00A5C3E1);
        Uint32 lost = anyPixel(real, 0, 0);
        gamePixel(game, 200, 100) ^= 0x8421;
        EXPECT_EQ(SDL_Flip(game), 0);
        Region changed = {100, 100, 200, 200};
        EXPECT_EQ(mismatches(game, real, 0, 0, 2, lost, std::string(c.what) + ", after the loss",
                             c.whole ? nullptr : &changed),
                  0);
        real->flags &= ~c.flags;
        SDL_FreeSurface(game);
    }
}

TEST_F(WrapperTest, WhenTheWholeScreenIsRefusedAWindowServesInstead)
{
    struct {
        const char *scale;
        int desktopW, desktopH, bpp, scaleShown;
    } cases[] = {{"2", 1920, 1080, 32, 2}, {"auto", 1366, 768, 16, 2}, {"3", 1920, 1080, 24, 3}};
    for (auto c : cases) {
        std::string what = std::string(c.scale) + " on " + std::to_string(c.desktopW) + "x" +
                           std::to_string(c.desktopH) + "x" + std::to_string(c.bpp);
        ASSERT_NE(sdlsOwnMode(c.desktopW, c.desktopH, c.bpp), nullptr);
        desktopSettings(c.scale, "1");
        refuseFullScreen = true;
        fullScreenRefusals = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrapper SDL_SetVideoMode!\n") << what;
        EXPECT_GT(fullScreenRefusals, 0) << what << ": the whole screen was not asked for first";
        ASSERT_NE(game, nullptr) << what;
        SDL_Surface *real = SDL_GetVideoSurface();
        EXPECT_EQ(real->w, 320 * c.scaleShown) << what;
        EXPECT_EQ(real->h, 240 * c.scaleShown) << what;
        EXPECT_EQ(real->format->BitsPerPixel, c.bpp) << what;
        EXPECT_EQ(real->flags & SDL_FULLSCREEN, 0u) << what;
        EXPECT_EQ(flipScattered(game, 0, 0, c.scaleShown, what), 0);
        SDL_FreeSurface(game);
        refuseFullScreen = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Desktop mode: what a flip hands the display. Only the rectangles that changed, merged into a
// few, enlarged and within the screen; the whole screen where it may not hold the last picture.
// ---------------------------------------------------------------------------------------------

namespace {

// Every call of SDL_UpdateRects in this program, the wrapper's and the one inside SDL's own
// SDL_Flip (which shows the whole screen as one rectangle), recorded and passed on to SDL.
struct UpdateCall {
    SDL_Surface *screen;
    std::vector<SDL_Rect> rects;
};
std::vector<UpdateCall> updates;

} // namespace

extern "C" void SDL_UpdateRects(SDL_Surface *screen, int numrects, SDL_Rect *rects)
{
    typedef void (*UpdateRectsFn)(SDL_Surface *, int, SDL_Rect *);
    static UpdateRectsFn own = (UpdateRectsFn)dlsym(RTLD_NEXT, "SDL_UpdateRects");
    updates.push_back({screen, std::vector<SDL_Rect>(rects, rects + numrects)});
    if (own)
        own(screen, numrects, rects);
}

namespace {

// Whether the rectangles hold the whole n x n block of source pixel (sx, sy) placed at (x, y).
bool blockCovered(const std::vector<SDL_Rect> &rects, int x, int y, int n, int sx, int sy)
{
    int left = x + sx * n, top = y + sy * n;
    for (const SDL_Rect &r : rects)
        if (left >= r.x && top >= r.y && left + n <= r.x + r.w && top + n <= r.y + r.h)
            return true;
    return false;
}

// Checks rectangles of a change from `before` to `after` shown n times at (x, y) on `screen`:
// at most DESKTOP_MAX_RECTS, each within the screen, none overlapping another, together holding
// every changed pixel's block; returns the pixels they cover.
long checkRects(const std::vector<SDL_Rect> &rects, SDL_Surface *before, SDL_Surface *after, SDL_Surface *screen,
                int x, int y, int n, const std::string &what)
{
    EXPECT_LE(rects.size(), (size_t)DESKTOP_MAX_RECTS) << what;
    long area = 0;
    for (size_t i = 0; i < rects.size(); i++) {
        const SDL_Rect &r = rects[i];
        EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= screen->w && r.y + r.h <= screen->h)
            << what << ": rectangle " << i << " (" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
        area += (long)r.w * r.h;
        for (size_t j = i + 1; j < rects.size(); j++) {
            const SDL_Rect &o = rects[j];
            EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
                << what << ": rectangles " << i << " and " << j << " overlap";
        }
    }
    int missed = 0;
    for (int sy = 0; sy < after->h; sy++)
        for (int sx = 0; sx < after->w; sx++)
            if (gamePixel(before, sx, sy) != gamePixel(after, sx, sy) && !blockCovered(rects, x, y, n, sx, sy))
                if (!missed++)
                    ADD_FAILURE() << what << ": the change at (" << sx << ", " << sy << ") is in no rectangle";
    EXPECT_EQ(missed, 0) << what;
    return area;
}

// Draws a box of changed pixels into a game picture.
void changeBox(SDL_Surface *s, int x, int y, int w, int h)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            gamePixel(s, i, j) ^= 0x5A5A;
}

} // namespace

TEST(ChangedRects, EveryChangeLiesInAFewRectanglesThatHoldLittleElse)
{
    // The game's picture at scale 3 on a 32-bit screen, at an offset as in full screen.
    struct Case {
        const char *what;
        std::vector<SDL_Rect> boxes;   // the changed boxes of the picture
        size_t rects;                  // rectangles expected (0: any number up to the most)
        long area;                     // pixels of the screen they may cover at most
    } cases[] = {
        {"nothing", {}, 0, 0},
        {"one pixel", {{319, 239, 1, 1}}, 1, 9},
        {"a sprite", {{100, 50, 16, 20}}, 1, 16 * 20 * 9},
        {"two sprites far apart", {{10, 10, 16, 16}, {280, 200, 20, 12}}, 2, (16 * 16 + 20 * 12) * 9},
        {"a line of text", {{0, 228, 320, 8}}, 1, 320 * 8 * 9},
        {"two sprites side by side", {{100, 100, 10, 10}, {115, 104, 10, 10}}, 1, 25 * 14 * 9},
        {"the whole picture", {{0, 0, 320, 240}}, 1, 320 * 240 * 9},
    };
    for (const Case &c : cases) {
        SDL_Surface *before = gamePicture(320, 240, scattered);
        SDL_Surface *after = gamePicture(320, 240, scattered);
        for (const SDL_Rect &b : c.boxes)
            changeBox(after, b.x, b.y, b.w, b.h);
        SDL_Surface *screen = destination(kFormats[0], 320, 240, 3, 7, 5);
        std::vector<Uint16> shown = packed(before);
        enlargePicture(before, screen, 7, 5, 3);
        SDL_Rect out[DESKTOP_MAX_RECTS];
        int count = enlargeChanges(after, screen, 7, 5, 3, shown.data(), out);
        ASSERT_GE(count, 0) << c.what;
        std::vector<SDL_Rect> rects(out, out + count);
        if (c.rects || c.boxes.empty()) {
            EXPECT_EQ(rects.size(), c.rects) << c.what;
        }
        EXPECT_LE(checkRects(rects, before, after, screen, 7, 5, 3, c.what), c.area) << c.what;
        SDL_FreeSurface(screen);
        SDL_FreeSurface(before);
        SDL_FreeSurface(after);
    }
}

TEST(ChangedRects, ChangesAllOverShareTheMostRectanglesAndStillHoldEveryChange)
{
    // A grid of 6 x 5 sprites, far more than there are rectangles.
    for (int n : {1, 3}) {
        SDL_Surface *before = gamePicture(320, 240, scattered);
        SDL_Surface *after = gamePicture(320, 240, scattered);
        for (int gy = 0; gy < 5; gy++)
            for (int gx = 0; gx < 6; gx++)
                changeBox(after, 5 + gx * 52, 3 + gy * 47, 6 + gx, 4 + gy);
        SDL_Surface *screen = destination(kFormats[5], 320, 240, n, 0, 0);
        std::vector<Uint16> shown = packed(before);
        enlargePicture(before, screen, 0, 0, n);
        SDL_Rect out[DESKTOP_MAX_RECTS];
        int count = enlargeChanges(after, screen, 0, 0, n, shown.data(), out);
        std::string what = "scale " + std::to_string(n);
        EXPECT_GT(count, 1) << what;
        long area = checkRects(std::vector<SDL_Rect>(out, out + count), before, after, screen, 0, 0, n, what);
        EXPECT_LT(area, 320 * 240 * n * n / 2) << what << ": most of the picture did not change";
        EXPECT_EQ(mismatches(after, screen, 0, 0, n, anyPixel(screen, screen->w - 1, screen->h - 1), what), 0);
        SDL_FreeSurface(screen);
        SDL_FreeSurface(before);
        SDL_FreeSurface(after);
    }
}

TEST(ChangedRects, AScreenThatMayNotHoldThePictureGetsItWholeEveryTime)
{
    SDL_Surface *picture = gamePicture(32, 24, scattered);
    struct {
        const char *what;
        Uint32 flags;   // of the screen, besides what SDL gives a software surface
        bool keeps;
    } cases[] = {{"software", 0, true}, {"double-buffered", SDL_DOUBLEBUF, false}, {"hardware", SDL_HWSURFACE, false}};
    for (auto c : cases) {
        // A screen of just the picture's enlarged size, so that it sits at (0, 0).
        SDL_Surface *screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        screen->flags |= c.flags;
        SDL_Rect out[DESKTOP_MAX_RECTS];
        desktopForget();
        EXPECT_EQ(desktopShow(picture, screen, 2, out), DESKTOP_WHOLE) << c.what << ": the first flip";
        gamePixel(picture, 3, 4) ^= 0x1111;
        int count = desktopShow(picture, screen, 2, out);
        if (c.keeps) {
            ASSERT_EQ(count, 1) << c.what;
            EXPECT_TRUE(out[0].x == 6 && out[0].y == 8 && out[0].w == 2 && out[0].h == 2) << c.what;
            EXPECT_EQ(desktopShow(picture, screen, 2, out), 0) << c.what << ": nothing changed";
            desktopForget();
            EXPECT_EQ(desktopShow(picture, screen, 2, out), DESKTOP_WHOLE) << c.what << ": the record dropped";
        } else {
            EXPECT_EQ(count, DESKTOP_WHOLE) << c.what;
        }
        EXPECT_EQ(mismatches(picture, screen, 0, 0, 2, 0, c.what), 0);
        // A picture larger than the screen is not the converter's.
        EXPECT_EQ(desktopShow(picture, screen, 3, out), DESKTOP_REFUSED) << c.what;
        screen->flags &= ~c.flags;
        SDL_FreeSurface(screen);
    }
    desktopForget();
    SDL_FreeSurface(picture);
}

TEST_F(WrapperTest, ADesktopFlipHandsTheDisplayOnlyWhatChanged)
{
    struct {
        const char *fullscreen;
        int scale, x, y;   // the picture's scale and place on the 1920x1080 desktop
    } cases[] = {{nullptr, 3, 0, 0}, {"1", 4, 320, 60}};
    for (auto c : cases) {
        std::string what = c.fullscreen ? "full screen" : "a window";
        ASSERT_NE(sdlsOwnMode(1920, 1080, 32), nullptr);
        desktopSettings("3", c.fullscreen);
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(game, nullptr) << what;
        SDL_Surface *real = SDL_GetVideoSurface();
        SDL_Rect whole = {0, 0, (Uint16)real->w, (Uint16)real->h};
        SDL_FillRect(game, nullptr, 0x1234);
        // The first flip shows the whole screen, through SDL's own flip.
        updates.clear();
        EXPECT_EQ(SDL_Flip(game), 0) << what;
        ASSERT_EQ(updates.size(), 1u) << what << ": the first flip";
        ASSERT_EQ(updates[0].rects.size(), 1u) << what;
        SDL_Rect r = updates[0].rects[0];
        EXPECT_TRUE(r.x == whole.x && r.y == whole.y && r.w == whole.w && r.h == whole.h) << what << ": the first flip";
        // A box changed: exactly its enlarged rectangle.
        SDL_Rect box = {100, 50, 30, 70};
        SDL_FillRect(game, &box, 0x07E0);
        updates.clear();
        EXPECT_EQ(SDL_Flip(game), 0) << what;
        ASSERT_EQ(updates.size(), 1u) << what;
        EXPECT_EQ(updates[0].screen, real) << what;
        ASSERT_EQ(updates[0].rects.size(), 1u) << what;
        r = updates[0].rects[0];
        EXPECT_EQ(r.x, c.x + 100 * c.scale) << what;
        EXPECT_EQ(r.y, c.y + 50 * c.scale) << what;
        EXPECT_EQ(r.w, 30 * c.scale) << what;
        EXPECT_EQ(r.h, 70 * c.scale) << what;
        EXPECT_EQ(mismatches(game, real, c.x, c.y, c.scale, 0, what), 0);
        // Nothing changed: no rectangle.
        updates.clear();
        EXPECT_EQ(SDL_Flip(game), 0) << what;
        ASSERT_EQ(updates.size(), 1u) << what;
        EXPECT_TRUE(updates[0].rects.empty()) << what << ": a flip without a change";
        SDL_FreeSurface(game);
    }
}

TEST_F(WrapperTest, TheConsolesFlipIsSDLsOwnFlipOfTheWholeScreenEveryTime)
{
    SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
    ASSERT_NE(game, nullptr);
    SDL_Surface *real = SDL_GetVideoSurface();
    for (int i = 0; i < 3; i++) {
        if (i == 1)
            gamePixel(game, 5, 5) ^= 0xFFFF;
        updates.clear();
        EXPECT_EQ(SDL_Flip(game), 0);
        ASSERT_EQ(updates.size(), 1u) << "flip " << i;
        ASSERT_EQ(updates[0].rects.size(), 1u) << "flip " << i;
        SDL_Rect r = updates[0].rects[0];
        EXPECT_TRUE(r.x == 0 && r.y == 0 && r.w == 400 && r.h == 240) << "flip " << i;
        EXPECT_EQ(updates[0].screen, real);
    }
}

// ---------------------------------------------------------------------------------------------
// A framebuffer without the 400x240 mode (support/refusing_mode.cpp plays SDL refusing it).
// ---------------------------------------------------------------------------------------------

extern "C" void fakeModeRefuse(int w, int h);
extern "C" int fakeModeAsked(int i, int *w, int *h, int *bpp);

TEST_F(WrapperTest, WhereSdlRefuses400x240The320x240ModeServesWithThePictureAtTheOrigin)
{
    struct {
        int refusedW, refusedH;
        int asked;        // modes the wrapper asks SDL for
        int realW, realH; // the real screen, 0 for none
    } cases[] = {
        {-1, -1, 1, 400, 240},  // granted: the one mode, as ever
        {400, 240, 2, 320, 240}, // refused: then 320x240 at 16 bits
        {320, 240, 1, 400, 240}, // only the fallback missing: never asked for
    };
    for (auto c : cases) {
        std::string what = std::to_string(c.refusedW) + "x" + std::to_string(c.refusedH) + " refused";
        fakeModeRefuse(c.refusedW, c.refusedH);
        testing::internal::CaptureStdout();
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 16, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrapper SDL_SetVideoMode!\n") << what;
        int w = 0, h = 0, bpp = 0;
        ASSERT_EQ(fakeModeAsked(0, &w, &h, &bpp), c.asked) << what;
        EXPECT_EQ(w * 1000 + h, 400240) << what;
        if (c.asked > 1) {
            fakeModeAsked(1, &w, &h, &bpp);
            EXPECT_EQ(w, 320) << what;
            EXPECT_EQ(h, 240) << what;
            EXPECT_EQ(bpp, 16) << what;
        }
        ASSERT_NE(game, nullptr) << what;
        EXPECT_EQ(game->w, 320);
        EXPECT_EQ(game->h, 240);
        SDL_Surface *real = SDL_GetVideoSurface();
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(real->w, c.realW) << what;
        EXPECT_EQ(real->h, c.realH) << what;
        EXPECT_EQ(real->format->BitsPerPixel, 16) << what;
        // A picture with a different colour in each corner lands with its corners where the
        // flip puts them: at (0, 0) on the 320x240 screen, centred on the 400x240 one.
        SDL_FillRect(real, nullptr, 0x1234);
        SDL_FillRect(game, nullptr, 0x0000);
        const Uint16 corner[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
        const int cx[4] = {0, 319, 0, 319}, cy[4] = {0, 0, 239, 239};
        for (int i = 0; i < 4; i++)
            ((Uint16 *)game->pixels)[cy[i] * (game->pitch / 2) + cx[i]] = corner[i];
        EXPECT_EQ(SDL_Flip(game), 0);
        int left = (c.realW - 320) / 2;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(pixelAt(real, left + cx[i], cy[i]), corner[i]) << what << ", corner " << i;
    }
    // Neither mode: no game screen, as before, after asking for both.
    fakeModeRefuse(0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SDL_SetVideoMode(320, 240, 16, 0), nullptr);
    testing::internal::GetCapturedStdout();
    int w, h, bpp;
    EXPECT_EQ(fakeModeAsked(0, &w, &h, &bpp), 2);
    fakeModeRefuse(-1, -1);
}
