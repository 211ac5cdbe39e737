// pictures_test.cpp — the generated pictures as the game will load them: sizes, cell layouts,
// colour keys only where transparency is meant, animations that move and loop, two runs of the
// generator writing the same bytes, the BMP writer read back through SDL and the PNG writer read
// back through ImageMagick (libpng and zlib check every CRC and the Adler-32 on the way), and the
// desktop icons at every size.
//
// Runs in the ready folder, where the build has written gfx/ with paxgen.

#include "datafiles.h"
#include "formats/bmp.h"
#include "formats/png.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Pixel &o) const { return !(*this == o); }
};

const Pixel RED{255, 0, 0}, BLACK{0, 0, 0}, WHITE{255, 255, 255};

// The 16-bit 5-6-5 value the display format gives a colour.
int to565(Pixel p) { return (p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3); }

// A loaded picture, freed at the end of the test.
struct Picture {
    SDL_Surface *s = nullptr;
    explicit Picture(const std::string &path) : s(SDL_LoadBMP(path.c_str())) {}
    explicit Picture(SDL_Surface *surface) : s(surface) {}
    Picture(const Picture &) = delete;
    ~Picture() { SDL_FreeSurface(s); }
    // The colour of pixel (x, y), whatever the file's depth.
    Pixel at(int x, int y) const
    {
        const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
        Uint32 v = 0;
        switch (s->format->BytesPerPixel) {
        case 1: v = *p; break;
        case 2: v = *reinterpret_cast<const Uint16 *>(p); break;
        case 3: v = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (p[0] | p[1] << 8 | p[2] << 16) : (p[2] | p[1] << 8 | p[0] << 16); break;
        default: v = *reinterpret_cast<const Uint32 *>(p); break;
        }
        Uint8 r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return Pixel{r, g, b};
    }
};

// A sheet of animation cells, frame f at column f % perRow, row f / perRow.
struct Sheet {
    const char *path;
    int cellW, cellH, perRow, frames;
    Pixel key;
    bool keyed;
    int anchorX, anchorY;   // a point of every cell that must be opaque
};

const Sheet sheets[] = {
    {"gfx/atom.bmp", 35, 34, 4, 16, BLACK, true, 17, 17},
    {"gfx/boss.bmp", 128, 126, 4, 16, BLACK, true, 64, 63},
    {"gfx/fire.bmp", 30, 60, 7, 33, BLACK, true, 15, 50},
    {"gfx/farmgirl.bmp", 264, 198, 10, 79, BLACK, false, 132, 99},
};

// Mean absolute difference per colour component between two cells of a picture.
double cellDifference(const Picture &p, int ax, int ay, int bx, int by, int w, int h)
{
    double sum = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Pixel a = p.at(ax + x, ay + y), b = p.at(bx + x, by + y);
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    return sum / (3.0 * w * h);
}

// The top-left corner of frame f of a sheet.
void cellOrigin(const Sheet &s, int f, int &x, int &y)
{
    x = (f % s.perRow) * s.cellW;
    y = (f / s.perRow) * s.cellH;
}

// Every picture file the game reads.
std::vector<std::string> pictureFiles()
{
    std::vector<std::string> files(std::begin(DATA_PICTURES), std::end(DATA_PICTURES));
    files.push_back(DATA_ICON);
    files.insert(files.end(), std::begin(DATA_BACKGROUNDS), std::end(DATA_BACKGROUNDS));
    return files;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(Pictures, EveryFileLoadsWithItsLayoutSize)
{
    struct { std::string path; int w, h; } cases[] = {
        {"gfx/ravodiduz_16x16.bmp", 944, 16}, {"gfx/atom.bmp", 140, 136}, {"gfx/boss.bmp", 512, 504},
        {"gfx/fire.bmp", 210, 300}, {"gfx/farmgirl.bmp", 2640, 1584}, {"gfx/icon.bmp", 32, 32},
    };
    for (auto &c : cases) {
        Picture p(c.path);
        ASSERT_TRUE(p.s) << c.path << ": " << SDL_GetError();
        EXPECT_EQ(p.s->w, c.w) << c.path;
        EXPECT_EQ(p.s->h, c.h) << c.path;
    }
    for (int n = 1; n <= 10; n++) {
        Picture p("gfx/b/background" + std::to_string(n) + ".bmp");
        ASSERT_TRUE(p.s) << n;
        EXPECT_EQ(p.s->w, 320) << n;
        EXPECT_EQ(p.s->h, 480) << n;
    }
    // The logo stands at (0, 60) above the menu at y 100; the menu lines lie at y 0, 11, 22.
    Picture logo("gfx/logo.bmp"), text("gfx/text.bmp");
    ASSERT_TRUE(logo.s && text.s);
    EXPECT_LE(logo.s->w, 320);
    EXPECT_GE(logo.s->h, 30);
    EXPECT_LE(logo.s->h, 40);
    EXPECT_GE(text.s->w, 133);
    EXPECT_GE(text.s->h, 32);
}

TEST(Pictures, NoVisiblePixelFallsOnTheKeysDisplayValue)
{
    struct { const char *path; Pixel key; } cases[] = {
        {"gfx/ravodiduz_16x16.bmp", RED}, {"gfx/atom.bmp", BLACK}, {"gfx/boss.bmp", BLACK},
        {"gfx/fire.bmp", BLACK}, {"gfx/logo.bmp", BLACK}, {"gfx/text.bmp", WHITE},
        {"gfx/icon.bmp", BLACK},
    };
    for (auto &c : cases) {
        Picture p(c.path);
        ASSERT_TRUE(p.s) << c.path;
        int faults = 0;
        for (int y = 0; y < p.s->h; y++)
            for (int x = 0; x < p.s->w; x++) {
                Pixel px = p.at(x, y);
                faults += px != c.key && to565(px) == to565(c.key);
            }
        EXPECT_EQ(faults, 0) << c.path;
    }
}

TEST(Font, EveryGlyphButTheBlankIsDrawnAndNoTwoAreAlike)
{
    Picture p("gfx/ravodiduz_16x16.bmp");
    ASSERT_TRUE(p.s);
    std::set<std::vector<int>> shapes;
    for (int g = 0; g < 59; g++) {
        std::vector<int> shape;
        int ink = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                bool on = p.at(16 * g + x, y) != RED;
                shape.push_back(on);
                ink += on;
            }
        if (g == 0)
            EXPECT_EQ(ink, 0) << "the blank";
        else
            EXPECT_GE(ink, 12) << "glyph " << g;
        shapes.insert(shape);
    }
    EXPECT_EQ(shapes.size(), 59u);
}

TEST(Sprites, EveryFrameIsOpaqueAtItsAnchorAndKeyedAtItsCorners)
{
    for (const Sheet &s : sheets) {
        if (!s.keyed)
            continue;
        Picture p(s.path);
        ASSERT_TRUE(p.s) << s.path;
        for (int f = 0; f < s.frames; f++) {
            int x, y;
            cellOrigin(s, f, x, y);
            EXPECT_NE(p.at(x + s.anchorX, y + s.anchorY), s.key) << s.path << " frame " << f;
            // The pixel above the anchor too: a flame's base must not be a single stray pixel.
            EXPECT_NE(p.at(x + s.anchorX, y + s.anchorY - 2), s.key) << s.path << " frame " << f;
            EXPECT_EQ(p.at(x, y), s.key) << s.path << " frame " << f;
            EXPECT_EQ(p.at(x + s.cellW - 1, y + s.cellH - 1), s.key) << s.path << " frame " << f;
        }
    }
    // The flame sheet's fifth row holds five frames; the rest of it is empty.
    Picture fire("gfx/fire.bmp");
    ASSERT_TRUE(fire.s);
    for (int y = 240; y < 300; y++)
        for (int x = 150; x < 210; x++)
            ASSERT_EQ(fire.at(x, y), BLACK) << x << "," << y;
}

TEST(Sprites, AnimationsMoveEveryFrameAndLoopWithoutAJump)
{
    for (const Sheet &s : sheets) {
        Picture p(s.path);
        ASSERT_TRUE(p.s) << s.path;
        std::vector<double> step;
        for (int f = 0; f + 1 < s.frames; f++) {
            int ax, ay, bx, by;
            cellOrigin(s, f, ax, ay);
            cellOrigin(s, f + 1, bx, by);
            step.push_back(cellDifference(p, ax, ay, bx, by, s.cellW, s.cellH));
            EXPECT_GT(step.back(), 0.0) << s.path << " frames " << f << " and " << f + 1;
        }
        double largest = *std::max_element(step.begin(), step.end());
        int ax, ay, bx, by;
        cellOrigin(s, s.frames - 1, ax, ay);
        cellOrigin(s, 0, bx, by);
        double wrap = cellDifference(p, ax, ay, bx, by, s.cellW, s.cellH);
        if (s.keyed) {
            // Sprites loop: the last frame leads into the first as smoothly as any other step.
            EXPECT_GT(wrap, 0.0) << s.path;
            EXPECT_LE(wrap, largest * 1.5) << s.path;
        } else {
            // The title animation swings back and forth: its two ends are far apart, but no
            // single step is a jump.
            double mean = 0;
            for (double d : step)
                mean += d / step.size();
            EXPECT_LE(largest, mean * 4) << s.path;
        }
    }
}

TEST(Icon, IsTheMarkerFillingItsSquareOnTheBlackKey)
{
    Picture icon("gfx/icon.bmp"), atom("gfx/atom.bmp");
    ASSERT_TRUE(icon.s && atom.s);
    EXPECT_EQ(icon.s->format->BitsPerPixel, 8);
    EXPECT_EQ(icon.s->format->palette->colors[0].r + icon.s->format->palette->colors[0].g +
                  icon.s->format->palette->colors[0].b, 0) << "the key in index 0";
    // Opaque in the middle, transparent in the corners; the atom reaches within 3 pixels of every
    // edge.
    EXPECT_NE(icon.at(16, 16), BLACK);
    for (int c : {0, 31})
        for (int d : {0, 31})
            EXPECT_EQ(icon.at(c, d), BLACK) << c << "," << d;
    int opaque = 0, left = 32, right = -1, top = 32, bottom = -1;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (icon.at(x, y) != BLACK) {
                opaque++;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(opaque, 32 * 32 / 3);
    EXPECT_LE(left, 3);
    EXPECT_GE(right, 28);
    EXPECT_LE(top, 3);
    EXPECT_GE(bottom, 28);
    // The same colours as the marker: the mean of its opaque pixels near the first frame's.
    auto mean = [](const Picture &p, int w, int h) {
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                Pixel px = p.at(x, y);
                if (px == BLACK)
                    continue;
                sum[0] += px.r;
                sum[1] += px.g;
                sum[2] += px.b;
                n++;
            }
        return std::vector<double>{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    std::vector<double> a = mean(icon, 32, 32), b = mean(atom, 35, 34);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(a[c], b[c], 24) << "channel " << c;
}

TEST(Menu, EachLineHasTextInItsOwnBandOnWhite)
{
    Picture p("gfx/text.bmp");
    ASSERT_TRUE(p.s);
    for (int line = 0; line < 3; line++) {
        int ink = 0, left = 133, right = -1;
        for (int y = 11 * line; y < 11 * line + 10; y++)
            for (int x = 0; x < 133; x++)
                if (p.at(x, y) != WHITE) {
                    ink++;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GE(ink, 40) << "line " << line;
        EXPECT_GE(right - left, 20) << "line " << line;
    }
    // Between the lines and under them, nothing but the key.
    for (int y : {10, 21, 32})
        for (int x = 0; x < 133 && y < p.s->h; x++)
            EXPECT_EQ(p.at(x, y), WHITE) << x << "," << y;
}

TEST(Backgrounds, EachLevelHasAPictureOfItsOwnWithManyColours)
{
    std::set<std::string> seen;
    for (int n = 1; n <= 10; n++) {
        std::string path = "gfx/b/background" + std::to_string(n) + ".bmp";
        Picture p(path);
        ASSERT_TRUE(p.s) << path;
        std::set<int> colours;
        for (int y = 0; y < p.s->h; y += 2)
            for (int x = 0; x < p.s->w; x += 2)
                colours.insert(to565(p.at(x, y)));
        EXPECT_GE(colours.size(), 128u) << path;
        seen.insert(readFile(path));
    }
    EXPECT_EQ(seen.size(), 10u);
}

TEST(Generator, TwoRunsWriteTheSameBytes)
{
    char a[] = "/tmp/paxgen-a-XXXXXX", b[] = "/tmp/paxgen-b-XXXXXX";
    ASSERT_TRUE(mkdtemp(a) && mkdtemp(b));
    std::string names;
    for (const std::string &f : pictureFiles())
        names += " " + f;
    for (const char *dir : {a, b})
        ASSERT_EQ(std::system((std::string(PAXGEN_PATH) + " " + dir + names).c_str()), 0);
    for (const std::string &f : pictureFiles()) {
        std::string first = readFile(std::string(a) + "/" + f);
        EXPECT_FALSE(first.empty()) << f;
        EXPECT_TRUE(first == readFile(std::string(b) + "/" + f)) << f;
        // The ready folder was written by the same generator.
        EXPECT_TRUE(first == readFile(f)) << f;
    }
    std::system(("rm -rf " + std::string(a) + " " + b).c_str());
}

// A test image whose rows all differ, so that a flipped or shifted row shows.
static std::vector<uint8_t> patternIndices(int w, int h)
{
    std::vector<uint8_t> v(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int i = y * w + x;
            v[i] = uint8_t(y == 0 ? 7 : y == 1 ? (x / 2) % 5 : (x * 7 + y * 13) % 11 + (x > w / 2 ? 0 : 20));
        }
    return v;
}

TEST(BmpWriter, EveryFormatReadsBackThroughSdl)
{
    std::vector<Rgb> palette;
    for (int i = 0; i < 32; i++)
        palette.push_back(Rgb{uint8_t(i * 8), uint8_t(255 - i * 5), uint8_t(i * 37)});
    struct { int w, h; } sizes[] = {{1, 1}, {13, 7}, {300, 4}, {2, 3}};
    for (auto sz : sizes)
        for (int format : {0, 2}) {
            std::vector<uint8_t> idx = patternIndices(sz.w, sz.h);
            std::vector<Rgb> rgb;
            for (uint8_t i : idx)
                rgb.push_back(Rgb{palette[i].r, uint8_t(palette[i].g ^ 0x55), palette[i].b});
            std::vector<uint8_t> bytes =
                format == 2 ? encodeBmp24(sz.w, sz.h, rgb.data())
                            : encodeBmp8(sz.w, sz.h, idx.data(), palette.data(), int(palette.size()));
            Picture p(SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
            SDL_Surface *s = p.s;
            ASSERT_TRUE(s) << "format " << format << " " << sz.w << "x" << sz.h << ": " << SDL_GetError();
            ASSERT_EQ(s->w, sz.w);
            ASSERT_EQ(s->h, sz.h);
            EXPECT_EQ(s->format->BitsPerPixel, format == 2 ? 24 : 8);
            EXPECT_EQ(bytes.size(), size_t(54 + (format == 2 ? 0 : 4 * 32) + ((format == 2 ? 3 * sz.w : sz.w) + 3) / 4 * 4 * sz.h));
            int wrong = 0;
            for (int y = 0; y < sz.h; y++)
                for (int x = 0; x < sz.w; x++) {
                    Rgb want = format == 2 ? rgb[size_t(y) * sz.w + x] : palette[idx[size_t(y) * sz.w + x]];
                    wrong += p.at(x, y) != Pixel{want.r, want.g, want.b};
                }
            EXPECT_EQ(wrong, 0) << "format " << format << " " << sz.w << "x" << sz.h;
        }
}

TEST(PngWriter, ChecksumsGiveTheirStandardCheckValues)
{
    struct { const char *text; uint32_t crc, adler; } cases[] = {
        {"", 0x00000000u, 0x00000001u},
        {"123456789", 0xCBF43926u, 0x091E01DEu},
        {"Wikipedia", 0xADAAC02Eu, 0x11E60398u},
    };
    for (auto c : cases) {
        const uint8_t *data = reinterpret_cast<const uint8_t *>(c.text);
        size_t n = strlen(c.text);
        EXPECT_EQ(pngCrc32(0, data, n), c.crc) << c.text;
        EXPECT_EQ(zlibAdler32(1, data, n), c.adler) << c.text;
        // Continued over two parts, the same as over the whole.
        EXPECT_EQ(pngCrc32(pngCrc32(0, data, n / 2), data + n / 2, n - n / 2), c.crc) << c.text;
        EXPECT_EQ(zlibAdler32(zlibAdler32(1, data, n / 2), data + n / 2, n - n / 2), c.adler) << c.text;
    }
}

// Runs a shell command and gives its standard output; status gets its exit status.
static std::string run(const std::string &command, int &status)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    status = pclose(p);
    return out;
}

TEST(PngWriter, EverySizeReadsBackThroughImageMagick)
{
    char dir[] = "/tmp/paxpng-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    // Raw image data of 65 535 bytes fills exactly one stored block (64 x 255); 128 x 128, the
    // largest icon, needs a second one; 300 x 60 two with a part-filled last.
    struct { int w, h; } sizes[] = {{1, 1}, {2, 3}, {13, 7}, {64, 255}, {128, 128}, {300, 60}};
    for (auto sz : sizes) {
        std::vector<Rgba> pixels;
        for (int y = 0; y < sz.h; y++)
            for (int x = 0; x < sz.w; x++)
                pixels.push_back(Rgba{uint8_t(x * 7 + y), uint8_t(255 - y * 3), uint8_t(x ^ y),
                                      uint8_t(y == 0 ? 255 : (x * 5 + y * 11) % 254 + 1)});
        std::vector<uint8_t> bytes = encodePng(sz.w, sz.h, pixels.data());
        std::string name = std::string(dir) + "/" + std::to_string(sz.w) + "x" + std::to_string(sz.h);
        ASSERT_TRUE(writeFile(name + ".png", bytes));
        size_t rawSize = size_t(sz.h) * (1 + 4 * size_t(sz.w));
        size_t blocks = (rawSize + 65534) / 65535;
        EXPECT_EQ(bytes.size(), 8 + 25 + 12 + 2 + 5 * blocks + rawSize + 4 + 12) << name;

        int status;
        std::string geometry = run("identify -format '%m %w %h %[channels]' " + name + ".png 2>&1", status);
        EXPECT_EQ(status, 0) << geometry;
        EXPECT_EQ(geometry, "PNG " + std::to_string(sz.w) + " " + std::to_string(sz.h) + " srgba") << name;
        std::string errors = run("convert " + name + ".png -depth 8 RGBA:" + name + ".rgba 2>&1", status);
        EXPECT_EQ(status, 0) << errors;
        EXPECT_EQ(errors, "") << name;
        std::string back = readFile(name + ".rgba");
        ASSERT_EQ(back.size(), pixels.size() * 4) << name;
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); i++) {
            const Rgba &p = pixels[i];
            wrong += uint8_t(back[4 * i]) != p.r || uint8_t(back[4 * i + 1]) != p.g ||
                     uint8_t(back[4 * i + 2]) != p.b || uint8_t(back[4 * i + 3]) != p.a;
        }
        EXPECT_EQ(wrong, 0) << name;
    }
    std::system(("rm -rf " + std::string(dir)).c_str());
}

// An icon read back through ImageMagick as RGBA bytes; empty when it cannot be read.
static std::string iconPixels(int size, int &w, int &h)
{
    std::string path = std::string(PAX_ICON_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) +
                       "/apps/paxteron.png";
    int status;
    std::string geometry = run("identify -format '%w %h' " + path + " 2>&1", status);
    w = h = 0;
    if (status != 0 || sscanf(geometry.c_str(), "%d %d", &w, &h) != 2)
        return "";
    return run("convert " + path + " -depth 8 RGBA:- 2>/dev/null", status);
}

TEST(Icons, EachSizeIsTheMarkerFillingATransparentSquare)
{
    Picture window("gfx/icon.bmp");
    ASSERT_TRUE(window.s);
    for (int size : {32, 64, 128}) {
        int w, h;
        std::string px = iconPixels(size, w, h);
        ASSERT_EQ(w, size);
        ASSERT_EQ(h, size);
        ASSERT_EQ(px.size(), size_t(size) * size * 4) << size;
        auto alpha = [&](int x, int y) { return uint8_t(px[(size_t(y) * size + x) * 4 + 3]); };
        int opaque = 0, other = 0, left = size, right = -1, top = size, bottom = -1;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                uint8_t a = alpha(x, y);
                const char *p = &px[(size_t(y) * size + x) * 4];
                if (a == 0) {
                    other += p[0] || p[1] || p[2];   // transparent pixels are stored black
                    continue;
                }
                other += a != 255;
                opaque++;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        EXPECT_EQ(other, 0) << size << ": pixels neither opaque nor transparent black";
        EXPECT_EQ(alpha(size / 2, size / 2), 255) << size;
        for (int c : {0, size - 1})
            for (int d : {0, size - 1})
                EXPECT_EQ(alpha(c, d), 0) << size << ": corner " << c << "," << d;
        // The marker fills its square but for a margin of an eighth of the size.
        EXPECT_GE(opaque, size * size / 3) << size;
        EXPECT_LE(left, size / 8) << size;
        EXPECT_GE(right, size - 1 - size / 8) << size;
        EXPECT_LE(top, size / 8) << size;
        EXPECT_GE(bottom, size - 1 - size / 8) << size;
        // At 32 pixels the window's icon: the same shape, pixel for pixel.
        if (size == 32) {
            int differ = 0;
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++)
                    differ += (alpha(x, y) == 255) != (window.at(x, y) != BLACK);
            EXPECT_EQ(differ, 0) << "pixels opaque in one of the 32-pixel icons only";
        }
    }
}

TEST(Icons, TwoRunsWriteTheBuildsBytes)
{
    char dir[] = "/tmp/paxicons-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    ASSERT_EQ(std::system((std::string(PAXGEN_PATH) + " --icons " + dir).c_str()), 0);
    for (int size : {32, 64, 128}) {
        std::string name = std::to_string(size) + "x" + std::to_string(size) + "/apps/paxteron.png";
        std::string fresh = readFile(std::string(dir) + "/" + name);
        EXPECT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == readFile(std::string(PAX_ICON_DIR) + "/" + name)) << name;
    }
    std::system(("rm -rf " + std::string(dir)).c_str());
}
