// fixture.cpp — shared set-up for the unit tests.

#include "fixture.h"

#include <cstdlib>

// Gives tests a headless game to work on: the display and playfield are built once per test
// binary, while Init_Game runs on every call, so no test has to pay for the surfaces again. The
// drawing and reading helpers share the game's own globals; fillField points pixels at the current
// Surf_Reveal, and countColour reads through that pointer. A set-up function therefore has to run
// before fillField, which needs the surface to exist.
void setUpPlayfield()
{
    static bool ready = false;
    if (!ready) {
        // The last argument, 0, keeps a driver already named in the environment, so a run can
        // still be sent to another display.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!InitVideo())
            abort();
        Surf_Reveal = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0, 0, 0, 0);
        SDL_SetColorKey(Surf_Reveal, SDL_SRCCOLORKEY, SDL_MapRGB(Surf_Reveal->format, 255, 255, 255));
        ready = true;
    }
    Init_Game();
}

void setUpPictures()
{
    static bool ready = false;
    setUpPlayfield();
    if (!ready) {
        // The pointer is saved first because InitGfx overwrites Surf_Reveal, and the old surface
        // could then no longer be freed.
        SDL_Surface *reveal = Surf_Reveal;
        if (!InitGfx())
            abort();
        // InitGfx made a playfield of its own; keep one, the one the game would use.
        SDL_FreeSurface(reveal);
        ready = true;
    }
    // On the first call the Init_Game inside setUpPlayfield ran before the surfaces were swapped;
    // this one runs with the final playfield.
    Init_Game();
}

void setUpSound()
{
    static bool ready = false;
    if (!ready) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        InitSound();
        ready = true;
    }
}

void fillField(Uint16 colour)
{
    pixels = (Uint16 *)Surf_Reveal->pixels;
    for (int i = 0; i < 320 * 240; i++)
        pixels[i] = colour;
    stackPointer = 0;
}

void hline(int x0, int x1, int y, Uint16 colour)
{
    for (int x = x0; x <= x1; x++)
        put_pixel16(x, y, colour);
}

void vline(int x, int y0, int y1, Uint16 colour)
{
    for (int y = y0; y <= y1; y++)
        put_pixel16(x, y, colour);
}

void outline(int x0, int y0, int x1, int y1, Uint16 colour)
{
    hline(x0, x1, y0, colour);
    hline(x0, x1, y1, colour);
    vline(x0, y0, y1, colour);
    vline(x1, y0, y1, colour);
}

void drawField(int x0, int y0, std::initializer_list<const char *> rows)
{
    int y = y0;
    for (const char *row : rows) {
        for (int x = x0; *row; row++, x++) {
            if (*row == '#')
                put_pixel16(x, y, colour_track);
            else if (*row == '.')
                put_pixel16(x, y, colour_hide);
            else if (*row == 'o')
                put_pixel16(x, y, colour_reveal);
        }
        y++;
    }
}

int countColour(Uint16 colour)
{
    int n = 0;
    for (int i = 0; i < 320 * 240; i++)
        n += pixels[i] == colour;
    return n;
}

std::string fieldPicture(int x0, int y0, int w, int h)
{
    std::string s;
    for (int y = y0; y < y0 + h; y++) {
        for (int x = x0; x < x0 + w; x++) {
            Uint16 c = get_pixel16(x, y);
            s += c == colour_track ? '#' : c == colour_hide ? '.' : c == colour_reveal ? 'o' : '?';
        }
        s += '\n';
    }
    return s;
}

std::string picture(std::initializer_list<const char *> rows)
{
    std::string s;
    for (const char *row : rows) {
        s += row;
        s += '\n';
    }
    return s;
}
