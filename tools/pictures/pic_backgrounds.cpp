// pic_backgrounds.cpp — the ten level backgrounds, 320x480 each, one painted scene per level
// name. The top 240 rows are what play reveals; the level-over pan shows the whole height, so
// every scene has its horizon near the middle and something to see above and below it.

#include "pictures/pictures.h"

namespace {

const int W = 320, H = 480;

// One colour stop of a gradient.
struct Stop {
    float t;
    Col c;
};

// The colour at t of a gradient through the stops (sorted by t).
Col ramp(std::initializer_list<Stop> stops, float t)
{
    const Stop *s = stops.begin();
    int n = int(stops.size());
    if (t <= s[0].t)
        return s[0].c;
    for (int i = 1; i < n; i++)
        if (t <= s[i].t)
            return mix(s[i - 1].c, s[i].c, (t - s[i - 1].t) / (s[i].t - s[i - 1].t));
    return s[n - 1].c;
}

// The pixel at (x, y), for reading and writing.
Col &at(Canvas &cv, int x, int y) { return cv.px[size_t(y) * cv.w + x]; }

// Sets every pixel to paint(x, y) of its centre.
template <class F> void fill(Canvas &cv, F paint)
{
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++)
            at(cv, x, y) = paint(x + 0.5f, y + 0.5f);
}

// Adds a soft radial light of colour c around (cx, cy): strength at the centre, falling off
// with radius r.
void glow(Canvas &cv, float cx, float cy, float r, Col c, float strength)
{
    int x0 = std::max(0, int(cx - 3 * r)), x1 = std::min(cv.w - 1, int(cx + 3 * r));
    int y0 = std::max(0, int(cy - 3 * r)), y1 = std::min(cv.h - 1, int(cy + 3 * r));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float k = strength / (1.f + (dx * dx + dy * dy) / (r * r));
            k *= 1.f - smooth(2.f * r, 3.f * r, std::sqrt(dx * dx + dy * dy));
            at(cv, x, y) = add(at(cv, x, y), scale(c, k));
        }
}

// Scatters `count` stars between rows y0 and y1: most faint single pixels, some bright with a
// small cross; `weight(x, y)` (0..1) thins them out where the sky should stay darker.
template <class F> void stars(Canvas &cv, uint32_t seed, int count, int y0, int y1, F weight)
{
    PicRng rng{seed};
    for (int i = 0; i < count; i++) {
        float x = rng.range(0, float(cv.w)), y = rng.range(float(y0), float(y1));
        float b = rng.next();
        float tint = rng.next();
        if (rng.next() > weight(x, y))
            continue;
        Col c = tint < 0.3f ? rgb(180, 200, 255) : tint < 0.6f ? rgb(255, 240, 220) : rgb(255, 255, 255);
        int ix = int(x), iy = int(y);
        float k = 0.25f + 0.75f * b * b;
        blend(cv, ix, iy, add(at(cv, ix, iy), scale(c, k)), 1);
        if (b > 0.93f) {
            glow(cv, x, y, 1.5f, c, 0.35f);
            for (int d = 1; d <= 2; d++) {
                float a = k * (d == 1 ? 0.6f : 0.25f);
                blend(cv, ix + d, iy, c, a);
                blend(cv, ix - d, iy, c, a);
                blend(cv, ix, iy + d, c, a);
                blend(cv, ix, iy - d, c, a);
            }
        }
    }
}

// A mountain ridge's height above the baseline at x: a few octaves of 1-D noise, sharpened.
float ridge(float x, uint32_t seed, float freq, float amp)
{
    float h = 0, a = 1, f = freq, norm = 0;
    for (int o = 0; o < 5; o++) {
        float n = noise2(x * f, 0.5f, seed + uint32_t(o) * 31U);
        h += a * (1.f - std::fabs(2.f * n - 1.f));
        norm += a;
        a *= 0.5f;
        f *= 2.1f;
    }
    return amp * h / norm;
}

// Paints a silhouette ridge over the rows below base - ridge(x), coloured by shade(x, y, top).
template <class F> void mountain(Canvas &cv, float base, uint32_t seed, float freq, float amp, F shade)
{
    for (int x = 0; x < cv.w; x++) {
        float top = base - ridge(x + 0.5f, seed, freq, amp);
        for (int y = std::max(0, int(top)); y < cv.h; y++) {
            float cover = clamp01(y + 1.f - top);
            blend(cv, x, y, shade(x + 0.5f, y + 0.5f, top), cover);
        }
    }
}

// Signed distance to a heart whose point is at (0, 0) and whose lobes reach y = 1 (y up).
float heartDist(float x, float y)
{
    x = std::fabs(x);
    if (y + x > 1.f) {
        float dx = x - 0.25f, dy = y - 0.75f;
        return std::sqrt(dx * dx + dy * dy) - 0.35355f;
    }
    float ax = x, ay = y - 1.f;
    float m = 0.5f * std::max(x + y, 0.f);
    float bx = x - m, by = y - m;
    float d = std::sqrt(std::min(ax * ax + ay * ay, bx * bx + by * by));
    return x - y < 0 ? -d : d;
}

// Paints a heart of height about s centred at (cx, cy), turned by ang, in colour c with a
// highlight on its upper left lobe.
void drawHeart(Canvas &cv, float cx, float cy, float s, float ang, Col c, float alpha = 1)
{
    float ca = std::cos(ang), sa = std::sin(ang);
    for (int y = int(cy - s); y <= int(cy + s); y++)
        for (int x = int(cx - s); x <= int(cx + s); x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float u = (dx * ca + dy * sa) / s, v = (-dx * sa + dy * ca) / s;
            float d = heartDist(u * 1.1f, -v * 1.1f + 0.5f) * s;
            float cover = clamp01(0.5f - d);
            if (cover <= 0)
                continue;
            float hl = clamp01(1 - ((u + 0.25f) * (u + 0.25f) + (v + 0.2f) * (v + 0.2f)) * 14);
            Col k = mix(scale(c, 0.75f + 0.25f * clamp01(-v + 0.5f)), rgb(255, 240, 245), hl * 0.7f);
            blend(cv, x, y, k, cover * alpha);
        }
}

// ---------------------------------------------------------------------------------------------
// 1 WHO AM I? — a lone figure on a rock looks at its reflection in a night lake.
// ---------------------------------------------------------------------------------------------

// The lake's horizon in level 1, and the middle of the rock the figure stands on.
const float lakeHorizon = 262.f, rockX = 238.f;

// The night sky at (x, y), with the band of the galaxy crossing it diagonally.
Col whoSky(float x, float y)
{
    const float horizon = lakeHorizon;
    float t = y / horizon;
    Col c = ramp({{0, rgb(6, 6, 28)}, {0.55f, rgb(22, 20, 70)}, {0.85f, rgb(70, 40, 110)}, {1, rgb(190, 90, 120)}}, t);
    float band = (x * 0.55f + y - 170.f) / 70.f;
    float dust = fbm(x * 0.02f, y * 0.02f, 5, 11);
    float milky = std::exp(-band * band) * smooth(0.3f, 0.8f, dust);
    c = add(c, scale(rgb(120, 100, 200), milky * 0.55f));
    c = add(c, scale(rgb(255, 180, 220), milky * milky * 0.35f));
    float dark = smooth(0.55f, 0.75f, fbm(x * 0.04f + 7, y * 0.04f, 4, 12)) * std::exp(-band * band * 3);
    return scale(c, 1.f - 0.6f * dark);
}

// The sky above the horizon with its stars, brightest along the galaxy, and the moon.
void whoSkyAndMoon(Canvas &cv)
{
    const float horizon = lakeHorizon;
    fill(cv, [&](float x, float y) { return y < horizon ? whoSky(x, y) : rgb(0, 0, 0); });
    stars(cv, 101, 1400, 0, int(horizon), [&](float x, float y) {
        float band = (x * 0.55f + y - 170.f) / 70.f;
        return 0.35f + 0.65f * std::exp(-band * band) - 0.3f * y / horizon;
    });
    glow(cv, 250, 70, 10, rgb(200, 220, 255), 0.6f);
    drawCapsule(cv, 250, 70, 250, 70, 9, rgb(236, 236, 220));
    drawCapsule(cv, 246, 67, 246, 67, 2.5f, rgb(210, 210, 196));
    drawCapsule(cv, 253, 74, 253, 74, 1.8f, rgb(214, 212, 200));
}

// Far mountains, then near hills, each darker and bluer.
void whoHills(Canvas &cv)
{
    const float horizon = lakeHorizon;
    // Far mountains, then near hills, each darker and bluer.
    mountain(cv, horizon, 21, 0.012f, 90.f, [](float, float y, float top) {
        return mix(rgb(60, 50, 110), rgb(24, 22, 60), clamp01((y - top) / 60.f));
    });
    mountain(cv, horizon + 2, 22, 0.02f, 40.f, [](float, float, float) { return rgb(14, 14, 40); });
}

// The lake mirrors the sky, broken by ripples that widen towards the viewer.
void whoLake(Canvas &cv)
{
    const float horizon = lakeHorizon;
    // The lake mirrors the sky, broken by ripples that widen towards the viewer.
    for (int y = int(horizon); y < H; y++)
        for (int x = 0; x < W; x++) {
            float depth = (y - horizon) / (H - horizon);
            float wave = std::sin(y * 0.9f / (0.2f + depth) + fbm(x * 0.05f, y * 0.2f, 2, 13) * 6) * (1 + depth * 8);
            int sx = std::min(W - 1, std::max(0, int(x + wave)));
            int sy = int(2 * horizon - y - 3 + std::fabs(wave) * 0.5f);
            Col c = sy >= 0 && sy < horizon ? at(cv, sx, sy) : rgb(10, 10, 30);
            c = mix(scale(c, 0.7f), rgb(8, 10, 30), depth * 0.6f);
            at(cv, x, y) = c;
        }
}

// The moon's path on the water.
void whoMoonPath(Canvas &cv)
{
    const float horizon = lakeHorizon;
    // The moon's path on the water.
    for (int y = int(horizon) + 2; y < H; y++) {
        float depth = (y - horizon) / (H - horizon);
        for (int x = 0; x < W; x++) {
            float dx = (x - 250.f) / (8 + depth * 60);
            float sparkle = noise2(x * 0.3f, y * 1.3f, 14);
            float k = std::exp(-dx * dx) * smooth(0.55f, 0.8f, sparkle) * (1 - depth * 0.5f);
            at(cv, x, y) = add(at(cv, x, y), scale(rgb(220, 220, 255), k * 0.8f));
        }
    }
}

// The top of the rock in the moon's path at x.
float rockTop(float x)
{
    return 352.f - 16.f * std::exp(-(x - rockX) * (x - rockX) / 700.f) - 3.f * noise2(x * 0.12f, 3, 15);
}

// The rock in the moon's path.
void whoRock(Canvas &cv)
{
    for (int x = int(rockX) - 70; x < int(rockX) + 70; x++) {
        float top = rockTop(x + 0.5f);
        float edge = 362.f + 2 * noise2(x * 0.15f, 9, 17) - 6 * smooth(40, 70, std::fabs(x - rockX));
        for (int y = int(top); y < edge; y++) {
            float t = (y - top) / 20.f;
            Col c = mix(rgb(30, 28, 56), rgb(8, 8, 20), clamp01(t));
            blend(cv, x, y, c, clamp01(y + 1 - top));
        }
    }
}

// The figure standing at (ox, oy), upright for dir -1 and mirrored for dir 1, at opacity a.
void whoFigure(Canvas &cv, float ox, float oy, float dir, float a)
{
    Col body = rgb(6, 6, 16);
    drawCapsule(cv, ox - 2.5f, oy, ox - 2, oy + dir * 18, 2.0f, body, a);
    drawCapsule(cv, ox + 2.5f, oy, ox + 2, oy + dir * 18, 2.0f, body, a);
    drawCapsule(cv, ox, oy + dir * 18, ox, oy + dir * 34, 4.6f, body, a);
    drawCapsule(cv, ox - 4.5f, oy + dir * 33, ox - 6, oy + dir * 19, 1.6f, body, a);
    drawCapsule(cv, ox + 4.5f, oy + dir * 33, ox + 6, oy + dir * 19, 1.6f, body, a);
    drawCapsule(cv, ox, oy + dir * 38, ox, oy + dir * 39, 1.8f, body, a);
    drawCapsule(cv, ox, oy + dir * 43, ox, oy + dir * 43, 4.0f, body, a);
}

// Level 1: night sky and galaxy, a lake that mirrors them, a figure on a rock in the moon's path.
Canvas whoAmI()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    whoSkyAndMoon(cv);
    whoHills(cv);
    whoLake(cv);
    whoMoonPath(cv);
    // A rock in the moon's path, and on it the figure, standing, with their reflection.
    whoRock(cv);
    float fx = rockX, fy = rockTop(rockX) + 1;
    // Reflection first, so that the rock's base covers its top.
    whoFigure(cv, fx, 362.f, 1, 0.55f);
    whoFigure(cv, fx, fy, -1, 1);
    // A faint rim of moonlight on the figure's right side.
    drawCapsule(cv, fx + 4.6f, fy - 32, fx + 5.0f, fy - 20, 0.5f, rgb(150, 150, 200), 0.8f);
    drawCapsule(cv, fx + 3.4f, fy - 45, fx + 3.6f, fy - 41, 0.6f, rgb(160, 160, 210), 0.8f);
    return cv;
}

// Draws a branching tree from (x, y) upwards at angle ang (radians, 0 = up): each branch
// splits in two or three until `depth` runs out; leaf(x, y, size) is called at every twig end.
template <class L>
void tree(Canvas &cv, PicRng &rng, float x, float y, float ang, float len, float width, int depth,
          Col bark, L leaf)
{
    float ex = x + std::sin(ang) * len, ey = y - std::cos(ang) * len;
    // A slight bend in every limb, drawn as two segments.
    float mx = (x + ex) * 0.5f + rng.range(-0.08f, 0.08f) * len, my = (y + ey) * 0.5f;
    drawCapsule(cv, x, y, mx, my, width, bark);
    drawCapsule(cv, mx, my, ex, ey, width * 0.8f, bark);
    if (depth == 0) {
        leaf(ex, ey, len);
        return;
    }
    int kids = rng.next() < 0.3f ? 3 : 2;
    for (int k = 0; k < kids; k++) {
        float spread = kids == 2 ? (k ? 0.45f : -0.45f) : (k - 1) * 0.55f;
        float na = ang * 0.8f + spread + rng.range(-0.15f, 0.15f);
        tree(cv, rng, ex, ey, na, len * rng.range(0.68f, 0.8f), width * 0.68f, depth - 1, bark, leaf);
    }
}

// ---------------------------------------------------------------------------------------------
// 2 ONE WITHOUT SECOND — one sun rising over a calm sea, one tree on one island.
// ---------------------------------------------------------------------------------------------

// The horizon of level 2.
const float sunriseHorizon = 250.f;

// The sunrise sky at (x, y): long clouds, dark bodies lit gold from below, thicker higher up.
Col sunriseSky(float x, float y)
{
    const float horizon = sunriseHorizon;
    float t = y / horizon;
    Col c = ramp({{0, rgb(24, 30, 90)}, {0.35f, rgb(110, 60, 130)}, {0.62f, rgb(235, 110, 110)},
                  {0.85f, rgb(255, 180, 100)}, {1, rgb(255, 230, 160)}}, t);
    float n = fbm(x * 0.008f, y * 0.045f, 5, 201);
    float dens = smooth(0.5f, 0.72f, n) * (1 - smooth(0.7f, 0.95f, t));
    float under = smooth(0.5f, 0.72f, fbm(x * 0.008f, (y - 3) * 0.045f, 5, 201));
    float lit = clamp01((dens - under) * 4 + 0.3f);
    Col body = ramp({{0, rgb(60, 40, 90)}, {0.6f, rgb(150, 70, 100)}, {1, rgb(200, 110, 90)}}, t);
    Col rim = rgb(255, 210, 140);
    c = mix(c, mix(body, rim, lit * (0.4f + 0.6f * t)), dens * 0.9f);
    return c;
}

// The sky above the horizon, the sun's glow and the sun.
void sunriseSkyAndSun(Canvas &cv)
{
    const float horizon = sunriseHorizon, sunX = 150.f, sunY = 196.f, sunR = 34.f;
    fill(cv, [&](float x, float y) { return y < horizon ? sunriseSky(x, y) : rgb(0, 0, 0); });
    glow(cv, sunX, sunY, 45, rgb(255, 170, 100), 0.45f);
    for (int y = int(sunY - sunR - 2); y <= int(sunY + sunR + 2); y++)
        for (int x = int(sunX - sunR - 2); x <= int(sunX + sunR + 2); x++) {
            float d = std::sqrt((x + 0.5f - sunX) * (x + 0.5f - sunX) + (y + 0.5f - sunY) * (y + 0.5f - sunY));
            Col c = mix(rgb(255, 252, 225), rgb(255, 190, 90), smooth(sunR * 0.3f, sunR, d));
            blend(cv, x, y, c, clamp01(sunR - d + 0.5f));
        }
}

// Thin cloud bars cross the sun's lower half.
void sunriseBars(Canvas &cv)
{
    const float horizon = sunriseHorizon, sunY = 196.f;
    for (int y = int(sunY); y < int(horizon); y++)
        for (int x = 0; x < W; x++) {
            float bar = smooth(0.62f, 0.75f, fbm(x * 0.01f, y * 0.25f, 3, 202)) * smooth(sunY, sunY + 20, y);
            at(cv, x, y) = mix(at(cv, x, y), rgb(200, 90, 90), bar * 0.6f);
        }
}

// Rays spread from the sun through the upper sky.
void sunriseRays(Canvas &cv)
{
    const float horizon = sunriseHorizon, sunX = 150.f, sunY = 196.f, sunR = 34.f;
    for (int y = 0; y < int(horizon); y++)
        for (int x = 0; x < W; x++) {
            float a = std::atan2(y + 0.5f - sunY, x + 0.5f - sunX);
            float d = std::sqrt((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY));
            float ray = smooth(0.55f, 0.9f, noise2(a * 9.f, 0.5f, 203)) * smooth(sunR, sunR + 30, d) * (1 - smooth(60, 250, d));
            at(cv, x, y) = add(at(cv, x, y), scale(rgb(255, 200, 140), ray * 0.18f));
        }
}

// The sea: the sky mirrored in long swells, and the sun's path of glitter.
void sunriseSea(Canvas &cv)
{
    const float horizon = sunriseHorizon, sunX = 150.f;
    for (int y = int(horizon); y < H; y++)
        for (int x = 0; x < W; x++) {
            float depth = (y - horizon) / (H - horizon);
            float swell = std::sin(y * 0.5f / (0.08f + depth) + 2 * fbm(x * 0.02f, y * 0.08f, 3, 204));
            int sy = int(horizon - (y - horizon) * 0.9f - 2 - swell * 2);
            sy = std::max(0, std::min(int(horizon) - 1, sy));
            Col c = sunriseSky(x + 0.5f, float(sy));
            c = mix(c, rgb(40, 30, 80), 0.35f + 0.45f * depth);
            c = add(c, scale(rgb(255, 190, 140), 0.08f * swell));
            float dx = (x - sunX) / (16 + depth * 70);
            float glit = std::exp(-dx * dx) * smooth(0.5f, 0.78f, noise2(x * 0.16f / (0.3f + depth), y * (1.1f - depth * 0.6f), 205));
            c = add(c, scale(rgb(255, 230, 170), glit * (1.1f - depth * 0.5f)));
            at(cv, x, y) = c;
        }
}

// One island, one tree, in the colour `dark`.
void sunriseIsland(Canvas &cv, Col dark)
{
    const float horizon = sunriseHorizon;
    // One island, one tree.
    for (int x = 210; x < 320; x++) {
        float top = horizon - 10 * std::exp(-(x - 262.f) * (x - 262.f) / 600.f) - 2 * noise2(x * 0.2f, 1, 206);
        for (int y = int(top); y < horizon + 3; y++)
            blend(cv, x, y, dark, clamp01(y + 1 - top));
    }
    PicRng rng{207};
    tree(cv, rng, 262, horizon - 8, 0.05f, 34, 3.2f, 6, dark, [&](float x, float y, float) {
        for (int k = 0; k < 3; k++) {
            // Drawn last to first: the order the leaves have always been drawn in, now fixed in
            // the code rather than left to the compiler's order of arguments, which differs
            // between CPUs.
            float r = rng.range(1.5f, 3.f), y1 = y + rng.range(-3, 2), x1 = x + rng.range(-4, 4);
            float y0 = y + rng.range(-3, 2), x0 = x + rng.range(-4, 4);
            drawCapsule(cv, x0, y0, x1, y1, r, dark);
        }
    });
}

// The island's and the tree's reflection in the colour `dark`, broken by the swell.
void sunriseReflection(Canvas &cv, Col dark)
{
    const float horizon = sunriseHorizon;
    for (int y = int(horizon) + 3; y < int(horizon) + 110; y++)
        for (int x = 200; x < 320; x++) {
            int sy = int(2 * horizon + 3 - y);
            int sx = x + int(std::sin(y * 0.8f) * 2);
            if (sy < 0 || sx < 0 || sx >= W)
                continue;
            Col src = at(cv, sx, sy);
            if (src.r + src.g + src.b < 0.5f)
                at(cv, x, y) = mix(at(cv, x, y), dark, 0.6f * (1 - (y - horizon) / 110.f));
        }
}

// Level 2: sunrise sea with the sun's glitter path and a lone tree on its island.
Canvas oneWithoutSecond()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    sunriseSkyAndSun(cv);
    sunriseBars(cv);
    sunriseRays(cv);
    sunriseSea(cv);
    Col dark = rgb(30, 16, 40);
    sunriseIsland(cv, dark);
    sunriseReflection(cv, dark);
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 3 IMAGINED SEPERATION — two islands above the water are one rock below it.
// ---------------------------------------------------------------------------------------------

// The waterline of level 3.
const float separationSea = 190.f;

// The rock's top edge at (x, y): two peaks that meet in one mass under the surface.
float rockEdge(float x, float y)
{
    const float sea = separationSea;
    // Two steep peaks, the saddle between them just under the surface, and flanks that run
    // down to the sea floor at the sides, wandering in and out like real rock below.
    float deep = smooth(sea, sea + 140, y);
    float side = x < 160 ? 1.f : -1.f;
    x += 60 * (fbm(0.5f + side, y * 0.01f, 4, 311) - 0.45f) * deep * side;
    float d1 = std::fabs(x - 95), d2 = std::fabs(x - 225), dc = std::fabs(x - 160);
    float p1 = sea - 62 + 0.03f * d1 * d1 + 0.0009f * d1 * d1 * d1 - 12 * std::exp(-d1 * d1 / 300.f);
    float p2 = sea - 48 + 0.03f * d2 * d2 + 0.0009f * d2 * d2 * d2 - 10 * std::exp(-d2 * d2 / 300.f);
    float saddle = sea + 30 + 0.004f * dc * dc + 0.00012f * dc * dc * dc;
    float top = std::min(std::min(p1, p2), saddle);
    return top + 10 * (fbm(x * 0.04f, y * 0.01f, 4, 301) - 0.5f);
}

// The sky with its clouds above the surface, the water with its shafts of light below.
void separationSkyAndSea(Canvas &cv)
{
    const float sea = separationSea;
    fill(cv, [&](float x, float y) {
        if (y < sea) {
            float t = y / sea;
            Col c = ramp({{0, rgb(40, 110, 200)}, {0.7f, rgb(120, 190, 240)}, {1, rgb(210, 240, 250)}}, t);
            float cl = smooth(0.52f, 0.75f, fbm(x * 0.01f, y * 0.03f, 5, 302)) * (1 - t * 0.6f);
            float shade = fbm(x * 0.01f, (y + 4) * 0.03f, 5, 302);
            return mix(c, mix(rgb(255, 255, 255), rgb(170, 190, 220), smooth(0.5f, 0.8f, shade)), cl);
        }
        float d = (y - sea) / (H - sea);
        Col c = ramp({{0, rgb(90, 225, 225)}, {0.3f, rgb(30, 160, 190)}, {0.7f, rgb(14, 80, 140)}, {1, rgb(8, 34, 80)}}, d);
        // Shafts of light slanting down from the surface.
        float shaft = smooth(0.5f, 0.85f, noise2((x + y * 0.35f) * 0.05f, 0.5f, 303)) * (1 - d);
        c = add(c, scale(rgb(160, 250, 240), shaft * 0.35f));
        return c;
    });
}

// Rock above and below the surface: green tops and sunlit cliffs, then the face under water.
void separationRock(Canvas &cv)
{
    const float sea = separationSea;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float top = rockEdge(x + 0.5f, y + 0.5f);
            if (y + 1 < top)
                continue;
            float cover = clamp01(y + 1 - top);
            float depthIn = y - top;
            Col c;
            if (y < sea) {
                // Green tops, then sunlit cliffs.
                float grass = 1 - smooth(14, 30, depthIn + 14 * noise2(x * 0.12f, y * 0.12f, 304));
                float strata = fbm(x * 0.03f, y * 0.35f, 3, 305);
                Col cliff = mix(rgb(196, 170, 130), rgb(120, 90, 76), strata);
                Col green = mix(rgb(50, 140, 50), rgb(130, 200, 70), noise2(x * 0.25f, y * 0.25f, 306));
                c = mix(cliff, green, grass);
                // Sunlight from the left: the slopes facing it are brighter.
                float slope = rockEdge(x + 2.5f, y) - rockEdge(x - 1.5f, y);
                c = scale(c, clamp01(0.95f + slope * 0.08f) * (1 - 0.25f * smooth(0, 60, depthIn)) + 0.1f);
            } else {
                float d = (y - sea) / (H - sea);
                float grain = fbm(x * 0.05f, y * 0.05f, 4, 307);
                float rel = fbm((x - 1) * 0.04f, (y - 1) * 0.04f, 4, 314) - fbm((x + 1) * 0.04f, (y + 1) * 0.04f, 4, 314);
                Col rock = mix(rgb(70, 92, 84), rgb(24, 40, 60), grain);
                rock = scale(rock, clamp01(0.8f + rel * 10.f));
                // Ledges across the rock face.
                rock = scale(rock, 0.85f + 0.3f * smooth(0.45f, 0.6f, fbm(x * 0.02f, y * 0.12f, 3, 310)));
                rock = scale(rock, 1 - 0.3f * smooth(0, 30, depthIn) + 0.25f * (1 - smooth(0, 4, depthIn)));
                // Caustic light on the rock near the surface.
                float ca = fbm(x * 0.08f, y * 0.08f, 2, 308);
                float caust = smooth(0.04f, 0.0f, std::fabs(ca - 0.5f)) * (1 - smooth(0, 0.35f, d));
                rock = add(rock, scale(rgb(120, 230, 220), caust * 0.5f));
                c = mix(rock, ramp({{0, rgb(20, 120, 150)}, {1, rgb(6, 24, 60)}}, d), 0.15f + 0.55f * d);
            }
            blend(cv, x, y, c, cover);
        }
}

// The sea floor: pale sand in ripples, fading into the blue.
void separationFloor(Canvas &cv)
{
    for (int y = 430; y < H; y++)
        for (int x = 0; x < W; x++) {
            float top = 446 + 6 * std::sin(x * 0.03f) + 4 * noise2(x * 0.05f, 1, 312);
            if (y + 1 < top)
                continue;
            float ripple = 0.9f + 0.1f * std::sin(x * 0.4f + y * 0.9f + 3 * noise2(x * 0.05f, y * 0.1f, 313));
            Col c = scale(rgb(150, 160, 130), ripple);
            c = mix(c, rgb(14, 60, 100), 0.45f - 0.25f * (y - top) / 34.f);
            blend(cv, x, y, c, clamp01(y + 1 - top));
        }
}

// Corals and swaying weed on the rock's surface below the water.
void separationCorals(Canvas &cv, PicRng &rng)
{
    const float sea = separationSea;
    for (int i = 0; i < 90; i++) {
        float x = rng.range(4, 316);
        float y = rockEdge(x, 300) + 2;
        if (y < sea + 10 || y > H - 4)
            continue;
        float d = (y - sea) / (H - sea);
        float kind = rng.next();
        Col c = kind < 0.3f ? rgb(240, 110, 120) : kind < 0.55f ? rgb(250, 180, 90) : kind < 0.75f ? rgb(190, 110, 220) : rgb(60, 170, 90);
        c = mix(c, rgb(20, 80, 130), d * 0.8f);
        if (kind >= 0.75f) {
            float h = rng.range(14, 30), ph = rng.range(0, 6);
            for (int k = 0; k < 12; k++) {
                float t0 = k / 12.f, t1 = (k + 1) / 12.f;
                drawCapsule(cv, x + 3 * std::sin(ph + t0 * 5), y - h * t0, x + 3 * std::sin(ph + t1 * 5), y - h * t1, 1.2f * (1 - t0 * 0.5f), c);
            }
        } else if (kind < 0.3f) {
            PicRng twig{uint32_t(i) + 900U};
            // Length before angle, as the compiler here always chose (see the leaves of level 2).
            float len = rng.range(4, 7), ang = rng.range(-0.3f, 0.3f);
            tree(cv, twig, x, y, ang, len, 1.3f, 3, c, [](float, float, float) {});
        } else {
            float r = rng.range(2.5f, 5);
            drawCapsule(cv, x, y - r * 0.5f, x, y - r * 0.5f, r, c);
            drawCapsule(cv, x - r * 0.3f, y - r * 0.8f, x - r * 0.3f, y - r * 0.8f, r * 0.4f, add(c, rgb(40, 40, 40)));
        }
    }
}

// A school of fish in the bright water between the two peaks.
void separationFish(Canvas &cv, PicRng &rng)
{
    for (int i = 0; i < 36; i++) {
        float a = rng.range(0, 2 * PI), r = std::sqrt(rng.next()) * 30;
        float x = 160 + std::cos(a) * r * 1.6f, y = 228 + std::sin(a) * r * 0.7f;
        Col c = rgb(230, 240, 250);
        drawCapsule(cv, x - 2.5f, y, x + 2.5f, y, 1.2f, c);
        float tail[6] = {x + 2.5f, y, x + 5, y - 2, x + 5, y + 2};
        fillConvex(cv, tail, 3, c);
    }
}

// Bubbles rising.
void separationBubbles(Canvas &cv, PicRng &rng)
{
    const float sea = separationSea;
    for (int i = 0; i < 60; i++) {
        float x = rng.range(0, W), y = rng.range(sea + 10, H);
        float r = rng.range(0.8f, 2.2f);
        drawCapsule(cv, x, y, x, y, r, rgb(170, 240, 250), 0.5f);
        blend(cv, int(x - r * 0.4f), int(y - r * 0.4f), rgb(255, 255, 255), 0.8f);
    }
}

// A palm tree rooted at (x, y), its trunk bending by `lean`.
void palm(Canvas &cv, float x, float y, float lean)
{
    for (int k = 0; k < 20; k++) {
        float t0 = k / 20.f, t1 = (k + 1) / 20.f;
        drawCapsule(cv, x + lean * t0 * t0 * 30, y - t0 * 34, x + lean * t1 * t1 * 30, y - t1 * 34, 1.8f - t0 * 0.6f, rgb(120, 80, 50));
    }
    float tx = x + lean * 30, ty = y - 34;
    for (int f = 0; f < 7; f++) {
        float a = -PI + f * PI / 6 + 0.2f;
        for (int k = 0; k < 10; k++) {
            float t0 = k / 10.f, t1 = (k + 1) / 10.f;
            float ax = tx + std::cos(a) * t0 * 22, ay = ty + std::sin(a) * t0 * 12 + t0 * t0 * 10;
            float bx = tx + std::cos(a) * t1 * 22, by = ty + std::sin(a) * t1 * 12 + t1 * t1 * 10;
            drawCapsule(cv, ax, ay, bx, by, 2.2f * (1 - t0) + 0.5f, rgb(40, 130, 50));
        }
    }
}

// The surface: a bright, slightly rippled line with its underside sheen.
void separationSurface(Canvas &cv)
{
    const float sea = separationSea;
    for (int x = 0; x < W; x++) {
        float wy = sea + 1.2f * std::sin(x * 0.15f) + 0.8f * std::sin(x * 0.37f + 1);
        for (int y = int(sea) - 3; y < int(sea) + 6; y++) {
            float d = std::fabs(y + 0.5f - wy);
            blend(cv, x, y, rgb(230, 255, 255), clamp01(1.2f - d) * 0.9f);
            if (y > wy)
                at(cv, x, y) = add(at(cv, x, y), scale(rgb(120, 220, 220), 0.3f * (1 - clamp01((y - wy) / 5))));
        }
    }
}

// Level 3: a split view at the waterline; the islands' rock continues, one mass, to the sea floor.
Canvas imaginedSeparation()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    separationSkyAndSea(cv);
    separationRock(cv);
    separationFloor(cv);
    // The corals, the fish and the bubbles draw from one sequence, in this order.
    PicRng rng{309};
    separationCorals(cv, rng);
    separationFish(cv, rng);
    separationBubbles(cv, rng);
    // Palm trees on both peaks.
    palm(cv, 95, rockEdge(95, 130) + 4, 0.3f);
    palm(cv, 228, rockEdge(228, 145) + 4, -0.25f);
    separationSurface(cv);
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 4 UNBORN — a star not yet born: a glowing core in a nebula, its disc and its two jets.
// ---------------------------------------------------------------------------------------------

// Where the protostar of level 4 shines.
const float protostarX = 160.f, protostarY = 230.f;

// The nebula at (x, y), of warped noise: teal and violet clouds, warm where they are densest.
Col nebula(float x, float y)
{
    const float cx = protostarX, cy = protostarY;
    float wx = fbm(x * 0.006f, y * 0.006f, 4, 401) * 4;
    float wy = fbm(x * 0.006f + 5, y * 0.006f, 4, 402) * 4;
    float n = fbm(x * 0.008f + wx, y * 0.008f + wy, 6, 403);
    float m = fbm(x * 0.012f + wy, y * 0.012f - wx, 5, 404);
    Col base = ramp({{0, rgb(2, 2, 10)}, {0.4f, rgb(10, 12, 40)}, {0.55f, rgb(30, 60, 110)},
                     {0.7f, rgb(60, 160, 170)}, {0.85f, rgb(200, 230, 200)}}, n);
    Col violet = ramp({{0, rgb(0, 0, 0)}, {0.5f, rgb(0, 0, 0)}, {0.7f, rgb(140, 40, 150)}, {0.9f, rgb(255, 120, 140)}}, m);
    Col c = add(scale(base, 0.9f), scale(violet, 0.7f));
    float dust = smooth(0.55f, 0.7f, fbm(x * 0.02f, y * 0.02f, 5, 405));
    c = scale(c, 1 - 0.75f * dust);
    // The cloud brightens towards the core it feeds.
    float dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
    c = add(c, scale(rgb(255, 170, 120), 0.5f / (1 + d2 / 3000.f)));
    return c;
}

// Two jets along the axis, twisting as they go.
void unbornJets(Canvas &cv)
{
    const float cx = protostarX, cy = protostarY;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float dy = y + 0.5f - cy, dist = std::fabs(dy);
            float axis = cx + 0.06f * dy + 6 * std::sin(dy * 0.03f);
            float width = 2 + dist * 0.05f;
            float dx = (x + 0.5f - axis) / width;
            float knots = 0.6f + 0.4f * std::sin(dist * 0.15f);
            float k = std::exp(-dx * dx) * knots * (1 - smooth(60, 240, dist)) * smooth(10, 30, dist);
            at(cv, x, y) = add(at(cv, x, y), scale(rgb(140, 200, 255), k * 0.9f));
        }
}

// The disc: a tilted ellipse of hot dust around the core.
void unbornDisc(Canvas &cv)
{
    const float cx = protostarX, cy = protostarY;
    for (int y = int(cy) - 40; y < int(cy) + 40; y++)
        for (int x = 40; x < 280; x++) {
            float px = x + 0.5f - cx, py = y + 0.5f - cy;
            float ca = std::cos(0.06f), sa = std::sin(0.06f);
            float u = px * ca + py * sa, v = -px * sa + py * ca;
            float r = std::sqrt(u * u + (v * 5.5f) * (v * 5.5f));
            float ring = std::exp(-(r - 60) * (r - 60) / 900.f) * (0.6f + 0.4f * noise2(std::atan2(v * 5.5f, u) * 8, r * 0.1f, 407));
            Col c = mix(rgb(255, 120, 60), rgb(255, 230, 160), clamp01(1 - r / 110));
            at(cv, x, y) = add(at(cv, x, y), scale(c, ring * 0.8f));
        }
}

// Level 4: a protostar with its disc and jets inside a nebula.
Canvas unborn()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    const float cx = protostarX, cy = protostarY;
    fill(cv, nebula);
    stars(cv, 406, 2200, 0, H, [](float, float) { return 1.f; });
    unbornJets(cv);
    unbornDisc(cv);
    // The core; the disc is dark where it passes in front of it.
    glow(cv, cx, cy, 26, rgb(255, 140, 160), 0.9f);
    glow(cv, cx, cy, 8, rgb(255, 240, 220), 1.3f);
    drawCapsule(cv, cx, cy, cx, cy, 4.5f, rgb(255, 255, 245));
    // The front half of the disc's inner edge crosses the core as a dark lane.
    for (int x = int(cx) - 30; x < int(cx) + 30; x++) {
        float y = cy + 1 + (x - cx) * 0.06f;
        for (int yy = int(y) - 2; yy <= int(y) + 2; yy++)
            at(cv, x, yy) = mix(at(cv, x, yy), rgb(60, 20, 30), 0.55f * (1 - std::fabs(yy + 0.5f - y) / 2.5f) * (1 - std::fabs(x - cx) / 30.f));
    }
    // Cross-shaped spikes of the core's light.
    for (int d = 6; d < 70; d++) {
        float k = 0.8f * (1 - d / 70.f);
        for (int s = -1; s <= 1; s += 2) {
            blend(cv, int(cx) + s * d, int(cy), rgb(255, 240, 230), k);
            blend(cv, int(cx), int(cy) + s * d, rgb(255, 240, 230), k * 0.6f);
        }
    }
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 5 NAMELESS — mountains without end in morning mist, in the manner of an ink painting.
// ---------------------------------------------------------------------------------------------

// Ridge l of level 5, farthest first, each darker than the one before, with mist rising from
// its foot and, on the nearer ones, pines.
void namelessRidge(Canvas &cv, int l)
{
    struct Layer { float base, amp, freq; Col ink; };
    Layer layers[] = {{200, 70, 0.010f, rgb(170, 185, 190)}, {250, 80, 0.012f, rgb(135, 150, 160)},
                      {300, 70, 0.015f, rgb(100, 115, 125)}, {350, 80, 0.013f, rgb(70, 82, 92)},
                      {410, 70, 0.017f, rgb(42, 50, 60)}, {470, 60, 0.02f, rgb(22, 26, 32)}};
    const Layer &L = layers[l];
    uint32_t seed = 510 + uint32_t(l) * 7;
    mountain(cv, L.base, seed, L.freq, L.amp, [&](float x, float y, float top) {
        // Brush texture: darker on the ridge line, streaks down the slopes.
        float streak = fbm(x * 0.08f, y * 0.01f, 3, seed + 1);
        Col c = mix(L.ink, rgb(230, 225, 210), 0.25f * smooth(0, 40, y - top) + 0.2f * streak);
        return mix(scale(L.ink, 0.8f), c, smooth(0, 3, y - top));
    });
    // Mist from the foot of this layer.
    for (int y = 0; y < H; y++) {
        float k = smooth(L.base - 70, L.base + 10, float(y)) * 0.55f;
        if (k <= 0)
            continue;
        for (int x = 0; x < W; x++) {
            float m = fbm(x * 0.01f, y * 0.04f, 4, seed + 2);
            at(cv, x, y) = mix(at(cv, x, y), rgb(240, 236, 226), clamp01(k * (0.5f + m)));
        }
    }
    // Pines along the nearer ridges.
    if (l >= 3) {
        PicRng rng{seed + 3};
        for (int i = 0; i < 70; i++) {
            float x = rng.range(0, W);
            float top = L.base - ridge(x, seed, L.freq, L.amp);
            float h = rng.range(6, 14) * (l - 2) * 0.6f;
            Col ink = scale(L.ink, 0.7f);
            drawCapsule(cv, x, top + 3, x, top - h, 0.6f, ink);
            for (int k = 0; k < 5; k++) {
                float yy = top - h * (0.3f + k * 0.15f), wdt = h * (0.4f - k * 0.07f);
                float tri[6] = {x - wdt, yy + 2, x + wdt, yy + 2, x, yy - h * 0.2f};
                fillConvex(cv, tri, 3, ink);
            }
        }
    }
}

// Level 5: ink-wash ridges in mist, a red sun, pines and birds.
Canvas nameless()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    fill(cv, [&](float x, float y) {
        float t = y / H;
        Col c = ramp({{0, rgb(190, 210, 215)}, {0.35f, rgb(235, 228, 210)}, {1, rgb(245, 236, 220)}}, t);
        float wash = fbm(x * 0.01f, y * 0.02f, 4, 501);
        return mix(c, rgb(210, 200, 190), 0.15f * wash);
    });
    // A red sun, like a seal on the paper.
    glow(cv, 235, 95, 30, rgb(255, 120, 80), 0.2f);
    drawCapsule(cv, 235, 95, 235, 95, 22, rgb(220, 80, 60));
    // Layer after layer of ridges.
    for (int l = 0; l < 6; l++)
        namelessRidge(cv, l);
    // Birds far off.
    PicRng rng{530};
    for (int i = 0; i < 7; i++) {
        float x = 60 + i * 14 + rng.range(-5, 5), y = 120 + rng.range(-15, 15) + i * 3;
        float s = rng.range(2.5f, 4);
        drawCapsule(cv, x - s, y - s * 0.4f, x, y, 0.5f, rgb(50, 50, 60));
        drawCapsule(cv, x, y, x + s, y - s * 0.5f, 0.5f, rgb(50, 50, 60));
    }
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 6 LOVE — a tree whose leaves are hearts, on a green hill at sunset.
// ---------------------------------------------------------------------------------------------

// The foot of level 6's hill.
const float loveHill = 390.f;

// The hill, lit from behind at its crest.
void loveHillside(Canvas &cv)
{
    const float hill = loveHill;
    for (int x = 0; x < W; x++) {
        float top = hill - 40 * std::exp(-(x - 160.f) * (x - 160.f) / 9000.f) + 4 * noise2(x * 0.05f, 1, 602);
        for (int y = int(top); y < H; y++) {
            float d = y - top;
            Col c = mix(rgb(90, 170, 70), rgb(30, 90, 50), clamp01(d / 90));
            c = mix(c, rgb(255, 230, 150), 0.5f * (1 - smooth(0, 4, d)));
            float blade = noise2(x * 0.9f, y * 0.15f, 603);
            c = scale(c, 0.85f + 0.3f * blade);
            blend(cv, x, y, c, clamp01(y + 1 - top));
        }
    }
}

// The tree: a strong trunk, branches spreading into a round crown of hearts, each heart with
// its shadow.
void loveTree(Canvas &cv, PicRng &rng)
{
    Col bark = rgb(80, 40, 40);
    struct Leaf { float x, y, s, ang; Col c; };
    std::vector<Leaf> leaves;
    PicRng leafRng{605};
    tree(cv, rng, 160, 362, 0.f, 62, 11, 7, bark, [&](float x, float y, float len) {
        for (int k = 0; k < 7; k++) {
            float t = leafRng.next();
            Col c = t < 0.3f ? rgb(230, 30, 70) : t < 0.6f ? rgb(255, 80, 120) : t < 0.85f ? rgb(255, 140, 170) : rgb(200, 20, 50);
            leaves.push_back({x + leafRng.range(-13, 13), y + leafRng.range(-12, 9), leafRng.range(4.5f, 8.5f) + len * 0.05f,
                              leafRng.range(-0.5f, 0.5f), c});
        }
    });
    for (const Leaf &l : leaves)
        drawHeart(cv, l.x + 1.5f, l.y + 1.5f, l.s, l.ang, rgb(120, 20, 60), 0.5f);
    for (const Leaf &l : leaves)
        drawHeart(cv, l.x, l.y, l.s, l.ang, l.c);
}

// Hearts drifting down on the wind, some lying in the grass, and small flowers in it.
void loveHeartsAndFlowers(Canvas &cv, PicRng &rng)
{
    const float hill = loveHill;
    for (int i = 0; i < 40; i++) {
        float x = rng.range(0, W), y = rng.range(60, 470);
        float s = rng.range(2.5f, 5.f);
        Col c = rng.next() < 0.5f ? rgb(255, 90, 130) : rgb(255, 160, 190);
        drawHeart(cv, x, y, s, rng.range(-1.2f, 1.2f), c, y > hill ? 1.f : 0.85f);
    }
    // Small flowers in the grass.
    for (int i = 0; i < 220; i++) {
        float x = rng.range(0, W), y = rng.range(hill - 20, H);
        float top = hill - 40 * std::exp(-(x - 160.f) * (x - 160.f) / 9000.f);
        if (y < top + 4)
            continue;
        float r = 0.8f + (y - hill) / 90.f;
        Col c = rng.next() < 0.5f ? rgb(255, 255, 240) : rgb(255, 200, 80);
        drawCapsule(cv, x, y, x, y, r, c);
        blend(cv, int(x), int(y), rgb(255, 170, 40), 0.8f);
    }
}

// Level 6: a tree of hearts on a hill at sunset, hearts drifting and lying in the grass.
Canvas love()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    const float hill = loveHill;
    fill(cv, [&](float x, float y) {
        float t = y / hill;
        Col c = ramp({{0, rgb(70, 40, 120)}, {0.4f, rgb(190, 80, 150)}, {0.75f, rgb(255, 150, 150)}, {1, rgb(255, 215, 170)}}, t);
        float cl = smooth(0.55f, 0.75f, fbm(x * 0.01f, y * 0.035f, 5, 601));
        c = mix(c, mix(rgb(255, 200, 210), rgb(160, 80, 150), 0.4f + 0.3f * (1 - t)), cl * 0.6f);
        return c;
    });
    glow(cv, 160, 330, 60, rgb(255, 200, 150), 0.6f);
    loveHillside(cv);
    // The tree and the loose hearts and flowers draw from one sequence, in this order.
    PicRng rng{604};
    loveTree(cv, rng);
    loveHeartsAndFlowers(cv, rng);
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 7 NOBODY AND NO BODY — an empty door stands open in the desert at dusk; nobody goes through.
// ---------------------------------------------------------------------------------------------

// The horizon of level 7, and where its door stands: left edge, top, width and height.
const float dusk = 285.f;
const float doorX = 190, doorY = 296, doorW = 34, doorH = 66, doorBase = doorY + doorH;

// The dusk sky with its first stars and a thin crescent moon.
void nobodySky(Canvas &cv)
{
    const float horizon = dusk;
    fill(cv, [&](float, float y) {
        float t = y / horizon;
        return ramp({{0, rgb(10, 14, 50)}, {0.45f, rgb(30, 50, 110)}, {0.75f, rgb(70, 110, 150)}, {0.9f, rgb(230, 150, 110)}, {1, rgb(255, 190, 120)}}, t);
    });
    stars(cv, 701, 700, 0, 200, [](float, float y) { return 1 - y / 200.f; });
    // A thin crescent moon.
    for (int y = 40; y < 90; y++)
        for (int x = 40; x < 90; x++) {
            float d1 = std::sqrt((x - 64.f) * (x - 64.f) + (y - 62.f) * (y - 62.f));
            float d2 = std::sqrt((x - 70.f) * (x - 70.f) + (y - 58.f) * (y - 58.f));
            float a = clamp01(14 - d1 + 0.5f) * clamp01(d2 - 13 + 0.5f);
            blend(cv, x, y, rgb(255, 240, 200), a);
        }
    glow(cv, 62, 64, 14, rgb(255, 220, 180), 0.25f);
}

// Dune l of four, farthest first. Each crest divides a face lit by the last light on its left
// from a face in shadow on its right; the dividing line runs down and to the right.
void nobodyDune(Canvas &cv, int l)
{
    const float horizon = dusk;
    struct Dune { float base, amp, freq, phase; };
    Dune dunes[] = {{horizon + 6, 16, 0.02f, 0.f}, {322, 28, 0.013f, 1.5f}, {372, 38, 0.01f, 3.f}, {440, 50, 0.008f, 4.6f}};
    const Dune &D = dunes[l];
    auto top = [&](float x) {
        float u = x * D.freq + D.phase + 0.5f * std::sin(x * D.freq * 0.43f + l);
        return D.base - D.amp * std::pow(0.5f + 0.5f * std::sin(u), 1.6f) - 4 * noise2(x * 0.02f, l, 702);
    };
    float fade = l / 3.f;
    Col sun = mix(rgb(250, 170, 100), rgb(230, 130, 80), fade);
    Col shadow = mix(rgb(120, 80, 120), rgb(80, 46, 86), fade);
    for (int x = 0; x < W; x++) {
        float t0 = top(x + 0.5f);
        for (int y = int(t0); y < H; y++) {
            float d = y - t0;
            float sx = x + 0.5f - d * 1.2f;
            float slope = top(sx + 3) - top(sx - 3);
            float lit = smooth(0.6f, -0.6f, -slope);
            Col c = mix(shadow, sun, lit);
            c = scale(c, 1 - 0.25f * smooth(0, 90, d));
            float ripple = std::sin(x * 0.25f + y * 1.1f + 4 * noise2(x * 0.02f, y * 0.03f, 703 + l));
            c = scale(c, 1 + 0.05f * ripple * (0.3f + lit));
            c = mix(c, rgb(110, 110, 160), 0.35f * (1 - fade));
            // A bright rim along the crest.
            c = mix(c, rgb(255, 210, 150), 0.5f * (1 - smooth(0, 2.5f, d)) * lit);
            blend(cv, x, y, c, clamp01(y + 1 - t0));
        }
    }
}

// The door's long shadow, falling away from the last light.
void nobodyDoorShadow(Canvas &cv)
{
    for (int y = int(doorBase); y < int(doorBase) + 14; y++)
        for (int x = int(doorX) - 90; x < int(doorX + doorW); x++) {
            float t = (doorBase + 14 - y) / 14.f;
            float left = doorX - (y - doorBase) * 6.5f, right = left + doorW + (y - doorBase) * 0.5f;
            if (x >= left && x <= right)
                at(cv, x, y) = mix(at(cv, x, y), rgb(60, 30, 70), 0.5f * t);
        }
}

// The doorway, open on a bright day sky from elsewhere.
void nobodyDoorway(Canvas &cv)
{
    for (int y = int(doorY); y < int(doorBase); y++)
        for (int x = int(doorX); x < int(doorX + doorW); x++) {
            float u = (x - doorX) / doorW, v = (y - doorY) / doorH;
            Col c = ramp({{0, rgb(60, 140, 230)}, {0.7f, rgb(150, 210, 250)}, {1, rgb(200, 235, 250)}}, v);
            float cl = smooth(0.5f, 0.7f, fbm(u * 4, v * 6, 4, 703));
            c = mix(c, rgb(255, 255, 255), cl);
            if (v > 0.82f)
                c = mix(rgb(110, 190, 90), rgb(70, 150, 60), (v - 0.82f) / 0.18f);
            at(cv, x, y) = c;
        }
}

// The door's frame and its leaf, swung open inwards, seen edge-on at the side.
void nobodyDoorFrame(Canvas &cv)
{
    Col wood = rgb(70, 40, 30), woodLit = rgb(190, 110, 60);
    drawCapsule(cv, doorX - 2, doorY - 3, doorX + doorW + 2, doorY - 3, 2.5f, wood);
    drawCapsule(cv, doorX - 2, doorY - 3, doorX - 2, doorBase + 1, 2.5f, wood);
    drawCapsule(cv, doorX + doorW + 2, doorY - 3, doorX + doorW + 2, doorBase + 1, 2.5f, wood);
    drawCapsule(cv, doorX + doorW + 3.5f, doorY - 2, doorX + doorW + 3.5f, doorBase, 0.8f, woodLit);
    // The door leaf, swung open inwards, seen edge-on at the side.
    float leaf[8] = {doorX + doorW + 4, doorY - 1, doorX + doorW + 14, doorY + 4, doorX + doorW + 14, doorBase + 3, doorX + doorW + 4, doorBase + 1};
    fillConvex(cv, leaf, 4, rgb(120, 70, 45));
    drawCapsule(cv, doorX + doorW + 12, doorY + doorH * 0.55f, doorX + doorW + 12, doorY + doorH * 0.55f, 1.2f, rgb(230, 190, 90));
}

// Footprints that lead up to the door and stop.
void nobodyFootprints(Canvas &cv)
{
    // Footprints that lead up to the door and stop.
    for (int k = 0; k < 14; k++) {
        float t = k / 13.f;
        float fx = 120 + t * 84 + (k & 1 ? 3.f : -3.f), fy = 470 - t * 100;
        float r = 2.4f - t * 1.2f;
        drawCapsule(cv, fx, fy, fx, fy - r * 1.6f, r * 0.6f, rgb(90, 50, 70), 0.8f);
    }
}

// Level 7: dusk desert dunes with an open door onto a day sky, footprints that stop there.
Canvas nobody()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    nobodySky(cv);
    for (int l = 0; l < 4; l++)
        nobodyDune(cv, l);
    // The door: a frame on the dune, its shadow first.
    nobodyDoorShadow(cv);
    nobodyDoorway(cv);
    nobodyDoorFrame(cv);
    nobodyFootprints(cv);
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 8 WHAT YOU ARE, I AM — two mandalas, one the mirror of the other.
// ---------------------------------------------------------------------------------------------

// The mandala's inks; the lower mandala swaps gold with teal and rose with orange.
struct Inks {
    Col gold, rose, teal, deep, white, orange;
};

// Inner petals, petal 0..1 from their base to their tip; sector2 is 0 at a half-sector's
// middle and 1 at its edge.
Col innerPetals(const Inks &k, float petal, float sector2)
{
    float wdt = std::sin(petal * PI) * 0.9f;
    if (sector2 < wdt)
        return mix(k.rose, k.gold, sector2 / std::max(wdt, 0.01f) * 0.6f + petal * 0.3f);
    return k.deep;
}

// A ring of beads around the inner petals.
Col beads(const Inks &k, float r, float a)
{
    float bead = std::fabs(std::fmod(a * 48 / (2 * PI) + 100.5f, 1.f) - 0.5f);
    float d = std::sqrt(bead * bead * 0.3f + (r - 0.28f) * (r - 0.28f) * 400);
    return d < 0.18f ? k.white : k.deep;
}

// Large petals with a pointed tip and an inner line; sector is 0 at a sector's middle.
Col largePetals(const Inks &k, float petal, float sector, float sector2)
{
    float wdt = std::pow(std::sin(std::min(1.f, petal * 1.15f) * PI * 0.5f + 0.2f), 0.6f) * (1 - std::pow(petal, 3.f));
    if (sector < wdt) {
        float inner = sector / std::max(wdt, 0.01f);
        Col c = mix(k.teal, rgb(20, 90, 140), inner);
        if (inner > 0.75f)
            c = k.gold;
        if (sector < 0.06f && petal > 0.15f && petal < 0.8f)
            c = k.white;
        return c;
    }
    float back = std::fabs(sector2 - 0.5f);
    return back < 0.1f && petal > 0.5f ? k.orange : k.deep;
}

// Lotus ring: small petals between the large ones.
Col lotus(const Inks &k, float petal, float sector2)
{
    float wdt = std::sin(petal * PI) * 0.95f;
    if (sector2 < wdt)
        return mix(k.orange, k.rose, petal);
    return mix(k.deep, rgb(20, 10, 50), petal);
}

// Rays of the outer crown, ray 0..1 outwards; alpha 0 between them.
Col crown(const Inks &k, float ray, float a, float &alpha)
{
    float wdt = 1 - ray;
    float s3 = std::fabs(std::fmod(a * 36 / (2 * PI) + 100.5f, 1.f) - 0.5f) * 2;
    if (s3 < wdt * 0.8f)
        return mix(k.gold, k.rose, ray);
    alpha = 0;
    return k.deep;
}

// The mandala's colour at polar position (r, a) in radii of 1, or alpha 0 outside it: rings
// from the centre outwards.
Col mandala(float r, float a, bool swapped, float &alpha)
{
    const float n = 12;
    float sector = std::fabs(std::fmod(a * n / (2 * PI) + 100.5f, 1.f) - 0.5f) * 2; // 0 centre, 1 edge
    float sector2 = std::fabs(std::fmod(a * 2 * n / (2 * PI) + 100.f, 1.f) - 0.5f) * 2;
    Inks k = {rgb(255, 200, 60), rgb(230, 50, 110), rgb(30, 190, 180),
              rgb(60, 20, 110), rgb(255, 245, 225), rgb(255, 120, 40)};
    if (swapped) {
        std::swap(k.gold, k.teal);
        std::swap(k.rose, k.orange);
    }
    alpha = 1;
    if (r < 0.08f)
        return mix(k.white, k.gold, r / 0.08f);
    if (r < 0.22f)
        return innerPetals(k, (r - 0.08f) / 0.14f, sector2);
    if (r < 0.26f)
        return k.gold;
    if (r < 0.30f)
        return beads(k, r, a);
    if (r < 0.55f)
        return largePetals(k, (r - 0.30f) / 0.25f, sector, sector2);
    if (r < 0.58f)
        return k.white;
    if (r < 0.78f)
        return lotus(k, (r - 0.58f) / 0.20f, sector2);
    if (r < 0.82f)
        return k.gold;
    if (r < 1.f)
        return crown(k, (r - 0.82f) / 0.18f, a, alpha);
    alpha = 0;
    return k.deep;
}

// Level 8: two mandalas, the lower the mirror image of the upper in swapped colours.
Canvas whatYouAre()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    const float c1 = 124, c2 = 356, R = 112;
    fill(cv, [&](float x, float y) {
        // A night-blue ground with a lattice of faint diamonds.
        float t = y / H;
        Col c = ramp({{0, rgb(16, 10, 50)}, {0.5f, rgb(40, 20, 80)}, {1, rgb(16, 10, 50)}}, t);
        float gx = std::fabs(std::fmod(x + y + 1000, 32.f) - 16) / 16, gy = std::fabs(std::fmod(x - y + 1000, 32.f) - 16) / 16;
        c = add(c, scale(rgb(90, 60, 160), 0.12f * (smooth(0.9f, 1.f, gx) + smooth(0.9f, 1.f, gy))));
        return c;
    });
    // Light joining the two centres.
    for (int y = int(c1); y < int(c2); y++)
        for (int x = 0; x < W; x++) {
            float dx = (x + 0.5f - 160) / 8.f;
            at(cv, x, y) = add(at(cv, x, y), scale(rgb(255, 200, 140), 0.5f * std::exp(-dx * dx)));
        }
    for (int m = 0; m < 2; m++) {
        float cy = m ? c2 : c1;
        glow(cv, 160, cy, R * 0.6f, m ? rgb(60, 200, 190) : rgb(255, 150, 60), 0.35f);
        for (int y = int(cy - R - 1); y <= int(cy + R + 1); y++)
            for (int x = int(160 - R - 1); x <= int(160 + R + 1); x++) {
                // Supersampled: the mandala has many fine edges.
                Col sum{0, 0, 0};
                float cover = 0;
                for (int sy = 0; sy < 3; sy++)
                    for (int sx = 0; sx < 3; sx++) {
                        float px = x + (sx + 0.5f) / 3 - 160, py = y + (sy + 0.5f) / 3 - cy;
                        if (m)
                            py = -py;
                        float r = std::sqrt(px * px + py * py) / R, a = std::atan2(py, px) + PI / 2;
                        float al;
                        Col c = mandala(r, a, m == 1, al);
                        sum = add(sum, scale(c, al));
                        cover += al;
                    }
                if (cover > 0)
                    blend(cv, x, y, scale(sum, 1.f / cover), cover / 9);
            }
    }
    // Stars of light between the two.
    PicRng rng{801};
    for (int i = 0; i < 80; i++) {
        float x = rng.range(0, W), y = rng.range(0, H);
        glow(cv, x, y, 1.2f, rgb(255, 230, 200), 0.5f);
    }
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 9 KNOW WHAT YOU'RE NOT — a spiral galaxy far off, and a ringed giant close by.
// ---------------------------------------------------------------------------------------------

// The ringed planet's centre and radius, and its rings' tilt and turn.
const float planetX = 110, planetY = 380, planetR = 78, ringTilt = 0.28f, ringRot = -0.3f;

// The rings at (x, y): their density there in dens, and the return value's sign says which
// side of the planet they pass, negative for the far side.
float ringAt(float x, float y, float &dens)
{
    float dx = x - planetX, dy = y - planetY;
    float u = dx * std::cos(ringRot) + dy * std::sin(ringRot), v = (-dx * std::sin(ringRot) + dy * std::cos(ringRot)) / ringTilt;
    float r = std::sqrt(u * u + v * v) / planetR;
    dens = 0;
    if (r > 1.25f && r < 2.1f) {
        float bands = 0.6f + 0.4f * std::sin(r * 60) * std::sin(r * 23);
        dens = bands * smooth(1.25f, 1.32f, r) * (1 - smooth(2.0f, 2.1f, r));
        if (r > 1.62f && r < 1.68f)
            dens *= 0.1f;
    }
    return v;   // negative: the far side of the ring
}

// The night sky of level 9: a faint nebula and stars.
void notSky(Canvas &cv)
{
    fill(cv, [&](float x, float y) {
        float n = fbm(x * 0.006f, y * 0.006f, 5, 901);
        Col c = ramp({{0, rgb(2, 2, 8)}, {0.5f, rgb(8, 6, 24)}, {0.7f, rgb(40, 20, 60)}, {1, rgb(90, 40, 80)}}, n);
        return c;
    });
    stars(cv, 902, 1800, 0, H, [](float, float) { return 1.f; });
}

// The galaxy: two logarithmic arms, tilted, with a bright core and dust between the arms.
void notGalaxy(Canvas &cv)
{
    // The galaxy: two logarithmic arms, tilted, with a bright core and dust between the arms.
    const float gx = 190, gy = 150, tilt = 0.45f, rot = -0.5f;
    for (int y = 40; y < 270; y++)
        for (int x = 40; x < 320; x++) {
            float px = x + 0.5f - gx, py = y + 0.5f - gy;
            float u = px * std::cos(rot) + py * std::sin(rot), v = (-px * std::sin(rot) + py * std::cos(rot)) / tilt;
            float r = std::sqrt(u * u + v * v) / 110.f, a = std::atan2(v, u);
            if (r > 1.3f)
                continue;
            float arm = std::cos(2 * (a - 3.2f * std::log(r + 0.05f)));
            float armK = std::pow(clamp01(0.5f + 0.5f * arm), 3.f);
            float disc = std::exp(-r * 3.2f);
            float clump = fbm(u * 0.08f, v * 0.08f, 4, 903);
            Col c = scale(rgb(150, 180, 255), armK * disc * (0.6f + 0.8f * clump) * 1.2f);
            c = add(c, scale(rgb(255, 220, 170), std::exp(-r * r * 60) * 1.2f + disc * 0.25f));
            float dust = std::pow(clamp01(0.5f - 0.5f * arm), 4.f) * disc * smooth(0.05f, 0.2f, r);
            Col base = at(cv, x, y);
            base = scale(base, 1 - dust);
            // Pink knots of new stars along the arms.
            float knot = smooth(0.78f, 0.85f, clump) * armK * smooth(0.15f, 0.4f, r) * (1 - smooth(0.8f, 1.1f, r));
            c = add(c, scale(rgb(255, 120, 180), knot * 0.8f));
            at(cv, x, y) = add(base, scale(c, 1 - smooth(1.0f, 1.3f, r)));
        }
}

// One side of the planet's rings: the far side is drawn before the planet, the near side
// after it, so that the rings cross behind it and in front.
void notRings(Canvas &cv, bool nearSide)
{
    Col ringCol = rgb(230, 200, 160);
    for (int y = 250; y < H; y++)
        for (int x = 0; x < W; x++) {
            float dens;
            float v = ringAt(x + 0.5f, y + 0.5f, dens);
            if ((nearSide ? v >= 0 : v < 0) && dens > 0)
                at(cv, x, y) = mix(at(cv, x, y), ringCol, dens * (nearSide ? 0.9f : 0.85f));
        }
}

// The planet, low and large, banded along its tilt and lit from the upper left.
void notPlanet(Canvas &cv)
{
    for (int y = int(planetY - planetR - 1); y < H; y++)
        for (int x = 0; x < int(planetX + planetR + 2); x++) {
            float dx = (x + 0.5f - planetX) / planetR, dy = (y + 0.5f - planetY) / planetR, d2 = dx * dx + dy * dy;
            if (d2 > 1.02f)
                continue;
            float nz = std::sqrt(std::max(0.f, 1 - d2));
            // Bands that follow the planet's tilt, stirred by storms.
            float lat = dy * std::cos(ringRot) - dx * std::sin(ringRot);
            float band = std::sin(lat * 18 + 2 * fbm(dx * 3, lat * 8, 3, 904)) * 0.5f + 0.5f;
            Col c = ramp({{0, rgb(180, 110, 70)}, {0.5f, rgb(230, 190, 140)}, {1, rgb(250, 230, 200)}}, band);
            float light = clamp01(0.15f + 0.85f * (0.65f * dx * -1 + -0.35f * dy + 0.6f * nz));
            c = scale(c, light);
            c = add(c, scale(rgb(120, 160, 255), 0.25f * std::pow(1 - nz, 3.f)));
            blend(cv, x, y, c, clamp01((1 - std::sqrt(d2)) * planetR + 0.5f));
        }
}

// A small moon.
void notMoon(Canvas &cv)
{
    // A small moon.
    for (int y = 250; y < 290; y++)
        for (int x = 250; x < 300; x++) {
            float dx = x + 0.5f - 272, dy = y + 0.5f - 268, d = std::sqrt(dx * dx + dy * dy);
            if (d > 10)
                continue;
            float lit = clamp01(0.2f + (-dx * 0.6f - dy * 0.3f) / 10 + 0.4f);
            Col c = scale(mix(rgb(150, 150, 170), rgb(210, 210, 220), fbm(x * 0.3f, y * 0.3f, 3, 905)), lit);
            blend(cv, x, y, c, clamp01(10 - d + 0.5f));
        }
}

// Level 9: a spiral galaxy, a ringed planet and its moon.
Canvas knowWhatYoureNot()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    notSky(cv);
    notGalaxy(cv);
    notRings(cv, false);
    notPlanet(cv);
    notRings(cv, true);
    notMoon(cv);
    return cv;
}

// ---------------------------------------------------------------------------------------------
// 10 WALK THE PATH — a path winds up through meadows to a shrine below the snow peaks.
// ---------------------------------------------------------------------------------------------

// The meadows, rolling down towards the viewer, farthest first.
struct Hill { float base, amp, freq; Col a, b; };
const Hill hills[] = {{300, 30, 0.015f, rgb(120, 170, 110), rgb(90, 140, 100)},
                      {350, 30, 0.012f, rgb(110, 180, 80), rgb(70, 140, 70)},
                      {410, 35, 0.01f, rgb(100, 190, 70), rgb(60, 150, 60)},
                      {480, 40, 0.008f, rgb(90, 200, 60), rgb(50, 160, 50)}};
// Where the path ends: the shrine on the far meadow.
const float shrineX = 196, shrineY = 268;

// The top edge of meadow l at x.
float hillTop(int l, float x) { return hills[l].base - ridge(x, 1020 + uint32_t(l), hills[l].freq, hills[l].amp); }

// The path's middle at row y: a ribbon that swings from side to side, ending at the shrine.
float pathX(float y)
{
    float t = (H - y) / (H - shrineY);
    return 150 + 60 * std::sin(t * 7.5f) * (1 - t * 0.7f) + (shrineX - 150) * t;
}

// The morning sky with its clouds and the sun's glow.
void pathSky(Canvas &cv)
{
    fill(cv, [&](float x, float y) {
        float t = y / 240.f;
        Col c = ramp({{0, rgb(40, 90, 170)}, {0.5f, rgb(120, 170, 220)}, {0.85f, rgb(255, 200, 150)}, {1, rgb(255, 170, 120)}}, t);
        float cl = smooth(0.55f, 0.75f, fbm(x * 0.01f, y * 0.04f, 5, 1001)) * (1 - smooth(0.4f, 0.8f, t));
        return mix(c, rgb(255, 240, 235), cl * 0.8f);
    });
    glow(cv, 250, 200, 30, rgb(255, 220, 160), 0.6f);
}

// Snow peaks in the morning sun from the right: the faces turned to it glow peach, the
// others stay blue; gullies streak down the slopes.
void pathPeaks(Canvas &cv)
{
    for (int layer = 0; layer < 2; layer++) {
        float base = layer ? 262.f : 232.f, amp = layer ? 95.f : 150.f;
        uint32_t seed = 1010 + uint32_t(layer);
        float fq = layer ? 0.011f : 0.008f;
        mountain(cv, base, seed, fq, amp, [&](float x, float y, float top) {
            // The face follows the ridge's coarse slope; rocky relief comes from the gradient of
            // a 2-D noise, lit from the right.
            float coarse = noise2((x + 4) * fq, 0.5f, seed) - noise2((x - 4) * fq, 0.5f, seed);
            float rel = fbm((x + 1) * 0.04f, y * 0.04f, 4, seed + 7) - fbm((x - 1) * 0.04f, y * 0.04f, 4, seed + 7);
            float lit = clamp01(0.5f - coarse * 25.f + rel * 14.f);
            float height = (base - y) / amp;
            float gully = fbm(x * 0.05f, y * 0.02f, 4, seed + 8);
            float snow = smooth(0.38f, 0.5f, height + 0.3f * (gully - 0.5f) - 0.1f * smooth(0, 30, y - top) * 0);
            Col rock = mix(rgb(60, 60, 100), rgb(190, 140, 130), lit);
            Col ice = mix(rgb(150, 165, 215), rgb(255, 238, 225), lit);
            Col c = mix(rock, ice, snow);
            return mix(c, rgb(160, 180, 220), layer ? 0.05f : 0.3f);
        });
    }
}

// Meadow l, and the trees and flowers on it, larger the nearer it is.
void pathMeadow(Canvas &cv, int l)
{
    const Hill &L = hills[l];
    for (int x = 0; x < W; x++) {
        float top = hillTop(l, x + 0.5f);
        for (int y = std::max(0, int(top)); y < H; y++) {
            float d = (y - top) / 60.f;
            Col c = mix(L.a, L.b, clamp01(d));
            float tuft = noise2(x * 0.5f, y * 0.2f, 1030 + uint32_t(l));
            c = scale(c, 0.9f + 0.2f * tuft);
            c = mix(c, rgb(255, 240, 170), 0.35f * (1 - smooth(0, 3, y - top)));
            blend(cv, x, y, c, clamp01(y + 1 - top));
        }
    }
    PicRng rng{1040 + uint32_t(l)};
    float sc = 0.6f + l * 0.5f;
    for (int i = 0; i < 14; i++) {
        float x = rng.range(0, W);
        float y = hillTop(l, x) + rng.range(2, 10);
        if (std::fabs(x - pathX(y)) < 20 * sc)
            continue;
        float h = rng.range(8, 14) * sc;
        drawCapsule(cv, x, y, x, y - h * 0.5f, 0.8f * sc, rgb(80, 50, 30));
        Col leaf = mix(rgb(40, 110, 50), rgb(80, 160, 60), rng.next());
        drawCapsule(cv, x, y - h * 0.7f, x, y - h * 0.7f, h * 0.38f, scale(leaf, 0.7f));
        drawCapsule(cv, x - h * 0.08f, y - h * 0.78f, x - h * 0.08f, y - h * 0.78f, h * 0.28f, leaf);
    }
    for (int i = 0; i < 120 * (l + 1); i++) {
        float x = rng.range(0, W);
        float y = hillTop(l, x) + rng.range(3, 70);
        float r = 0.5f + 0.4f * l;
        float k = rng.next();
        Col c = k < 0.3f ? rgb(255, 90, 90) : k < 0.6f ? rgb(255, 230, 90) : k < 0.8f ? rgb(250, 250, 255) : rgb(170, 120, 255);
        drawCapsule(cv, x, y, x, y, r, c);
    }
}

// The path over everything below the shrine, narrowing with distance.
void pathRibbon(Canvas &cv)
{
    // The path over everything below the shrine.
    for (int y = int(shrineY); y < H; y++) {
        float t = (H - y) / (H - shrineY);
        float cxp = pathX(y + 0.5f), half = 3 + 26 * (1 - t) * (1 - t);
        for (int x = int(cxp - half - 2); x <= int(cxp + half + 2); x++) {
            float d = std::fabs(x + 0.5f - cxp);
            float cover = clamp01(half - d + 0.5f);
            if (cover <= 0)
                continue;
            float edge = smooth(half * 0.6f, half, d);
            Col c = mix(rgb(235, 210, 160), rgb(170, 130, 90), edge * 0.7f + 0.2f * noise2(x * 0.4f, y * 0.4f, 1050));
            // Stepping stones, flat ovals across the path.
            float stone = noise2(x * 0.25f / (1.2f - t), y * 0.5f / (1.2f - t), 1051);
            c = mix(c, rgb(200, 190, 180), smooth(0.7f, 0.75f, stone) * 0.6f);
            blend(cv, x, y, c, cover);
        }
    }
}

// The shrine: a small white stupa with a golden top and its prayer flags.
void pathShrine(Canvas &cv)
{
    // The shrine: a small white stupa with a golden top.
    float sx = shrineX, sy = shrineY;
    float base[8] = {sx - 9, sy, sx + 9, sy, sx + 7, sy - 4, sx - 7, sy - 4};
    fillConvex(cv, base, 4, rgb(230, 225, 215));
    drawCapsule(cv, sx, sy - 8, sx, sy - 8, 5.5f, rgb(250, 248, 240));
    drawCapsule(cv, sx + 1.5f, sy - 7, sx + 1.5f, sy - 7, 3.5f, rgb(215, 210, 205), 0.5f);
    drawCapsule(cv, sx, sy - 13, sx, sy - 21, 1.3f, rgb(240, 190, 60));
    drawCapsule(cv, sx, sy - 22, sx, sy - 22, 1.2f, rgb(255, 230, 120));
    for (int k = 0; k < 5; k++) {
        Col flag = k == 0 ? rgb(60, 90, 220) : k == 1 ? rgb(250, 250, 250) : k == 2 ? rgb(220, 40, 40) : k == 3 ? rgb(40, 160, 60) : rgb(250, 210, 40);
        float fx = sx + 4 + k * 4, fy = sy - 19 + k * 2.2f;
        float fl[8] = {fx, fy, fx + 3, fy + 0.6f, fx + 3, fy + 3.4f, fx, fy + 2.8f};
        fillConvex(cv, fl, 4, flag);
    }
    drawCapsule(cv, sx, sy - 20, sx + 24, sy - 9, 0.3f, rgb(90, 70, 60));
}

// A walker on the path, halfway up.
void pathWalker(Canvas &cv)
{
    // A walker on the path, halfway up.
    float wy = 372, wx = pathX(wy);
    Col coat = rgb(150, 50, 50);
    drawCapsule(cv, wx - 1.2f, wy, wx - 0.6f, wy - 7, 1.0f, rgb(60, 40, 40));
    drawCapsule(cv, wx + 1.2f, wy - 0.5f, wx + 0.6f, wy - 7, 1.0f, rgb(60, 40, 40));
    drawCapsule(cv, wx, wy - 7, wx, wy - 14, 2.3f, coat);
    drawCapsule(cv, wx, wy - 17, wx, wy - 17, 1.8f, rgb(240, 200, 170));
    drawCapsule(cv, wx + 2.5f, wy - 14, wx + 3.5f, wy - 2, 0.4f, rgb(120, 90, 60));
}

// Level 10: a path winding through flowered meadows up to a stupa below snow peaks.
Canvas walkThePath()
{
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    pathSky(cv);
    pathPeaks(cv);
    for (int l = 0; l < 4; l++)
        pathMeadow(cv, l);
    pathRibbon(cv);
    pathShrine(cv);
    pathWalker(cv);
    return cv;
}

} // namespace

// The painter of level n's picture.
Canvas paintBackground(int n)
{
    switch (n) {
    case 1: return whoAmI();
    case 2: return oneWithoutSecond();
    case 3: return imaginedSeparation();
    case 4: return unborn();
    case 5: return nameless();
    case 6: return love();
    case 7: return nobody();
    case 8: return whatYouAre();
    case 9: return knowWhatYoureNot();
    case 10: return walkThePath();
    default: break;
    }
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    uint32_t seed = uint32_t(n) * 7919U;
    Col top = rgb(20 + 20 * n, 30, 120), bottom = rgb(255, 120 + 10 * n, 60);
    fill(cv, [&](float x, float y) {
        float v = fbm(x * 0.01f, y * 0.01f, 5, seed);
        return mix(mix(top, bottom, y / float(H)), rgb(255, 255, 255), v * 0.3f);
    });
    return cv;
}
