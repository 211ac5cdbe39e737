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

// The most rectangles one flip hands the display; changes further apart share a rectangle.
enum { DESKTOP_MAX_RECTS = 8 };

// What desktopShow did besides a count of changed rectangles: the whole screen needs showing,
// or the picture is not one the converter takes.
enum { DESKTOP_WHOLE = -1, DESKTOP_REFUSED = -2 };

// Shows a 16-bit picture enlarged `scale` times, centred, on the desktop's real screen. Where
// the screen keeps its pixels and holds the last picture, only what changed is converted, and
// the rectangles of the screen that changed are written to `changed`: their count (0 to
// DESKTOP_MAX_RECTS) is returned. Otherwise the whole picture is converted and DESKTOP_WHOLE
// returned; DESKTOP_REFUSED when the picture is not one the converter takes (the caller then
// blits it as it is).
int desktopShow(SDL_Surface *picture, SDL_Surface *screen, int scale, SDL_Rect *changed);

// Drops the record of what the real screen shows: the next desktopShow converts everything.
void desktopForget();

void enlargePicture(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n);
int enlargeChanges(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n, Uint16 *shown,
                   SDL_Rect *changed = nullptr);

#endif
