// wrapper_test.cpp — the display wrapper: the game's picture centred on the 400x240 mode.

#include "game.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

struct WrapperTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        // The final 0 keeps a driver already chosen in the environment. This has to come before
        // SDL_Init, which reads the variable when it starts the video subsystem.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    }
};

Uint16 pixelAt(SDL_Surface *s, int x, int y)
{
    // The pitch is in bytes, so half of it is the row's stride in 16-bit pixels. Only 16-bit
    // surfaces fit, and x and y are not checked.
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
        // left is (400 - w) / 2: 40 for a 320-wide picture, 0 for one that fills the screen.
        int w, h, left;
    } cases[] = {{320, 240, 40}, {400, 240, 0}};
    for (auto c : cases) {
        SDL_Surface *game = SDL_SetVideoMode(c.w, c.h, 16, 0);
        SDL_Surface *real = SDL_GetVideoSurface();
        // A marker colour on the real screen shows up any write to the bands.
        SDL_FillRect(real, nullptr, 0x1234);
        SDL_FillRect(game, nullptr, 0xF800);
        EXPECT_EQ(SDL_Flip(game), 0);
        // Opposite corners pin the placement: columns 40 and 359 for width 320, with the bands
        // starting at 39 and 360.
        EXPECT_EQ(pixelAt(real, c.left, 0), 0xF800) << c.w;
        EXPECT_EQ(pixelAt(real, c.left + c.w - 1, 239), 0xF800) << c.w;
        // Without bands, columns -1 and 400 would lie outside the row.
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
    // Drawing and flipping after the frees shows that both screens still work.
    SDL_FillRect(game, nullptr, 0x07E0);
    EXPECT_EQ(SDL_Flip(game), 0);
    EXPECT_EQ(pixelAt(SDL_GetVideoSurface(), 40, 0), 0x07E0);
}
