// screen.cpp — reading saved frames in tests: BMP loading and the text and picture checks.

#include "screen.h"

#include <SDL.h>

#include <cstring>

const char kFontMap[] = " !'ch%l`()u+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

static const Rgb kFontKey = {255, 0, 0};

// Loads a BMP through SDL and converts it to 24-bit RGB in memory order.
Picture loadPicture(const std::string &path)
{
    Picture pic;
    SDL_Surface *loaded = SDL_LoadBMP(path.c_str());
    if (!loaded)
        return pic;
    // Masks in the machine's byte order that put R, G, B at byte offsets 0, 1, 2.
    Uint8 probe[4] = {1, 2, 3, 0};
    Uint32 word;
    memcpy(&word, probe, 4);
    bool little = word == 0x00030201;
    SDL_Surface *model = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, little ? 0x0000ff : 0xff0000,
        0x00ff00, little ? 0xff0000 : 0x0000ff, 0);
    if (!model) {
        SDL_FreeSurface(loaded);
        return pic;
    }
    SDL_Surface *rgb = SDL_ConvertSurface(loaded, model->format, SDL_SWSURFACE);
    SDL_FreeSurface(model);
    SDL_FreeSurface(loaded);
    if (!rgb)
        return pic;
    pic.w = rgb->w;
    pic.h = rgb->h;
    pic.rgb.resize((size_t)pic.w * pic.h * 3);
    SDL_LockSurface(rgb);
    for (int y = 0; y < pic.h; y++)
        memcpy(&pic.rgb[(size_t)y * pic.w * 3], (const Uint8 *)rgb->pixels + (size_t)y * rgb->pitch,
            (size_t)pic.w * 3);
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return pic;
}

// Same 5-6-5 value: the top 5, 6 and 5 bits of red, green and blue agree.
bool same565(Rgb a, Rgb b)
{
    return (a.r >> 3) == (b.r >> 3) && (a.g >> 2) == (b.g >> 2) && (a.b >> 3) == (b.b >> 3);
}

// Copies a rectangle of a picture, black where it lies off the picture.
Picture cropped(const Picture &picture, int x, int y, int w, int h)
{
    Picture part;
    part.w = w;
    part.h = h;
    part.rgb.assign((size_t)w * h * 3, 0);
    for (int py = 0; py < h; py++)
        for (int px = 0; px < w; px++) {
            int sx = x + px, sy = y + py;
            if (sx < 0 || sy < 0 || sx >= picture.w || sy >= picture.h)
                continue;
            memcpy(&part.rgb[((size_t)py * w + px) * 3], &picture.rgb[((size_t)sy * picture.w + sx) * 3], 3);
        }
    return part;
}

// Compares every pixel of the frame with the enlarged picture, or black around it.
int enlargedMismatches(const Picture &frame, const Picture &picture, int n, int x, int y, bool as565)
{
    if (n < 1 || x < 0 || y < 0 || x + picture.w * n > frame.w || y + picture.h * n > frame.h)
        return -1;
    int bad = 0;
    for (int fy = 0; fy < frame.h; fy++)
        for (int fx = 0; fx < frame.w; fx++) {
            Rgb want = {0, 0, 0};
            if (fx >= x && fy >= y && fx < x + picture.w * n && fy < y + picture.h * n)
                want = picture.at((fx - x) / n, (fy - y) / n);
            Rgb got = frame.at(fx, fy);
            bad += as565 ? !same565(got, want) : got.r != want.r || got.g != want.g || got.b != want.b;
        }
    return bad;
}

// The game picture's origin on a frame, centred as the display wrapper places it.
int gameOriginX(const Picture &frame) { return (frame.w - 320) / 2; }
int gameOriginY(const Picture &frame) { return (frame.h - 240) / 2; }

// Compares the non-key pixels of a source rectangle with the frame at game position (x, y).
// Returns the mismatches, or -2 when no pixel of the rectangle was compared.
static int compareRect(const Picture &frame, const Picture &src, int sx, int sy, int w, int h, int x,
    int y, Rgb key)
{
    int fx0 = gameOriginX(frame) + x, fy0 = gameOriginY(frame) + y;
    int compared = 0, wrong = 0;
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            int px = sx + i, py = sy + j, fx = fx0 + i, fy = fy0 + j;
            if (px < 0 || py < 0 || px >= src.w || py >= src.h)
                continue;
            if (fx < 0 || fy < 0 || fx >= frame.w || fy >= frame.h)
                continue;
            Rgb c = src.at(px, py);
            if (same565(c, key))
                continue;
            compared++;
            if (!same565(c, frame.at(fx, fy)))
                wrong++;
        }
    }
    return compared ? wrong : -2;
}

// Glyph by glyph, as the game's DrawFont lays a text out: 16 pixels per character.
int textMismatches(const Picture &frame, const Picture &font, int x, int y, const std::string &text)
{
    int wrong = 0;
    bool compared = false;
    for (size_t i = 0; i < text.size(); i++) {
        const char *at = strchr(kFontMap, text[i]);
        if (!at || !text[i])
            return -1;
        int g = (int)(at - kFontMap);
        int n = compareRect(frame, font, 16 * g, 0, 16, 16, x + 16 * (int)i, y, kFontKey);
        if (n == -2)
            continue;
        compared = true;
        wrong += n;
    }
    return compared ? wrong : -2;
}

// True when every visible glyph pixel of the text is on the frame where the game draws it.
bool showsText(const Picture &frame, const Picture &font, int x, int y, const std::string &text)
{
    return textMismatches(frame, font, x, y, text) == 0;
}

// Counts the rectangle's non-key pixels that the frame does not show at game position (x, y).
int pictureMismatches(const Picture &frame, const Picture &pic, int sx, int sy, int w, int h, int x,
    int y, Rgb key)
{
    return compareRect(frame, pic, sx, sy, w, h, x, y, key);
}

// True when the frame shows every non-key pixel of the rectangle at game position (x, y).
bool showsPicture(const Picture &frame, const Picture &pic, int sx, int sy, int w, int h, int x, int y,
    Rgb key)
{
    return compareRect(frame, pic, sx, sy, w, h, x, y, key) == 0;
}

// Counts pixels that are not black in a rectangle of the frame (frame coordinates).
int nonBlackPixels(const Picture &frame, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            if (x < 0 || y < 0 || x >= frame.w || y >= frame.h)
                continue;
            Rgb c = frame.at(x, y);
            if (c.r | c.g | c.b)
                n++;
        }
    return n;
}

// Tries the selected line's offsets -3..2; an unselected line stands at offset 0.
int menuLineShake(const Picture &frame, const Picture &menu, int line)
{
    const Rgb white = {255, 255, 255};
    if (showsPicture(frame, menu, 0, 11 * line, 133, 10, 40, 100 + 20 * line, white))
        return 0;
    for (int shake = -3; shake <= 2; shake++)
        if (shake && showsPicture(frame, menu, 0, 11 * line, 133, 10, 40 + shake, 100 + 20 * line, white))
            return shake;
    return kNoLine;
}
