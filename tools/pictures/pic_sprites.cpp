// pic_sprites.cpp — the animated sprite sheets on the black key: the player's spinning atom,
// the boss's eye machine with its turning spikes, and the henchman's flickering flame; and the
// atom alone at any size, the window's icon.
//
// Every sheet loops: each frame is painted from a phase in [0, 1) so that the frame after the
// last is the first again, and no opaque pixel is ever the key's black.

#include "pictures/pictures.h"

// Paints frame f of a sheet of cw x ch cells, `perRow` a row, into the sheet.
static void placeFrame(Canvas &sheet, const Canvas &cell, int f, int perRow)
{
    paste(sheet, (f % perRow) * cell.w, (f / perRow) * cell.h, cell, 0, 0, cell.w, cell.h);
}

// A new keyed canvas: every pixel transparent black.
static Canvas keyedCanvas(int w, int h)
{
    Canvas cv = makeCanvas(w, h, rgb(0, 0, 0));
    std::fill(cv.on.begin(), cv.on.end(), 0);
    return cv;
}

// Rings every opaque area with an outline of colour c, `width` pixels wide (one by default), so
// sprites read on any picture.
static void outline(Canvas &cv, Col c, int width = 1)
{
    for (int ring = 0; ring < width; ring++) {
        std::vector<uint8_t> was = cv.on;
        for (int y = 0; y < cv.h; y++)
            for (int x = 0; x < cv.w; x++) {
                if (was[size_t(y) * cv.w + x])
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; dy++)
                    for (int dx = -1; dx <= 1 && !near; dx++) {
                        int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < cv.w && ny < cv.h && was[size_t(ny) * cv.w + nx];
                    }
                if (near) {
                    cv.px[size_t(y) * cv.w + x] = c;
                    cv.on[size_t(y) * cv.w + x] = 1;
                }
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Player: an atom, nucleus and three electrons on tilted orbits
// ---------------------------------------------------------------------------------------------

// The atom's nucleus at (cx, cy), k times the sprite's size: a cluster of protons and
// neutrons, each a small lit sphere.
static void drawNucleus(Canvas &cv, float cx, float cy, float k)
{
    static const float balls[7][3] = {{0, 0, 1}, {-2.6f, -1.2f, 0}, {2.5f, -1.4f, 1}, {0.2f, 2.8f, 0},
                                      {-1.8f, 2.0f, 1}, {2.0f, 1.8f, 0}, {0.4f, -2.9f, 0}};
    drawCapsule(cv, cx, cy, cx, cy, 6.2f * k, rgb(255, 200, 120));
    const float ball = 2.4f * k;
    const int reach = int(std::ceil(3.f * k));
    for (int i = 6; i >= 0; i--) {
        float bx = cx + balls[i][0] * k, by = cy + balls[i][1] * k;
        Col base = balls[i][2] > 0 ? rgb(255, 80, 70) : rgb(170, 190, 255);
        for (int y = int(by) - reach; y <= int(by) + reach; y++)
            for (int x = int(bx) - reach; x <= int(bx) + reach; x++) {
                float dx = x + 0.5f - bx, dy = y + 0.5f - by, d = std::sqrt(dx * dx + dy * dy);
                float cover = clamp01(ball - d + 0.5f);
                if (cover <= 0)
                    continue;
                float lit = clamp01(0.6f + 0.4f * (-dx - dy) / ball);
                blend(cv, x, y, mix(scale(base, 0.55f), mix(base, rgb(255, 255, 255), lit * lit * 0.6f), lit), cover);
            }
    }
}

// The atom at phase t in [0, 1) on a keyed canvas of w x h, centred on (cx, cy) and drawn k
// times the sprite's size: the sprite's frames are k = 1, the window icon any other size.
static Canvas drawAtom(int w, int h, float cx, float cy, float k, float t)
{
    Canvas cv = keyedCanvas(w, h);
    const float a = 14.f * k, b = 5.f * k;
    // The orbits turn a sixth of a circle per loop while each electron runs 4/3 of its orbit, so
    // that orbit i ends where orbit i + 1 began and the loop closes.
    auto orbitPoint = [&](int i, float phi, float &x, float &y) {
        float th = (i + t) * PI / 3.f;
        float ex = a * std::cos(phi), ey = b * std::sin(phi);
        x = cx + ex * std::cos(th) - ey * std::sin(th);
        y = cy + ex * std::sin(th) + ey * std::cos(th);
    };
    auto drawOrbitHalf = [&](bool front) {
        for (int i = 0; i < 3; i++)
            for (int s = 0; s < 64; s++) {
                float p0 = s * 2 * PI / 64, p1 = (s + 1) * 2 * PI / 64;
                if ((std::sin(p0 + PI / 64) > 0) != front)
                    continue;
                float x0, y0, x1, y1;
                orbitPoint(i, p0, x0, y0);
                orbitPoint(i, p1, x1, y1);
                drawCapsule(cv, x0, y0, x1, y1, 0.6f * k, front ? rgb(120, 230, 255) : rgb(40, 110, 170));
            }
    };
    auto drawElectrons = [&](bool front) {
        for (int i = 0; i < 3; i++) {
            float phi = 2 * PI * (4.f / 3.f) * t + i * 2 * PI / 3;
            if ((std::sin(phi) > 0) != front)
                continue;
            float x, y;
            orbitPoint(i, phi, x, y);
            float r = (front ? 2.6f : 2.0f) * k, glint = 0.6f * k;
            drawCapsule(cv, x, y, x, y, r + glint, rgb(40, 200, 255));
            drawCapsule(cv, x, y, x, y, r, front ? rgb(200, 250, 255) : rgb(120, 190, 230));
            drawCapsule(cv, x - glint, y - glint, x - glint, y - glint, r * 0.45f, rgb(255, 255, 255));
        }
    };
    drawOrbitHalf(false);
    drawElectrons(false);
    drawNucleus(cv, cx, cy, k);
    drawOrbitHalf(true);
    drawElectrons(true);
    outline(cv, rgb(12, 20, 44), std::max(1, int(std::lround(k))));
    return cv;
}

// One atom frame of 35x34 centred on pixel (17, 17) at phase t in [0, 1).
static Canvas atomFrame(float t)
{
    return drawAtom(35, 34, 17.5f, 17.5f, 1.f, t);
}

// The window icon: the marker alone on a keyed square of size x size pixels (32 for the game's
// window), filling it but for its outline's margin.
Canvas paintIcon(int size)
{
    float half = size / 2.f;
    return drawAtom(size, size, half, half, size / 37.f, 0.125f);
}

// The player sheet: 16 atom frames, 4 a row.
Canvas paintAtom()
{
    Canvas sheet = keyedCanvas(140, 136);
    for (int f = 0; f < 16; f++)
        placeFrame(sheet, atomFrame(f / 16.f), f, 4);
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// Boss: a metal sphere with one great eye and a crown of turning, pulsing spikes
// ---------------------------------------------------------------------------------------------

// The boss's centre, the body's radius and the eye's.
const float bossCx = 64.f, bossCy = 63.f, bossR = 36.f, bossEyeR = 20.f;

// The crown of spikes at phase t: they turn one spike-step per loop and grow with the pulse.
static void bossSpikes(Canvas &cv, float t, float pulse)
{
    const float cx = bossCx, cy = bossCy, R = bossR;
    const int spikes = 10;
    // Spikes turn one spike-step per loop.
    for (int k = 0; k < spikes; k++) {
        float ang = (k + t) * 2 * PI / spikes;
        float len = 54.f + 5.f * pulse * ((k & 1) ? 1.f : 0.6f);
        float ca = std::cos(ang), sa = std::sin(ang);
        float wb = 9.f;
        float left[6] = {cx + ca * (R - 4) - sa * wb, cy + sa * (R - 4) + ca * wb,
                         cx + ca * len, cy + sa * len, cx + ca * (R - 4), cy + sa * (R - 4)};
        float right[6] = {cx + ca * (R - 4), cy + sa * (R - 4), cx + ca * len, cy + sa * len,
                          cx + ca * (R - 4) + sa * wb, cy + sa * (R - 4) - ca * wb};
        // The half facing the light (top left) is bright, the other dark.
        float facing = -(ca - sa) * 0.7f;
        fillConvex(cv, left, 3, mix(rgb(90, 70, 120), rgb(230, 200, 255), clamp01(0.5f + facing)));
        fillConvex(cv, right, 3, mix(rgb(40, 26, 70), rgb(150, 120, 200), clamp01(0.3f + facing)));
        drawCapsule(cv, cx + ca * len, cy + sa * len, cx + ca * len, cy + sa * len, 1.6f,
                    mix(rgb(255, 120, 60), rgb(255, 240, 160), pulse));
    }
}

// The body sphere, lit from the top left, with a band around its middle.
static void bossSphere(Canvas &cv)
{
    const float cx = bossCx, cy = bossCy, R = bossR;
    // Body sphere, lit from the top left, with a rim of chasing lights.
    for (int y = 0; y < 126; y++)
        for (int x = 0; x < 128; x++) {
            float dx = (x + 0.5f - cx) / R, dy = (y + 0.5f - cy) / R, d2 = dx * dx + dy * dy;
            if (d2 > 1.05f)
                continue;
            float cover = clamp01((1.f - std::sqrt(d2)) * R + 0.5f);
            float nz = std::sqrt(std::max(0.f, 1 - d2));
            float lit = clamp01(0.25f + 0.75f * (-0.5f * dx - 0.6f * dy + 0.62f * nz));
            float shine = std::pow(clamp01(-0.4f * dx - 0.5f * dy + 0.77f * nz), 24.f);
            float band = std::fabs(dy + 0.05f * std::sin(dx * 6)) < 0.06f ? 0.25f : 0.f;
            Col c = mix(rgb(30, 22, 52), rgb(150, 140, 190), lit);
            c = add(c, Col{band * 0.4f, band * 0.2f, band * 0.6f});
            c = mix(c, rgb(255, 255, 255), shine);
            blend(cv, x, y, c, cover);
        }
}

// The rim of chasing lights around the body at phase t.
static void bossLights(Canvas &cv, float t)
{
    const float cx = bossCx, cy = bossCy, R = bossR;
    for (int k = 0; k < 12; k++) {
        float ang = k * 2 * PI / 12 + PI / 12;
        float on = 0.5f + 0.5f * std::cos(2 * PI * (t * 2 - k / 12.f));
        float lx = cx + std::cos(ang) * (R - 5), ly = cy + std::sin(ang) * (R - 5);
        drawCapsule(cv, lx, ly, lx, ly, 2.2f, mix(rgb(80, 20, 30), rgb(255, 90, 70), on));
        drawCapsule(cv, lx - 0.5f, ly - 0.5f, lx - 0.5f, ly - 0.5f, 0.8f, mix(rgb(140, 60, 60), rgb(255, 230, 200), on));
    }
}

// The eye's colour at (px, py), (dx, dy) and d from its centre, the iris centred on (ix, iy):
// sclera with veins, the streaked iris, the pulsing pupil, the glint and the frowning lid.
static Col bossEyeColour(float px, float py, float dx, float dy, float d, float ix, float iy, float pulse)
{
    const float er = bossEyeR;
    float pupil = 4.5f + 2.5f * pulse;
    float shade = clamp01(1.f - d / er * 0.5f - dy / er * 0.3f);
    Col c = mix(rgb(150, 140, 150), rgb(250, 246, 236), shade);
    // Thin red veins creeping in from the rim.
    float vn = fbm(px * 0.22f, py * 0.22f, 3, 77);
    float vein = (1 - smooth(0.0f, 0.035f, std::fabs(vn - 0.5f))) * smooth(er * 0.45f, er * 0.9f, d);
    c = mix(c, rgb(200, 40, 50), vein * 0.8f);
    float idx = px - ix, idy = py - iy, id = std::sqrt(idx * idx + idy * idy);
    float ir = 11.f;
    if (id < ir + 0.5f) {
        float ang = std::atan2(idy, idx);
        float streak = 0.5f + 0.5f * std::sin(ang * 14 + std::sin(ang * 5) * 2);
        Col iris = mix(rgb(255, 220, 80), rgb(230, 40, 20), clamp01(id / ir));
        iris = mix(iris, rgb(120, 10, 10), streak * 0.35f * (id / ir));
        iris = mix(iris, rgb(60, 0, 10), smooth(ir - 2.f, ir, id));
        c = mix(c, iris, clamp01(ir - id + 0.5f));
        c = mix(c, rgb(16, 2, 8), clamp01(pupil - id + 0.5f));
    }
    float gx = px - (ix - 4), gy = py - (iy - 4);
    c = mix(c, rgb(255, 255, 255), clamp01(2.2f - std::sqrt(gx * gx + gy * gy) + 0.5f));
    // A heavy metal lid slants over the top of the eye in a frown, lower in the pulse.
    float lidLine = -er * (0.42f + 0.12f * pulse) + dx * 0.32f;
    float lid = clamp01(lidLine - dy + 0.5f);
    if (lid > 0) {
        float lidShade = clamp01(0.55f - dy / er * 0.6f - dx / er * 0.3f);
        Col metal = mix(rgb(40, 30, 70), rgb(170, 160, 210), lidShade);
        // A bright rim along the lid's edge.
        metal = mix(metal, rgb(255, 210, 160), clamp01(1.6f - std::fabs(lidLine - dy)) * 0.8f);
        c = mix(c, metal, lid);
    } else {
        c = scale(c, 1.f - 0.4f * smooth(4, 0, dy - lidLine));
    }
    return c;
}

// The eye at phase t: a glowing iris with streaks, a pulsing pupil that looks around.
static void bossEye(Canvas &cv, float t, float pulse)
{
    float ex = bossCx, ey = bossCy, er = bossEyeR;
    float lookA = 2 * PI * t, look = 5.f;
    float ix = ex + look * std::cos(lookA), iy = ey + 0.7f * look * std::sin(lookA);
    for (int y = int(ey - er - 2); y <= int(ey + er + 2); y++)
        for (int x = int(ex - er - 2); x <= int(ex + er + 2); x++) {
            float px = x + 0.5f, py = y + 0.5f;
            float dx = px - ex, dy = py - ey, d = std::sqrt(dx * dx + dy * dy);
            float cover = clamp01(er - d + 0.5f);
            if (cover <= 0)
                continue;
            Col c = bossEyeColour(px, py, dx, dy, d, ix, iy, pulse);
            blend(cv, x, y, c, cover);
        }
}

// One boss frame of 128x126 centred on (64, 63) at phase t in [0, 1).
static Canvas bossFrame(float t)
{
    Canvas cv = keyedCanvas(128, 126);
    float pulse = 0.5f + 0.5f * std::cos(2 * PI * t * 2);
    bossSpikes(cv, t, pulse);
    bossSphere(cv);
    bossLights(cv, t);
    bossEye(cv, t, pulse);
    outline(cv, rgb(14, 8, 24));
    return cv;
}

// The boss sheet: 16 frames, 4 a row.
Canvas paintBoss()
{
    Canvas sheet = keyedCanvas(512, 504);
    std::vector<Canvas> frames(16);
    parallelFor(16, [&](int f) { frames[f] = bossFrame(f / 16.f); });
    for (int f = 0; f < 16; f++)
        placeFrame(sheet, frames[f], f, 4);
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// Henchman: a living flame with eyes, standing on its base at (15, 50)
// ---------------------------------------------------------------------------------------------

// One tongue of a flame: where it stands, how wide and tall it is, and how it flickers.
struct Tongue {
    float offset, width, length, flicker, phase;
    int beat;   // whole beats per loop, so the flicker closes the loop
};

// One flame frame of 30x60 at phase t in [0, 1); its base sits on pixel (15, 50).
static Canvas fireFrame(float t)
{
    Canvas cv = keyedCanvas(30, 60);
    const float bx = 15.5f, by = 50.5f;
    const Tongue tongues[] = {{0, 9.5f, 44, 0.12f, 0, 2}, {-4.5f, 5.5f, 27, 0.3f, 1.3f, 3}, {4.8f, 5.f, 31, 0.3f, 3.9f, 4}};
    float tw = 2 * PI * t;
    auto centre = [&](const Tongue &g, float v) {
        return bx + g.offset * (1 + 0.4f * v) + (1.2f + g.flicker * 4) * v * v * std::sin(g.beat * tw + v * 3 + g.phase);
    };
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 30; x++) {
            float px = x + 0.5f, py = y + 0.5f, h = by - py;
            float field = -1, vMain = h / 44.f;
            for (const Tongue &g : tongues) {
                float len = g.length * (1 + g.flicker * std::sin(g.beat * tw + g.phase));
                float v = h / len;
                if (v < -0.16f || v > 1)
                    continue;
                // A round foot and a tapering tip.
                float halfw = g.width * std::sqrt(clamp01((v + 0.16f) / 0.26f)) * std::pow(clamp01(1 - v), 0.8f);
                if (halfw <= 0)
                    continue;
                field = std::max(field, 1 - std::fabs(px - centre(g, v)) / halfw);
            }
            // Tongues of heat rising through it: noise that scrolls up by one period per loop.
            float n = fbm(px * 0.2f, py * 0.16f + 8.f * t, 3, 5, 8);
            float f = field + (n - 0.5f) * 0.8f * clamp01(0.2f + vMain);
            if (f < 0.12f)
                continue;
            float heat = clamp01(f * (1.12f - 0.7f * clamp01(vMain)));
            Col c = heat < 0.3f ? mix(rgb(140, 20, 12), rgb(230, 70, 20), heat / 0.3f)
                  : heat < 0.55f ? mix(rgb(230, 70, 20), rgb(255, 150, 30), (heat - 0.3f) / 0.25f)
                  : heat < 0.8f ? mix(rgb(255, 150, 30), rgb(255, 226, 100), (heat - 0.55f) / 0.25f)
                                : mix(rgb(255, 226, 100), rgb(255, 252, 220), (heat - 0.8f) / 0.2f);
            blend(cv, x, y, c, 1);
        }
    // Eyes that sway with the body and blink once per loop.
    float ex0 = centre(tongues[0], 0.3f);
    float open = std::fabs(t - 0.6f) < 0.04f ? 0.25f : 1.f;
    for (int side = -1; side <= 1; side += 2) {
        float ex = ex0 + side * 3.3f, ey = 38.f;
        for (int y = 33; y < 43; y++)
            for (int x = int(ex) - 3; x <= int(ex) + 3; x++) {
                float dx = (x + 0.5f - ex) / 1.7f, dy = (y + 0.5f - ey) / (2.7f * open);
                if (dx * dx + dy * dy < 1.f)
                    blend(cv, x, y, rgb(50, 10, 6), 1);
            }
        if (open > 0.5f)
            blend(cv, int(ex - 0.3f), int(ey - 1.2f), rgb(255, 250, 230), 1);
    }
    outline(cv, rgb(70, 10, 6));
    return cv;
}

// The henchman sheet: 33 flame frames, 7 a row, the rest of the last row empty.
Canvas paintFire()
{
    Canvas sheet = keyedCanvas(210, 300);
    for (int f = 0; f < 33; f++)
        placeFrame(sheet, fireFrame(f / 33.f), f, 7);
    return sheet;
}
