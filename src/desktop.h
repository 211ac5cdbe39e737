// desktop.h — the desktop mode of the display wrapper: the settings that ask for it, and the
// converter that enlarges the game's 16-bit picture into a window in the display's own format.
//
// Only the display wrapper (sdlwrapper.cpp), the tests and the benchmarks include this; the game's
// modules know nothing of it. Nothing here reads or writes game state.

#ifndef PAXTERON_DESKTOP_H
#define PAXTERON_DESKTOP_H

#include <SDL.h>

// What the environment asks of the screen, read once for each mode the wrapper sets.
struct DesktopSettings {
    int scale;         // 1 to 8; 0 for the console's 400x240 screen
    bool fullscreen;   // the whole desktop rather than a window (only with a scale)
};

// Reads PAXTERON_SCALE and PAXTERON_FULLSCREEN; a value neither accepts is named in one line on
// standard error and means the console's screen, or a window.
DesktopSettings readDesktopSettings();

int largestScale(int areaW, int areaH, int w, int h);
int autoScale(int desktopW, int desktopH);
int scaleSetting(const char *setting, int desktopW, int desktopH);

// Shows a 16-bit picture enlarged `scale` times, centred, on the desktop's real screen: only what
// changed since the last call where the screen keeps its pixels, the whole picture otherwise.
// False when the picture is not one the converter takes (the caller then blits it as it is).
bool desktopShow(SDL_Surface *picture, SDL_Surface *screen, int scale);

// Drops the record of what the real screen shows: the next desktopShow converts everything.
void desktopForget();

void enlargePicture(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n);
void enlargeChanges(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n, Uint16 *shown);

#endif
