// pictures.h — the picture half of the generator: a float canvas, drawing and noise helpers,
// palette reduction to 8-bit BMP, and one make function per picture file.

#ifndef PAXGEN_PICTURES_H
#define PAXGEN_PICTURES_H

#include "formats/bmp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Colours and canvases
// ---------------------------------------------------------------------------------------------

// A colour with components from 0 to 1.
struct Col {
    float r, g, b;
};

// A picture being painted, top row first; `on` marks the opaque pixels of a keyed picture.
struct Canvas {
    int w, h;
    std::vector<Col> px;
    std::vector<uint8_t> on;
};

// A new canvas of w x h filled with colour c, every pixel opaque.
Canvas makeCanvas(int w, int h, Col c);

// The colour of bytes r, g, b.
inline Col rgb(int r, int g, int b) { return Col{r / 255.f, g / 255.f, b / 255.f}; }
inline Col mix(Col a, Col b, float t) { return Col{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
inline Col scale(Col a, float k) { return Col{a.r * k, a.g * k, a.b * k}; }
inline Col add(Col a, Col b) { return Col{a.r + b.r, a.g + b.g, a.b + b.b}; }
inline float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
inline float smooth(float e0, float e1, float x)
{
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Blends colour c over pixel (x, y) with coverage a (0..1); a transparent pixel takes c alone,
// and becomes opaque, when a is at least one half.
void blend(Canvas &cv, int x, int y, Col c, float a);

// Copies the w x h block of src at (sx, sy) to (dx, dy) of dst, colours and opacity.
void paste(Canvas &dst, int dx, int dy, const Canvas &src, int sx, int sy, int w, int h);

// Pi, single precision.
constexpr float PI = 3.14159265358979f;

// ---------------------------------------------------------------------------------------------
// Deterministic randomness and noise
// ---------------------------------------------------------------------------------------------

// A 32-bit integer hash; the base of every random choice of the pictures.
uint32_t hash32(uint32_t x);
// A float in [0, 1) hashed from two integers and a seed.
float hash2(int x, int y, uint32_t seed);
// A small seeded generator for scattering things (stars, stalks, petals). Its name is its own:
// the composer's generator (SongRng) once shared it, and two classes of one name in one program
// let the linker bind either's members to both wherever the compiler did not inline them.
struct PicRng {
    uint32_t s;
    // The next float in [0, 1).
    float next();
    // The next float in [a, b).
    float range(float a, float b) { return a + (b - a) * next(); }
};

// Smooth value noise in [0, 1] at (x, y); with period > 0 it repeats every `period` in x and y.
float noise2(float x, float y, uint32_t seed, int period = 0);
// Fractal sum of octaves of noise2, in about [0, 1].
float fbm(float x, float y, int octaves, uint32_t seed, int period = 0);

// ---------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
float segDist(float px, float py, float ax, float ay, float bx, float by);

// Paints a capsule (a segment of radius r, round ends) in colour c, anti-aliased, times alpha.
void drawCapsule(Canvas &cv, float ax, float ay, float bx, float by, float r, Col c, float alpha = 1);
// Fills the convex polygon of n points (x, y pairs) in colour c, anti-aliased, times alpha.
void fillConvex(Canvas &cv, const float *pts, int n, Col c, float alpha = 1);

// Runs work(0) .. work(n - 1) on a few threads; each call must write only its own data, so the
// result does not depend on the order in which they run.
void parallelFor(int n, const std::function<void(int)> &work);

// A 5x7 grid glyph of the built-in letter shapes: rows of 5 bits, top row first, bit 4 the
// left column; null for a character without a shape.
const uint8_t *glyph5x7(char c);

// Coverage (0..1) of an anti-aliased stroke rendering of glyph `c` at pixel (px, py): the grid
// cell (col, row) lies at (ox + col * sx, oy + row * sy), strokes are `thick` pixels wide.
float strokeGlyph(char c, float px, float py, float ox, float oy, float sx, float sy, float thick);

// ---------------------------------------------------------------------------------------------
// Palette reduction and saving
// ---------------------------------------------------------------------------------------------

// Which colour value a keyed picture reserves for its transparent pixels.
enum Key { KEY_NONE, KEY_BLACK, KEY_WHITE, KEY_RED };

// The 16-bit 5-6-5 value that SDL's display format gives a colour.
inline uint16_t rgb565(Rgb c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

// Reduces the canvases (frames painted separately, or one picture) to one 8-bit palettized
// picture and writes it: palette by median cut over the opaque pixels, ordered dithering of
// strength `dither` (in 0..255 units), key colour in index 0 for the transparent pixels, and no
// opaque pixel on the key's 16-bit value.
bool saveIndexed(const std::string &path, const Canvas &cv, Key key, float dither);

// Writes the canvas as a full-colour PNG, its transparent pixels transparent (the desktop icons).
bool savePng(const std::string &path, const Canvas &cv);

// The palette saveIndexed would choose, and the indexed pixels (exposed for the tests' sake).
void reduceToPalette(const Canvas &cv, Key key, float dither, std::vector<Rgb> &palette,
                     std::vector<uint8_t> &index);

// ---------------------------------------------------------------------------------------------
// The pictures
// ---------------------------------------------------------------------------------------------

// The font glyph order: glyph g is the character fontMap[g].
extern const char *const fontMap;

Canvas paintFont();
Canvas paintAtom();
// The marker as the window's icon, on the black key, size x size pixels.
Canvas paintIcon(int size);
Canvas paintBoss();
Canvas paintFire();
Canvas paintFarmGirl();
Canvas paintLogo();
Canvas paintMenu();
// Level background n, 1..10.
Canvas paintBackground(int n);

#endif
