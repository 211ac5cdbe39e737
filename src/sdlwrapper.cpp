// sdlwrapper.cpp — the display wrapper: the game's 320x240 picture on the console's 400x240 mode.
//
// SDL_SetVideoMode, SDL_Flip and SDL_FreeSurface are defined here under SDL's own names, so
// every call the game (and SDL itself) makes to them lands here. The wrapper sets the real
// 400x240 mode, hands out a software surface of the size the game asked for, and at every flip
// copies that surface, centred, onto the real screen. SDL's own functions are reached through
// the dynamic linker's next definition.

#include "game.h"

#include <cstdio>
#include <dlfcn.h>

typedef SDL_Surface *(*SetVideoModeFn)(int, int, int, Uint32);
typedef int (*FlipFn)(SDL_Surface *);
typedef void (*FreeSurfaceFn)(SDL_Surface *);

static SetVideoModeFn setvideomode;
static FlipFn flip;
static FreeSurfaceFn freesurface;
static SDL_Surface *real;
static SDL_Surface *virtual_sf;

// Looks up SDL's own three functions, once.
static void lookup()
{
    if (setvideomode)
        return;
    setvideomode = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    flip = (FlipFn)dlsym(RTLD_NEXT, "SDL_Flip");
    freesurface = (FreeSurfaceFn)dlsym(RTLD_NEXT, "SDL_FreeSurface");
}

// Sets the real 400x240 mode and returns a software surface of the requested size instead.
extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32)
{
    puts("Wrapper SDL_SetVideoMode!");
    lookup();
    if (!setvideomode) {
        fputs("ERROR: unable to find the SDL_SetVideoMode symbol.\n", stderr);
        return nullptr;
    }
    if (!flip) {
        fputs("ERROR: unable to find the SDL_Flip symbol.\n", stderr);
        return nullptr;
    }
    if (!freesurface) {
        fputs("ERROR: unable to find the SDL_FreeSurface symbol.\n", stderr);
        return nullptr;
    }
    real = setvideomode(400, 240, 16, SDL_HWSURFACE);
    if (!real)
        return nullptr;
    virtual_sf = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, bpp, 0, 0, 0, 0);
    return virtual_sf;
}

// Copies the game's picture centred onto the real screen and flips that.
extern "C" int SDL_Flip(SDL_Surface *surface)
{
    // SDL may flip before any mode was set through here; with no real screen yet the surface
    // goes straight to SDL, and the lookup happens on this first use instead of crashing.
    lookup();
    if (!real)
        return flip ? flip(surface) : -1;
    SDL_Rect at;
    at.x = (Sint16)((real->w - surface->w) / 2);
    at.y = (Sint16)((real->h - surface->h) / 2);
    at.w = 0;
    at.h = 0;
    SDL_UpperBlit(surface, nullptr, real, &at);
    return flip(real);
}

// Frees a surface; freeing the game's screen also releases the real screen.
extern "C" void SDL_FreeSurface(SDL_Surface *surface)
{
    // SDL frees surfaces through this name itself, also before the first SDL_SetVideoMode:
    // resolve SDL's own function on first use rather than calling through a null pointer.
    lookup();
    if (!freesurface || !surface)
        return;
    SDL_Surface *screen = virtual_sf;
    freesurface(surface);
    if (surface == screen)
        freesurface(real);
}
