// screen.h — reading saved frames in tests: BMP pictures as plain RGB, and checks that a frame
// shows a text in the game's font or a part of one of the game's pictures.
//
// Positions given to the checks are in the game's own 320x240 picture; they are mapped onto a
// frame by centring that picture on it (x + 40 on the console's 400x240 screen, as the display
// wrapper places it). Colours are compared as the game's 16-bit 5-6-5 display holds them.

#ifndef PAX_HARNESS_SCREEN_H
#define PAX_HARNESS_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;   // w * h * 3 bytes, rows top to bottom

    bool ok() const { return w > 0 && h > 0; }
    Rgb at(int x, int y) const
    {
        const uint8_t *p = &rgb[((size_t)y * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// The glyph order of the game's font: glyph g is the 16x16 cell at x = 16 * g.
extern const char kFontMap[];

// Loads any BMP picture that SDL reads; an empty Picture when it cannot.
Picture loadPicture(const std::string &path);

// True when two colours fall on the same 16-bit 5-6-5 value.
bool same565(Rgb a, Rgb b);

// Where the game's (0, 0) lies on a frame: ((w - 320) / 2, (h - 240) / 2).
int gameOriginX(const Picture &frame);
int gameOriginY(const Picture &frame);

// Counts the pixels of a text's glyphs (those not red, the font's key) that the frame does not
// show at game position (x, y); pixels off the frame are not counted. -1 when a character has
// no glyph, -2 when the whole text has no visible pixel to compare.
int textMismatches(const Picture &frame, const Picture &font, int x, int y, const std::string &text);
// True when the frame shows every visible pixel of the text at game position (x, y).
bool showsText(const Picture &frame, const Picture &font, int x, int y, const std::string &text);

// Counts the pixels of the rectangle (sx, sy, w, h) of pic, other than the key colour, that
// the frame does not show at game position (x, y); -2 when the rectangle has no such pixel.
int pictureMismatches(const Picture &frame, const Picture &pic, int sx, int sy, int w, int h, int x,
    int y, Rgb key);
bool showsPicture(const Picture &frame, const Picture &pic, int sx, int sy, int w, int h, int x, int y,
    Rgb key);

// Counts the pixels of the frame's rectangle (x0, y0)-(x1, y1), frame coordinates and both ends
// included, that are not black.
int nonBlackPixels(const Picture &frame, int x0, int y0, int x1, int y1);

// The w x h part of a picture with its top-left corner at (x, y); pixels off the picture are
// black.
Picture cropped(const Picture &picture, int x, int y, int w, int h);

// Counts the pixels of the frame that are not `picture` enlarged n times with its top-left
// corner at (x, y), every pixel an n x n block of exactly its colour, and the pixels around it
// that are not black; -1 when the enlarged picture does not fit the frame.
// With `as565` colours count as equal when they fall on the same 16-bit 5-6-5 value (a 16-bit
// screen saved by another program may fill the low bits in).
int enlargedMismatches(const Picture &frame, const Picture &picture, int n, int x, int y, bool as565 = false);

// The title menu: line i is the rectangle (0, 11 i, 133, 10) of the menu picture (white key),
// drawn at (40 + shake, 100 + 20 i) with a shake of -3..2 on the selected line. Returns the
// shake at which the line shows, 0 for an unselected line, or kNoLine when none fits.
const int kNoLine = 99;
int menuLineShake(const Picture &frame, const Picture &menu, int line);

#endif
