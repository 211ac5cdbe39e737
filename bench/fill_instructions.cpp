// fill_instructions.cpp — one worst-case area claim, to be counted by callgrind.
//
// The field is a track border with a track line down column 160, hidden elsewhere: the trail's
// last step down column 160 leaves 37842 hidden pixels on the left and 37604 on the right. Fill
// then measures both sides, two fills over 75446 pixels, keeps the right one and turns the left
// one back, repainting each side once from the runs its fill recorded. Only the Fill call is
// meant to be counted: run it as
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='Fill*' fill_instructions
// (the fill_callgrind build target does exactly that and prints the count). Natively it runs the
// claim once and checks its result, which the count is meaningless without.

#include "game.h"

#include <cstdio>

// Paints the half-field: all hidden, a track border and a track line down column 160.
static void drawHalfField()
{
    Uint16 *p = (Uint16 *)Surf_Reveal->pixels;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            bool track = x == 0 || x == 319 || x == 160 || y == 0 || y == 239;
            p[y * 320 + x] = track ? colour_track : colour_hide;
        }
}

// Runs the worst claim once and reports whether it claimed the right side as it should.
int main()
{
    Surf_Reveal = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0, 0, 0, 0);
    if (!Surf_Reveal)
        return 1;
    Init_Game();
    drawHalfField();
    numPixelFill = 0;

    Fill(160, 100, 0, 1);

    int revealed = 0;
    for (int i = 0; i < 320 * 240; i++)
        revealed += pixels[i] == colour_reveal;
    bool right = numPixelFill == 37604 && revealed == 37604 && get_pixel16(161, 1) == colour_reveal &&
                 get_pixel16(159, 1) == colour_hide && stackPointer == 0;
    printf("worst claim: kept %d pixels, %d revealed: %s\n", numPixelFill, revealed,
           right ? "as expected" : "WRONG");
    SDL_FreeSurface(Surf_Reveal);
    return right ? 0 : 1;
}
