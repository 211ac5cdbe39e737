// blit_log.cpp — SDL_UpperBlit recorded, then passed on to SDL's own.

#include "blit_log.h"

#include <dlfcn.h>

// Entries keep bare surface pointers, so a surface allocated at a freed one's address matches its
// old blits until clearBlits.
static std::vector<Blit> blits;

void clearBlits()
{
    blits.clear();
}

std::vector<Blit> blitsOnto(SDL_Surface *dst)
{
    std::vector<Blit> onto;
    for (const Blit &b : blits)
        if (b.dst == dst)
            onto.push_back(b);
    return onto;
}

extern "C" int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect)
{
    typedef int (*BlitFn)(SDL_Surface *, SDL_Rect *, SDL_Surface *, SDL_Rect *);
    // RTLD_NEXT skips this definition; calling SDL_UpperBlit by name here would recurse.
    static BlitFn real = (BlitFn)dlsym(RTLD_NEXT, "SDL_UpperBlit");
    // Copied before the real blit, because SDL overwrites dstrect with the clipped rectangle.
    Blit b = {src, dst, srcrect == nullptr, {0, 0, 0, 0}, dstrect ? dstrect->x : 0,
              dstrect ? dstrect->y : 0};
    if (srcrect)
        b.from = *srcrect;
    blits.push_back(b);
    return real(src, srcrect, dst, dstrect);
}
