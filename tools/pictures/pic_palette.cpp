// pic_palette.cpp — from painted canvases to 8-bit BMP files: median-cut palettes refined by a
// few k-means passes, ordered dithering, and the reserved key colour of keyed pictures; and to
// full-colour PNG files with transparency, for the desktop's icons.
//
// The game shows every picture in 16-bit 5-6-5, so colours are binned, matched and dithered at
// that precision: the palette only has to be good where the display can tell colours apart.

#include "pictures/pictures.h"

#include "formats/png.h"

#include <map>

// The 8-bit colour of a float colour, rounded and clamped.
static Rgb toRgb(Col c)
{
    return Rgb{uint8_t(clamp01(c.r) * 255.f + 0.5f), uint8_t(clamp01(c.g) * 255.f + 0.5f),
               uint8_t(clamp01(c.b) * 255.f + 0.5f)};
}

// The colour a transparent pixel is stored with.
static Rgb keyColour(Key key)
{
    switch (key) {
    case KEY_WHITE: return Rgb{255, 255, 255};
    case KEY_RED: return Rgb{255, 0, 0};
    default: return Rgb{0, 0, 0};
    }
}

// Moves a palette colour off the key's 16-bit value, so that no opaque pixel turns transparent.
static Rgb avoidKey(Rgb c, Key key)
{
    if (key == KEY_NONE || rgb565(c) != rgb565(keyColour(key)))
        return c;
    switch (key) {
    case KEY_WHITE: return Rgb{238, 238, 238};
    case KEY_RED: return Rgb{238, c.g, c.b};
    default: return Rgb{10, 10, 12};
    }
}

// The 8-bit colour at the centre of a 5-6-5 bin.
static Rgb binColour(int bin)
{
    int r = bin >> 11 & 31, g = bin >> 5 & 63, b = bin & 31;
    return Rgb{uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)};
}

// Squared colour distance, weighted roughly by how strongly the eye sees each component.
static int colourDist(Rgb a, Rgb b)
{
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// One box of the median cut: a run of the sorted bin list.
struct Box {
    int from, to;
    double error;
};

// The weighted mean of bins[from, to).
static void boxMean(const std::vector<int> &bins, const std::vector<uint32_t> &count, int from,
                    int to, double mean[3])
{
    double n = 0;
    mean[0] = mean[1] = mean[2] = 0;
    for (int i = from; i < to; i++) {
        Rgb c = binColour(bins[i]);
        double w = count[bins[i]];
        mean[0] += w * c.r;
        mean[1] += w * c.g;
        mean[2] += w * c.b;
        n += w;
    }
    for (int k = 0; k < 3; k++)
        mean[k] /= n > 0 ? n : 1;
}

// The weighted squared error of bins[from, to) around their mean, per component.
static void boxSpread(const std::vector<int> &bins, const std::vector<uint32_t> &count, int from,
                      int to, double spread[3])
{
    double mean[3];
    boxMean(bins, count, from, to, mean);
    spread[0] = spread[1] = spread[2] = 0;
    for (int i = from; i < to; i++) {
        Rgb c = binColour(bins[i]);
        double w = count[bins[i]];
        double d[3] = {c.r - mean[0], c.g - mean[1], c.b - mean[2]};
        for (int k = 0; k < 3; k++)
            spread[k] += w * d[k] * d[k];
    }
}

// Up to `want` colours for the bins with their pixel counts: median cut on the box with the
// largest error, then k-means passes over the bins.
static std::vector<Rgb> medianCut(std::vector<int> bins, const std::vector<uint32_t> &count,
                                  int want)
{
    std::vector<Box> boxes;
    auto measure = [&](int from, int to) {
        double s[3];
        boxSpread(bins, count, from, to, s);
        return Box{from, to, to - from > 1 ? s[0] * 3 + s[1] * 4 + s[2] * 2 : 0};
    };
    boxes.push_back(measure(0, int(bins.size())));
    while (int(boxes.size()) < want) {
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); i++)
            if (boxes[i].error > 0 && (pick < 0 || boxes[i].error > boxes[pick].error))
                pick = i;
        if (pick < 0)
            break;
        Box b = boxes[pick];
        double s[3];
        boxSpread(bins, count, b.from, b.to, s);
        int axis = s[0] * 3 >= s[1] * 4 && s[0] * 3 >= s[2] * 2 ? 0 : s[1] * 4 >= s[2] * 2 ? 1 : 2;
        auto comp = [axis](int bin) {
            Rgb c = binColour(bin);
            return axis == 0 ? c.r : axis == 1 ? c.g : c.b;
        };
        std::sort(bins.begin() + b.from, bins.begin() + b.to, [&](int x, int y) {
            return comp(x) != comp(y) ? comp(x) < comp(y) : x < y;
        });
        double total = 0, half = 0;
        for (int i = b.from; i < b.to; i++)
            total += count[bins[i]];
        int cut = b.from + 1;
        for (int i = b.from; i < b.to - 1; i++) {
            half += count[bins[i]];
            cut = i + 1;
            if (half * 2 >= total)
                break;
        }
        boxes[pick] = measure(b.from, cut);
        boxes.push_back(measure(cut, b.to));
    }
    std::vector<Rgb> pal;
    for (const Box &b : boxes) {
        double m[3];
        boxMean(bins, count, b.from, b.to, m);
        pal.push_back(Rgb{uint8_t(m[0] + 0.5), uint8_t(m[1] + 0.5), uint8_t(m[2] + 0.5)});
    }
    // K-means passes: every bin to its nearest colour, every colour to the mean of its bins.
    for (int pass = 0; pass < 4; pass++) {
        std::vector<double> sum(pal.size() * 4, 0.0);
        for (int bin : bins) {
            Rgb c = binColour(bin);
            int best = 0, bestD = 1 << 30;
            for (int i = 0; i < int(pal.size()); i++) {
                int d = colourDist(c, pal[i]);
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            double w = count[bin];
            sum[best * 4 + 0] += w * c.r;
            sum[best * 4 + 1] += w * c.g;
            sum[best * 4 + 2] += w * c.b;
            sum[best * 4 + 3] += w;
        }
        for (int i = 0; i < int(pal.size()); i++)
            if (sum[i * 4 + 3] > 0)
                pal[i] = Rgb{uint8_t(sum[i * 4] / sum[i * 4 + 3] + 0.5),
                             uint8_t(sum[i * 4 + 1] / sum[i * 4 + 3] + 0.5),
                             uint8_t(sum[i * 4 + 2] / sum[i * 4 + 3] + 0.5)};
    }
    return pal;
}

// The 8x8 Bayer threshold matrix, values 0..63.
static int bayer8(int x, int y)
{
    int v = 0;
    for (int bit = 0; bit < 3; bit++) {
        int xb = x >> bit & 1, yb = y >> bit & 1;
        v |= ((xb ^ yb) << 1 | yb) << (2 * (2 - bit));
    }
    return v;
}

// Exact colours when they fit, else a median-cut palette and dithered nearest matches.
void reduceToPalette(const Canvas &cv, Key key, float dither, std::vector<Rgb> &palette,
                     std::vector<uint8_t> &index)
{
    size_t n = size_t(cv.w) * size_t(cv.h);
    int first = key == KEY_NONE ? 0 : 1;
    int want = 256 - first;
    palette.clear();
    if (first)
        palette.push_back(keyColour(key));
    index.assign(n, 0);

    // Few enough exact colours (letters, flat drawings): keep them as they are.
    std::map<uint32_t, int> exact;
    for (size_t i = 0; i < n && int(exact.size()) <= want; i++)
        if (cv.on[i]) {
            Rgb c = avoidKey(toRgb(cv.px[i]), key);
            exact.emplace(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b, 0);
        }
    if (int(exact.size()) <= want) {
        for (auto &e : exact) {
            e.second = int(palette.size());
            palette.push_back(Rgb{uint8_t(e.first >> 16), uint8_t(e.first >> 8), uint8_t(e.first)});
        }
        for (size_t i = 0; i < n; i++)
            if (cv.on[i]) {
                Rgb c = avoidKey(toRgb(cv.px[i]), key);
                index[i] = uint8_t(exact[uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b]);
            }
        return;
    }

    std::vector<uint32_t> count(65536, 0);
    for (size_t i = 0; i < n; i++)
        if (cv.on[i])
            count[rgb565(toRgb(cv.px[i]))]++;
    std::vector<int> bins;
    for (int b = 0; b < 65536; b++)
        if (count[b])
            bins.push_back(b);
    for (Rgb c : medianCut(bins, count, want))
        palette.push_back(avoidKey(c, key));

    // Nearest palette colour of every 5-6-5 value, the key's index never among them.
    std::vector<uint8_t> nearest(65536);
    for (int b = 0; b < 65536; b++) {
        Rgb c = binColour(b);
        int best = first, bestD = 1 << 30;
        for (int i = first; i < int(palette.size()); i++) {
            int d = colourDist(c, palette[i]);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        nearest[b] = uint8_t(best);
    }
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            size_t i = size_t(y) * size_t(cv.w) + size_t(x);
            if (!cv.on[i])
                continue;
            float off = ((bayer8(x, y) + 0.5f) / 64.f - 0.5f) * dither / 255.f;
            Col c = cv.px[i];
            index[i] = nearest[rgb565(toRgb(Col{c.r + off, c.g + off, c.b + off}))];
        }
}

// Writes the canvas in full colour as a PNG: opaque pixels with alpha 255, the transparent ones
// as alpha 0 (and black).
bool savePng(const std::string &path, const Canvas &cv)
{
    std::vector<Rgba> pixels(size_t(cv.w) * size_t(cv.h), Rgba{0, 0, 0, 0});
    for (size_t i = 0; i < pixels.size(); i++)
        if (cv.on[i]) {
            Rgb c = toRgb(cv.px[i]);
            pixels[i] = Rgba{c.r, c.g, c.b, 255};
        }
    return writeFile(path, encodePng(cv.w, cv.h, pixels.data()));
}

// Reduces the canvas to 8 bits and writes it as an uncompressed palettized BMP.
bool saveIndexed(const std::string &path, const Canvas &cv, Key key, float dither)
{
    std::vector<Rgb> palette;
    std::vector<uint8_t> index;
    reduceToPalette(cv, key, dither, palette, index);
    return writeFile(path, encodeBmp8(cv.w, cv.h, index.data(), palette.data(), int(palette.size())));
}
