// pic_title.cpp — the title screen's own pictures: the PAXTERON logo on black, the three menu
// lines on white, and the 79-frame title animation of a girl in a wheat field at sunset.

#include "pictures/pictures.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------
// Logo
// ---------------------------------------------------------------------------------------------

// The logo's letters as smooth strokes over the 5x7 grids, 30 pixels a letter, 6 apart.
static float logoCoverage(float px, float py, float thick)
{
    const char *word = "PAXTERON";
    const float sx = 6.f, sy = 5.f, letter = 30.f, gap = 7.f;
    float width = 8 * letter + 7 * gap;
    float ox = (320.f - width) * 0.5f + 3.f, oy = 4.5f;
    float best = 0;
    for (int i = 0; i < 8; i++)
        best = std::max(best, strokeGlyph(word[i], px, py, ox + i * (letter + gap), oy, sx, sy, thick));
    return best;
}

// The logo: PAXTERON in metal letters with a dark rim, 320x40 on black.
Canvas paintLogo()
{
    const int W = 320, H = 40;
    Canvas cv = makeCanvas(W, H, rgb(0, 0, 0));
    std::fill(cv.on.begin(), cv.on.end(), 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            float body = logoCoverage(px, py, 6.f);
            float rim = logoCoverage(px, py, 9.f);
            if (rim < 0.5f)
                continue;
            // Metal: a sky-blue top, a bright horizon line, molten orange below, shaded rims.
            float t = (py - 4.5f) / 30.f;
            Col c;
            if (t < 0.48f)
                c = mix(rgb(170, 240, 255), rgb(40, 90, 220), t / 0.48f);
            else if (t < 0.56f)
                c = mix(rgb(255, 255, 230), rgb(255, 220, 120), (t - 0.48f) / 0.08f);
            else
                c = mix(rgb(255, 170, 40), rgb(200, 40, 90), clamp01((t - 0.56f) / 0.44f));
            float core = logoCoverage(px - 0.8f, py - 0.8f, 2.2f);
            c = mix(c, rgb(255, 255, 255), 0.45f * core);
            Col edge = rgb(24, 12, 44);
            cv.px[size_t(y) * W + x] = mix(edge, c, body);
            cv.on[size_t(y) * W + x] = 1;
        }
    return cv;
}

// ---------------------------------------------------------------------------------------------
// Menu lines
// ---------------------------------------------------------------------------------------------

// Writes text in the bold 5x7 letters (6 pixels wide, 7 apart) with its top-left at (x, y) of
// the mask, 1 for letter pixels.
static void stampText(std::vector<uint8_t> &mask, int w, int h, int x, int y, const char *text)
{
    for (int i = 0; text[i]; i++) {
        const uint8_t *g = glyph5x7(text[i]);
        if (!g)
            continue;
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 6; col++) {
                bool on = (col < 5 && (g[row] >> (4 - col) & 1)) ||
                          (col > 0 && (g[row] >> (5 - col) & 1));
                int px = x + 7 * i + col, py = y + row;
                if (on && px >= 0 && px < w && py >= 0 && py < h)
                    mask[size_t(py) * w + px] = 1;
            }
    }
}

// The menu picture: three outlined text lines of 133x10 at rows 0, 11 and 22 on white.
Canvas paintMenu()
{
    const int W = 133, H = 33;
    const char *lines[3] = {"START GAME", "ARROWS+FIRE: CUT", "QUIT"};
    Col fills[3][2] = {{rgb(255, 236, 120), rgb(255, 140, 30)},
                       {rgb(170, 235, 255), rgb(60, 150, 240)},
                       {rgb(255, 236, 120), rgb(255, 140, 30)}};
    Canvas cv = makeCanvas(W, H, rgb(255, 255, 255));
    std::fill(cv.on.begin(), cv.on.end(), 0);
    for (int l = 0; l < 3; l++) {
        std::vector<uint8_t> mask(size_t(W) * H, 0);
        int len = int(strlen(lines[l]));
        stampText(mask, W, H, 1 + (131 - (7 * len - 1)) / 2, 11 * l + 1, lines[l]);
        auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && mask[size_t(y) * W + x]; };
        for (int y = 11 * l; y < 11 * l + 10; y++)
            for (int x = 0; x < W; x++) {
                size_t i = size_t(y) * W + x;
                bool near = false;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        near = near || in(x + dx, y + dy);
                if (in(x, y)) {
                    float t = (y - 11 * l - 1) / 6.f;
                    cv.px[i] = mix(fills[l][0], fills[l][1], t);
                    cv.on[i] = 1;
                } else if (near || in(x - 1, y - 1)) {
                    cv.px[i] = rgb(20, 10, 40);
                    cv.on[i] = 1;
                }
            }
    }
    return cv;
}

// ---------------------------------------------------------------------------------------------
// Title animation
// ---------------------------------------------------------------------------------------------

// The scene is painted in two parts: the still world (sky, sun, clouds, far hills and the far
// field) once, and for every frame what the wind moves: the wheat, the girl's hair, hat ribbon
// and dress, her breathing, and a butterfly. Every motion is a function of the swing s = f / 78
// built from whole periods of s, so the animation played back from 78 to 0 shows the same
// kind of motion as played forwards: a gust that rises and falls, and flutter around it.

const int FW = 264, FH = 198;
const float HORIZON = 128.f;
// The girl stands this far below her drawing's own rows, clear of the logo over the sky.
const float GIRL_DROP = 24.f;

// The wind's strength at swing s: calm at both ends, strongest in the middle.
static float windAt(float s)
{
    return 0.3f + 0.7f * (0.5f - 0.5f * std::cos(2 * PI * s)) + 0.06f * std::sin(6 * PI * s);
}

// The still part of the title scene.
static Canvas farmBackdrop()
{
    Canvas cv = makeCanvas(FW, FH, rgb(0, 0, 0));
    const float sunX = 62, sunY = 108;
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            Col c;
            if (py < HORIZON) {
                float t = py / HORIZON;
                c = t < 0.5f ? mix(rgb(58, 66, 150), rgb(170, 110, 160), t / 0.5f)
                             : t < 0.85f ? mix(rgb(170, 110, 160), rgb(255, 160, 120), (t - 0.5f) / 0.35f)
                                         : mix(rgb(255, 160, 120), rgb(255, 214, 150), (t - 0.85f) / 0.15f);
                // Soft clouds, their undersides lit by the low sun.
                float n = fbm(px * 0.012f, py * 0.04f, 5, 71);
                float dens = smooth(0.52f, 0.7f, n) * (1 - smooth(0.75f, 1.f, t));
                float under = smooth(0.52f, 0.7f, fbm(px * 0.012f, (py - 2.5f) * 0.04f, 5, 71));
                float lit = clamp01((dens - under) * 3 + 0.35f);
                c = mix(c, mix(rgb(150, 100, 150), rgb(255, 200, 170), lit), dens * 0.85f);
                float dx = px - sunX, dy = py - sunY, d2 = dx * dx + dy * dy;
                c = add(c, scale(rgb(255, 190, 120), 0.6f / (1 + d2 / 500.f)));
                float d = std::sqrt(d2);
                c = mix(c, mix(rgb(255, 252, 230), rgb(255, 220, 140), smooth(0, 13, d)), clamp01(13.f - d + 0.5f));
            } else {
                // The far field: rows of wheat in perspective, gold in the low light.
                float t = (py - HORIZON) / (FH - HORIZON);
                c = mix(rgb(230, 160, 80), rgb(170, 110, 40), t);
                float rows = std::sin(px * 0.05f / (0.05f + t) * 6 + py * 0.2f);
                c = scale(c, 0.92f + 0.08f * rows);
                c = scale(c, 0.85f + 0.3f * fbm(px * 0.1f, py * 0.5f / (0.1f + t), 3, 72));
                c = add(c, scale(rgb(255, 180, 90), 0.35f * (1 - smooth(0, 10, py - HORIZON))));
            }
            cv.px[size_t(y) * FW + x] = c;
        }
    // Far hills with a farmstead and a few trees, blue in the haze.
    for (int x = 0; x < FW; x++) {
        float top = HORIZON - 6 - 7 * noise2(x * 0.025f, 0.5f, 73) - 4 * noise2(x * 0.08f, 1.5f, 73);
        for (int y = int(top); y < int(HORIZON) + 1; y++)
            blend(cv, x, y, mix(rgb(150, 100, 140), rgb(190, 120, 120), (y - top) / 12.f), clamp01(y + 1 - top));
    }
    Col far = rgb(120, 80, 120);
    float barn[10] = {200, HORIZON - 8, 212, HORIZON - 8, 212, HORIZON - 2, 200, HORIZON - 2, 200, HORIZON - 8};
    fillConvex(cv, barn, 4, far);
    float roof[6] = {198, HORIZON - 8, 214, HORIZON - 8, 206, HORIZON - 13};
    fillConvex(cv, roof, 3, far);
    float silo[8] = {215, HORIZON - 12, 218, HORIZON - 12, 218, HORIZON - 2, 215, HORIZON - 2};
    fillConvex(cv, silo, 4, far);
    drawCapsule(cv, 216.5f, HORIZON - 12, 216.5f, HORIZON - 12, 1.5f, far);
    for (float tx : {110.f, 118.f, 236.f, 150.f}) {
        drawCapsule(cv, tx, HORIZON - 3, tx, HORIZON - 7, 0.5f, far);
        drawCapsule(cv, tx, HORIZON - 9, tx, HORIZON - 9, 3.f, far);
    }
    return cv;
}

// One wheat stalk rooted at (x, y) of height h, bent by angle bend (radians to the right).
static void stalk(Canvas &cv, float x, float y, float h, float bend, Col stem, Col ear)
{
    float px = x, py = y;
    const int seg = 4;
    for (int k = 1; k <= seg; k++) {
        float t = float(k) / seg;
        float a = bend * t * t;
        float nx = x + std::sin(a) * h * t, ny = y - std::cos(a) * h * t;
        drawCapsule(cv, px, py, nx, ny, 0.45f, stem);
        px = nx;
        py = ny;
    }
    // The ear: grains along the last stretch, leaning further than the stem.
    float a = bend * 1.2f;
    float dx = std::sin(a), dy = -std::cos(a);
    for (int g = 0; g < 5; g++) {
        float gx = px + dx * g * 1.6f, gy = py + dy * g * 1.6f;
        drawCapsule(cv, gx - dy * 0.9f, gy + dx * 0.9f, gx + dx * 1.4f, gy + dy * 1.4f, 0.7f, ear);
        drawCapsule(cv, gx + dy * 0.9f, gy - dx * 0.9f, gx + dx * 1.4f, gy + dy * 1.4f, 0.7f, scale(ear, 0.85f));
    }
    drawCapsule(cv, px + dx * 8, py + dy * 8, px + dx * 11, py + dy * 11, 0.3f, ear, 0.7f);
}

// The wheat stalks rooted between rows y0 and y1, each swaying with the wind at swing s.
static void wheat(Canvas &cv, float s, float y0, float y1, int count, uint32_t seed)
{
    PicRng rng{seed};
    float w = windAt(s);
    for (int i = 0; i < count; i++) {
        float y = y0 + (y1 - y0) * std::sqrt(rng.next());
        float x = rng.range(-6, FW + 6);
        float near = (y - HORIZON) / (FH - HORIZON);
        float h = (10 + 40 * near * near + 6 * near) * rng.range(0.85f, 1.15f);
        float phase = rng.range(0, 2 * PI);
        float bend = 0.12f + 0.38f * w + 0.1f * w * std::sin(phase + 4 * PI * s + x * 0.02f) + rng.range(-0.08f, 0.08f);
        float shade = rng.range(0.8f, 1.1f);
        Col stem = scale(mix(rgb(200, 140, 60), rgb(150, 100, 40), near), shade);
        Col ear = scale(mix(rgb(255, 210, 120), rgb(235, 170, 70), near), shade);
        // Ears lit from the low sun on the left glow at their rims.
        if (rng.next() < 0.3f)
            ear = mix(ear, rgb(255, 240, 180), 0.5f);
        stalk(cv, x, y, h, bend, stem, ear);
    }
}

// Where the girl stands: the middle of her figure.
const float GIRL_X = 172;

// Her dress, arms, neck and head, raised by `lift` with her breath, the skirt blown by wind w.
static void girlFigure(Canvas &fig, float s, float w, float breath, float lift)
{
    const float cx = GIRL_X;
    Col skin = rgb(236, 190, 160), dress = rgb(245, 240, 250), dressShade = rgb(190, 190, 225);
    Col hair = rgb(150, 70, 40);
    // The skirt, billowing to the right in the wind.
    float hem = 6 * w + 1.2f * std::sin(6 * PI * s);
    float skirt[8] = {cx - 6, 104 + lift, cx + 6, 104 + lift, cx + 15 + hem, 150, cx - 12 + hem * 0.4f, 150};
    fillConvex(fig, skirt, 4, dress);
    for (int k = 0; k < 3; k++) {
        float fx = cx - 2 + k * 4;
        drawCapsule(fig, fx, 108 + lift, fx + 5 + hem * (0.5f + k * 0.2f), 148, 0.8f, dressShade, 0.6f);
    }
    // Arms: the left reaches out over the wheat, the right hangs and brushes it.
    drawCapsule(fig, cx - 8, 85 + lift, cx - 14, 100, 2.3f, skin);
    drawCapsule(fig, cx - 14, 100, cx - 23, 110 + 0.8f * breath, 2.0f, skin);
    drawCapsule(fig, cx + 8, 85 + lift, cx + 12, 102, 2.3f, skin);
    drawCapsule(fig, cx + 12, 102, cx + 14 + w, 118, 2.0f, skin);
    // Bodice.
    float body[8] = {cx - 9, 83 + lift, cx + 9, 83 + lift, cx + 6.5f, 106 + lift, cx - 6.5f, 106 + lift};
    fillConvex(fig, body, 4, dress);
    drawCapsule(fig, cx - 6, 106 + lift, cx + 6, 106 + lift, 1.2f, rgb(230, 90, 110));
    // Neck and head.
    drawCapsule(fig, cx, 78 + lift, cx, 84 + lift, 2.4f, skin);
    drawCapsule(fig, cx - 0.5f, 72 + lift, cx - 0.5f, 72 + lift, 7.f, hair);
    // Her cheek, just visible at the left.
    drawCapsule(fig, cx - 6.5f, 73 + lift, cx - 6.5f, 75 + lift, 1.4f, skin);
}

// Long hair streaming to the right in wind w, each lock fluttering on its own.
static void girlHair(Canvas &fig, float s, float w, float lift)
{
    const float cx = GIRL_X;
    Col hair = rgb(150, 70, 40), hairLight = rgb(200, 110, 60);
    PicRng rng{91};
    for (int k = 0; k < 16; k++) {
        float rootX = cx - 5 + k * 0.7f + rng.range(-0.5f, 0.5f), rootY = 70 + rng.range(0, 6) + lift;
        float len = rng.range(24, 36), ph = rng.range(0, 2 * PI);
        Col c = rng.next() < 0.35f ? hairLight : hair;
        float px = rootX, py = rootY;
        for (int j = 1; j <= 10; j++) {
            float t = j / 10.f;
            float ang = 0.1f + (0.35f + 0.85f * w) * t + 0.22f * w * t * std::sin(ph + 6 * PI * s + t * 5);
            float nx = px + std::sin(ang) * len / 10, ny = py + std::cos(ang) * len / 10;
            drawCapsule(fig, px, py, nx, ny, 1.9f * (1 - t * 0.6f), c);
            px = nx;
            py = ny;
        }
    }
}

// A straw hat with a red ribbon whose two tails flap in wind w.
static void girlHat(Canvas &fig, float s, float w, float lift)
{
    const float cx = GIRL_X;
    for (int y = 58; y < 74; y++)
        for (int x = int(cx) - 18; x < int(cx) + 18; x++) {
            float dx = (x + 0.5f - cx) / 15.f, dy = (y + 0.5f - 67.5f - lift) / 3.6f;
            float brim = clamp01((1 - std::sqrt(dx * dx + dy * dy)) * 12);
            if (brim > 0)
                blend(fig, x, y, mix(rgb(240, 200, 110), rgb(200, 150, 70), clamp01(dy * 0.5f + 0.5f)), brim);
        }
    drawCapsule(fig, cx - 2, 63 + lift, cx + 2, 63 + lift, 6.2f, rgb(235, 195, 105));
    fillConvex(fig, std::vector<float>{cx - 8, 63 + lift, cx + 8, 63 + lift, cx + 8, 67 + lift, cx - 8, 67 + lift}.data(), 4, rgb(235, 195, 105));
    drawCapsule(fig, cx - 8, 65.5f + lift, cx + 8, 65.5f + lift, 1.3f, rgb(210, 40, 60));
    for (int tail = 0; tail < 2; tail++) {
        float px = cx + 7, py = 66 + lift;
        float len = tail ? 18.f : 14.f;
        for (int j = 1; j <= 8; j++) {
            float t = j / 8.f;
            float wave = std::sin(8 * PI * s + t * 7 + tail * 2) * (1.5f + 2.5f * w) * t;
            float nx = cx + 7 + t * len * (0.4f + 0.6f * w), ny = 66 + lift + t * (len * (1 - w) * 0.8f + 2 + tail * 2) + wave;
            drawCapsule(fig, px, py, nx, ny, 1.1f, rgb(210, 40, 60));
            px = nx;
            py = ny;
        }
    }
}

// Copies her figure onto the picture, GIRL_DROP rows down, with a warm rim light on the edges
// that face the sun (to the left) and cooler shade away from it.
static void girlLit(Canvas &cv, const Canvas &fig)
{
    const float cx = GIRL_X;
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++) {
            size_t i = size_t(y) * FW + x;
            if (!fig.on[i])
                continue;
            Col c = fig.px[i];
            bool rim = x < 2 || !fig.on[i - 1] || !fig.on[i - 2];
            float shade = clamp01((x - (cx - 14)) / 36.f);
            c = scale(c, 1.f - 0.3f * shade);
            c = mix(c, rgb(160, 130, 200), 0.15f * shade);
            if (rim)
                c = mix(c, rgb(255, 226, 170), 0.7f);
            if (y + int(GIRL_DROP) < FH)
                cv.px[i + size_t(GIRL_DROP) * FW] = c;
        }
}

// The girl, seen from behind, looking towards the sun; wind from the left.
static void girl(Canvas &cv, float s)
{
    const float w = windAt(s);
    const float breath = std::sin(4 * PI * s);
    // Her figure is painted into its own layer so that the low sun can rim its left edges.
    Canvas fig = makeCanvas(FW, FH, rgb(0, 0, 0));
    std::fill(fig.on.begin(), fig.on.end(), 0);
    const float lift = -0.5f * breath;
    girlFigure(fig, s, w, breath, lift);
    girlHair(fig, s, w, lift);
    girlHat(fig, s, w, lift);
    girlLit(cv, fig);
}

// A butterfly hovering over the wheat: a figure-of-eight path and beating wings.
static void butterfly(Canvas &cv, float s)
{
    float x = 118 + 14 * std::sin(2 * PI * s), y = 140 + 6 * std::sin(4 * PI * s);
    float open = std::fabs(std::cos(2 * PI * 9 * s));
    Col wing = rgb(255, 150, 60), edge = rgb(90, 40, 40);
    for (int side = -1; side <= 1; side += 2) {
        float wx = x + side * 3.2f * open;
        drawCapsule(cv, x, y - 0.5f, wx, y - 2, 1.8f * (0.4f + 0.6f * open), edge);
        drawCapsule(cv, x, y - 0.5f, wx, y - 2, 1.2f * (0.4f + 0.6f * open), wing);
        drawCapsule(cv, x, y + 0.5f, x + side * 2.2f * open, y + 1.5f, 1.0f * (0.4f + 0.6f * open), wing);
    }
    drawCapsule(cv, x, y - 1.5f, x, y + 1.5f, 0.5f, rgb(50, 30, 30));
}

// One 264x198 frame at swing s in [0, 1], over the still backdrop.
static Canvas farmFrame(const Canvas &backdrop, float s)
{
    Canvas cv = backdrop;
    // A sheen runs over the far field where the wind presses the wheat down, stronger in gusts.
    float w = windAt(s);
    for (int y = int(HORIZON) + 1; y < 166; y++)
        for (int x = 0; x < FW; x++) {
            float band = fbm(x * 0.02f + y * 0.01f, y * 0.12f, 3, 74);
            float k = smooth(0.5f, 0.7f, band) * w * 0.25f;
            Col &c = cv.px[size_t(y) * FW + x];
            c = add(c, scale(rgb(255, 220, 150), k));
        }
    wheat(cv, s, HORIZON + 2, 166, 520, 81);
    butterfly(cv, s);
    girl(cv, s);
    wheat(cv, s, 166, FH + 16, 200, 82);
    // A gentle vignette.
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++) {
            float dx = (x - FW / 2.f) / FW, dy = (y - FH / 2.f) / FH;
            Col &c = cv.px[size_t(y) * FW + x];
            c = scale(c, 1 - 0.5f * (dx * dx + dy * dy));
        }
    return cv;
}

// The title sheet: 79 frames of the swing, 10 a row, painted in parallel.
Canvas paintFarmGirl()
{
    Canvas sheet = makeCanvas(2640, 1584, rgb(0, 0, 0));
    Canvas backdrop = farmBackdrop();
    std::vector<Canvas> frames(79);
    parallelFor(79, [&](int f) { frames[f] = farmFrame(backdrop, f / 78.f); });
    for (int f = 0; f < 79; f++)
        paste(sheet, FW * (f % 10), FH * (f / 10), frames[f], 0, 0, FW, FH);
    return sheet;
}
