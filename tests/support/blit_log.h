// blit_log.h — a record of every blit the game code in a test binary makes.
//
// Link tests/support/blit_log.cpp into a test binary: its SDL_UpperBlit (the function behind
// SDL_BlitSurface) notes the source, the source rectangle and the requested destination
// position, before clipping, and then blits as SDL does.

#ifndef PAX_BLIT_LOG_H
#define PAX_BLIT_LOG_H

#include <SDL.h>
#include <vector>

struct Blit {
    SDL_Surface *src, *dst;
    bool wholeSource;
    SDL_Rect from; // the source rectangle, when one was given
    int x, y;      // the destination position asked for
};

// Forgets what was recorded.
void clearBlits();
// The blits onto dst since the last clearBlits, in order.
std::vector<Blit> blitsOnto(SDL_Surface *dst);

#endif
