// refusing_mode.cpp — a fake of SDL's own SDL_SetVideoMode for wrapper_test: a library linked
// ahead of SDL, so that the display wrapper's look-up of "SDL's own" function finds this one.
// It records every mode asked for and refuses the one named with fakeModeRefuse (as a
// framebuffer that lacks that mode does); every other call goes on to SDL's real function.

#include <SDL.h>

#include <dlfcn.h>

namespace {
int refusedW = -1, refusedH = -1;
int asked;
int askedW[8], askedH[8], askedBpp[8];
} // namespace

extern "C" {

// From now on SDL_SetVideoMode(w, h, ...) fails; (0, 0) refuses every mode, (-1, -1) lets every
// mode through again. The record of the modes asked for starts afresh.
void fakeModeRefuse(int w, int h)
{
    refusedW = w;
    refusedH = h;
    asked = 0;
}

// The number of modes asked for since fakeModeRefuse; the i-th one's size and depth.
int fakeModeAsked(int i, int *w, int *h, int *bpp)
{
    if (i >= 0 && i < asked && i < 8) {
        *w = askedW[i];
        *h = askedH[i];
        *bpp = askedBpp[i];
    }
    return asked;
}

SDL_Surface *SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags)
{
    typedef SDL_Surface *(*SetVideoModeFn)(int, int, int, Uint32);
    static SetVideoModeFn own = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    if (asked < 8) {
        askedW[asked] = w;
        askedH[asked] = h;
        askedBpp[asked] = bpp;
    }
    asked++;
    if ((w == refusedW && h == refusedH) || refusedW == 0) {
        SDL_SetError("no %dx%d mode on this framebuffer", w, h);
        return nullptr;
    }
    return own ? own(w, h, bpp, flags) : nullptr;
}
}
