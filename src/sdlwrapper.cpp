// sdlwrapper.cpp — the display wrapper: the game's 320x240 picture on the console's 400x240 mode,
// or, when the environment asks for it on a desktop, enlarged in a window of its own.
//
// SDL_SetVideoMode, SDL_Flip, SDL_FreeSurface and SDL_DisplayFormat are defined here under SDL's
// own names, so every call the game (and SDL itself) makes to them lands here. The wrapper sets
// the real 400x240 mode, hands out a software surface of the size the game asked for, and at
// every flip copies that surface, centred, onto the real screen. SDL's own functions are reached
// through the dynamic linker's next definition.
//
// Desktop mode (desktop.cpp): with PAXTERON_SCALE set the real screen is a window (or the whole
// desktop) in the display's own format, and every flip has the desktop module enlarge the game's
// 16-bit picture into it; only the rectangles that changed are then sent to the display, with
// SDL_UpdateRects. SDL_DisplayFormat answers with the game's 16-bit format, so that the
// pictures blit onto the game's surface without conversion, as on the console. Without
// PAXTERON_SCALE (or with it empty) none of this runs, SDL_DisplayFormat is SDL's own, and the
// console's behaviour is unchanged.

#include "game.h"
#include "desktop.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

typedef SDL_Surface *(*SetVideoModeFn)(int, int, int, Uint32);
typedef int (*FlipFn)(SDL_Surface *);
typedef void (*FreeSurfaceFn)(SDL_Surface *);
typedef SDL_Surface *(*DisplayFormatFn)(SDL_Surface *);

static SetVideoModeFn setvideomode;
static FlipFn flip;
static FreeSurfaceFn freesurface;
static DisplayFormatFn displayformat;
static SDL_Surface *real;
static SDL_Surface *virtual_sf;

// Desktop mode: the scale of the picture on the real screen; 0 in the console's mode.
static int picture_scale;

// Looks up SDL's own four functions, once.
static void lookup()
{
    if (setvideomode)
        return;
    setvideomode = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    flip = (FlipFn)dlsym(RTLD_NEXT, "SDL_Flip");
    freesurface = (FreeSurfaceFn)dlsym(RTLD_NEXT, "SDL_FreeSurface");
    displayformat = (DisplayFormatFn)dlsym(RTLD_NEXT, "SDL_DisplayFormat");
}

// Sets the desktop's real screen for a picture of w x h at `scale`: a window of that many times
// its size in the display's own format, or with `fullscreen` the whole desktop with the largest
// scale that fits. Sets picture_scale; null when SDL gives no mode.
static SDL_Surface *desktopMode(int w, int h, int scale, bool fullscreen)
{
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    // An 8-bit display has no format the converter writes; SDL emulates 16 bits on it.
    int bpp = info && info->vfmt && info->vfmt->BytesPerPixel > 1 ? 0 : 16;
    if (fullscreen) {
        // The desktop's size as SDL reported it when the settings were read (no mode was set
        // since); one of unknown size, or smaller than the picture, gets the window's size.
        int desktopW = info ? info->current_w : 0, desktopH = info ? info->current_h : 0;
        if (desktopW < w || desktopH < h) {
            desktopW = w * scale;
            desktopH = h * scale;
        }
        SDL_Surface *screen = setvideomode(desktopW, desktopH, bpp, SDL_SWSURFACE | SDL_FULLSCREEN);
        if (screen) {
            picture_scale = largestScale(screen->w, screen->h, w, h);
            return screen;
        }
        // No full-screen mode of the desktop's size: a window serves instead.
    }
    SDL_Surface *screen = setvideomode(w * scale, h * scale, bpp, SDL_SWSURFACE);
    picture_scale = screen ? scale : 0;
    return screen;
}

// Sets the real 400x240 mode (or the desktop's screen) and returns a software surface of the
// requested size instead.
extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32)
{
    // The one line the console's logs show of the display: keep it, it is not debug noise.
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
    DesktopSettings desktop = readDesktopSettings();
    // The converter enlarges 16-bit pictures; a game asking for another depth gets the console's
    // mode, where SDL converts.
    if (bpp != 16)
        desktop.scale = 0;
    picture_scale = 0;
    desktopForget();
    if (desktop.scale) {
        real = desktopMode(width, height, desktop.scale, desktop.fullscreen);
        if (!real)
            return nullptr;
        SDL_FillRect(real, nullptr, 0);
    } else {
        real = setvideomode(400, 240, 16, SDL_HWSURFACE);
        // A framebuffer that offers only 320x240 refuses the console's mode. Rather than no game
        // at all, its 320x240 at 16 bits then serves: the flip puts the picture at (0, 0).
        if (!real)
            real = setvideomode(320, 240, 16, SDL_HWSURFACE);
        if (!real)
            return nullptr;
    }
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
    if (picture_scale) {
        // Only the rectangles that changed go to the display; a flip where nothing changed
        // hands it none. The whole screen goes where it may not hold the last picture.
        SDL_Rect changed[DESKTOP_MAX_RECTS];
        int count = desktopShow(surface, real, picture_scale, changed);
        if (count == DESKTOP_WHOLE)
            return flip(real);
        if (count >= 0) {
            SDL_UpdateRects(real, count, changed);
            return 0;
        }
        desktopForget();
    }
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
    if (surface == screen) {
        freesurface(real);
        desktopForget();
    }
}

// Converts a picture for fast blits onto the game's screen: SDL's own conversion to the real
// screen's format in the console's mode; in desktop mode, where the real screen has the
// display's format, the game's own 16-bit format, with the flags SDL would give.
extern "C" SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface)
{
    if (!picture_scale || !virtual_sf) {
        lookup();
        if (!displayformat) {
            SDL_SetError("unable to find the SDL_DisplayFormat symbol");
            return nullptr;
        }
        return displayformat(surface);
    }
    Uint32 flags = SDL_SWSURFACE | (surface->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCELOK));
    return SDL_ConvertSurface(surface, virtual_sf->format, flags);
}
