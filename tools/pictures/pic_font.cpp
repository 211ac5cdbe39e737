// pic_font.cpp — the 16x16 font: one row of 59 glyph cells on the red key, in fontMap order.
//
// Each glyph is its 5x7 grid doubled with the Scale2x rule (which rounds the diagonals), made
// one pixel bolder, filled with a warm top-to-bottom gradient and wrapped in a dark outline and
// a drop shadow, so that the status texts read over any background.

#include "pictures/pictures.h"

const char *const fontMap = " !'ch%l`()u+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The 11x14 body of a glyph: Scale2x of the 5x7 grid, then thickened one pixel to the right.
static void glyphBody(char c, uint8_t body[14][11])
{
    const uint8_t *g = glyph5x7(c);
    auto at = [g](int col, int row) {
        return col >= 0 && col < 5 && row >= 0 && row < 7 ? g[row] >> (4 - col) & 1 : 0;
    };
    uint8_t big[14][10] = {};
    for (int row = 0; row < 7; row++)
        for (int col = 0; col < 5; col++) {
            int p = at(col, row), a = at(col, row - 1), b = at(col + 1, row);
            int l = at(col - 1, row), d = at(col, row + 1);
            big[2 * row][2 * col] = uint8_t(l == a && l != d && a != b ? a : p);
            big[2 * row][2 * col + 1] = uint8_t(a == b && a != l && b != d ? b : p);
            big[2 * row + 1][2 * col] = uint8_t(d == l && d != b && l != a ? l : p);
            big[2 * row + 1][2 * col + 1] = uint8_t(b == d && b != a && d != l ? d : p);
        }
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 11; x++)
            body[y][x] = uint8_t((x < 10 && big[y][x]) || (x > 0 && big[y][x - 1]));
}

// The fill colour of body row y (0..13): pale gold at the top to deep orange at the bottom.
static Col fillColour(int y, bool topEdge)
{
    Col top = rgb(255, 250, 190), mid = rgb(255, 196, 40), low = rgb(236, 92, 20);
    float t = y / 13.f;
    Col c = t < 0.5f ? mix(top, mid, t * 2) : mix(mid, low, (t - 0.5f) * 2);
    return topEdge ? mix(c, rgb(255, 255, 240), 0.6f) : c;
}

// The font picture: every glyph of fontMap in its 16x16 cell, the rest red.
Canvas paintFont()
{
    Canvas cv = makeCanvas(944, 16, rgb(255, 0, 0));
    std::fill(cv.on.begin(), cv.on.end(), 0);
    Col outline = rgb(36, 14, 48), shadow = rgb(10, 4, 16);
    for (int gi = 0; gi < 59; gi++) {
        uint8_t body[14][11];
        glyphBody(fontMap[gi], body);
        int ox = 16 * gi + 2, oy = 1;
        auto in = [&](int x, int y) { return x >= 0 && x < 11 && y >= 0 && y < 14 && body[y][x]; };
        auto put = [&](int x, int y, Col c) {
            size_t i = size_t(y) * 944 + size_t(16 * gi + x);
            cv.px[i] = c;
            cv.on[i] = 1;
        };
        // Shadow first, then outline, then the body over both.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                int bx = x - (ox - 16 * gi), by = y - oy;
                bool near = false;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        near = near || in(bx + dx, by + dy);
                if (in(bx - 2, by - 1) || in(bx - 1, by - 2) || in(bx - 2, by - 2))
                    put(x, y, shadow);
                if (near)
                    put(x, y, outline);
                if (in(bx, by))
                    put(x, y, fillColour(by, !in(bx, by - 1)));
            }
    }
    return cv;
}
