// keyed_blit_test.cpp — the display wrapper's SDL_UpperBlit against SDL's own on the same
// inputs: the 16-bit keyed blits and plain copies it draws itself, and the blits it hands on to
// SDL.
//
// Every case blits one source onto two identical destinations, once through the wrapper and once
// through SDL's own function (the next definition of SDL_UpperBlit), and compares every pixel
// of the destinations, the return values and the rectangles written back.

#include "game.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

typedef int (*UpperBlitFn)(SDL_Surface *, SDL_Rect *, SDL_Surface *, SDL_Rect *);

UpperBlitFn sdlOwn()
{
    static UpperBlitFn own = (UpperBlitFn)dlsym(RTLD_NEXT, "SDL_UpperBlit");
    return own;
}

struct Format {
    const char *name;
    int depth;
    Uint32 r, g, b, a;
};

const Format k565 = {"565", 16, 0xF800, 0x07E0, 0x001F, 0};
const Format k555 = {"555", 15, 0x7C00, 0x03E0, 0x001F, 0};
// Alpha in the top four bits: the key is compared under ~Amask.
const Format k4444 = {"4444", 16, 0x0F00, 0x00F0, 0x000F, 0xF000};

const Uint32 kKey = 0x7BEF;

// A surface of `f` with random pixels, in rows that hold `key` in runs of every length up to 24
// and singly, and runs of black (pixels of 0) as long; with `pitch` (bytes, > 0) its rows lie
// that far apart, so that an odd width with a pitch of two bytes a pixel gives rows of
// alternating alignment, and an odd pitch rows at odd addresses.
struct Picture {
    std::vector<Uint16> memory;
    SDL_Surface *surface = nullptr;

    Picture(const Format &f, int w, int h, std::mt19937 &rng, int pitch = 0, Uint32 key = kKey)
    {
        if (pitch == 0)
            pitch = (w * 2 + 3) & ~3;
        memory.assign((size_t)pitch * h / 2 + 2, 0);
        surface = SDL_CreateRGBSurfaceFrom(memory.data(), w, h, f.depth, pitch, f.r, f.g, f.b, f.a);
        // A format with an alpha mask comes with per-pixel alpha on: a keyed picture has it off.
        SDL_SetAlpha(surface, 0, SDL_ALPHA_OPAQUE);
        const Uint16 colourMask = f.depth == 15 ? 0x7FFF : 0xFFFF;
        for (int y = 0; y < h; y++) {
            Uint8 *row = (Uint8 *)memory.data() + y * pitch;
            for (int x = 0; x < w;) {
                int kind = (int)(rng() % 5);
                int run = 1 + (int)(rng() % (kind == 4 || kind == 0 ? 24 : 9));
                for (; run > 0 && x < w; run--, x++) {
                    Uint16 v = (Uint16)(rng() & colourMask);
                    if (kind == 4)
                        v = 0;
                    else if (kind == 0 || (kind == 1 && rng() % 3 == 0))
                        // The key itself, or (under an alpha mask) the key with another alpha.
                        v = (Uint16)((key & ~f.a) | (v & f.a));
                    memcpy(row + 2 * x, &v, 2);
                }
            }
        }
    }
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
    ~Picture() { SDL_FreeSurface(surface); }
    // A second surface with the same pixels and settings.
    void copyTo(Picture &other) const
    {
        other.memory = memory;
        other.surface->pixels = other.memory.data();
    }
};

struct Outcome {
    int result;
    SDL_Rect rect;
    std::vector<Uint16> pixels;
};

// A blit through `blit` onto a copy of `dst`, its clip rectangle `clip` (null: the whole).
Outcome blitOnce(UpperBlitFn blit, SDL_Surface *src, const SDL_Rect *srcrect, const Picture &dst,
                 const Format &df, const SDL_Rect *dstrect, const SDL_Rect *clip)
{
    // The copy's own random pixels are overwritten by dst's.
    std::mt19937 filler;
    Picture copy(df, dst.surface->w, dst.surface->h, filler, dst.surface->pitch);
    dst.copyTo(copy);
    SDL_SetClipRect(copy.surface, clip);
    SDL_Rect from = srcrect ? *srcrect : SDL_Rect{0, 0, 0, 0};
    Outcome o;
    o.rect = dstrect ? *dstrect : SDL_Rect{0, 0, 0, 0};
    o.result = blit(src, srcrect ? &from : nullptr, copy.surface, dstrect ? &o.rect : nullptr);
    o.pixels = copy.memory;
    return o;
}

// The wrapper's blit and SDL's of the same inputs give the same pixels, result and rectangle.
void expectSameAsSdl(SDL_Surface *src, const SDL_Rect *srcrect, const Picture &dst, const Format &df,
                     const SDL_Rect *dstrect, const SDL_Rect *clip)
{
    Outcome wrapper = blitOnce(SDL_UpperBlit, src, srcrect, dst, df, dstrect, clip);
    Outcome sdl = blitOnce(sdlOwn(), src, srcrect, dst, df, dstrect, clip);
    EXPECT_EQ(wrapper.result, sdl.result);
    EXPECT_EQ(wrapper.rect.x, sdl.rect.x);
    EXPECT_EQ(wrapper.rect.y, sdl.rect.y);
    EXPECT_EQ(wrapper.rect.w, sdl.rect.w);
    EXPECT_EQ(wrapper.rect.h, sdl.rect.h);
    size_t differing = 0;
    for (size_t i = 0; i < wrapper.pixels.size(); i++)
        differing += wrapper.pixels[i] != sdl.pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels differ";
}

struct Geometry {
    const char *name;
    int srcW, srcH;
    bool wholeSource;
    SDL_Rect from;
    int dstW, dstH;
    bool noPosition;
    SDL_Rect to;
    bool clipped;
    SDL_Rect clip;
};

const Geometry kGeometries[] = {
    {"the playfield over the picture", 320, 240, true, {}, 320, 240, false, {0, 0, 0, 0}, false, {}},
    {"no rectangles", 37, 23, true, {}, 40, 30, true, {}, false, {}},
    {"odd sizes inside", 37, 23, true, {}, 61, 41, false, {11, 7, 0, 0}, false, {}},
    {"a part of the source", 64, 48, false, {9, 5, 33, 17}, 80, 60, false, {20, 10, 0, 0}, false, {}},
    {"off the left and top", 33, 21, true, {}, 50, 40, false, {-7, -5, 0, 0}, false, {}},
    {"off the right and bottom", 33, 21, true, {}, 50, 40, false, {30, 29, 0, 0}, false, {}},
    {"off all four sides", 80, 70, true, {}, 50, 40, false, {-13, -11, 0, 0}, false, {}},
    {"source rectangle partly off the source", 40, 30, false, {-5, -3, 31, 27}, 60, 50, false, {4, 6, 0, 0}, false, {}},
    {"source rectangle past the source's end", 40, 30, false, {25, 20, 50, 50}, 60, 50, false, {3, 3, 0, 0}, false, {}},
    {"a clip rectangle on the destination", 45, 35, true, {}, 70, 60, false, {5, 3, 0, 0}, true, {10, 8, 27, 19}},
    {"a clip rectangle and a source part", 64, 48, false, {3, 2, 51, 41}, 70, 60, false, {-2, 1, 0, 0}, true, {1, 7, 40, 33}},
    {"one pixel", 1, 1, true, {}, 9, 9, false, {4, 4, 0, 0}, false, {}},
    {"one column", 1, 17, true, {}, 9, 30, false, {3, 2, 0, 0}, false, {}},
    {"zero width asked", 20, 20, false, {2, 2, 0, 9}, 30, 30, false, {5, 5, 0, 0}, false, {}},
    {"source rectangle wholly off the source", 20, 20, false, {25, 3, 10, 10}, 30, 30, false, {5, 5, 0, 0}, false, {}},
    {"wholly past the destination", 20, 20, true, {}, 30, 30, false, {31, 5, 0, 0}, false, {}},
    {"wholly before the destination", 20, 20, true, {}, 30, 30, false, {-20, -25, 0, 0}, false, {}},
    {"outside the clip rectangle", 20, 20, true, {}, 60, 60, false, {0, 0, 0, 0}, true, {30, 30, 10, 10}},
    {"a position that wraps", 20, 20, false, {-1000, 0, 1200, 20}, 30, 30, false, {32000, 2, 0, 0}, false, {}},
};

struct KeyedBlit : ::testing::Test {
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    }
    static void TearDownTestSuite() { SDL_Quit(); }
};

} // namespace

TEST_F(KeyedBlit, TheWrapperDrawsThroughItsOwnFunction)
{
    ASSERT_NE(sdlOwn(), nullptr);
    EXPECT_NE((void *)SDL_UpperBlit, (void *)sdlOwn());
}

// Every geometry in each format, keyed on `key` or (`keyed` false) as a plain copy, through the
// wrapper and through SDL: every parity of the source's and the destination's starting column;
// rows of alternating alignment in the source, then in the destination; and, for `oddRows`,
// rows at odd addresses in the source, then in the destination.
void expectEveryGeometryAsSdl(std::mt19937 &rng, bool keyed, Uint32 key, bool oddRows)
{
    for (const Format *f : {&k565, &k555, &k4444})
        for (const Geometry &g : kGeometries)
            for (int variant = 0; variant < (oddRows ? 8 : 6); variant++) {
                SCOPED_TRACE(std::string(f->name) + ", " + g.name + ", variant " + std::to_string(variant));
                int shiftSrc = variant & 1, shiftDst = (variant >> 1) & 1;
                int srcPitch = variant == 4 ? g.srcW * 2 : variant == 6 ? g.srcW * 2 + 1 : 0;
                int dstPitch = variant == 5 ? g.dstW * 2 : variant == 7 ? (g.dstW + shiftDst) * 2 + 3 : 0;
                Picture src(*f, g.srcW + shiftSrc, g.srcH, rng, srcPitch, key);
                Picture dst(*f, g.dstW + shiftDst, g.dstH, rng, dstPitch);
                if (keyed)
                    SDL_SetColorKey(src.surface, SDL_SRCCOLORKEY, key);
                SDL_Rect from = g.from, to = g.to;
                from.x = (Sint16)(from.x + shiftSrc);
                if (g.wholeSource && shiftSrc)
                    from = {1, 0, (Uint16)g.srcW, (Uint16)g.srcH};
                to.x = (Sint16)(to.x + shiftDst);
                bool part = !g.wholeSource || shiftSrc;
                expectSameAsSdl(src.surface, part ? &from : nullptr, dst, *f, g.noPosition ? nullptr : &to,
                                g.clipped ? &g.clip : nullptr);
            }
}

TEST_F(KeyedBlit, EveryKeyedBlitIsSdlsPixelForPixelWithItsResultAndRectangle)
{
    std::mt19937 rng(31);
    // The game's keys, white (the playfield's) and black (the sprites'), and another.
    for (Uint32 key : {0xFFFFu, 0u, kKey}) {
        SCOPED_TRACE("key " + std::to_string(key));
        expectEveryGeometryAsSdl(rng, true, key, false);
    }
}

TEST_F(KeyedBlit, EveryPlainCopyIsSdlsPixelForPixelWithItsResultAndRectangle)
{
    std::mt19937 rng(37);
    expectEveryGeometryAsSdl(rng, false, kKey, true);
}

// Two surfaces over one memory, the source's rows where the destination's begin a few pixels on
// (or back), and a destination and a source whose pixels start at an offset that SDL adds only
// when it locks them: each blit on two copies of the memory, by the wrapper and by SDL.
TEST_F(KeyedBlit, CopiesOverSharedMemoryOrAtAnOffsetGiveSdlsResult)
{
    std::mt19937 rng(41);
    for (int shift : {4, -4, 6, 320}) {
        SCOPED_TRACE("destination " + std::to_string(shift) + " bytes on");
        Picture a(k565, 80, 40, rng), b(k565, 80, 40, rng);
        a.copyTo(b);
        Uint8 *starts[2] = {(Uint8 *)a.memory.data(), (Uint8 *)b.memory.data()};
        int results[2];
        for (int i = 0; i < 2; i++) {
            Uint8 *srcStart = starts[i] + (shift < 0 ? -shift : 0), *dstStart = starts[i] + (shift > 0 ? shift : 0);
            SDL_Surface *src = SDL_CreateRGBSurfaceFrom(srcStart, 70, 30, 16, 160, k565.r, k565.g, k565.b, 0);
            SDL_Surface *dst = SDL_CreateRGBSurfaceFrom(dstStart, 70, 30, 16, 160, k565.r, k565.g, k565.b, 0);
            SDL_Rect to = {1, 2, 0, 0};
            results[i] = (i == 0 ? SDL_UpperBlit : sdlOwn())(src, nullptr, dst, &to);
            SDL_FreeSurface(src);
            SDL_FreeSurface(dst);
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(a.memory, b.memory);
    }

    for (bool onSource : {false, true}) {
        SCOPED_TRACE(onSource ? "source at an offset" : "destination at an offset");
        Picture src(k565, 60, 34, rng), dst(k565, 70, 44, rng), src2(k565, 60, 34, rng), dst2(k565, 70, 44, rng);
        src.copyTo(src2);
        dst.copyTo(dst2);
        // The surface at an offset is four rows shorter than its memory, to stay within it.
        for (SDL_Surface *s : {onSource ? src.surface : dst.surface, onSource ? src2.surface : dst2.surface}) {
            s->offset = 3 * s->pitch + 4;
            s->h -= 4;
            SDL_SetClipRect(s, nullptr);
        }
        SDL_Rect from = {2, 1, 50, 20}, to = {5, 3, 0, 0}, to2 = to;
        EXPECT_EQ(SDL_UpperBlit(src.surface, &from, dst.surface, &to), sdlOwn()(src2.surface, &from, dst2.surface, &to2));
        EXPECT_EQ(to.w, to2.w);
        EXPECT_EQ(to.h, to2.h);
        EXPECT_EQ(dst.memory, dst2.memory);
        EXPECT_EQ(src.surface->pixels, src.memory.data()) << "left locked";
        EXPECT_EQ(dst.surface->pixels, dst.memory.data()) << "left locked";
    }
}

TEST_F(KeyedBlit, AnyKeyAndAnOpaqueSurfaceAlphaAreTakenAsSdlTakesThem)
{
    std::mt19937 rng(7);
    // Keys outside 16 bits or in the alpha bits; and a surface alpha of 255 without an alpha
    // mask, which SDL draws as the key alone.
    struct { const Format *f; Uint32 key; bool opaqueAlpha; } cases[] = {
        {&k565, 0x1F7BEF, false}, {&k4444, 0xF7BEF, false}, {&k4444, 0x3BEF, false},
        {&k565, 0, false}, {&k565, 0xFFFF, false}, {&k565, kKey, true}, {&k555, kKey, true}};
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.f->name) + " key " + std::to_string(c.key));
        Picture src(*c.f, 41, 19, rng), dst(*c.f, 50, 30, rng);
        SDL_SetColorKey(src.surface, SDL_SRCCOLORKEY, c.key);
        if (c.opaqueAlpha)
            SDL_SetAlpha(src.surface, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
        // Columns of the other alignment, then of the same: whole words, black runs among them.
        for (Sint16 x : {3, 2}) {
            SDL_Rect to = {x, 4, 0, 0};
            expectSameAsSdl(src.surface, nullptr, dst, *c.f, &to, nullptr);
        }
    }
}

TEST_F(KeyedBlit, BlitsSdlDrawsOtherwiseStillGiveSdlsResult)
{
    std::mt19937 rng(5);
    const Format k888 = {"888", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0};
    const Format kBgr565 = {"bgr565", 16, 0x001F, 0x07E0, 0xF800, 0};
    struct Case {
        const char *name;
        const Format *srcFormat, *dstFormat;
        void (*setUp)(SDL_Surface *src);
    } cases[] = {
        {"per-surface alpha", &k565, &k565,
         [](SDL_Surface *s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, kKey); SDL_SetAlpha(s, SDL_SRCALPHA, 128); }},
        {"run-length encoded", &k565, &k565,
         [](SDL_Surface *s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, kKey); }},
        {"no key", &k565, &k565, [](SDL_Surface *) {}},
        {"another 16-bit format", &k565, &kBgr565,
         [](SDL_Surface *s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, kKey); }},
        {"565 onto 555", &k565, &k555, [](SDL_Surface *s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, kKey); }},
        {"onto 32 bits", &k565, &k888, [](SDL_Surface *s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, kKey); }},
        {"per-pixel alpha", &k4444, &k4444,
         [](SDL_Surface *s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, kKey); SDL_SetAlpha(s, SDL_SRCALPHA, 255); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(*c.srcFormat, 37, 29, rng);
        // The destination's pixels as random 16-bit words: any value serves as a 32-bit pixel too.
        Picture dst(k565, 50, 40, rng);
        Picture target(*c.dstFormat, 50, 40, rng);
        target.memory = dst.memory;
        target.memory.resize((size_t)target.surface->pitch * 40 / 2 + 2);
        target.surface->pixels = target.memory.data();
        c.setUp(src.surface);
        SDL_Rect from = {3, 1, 33, 27}, to = {-4, 6, 0, 0};
        Outcome wrapper = blitOnce(SDL_UpperBlit, src.surface, &from, target, *c.dstFormat, &to, nullptr);
        Outcome sdl = blitOnce(sdlOwn(), src.surface, &from, target, *c.dstFormat, &to, nullptr);
        EXPECT_EQ(wrapper.result, sdl.result);
        EXPECT_EQ(wrapper.rect.x, sdl.rect.x);
        EXPECT_EQ(wrapper.rect.y, sdl.rect.y);
        EXPECT_EQ(wrapper.rect.w, sdl.rect.w);
        EXPECT_EQ(wrapper.rect.h, sdl.rect.h);
        EXPECT_EQ(wrapper.pixels, sdl.pixels);
    }
}

TEST_F(KeyedBlit, EightBitOddAddressedLockedAndSelfBlitsGiveSdlsResult)
{
    std::mt19937 rng(9);
    // A palettized, keyed source onto 16 bits.
    SDL_Surface *indexed = SDL_CreateRGBSurface(SDL_SWSURFACE, 23, 17, 8, 0, 0, 0, 0);
    for (int y = 0; y < indexed->h; y++)
        for (int x = 0; x < indexed->w; x++)
            ((Uint8 *)indexed->pixels)[y * indexed->pitch + x] = (Uint8)(rng() % 4);
    SDL_SetColorKey(indexed, SDL_SRCCOLORKEY, 2);
    Picture dst(k565, 40, 30, rng);
    SDL_Rect to = {5, 5, 0, 0};
    expectSameAsSdl(indexed, nullptr, dst, k565, &to, nullptr);
    SDL_FreeSurface(indexed);

    // A keyed surface blitted onto itself, overlapping, by the wrapper and by SDL on two copies.
    Picture a(k565, 40, 30, rng), b(k565, 40, 30, rng);
    a.copyTo(b);
    for (Picture *p : {&a, &b})
        SDL_SetColorKey(p->surface, SDL_SRCCOLORKEY, kKey);
    SDL_Rect from = {0, 0, 30, 20}, toA = {3, 2, 0, 0}, toB = toA;
    EXPECT_EQ(SDL_UpperBlit(a.surface, &from, a.surface, &toA), sdlOwn()(b.surface, &from, b.surface, &toB));
    EXPECT_EQ(a.memory, b.memory);

#if defined(__x86_64__) || defined(__i386__)
    // A source whose pixels start at an odd address. Only where the machine reads a 16-bit
    // value at an odd address at all: elsewhere (MIPS) SDL's own blit of it stops the program.
    std::vector<Uint8> bytes(2 * 21 * 13 + 1);
    for (Uint8 &byte : bytes)
        byte = (Uint8)(rng() % 3 ? rng() : 0xEF);
    SDL_Surface *odd = SDL_CreateRGBSurfaceFrom(bytes.data() + 1, 21, 13, 16, 42, k565.r, k565.g, k565.b, 0);
    SDL_SetColorKey(odd, SDL_SRCCOLORKEY, 0xEFEF);
    SDL_Rect at = {2, 3, 0, 0};
    expectSameAsSdl(odd, nullptr, dst, k565, &at, nullptr);
    SDL_FreeSurface(odd);
#endif

    // A locked destination: SDL refuses the blit and draws nothing.
    Picture src(k565, 20, 20, rng), c(k565, 40, 30, rng), d(k565, 40, 30, rng);
    c.copyTo(d);
    SDL_SetColorKey(src.surface, SDL_SRCCOLORKEY, kKey);
    SDL_LockSurface(c.surface);
    SDL_LockSurface(d.surface);
    SDL_Rect toC = {1, 1, 0, 0}, toD = toC;
    EXPECT_EQ(SDL_UpperBlit(src.surface, nullptr, c.surface, &toC), -1);
    EXPECT_EQ(sdlOwn()(src.surface, nullptr, d.surface, &toD), -1);
    EXPECT_EQ(c.memory, d.memory);
    SDL_UnlockSurface(c.surface);
    SDL_UnlockSurface(d.surface);
}

// A source at the other alignment from the destination reads no pixel outside its rows: its
// memory here ends with its last pixel (under the sanitizers a read past it is a fault), and
// the rows of an odd width alternate their alignment, so that every row meets both cases.
TEST_F(KeyedBlit, ASourceAtTheOtherAlignmentIsReadWithinItsRows)
{
    std::mt19937 rng(5);
    for (int w : {9, 10, 17}) {
        SCOPED_TRACE("width " + std::to_string(w));
        std::vector<Uint16> exact((size_t)w * 7);
        for (Uint16 &v : exact)
            v = (Uint16)(rng() % 3 ? rng() : kKey);
        SDL_Surface *src = SDL_CreateRGBSurfaceFrom(exact.data(), w, 7, 16, w * 2, k565.r, k565.g, k565.b, 0);
        SDL_SetColorKey(src, SDL_SRCCOLORKEY, kKey);
        Picture dst(k565, 40, 20, rng);
        for (Sint16 x : {1, 2}) {
            SDL_Rect to = {x, 3, 0, 0};
            expectSameAsSdl(src, nullptr, dst, k565, &to, nullptr);
        }
        SDL_FreeSurface(src);
    }
}
