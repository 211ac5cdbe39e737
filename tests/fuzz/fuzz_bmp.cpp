// fuzz_bmp.cpp — a picture file: the game's check with every picture size of the game, then,
// when one accepts it, what the game does with it: SDL_LoadBMP_RW, SDL_DisplayFormat and a blit
// onto the 320x240 16-bit display.

#include "datacheck.h"
#include "datafiles.h"

#include <cstdlib>

// Opens the display once, headless, as the game does.
static SDL_Surface *display()
{
    static SDL_Surface *screen = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) < 0)
            abort();
        SDL_Surface *s = SDL_SetVideoMode(320, 240, 16, 0);
        if (!s)
            abort();
        return s;
    }();
    return screen;
}

extern "C" int LLVMFuzzerTestOneInput(const Uint8 *data, size_t size)
{
    SDL_Surface *screen = display();
    char reason[DATA_REASON_SIZE];
    bool accepted = false;
    // The pictures of the game, one of each size: the fixed ones, the icon, a background.
    for (const char *path : DATA_PICTURES)
        accepted = accepted || checkBmp(data, size, pictureSizeOf(path), reason);
    accepted = accepted || checkBmp(data, size, pictureSizeOf(DATA_ICON), reason) ||
               checkBmp(data, size, pictureSizeOf(DATA_BACKGROUNDS[0]), reason);
    if (!accepted)
        return 0;
    SDL_Surface *loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, (int)size), 1);
    if (!loaded)
        return 0;
    SDL_Surface *converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (!converted)
        return 0;
    SDL_SetColorKey(converted, SDL_SRCCOLORKEY, SDL_MapRGB(converted->format, 0, 0, 0));
    SDL_Rect to = {0, 0, 0, 0};
    SDL_BlitSurface(converted, nullptr, screen, &to);
    SDL_FreeSurface(converted);
    return 0;
}
