// sdlwrapper.cpp — the display wrapper: the game's 320x240 picture on the console's 400x240 mode,
// or, when the environment asks for it on a desktop, enlarged in a window of its own.
//
// SDL_SetVideoMode, SDL_Flip, SDL_FreeSurface and SDL_DisplayFormat are defined here under SDL's
// own names, so every call the game (and SDL itself) makes to them lands here. The wrapper sets
// the real 400x240 mode, hands out a software surface of the size the game asked for, and at
// every flip copies that surface, centred, onto the real screen. SDL's own functions are reached
// through the dynamic linker's next definition.
//
// Desktop mode (desktop.cpp): with PAXTERON_SCALE set the real screen is a window (or the whole
// desktop) in the display's own format, and every flip has the desktop module enlarge the game's
// 16-bit picture into it; only the rectangles that changed are then sent to the display, with
// SDL_UpdateRects. SDL_DisplayFormat answers with the game's 16-bit format, so that the
// pictures blit onto the game's surface without conversion, as on the console. Without
// PAXTERON_SCALE (or with it empty) none of this runs, SDL_DisplayFormat is SDL's own, and the
// console's behaviour is unchanged.
//
// SDL_UpperBlit (what SDL_BlitSurface expands to) is defined here too, for speed alone: every
// frame the game blits its playfield, keyed, over the picture, and its sprites keyed as well.
// SDL 1.2 draws a 16-bit keyed blit between surfaces of one format (its Blit2to2Key) a pixel at
// a time; the wrapper draws exactly those blits itself, two pixels a 32-bit word where source
// and destination share their alignment, with SDL's own clipping, key test and results. The
// plain copies of one 16-bit format (the level's picture onto the game's screen, and that
// screen onto the real one at every flip), which SDL hands to memcpy row by row, the wrapper
// copies too, with SDL's clipping, locking and results. Every other blit goes to SDL's own
// SDL_UpperBlit unchanged. The definition is weak, so that a test program's own SDL_UpperBlit,
// which passes every blit on to SDL's, takes its place.

#include "game.h"
#include "desktop.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

typedef SDL_Surface *(*SetVideoModeFn)(int, int, int, Uint32);
typedef int (*FlipFn)(SDL_Surface *);
typedef void (*FreeSurfaceFn)(SDL_Surface *);
typedef SDL_Surface *(*DisplayFormatFn)(SDL_Surface *);
typedef int (*UpperBlitFn)(SDL_Surface *, SDL_Rect *, SDL_Surface *, SDL_Rect *);

static SetVideoModeFn setvideomode;
static FlipFn flip;
static FreeSurfaceFn freesurface;
static DisplayFormatFn displayformat;
static UpperBlitFn upperblit;
static SDL_Surface *real;
static SDL_Surface *virtual_sf;

// Desktop mode: the scale of the picture on the real screen; 0 in the console's mode.
static int picture_scale;

// Looks up SDL's own five functions, once.
static void lookup()
{
    if (setvideomode)
        return;
    setvideomode = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    flip = (FlipFn)dlsym(RTLD_NEXT, "SDL_Flip");
    freesurface = (FreeSurfaceFn)dlsym(RTLD_NEXT, "SDL_FreeSurface");
    displayformat = (DisplayFormatFn)dlsym(RTLD_NEXT, "SDL_DisplayFormat");
    upperblit = (UpperBlitFn)dlsym(RTLD_NEXT, "SDL_UpperBlit");
}

// Sets the desktop's real screen for a picture of w x h at `scale`: a window of that many times
// its size in the display's own format, or with `fullscreen` the whole desktop with the largest
// scale that fits. Sets picture_scale; null when SDL gives no mode.
static SDL_Surface *desktopMode(int w, int h, int scale, bool fullscreen)
{
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    // An 8-bit display has no format the converter writes; SDL emulates 16 bits on it.
    int bpp = info && info->vfmt && info->vfmt->BytesPerPixel > 1 ? 0 : 16;
    if (fullscreen) {
        // The desktop's size as SDL reported it when the settings were read (no mode was set
        // since); one of unknown size, or smaller than the picture, gets the window's size.
        int desktopW = info ? info->current_w : 0, desktopH = info ? info->current_h : 0;
        if (desktopW < w || desktopH < h) {
            desktopW = w * scale;
            desktopH = h * scale;
        }
        SDL_Surface *screen = setvideomode(desktopW, desktopH, bpp, SDL_SWSURFACE | SDL_FULLSCREEN);
        if (screen) {
            picture_scale = largestScale(screen->w, screen->h, w, h);
            return screen;
        }
        // No full-screen mode of the desktop's size: a window serves instead.
    }
    SDL_Surface *screen = setvideomode(w * scale, h * scale, bpp, SDL_SWSURFACE);
    picture_scale = screen ? scale : 0;
    return screen;
}

// Sets the real 400x240 mode (or the desktop's screen) and returns a software surface of the
// requested size instead.
extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32)
{
    // The one line the console's logs show of the display: keep it, it is not debug noise.
    puts("Wrapper SDL_SetVideoMode!");
    lookup();
    if (!setvideomode) {
        fputs("ERROR: unable to find the SDL_SetVideoMode symbol.\n", stderr);
        return nullptr;
    }
    if (!flip) {
        fputs("ERROR: unable to find the SDL_Flip symbol.\n", stderr);
        return nullptr;
    }
    if (!freesurface) {
        fputs("ERROR: unable to find the SDL_FreeSurface symbol.\n", stderr);
        return nullptr;
    }
    DesktopSettings desktop = readDesktopSettings();
    // The converter enlarges 16-bit pictures; a game asking for another depth gets the console's
    // mode, where SDL converts.
    if (bpp != 16)
        desktop.scale = 0;
    picture_scale = 0;
    desktopForget();
    if (desktop.scale) {
        real = desktopMode(width, height, desktop.scale, desktop.fullscreen);
        if (!real)
            return nullptr;
        SDL_FillRect(real, nullptr, 0);
    } else {
        real = setvideomode(400, 240, 16, SDL_HWSURFACE);
        // A framebuffer that offers only 320x240 refuses the console's mode. Rather than no game
        // at all, its 320x240 at 16 bits then serves: the flip puts the picture at (0, 0).
        if (!real)
            real = setvideomode(320, 240, 16, SDL_HWSURFACE);
        if (!real)
            return nullptr;
    }
    virtual_sf = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, bpp, 0, 0, 0, 0);
    return virtual_sf;
}

// Copies the game's picture centred onto the real screen and flips that.
extern "C" int SDL_Flip(SDL_Surface *surface)
{
    // SDL may flip before any mode was set through here; with no real screen yet the surface
    // goes straight to SDL, and the lookup happens on this first use instead of crashing.
    lookup();
    if (!real)
        return flip ? flip(surface) : -1;
    if (picture_scale) {
        // Only the rectangles that changed go to the display; a flip where nothing changed
        // hands it none. The whole screen goes where it may not hold the last picture.
        SDL_Rect changed[DESKTOP_MAX_RECTS];
        int count = desktopShow(surface, real, picture_scale, changed);
        if (count == DESKTOP_WHOLE)
            return flip(real);
        if (count >= 0) {
            SDL_UpdateRects(real, count, changed);
            return 0;
        }
        desktopForget();
    }
    SDL_Rect at;
    at.x = (Sint16)((real->w - surface->w) / 2);
    at.y = (Sint16)((real->h - surface->h) / 2);
    at.w = 0;
    at.h = 0;
    SDL_UpperBlit(surface, nullptr, real, &at);
    return flip(real);
}

// Frees a surface; freeing the game's screen also releases the real screen.
extern "C" void SDL_FreeSurface(SDL_Surface *surface)
{
    // SDL frees surfaces through this name itself, also before the first SDL_SetVideoMode:
    // resolve SDL's own function on first use rather than calling through a null pointer.
    lookup();
    if (!freesurface || !surface)
        return;
    SDL_Surface *screen = virtual_sf;
    freesurface(surface);
    if (surface == screen) {
        freesurface(real);
        desktopForget();
    }
}

// Converts a picture for fast blits onto the game's screen: SDL's own conversion to the real
// screen's format in the console's mode; in desktop mode, where the real screen has the
// display's format, the game's own 16-bit format, with the flags SDL would give.
extern "C" SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface)
{
    if (!picture_scale || !virtual_sf) {
        lookup();
        if (!displayformat) {
            SDL_SetError("unable to find the SDL_DisplayFormat symbol");
            return nullptr;
        }
        return displayformat(surface);
    }
    Uint32 flags = SDL_SWSURFACE | (surface->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCELOK));
    return SDL_ConvertSurface(surface, virtual_sf->format, flags);
}

// ---------------------------------------------------------------------------------------------
// The keyed blit: SDL's Blit2to2Key, two pixels at a time.
// ---------------------------------------------------------------------------------------------

// Two pixels as one word, read and written through a type that may alias the surfaces' Uint16s.
typedef Uint32 __attribute__((may_alias)) PixelPair;

// Whether two formats are 2 bytes a pixel and equal as SDL takes formats to be (its
// FORMAT_EQUAL: depth, red and alpha masks), so that SDL maps one onto the other unchanged.
static bool oneSixteenBitFormat(const SDL_PixelFormat *sf, const SDL_PixelFormat *df)
{
    return sf->BytesPerPixel == 2 && df->BytesPerPixel == 2 && sf->BitsPerPixel == df->BitsPerPixel &&
           sf->Rmask == df->Rmask && sf->Amask == df->Amask;
}

// The first byte of pixel (x, y) of a 16-bit surface; the coordinates as SDL's blitters take them.
static inline Uint8 *pixelAt(const SDL_Surface *surface, Sint16 x, Sint16 y)
{
    return (Uint8 *)surface->pixels + (Uint16)y * surface->pitch + (Uint16)x * 2;
}

// True for a blit that SDL would draw with its Blit2to2Key through its software blitter: both
// surfaces 2 bytes a pixel in formats SDL takes as equal (its FORMAT_EQUAL: depth, red and alpha
// masks), the source keyed without run-length encoding and without alpha in effect (SDL_SRCALPHA
// with a surface alpha of 255 and no alpha mask blends nothing, and SDL keys it alone), neither
// surface in video memory, locked or needing a lock, and the key within 16 bits. A blit of a
// surface onto itself, whose result depends on SDL's order of pixels, is not one of them, nor
// one of pixels at odd addresses, which the console's CPU cannot read as words.
static bool drawnAsKeyed(const SDL_Surface *src, const SDL_Surface *dst)
{
    if (!src || !dst || src == dst || src->locked || dst->locked)
        return false;
    const Uint32 keyedOnly = SDL_SRCCOLORKEY | SDL_RLEACCELOK | SDL_RLEACCEL | SDL_HWSURFACE |
                             SDL_ASYNCBLIT | SDL_HWACCEL;
    if ((src->flags & keyedOnly) != SDL_SRCCOLORKEY)
        return false;
    if ((dst->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) || src->offset || dst->offset)
        return false;
    const SDL_PixelFormat *sf = src->format;
    if ((src->flags & SDL_SRCALPHA) && (sf->alpha != SDL_ALPHA_OPAQUE || sf->Amask))
        return false;
    if (!oneSixteenBitFormat(sf, dst->format))
        return false;
    const uintptr_t addresses = (uintptr_t)src->pixels | (uintptr_t)dst->pixels | src->pitch | dst->pitch;
    if (!src->pixels || !dst->pixels || (addresses & 1))
        return false;
    return (sf->colorkey & ~sf->Amask) <= 0xFFFF;
}

// One axis of SDL_UpperBlit's clipping, as SDL does it: the source's span from `pos`, `len`
// long, clipped to the source's `size`, a start before the source moving the destination's
// position `at` on; then clipped to the destination's clip span at `at`, moving `at` and `pos`
// as SDL moves them. Returns the length left: nothing to draw when 0 or less.
static int clipAxis(int &pos, int len, Sint16 &at, int size, int clipPos, int clipLen)
{
    if (pos < 0) {
        len += pos;
        at = (Sint16)(at - pos);
        pos = 0;
    }
    if (size - pos < len)
        len = size - pos;
    int over = clipPos - at;
    if (over > 0) {
        len -= over;
        at = (Sint16)(at + over);
        pos += over;
    }
    over = at + len - clipPos - clipLen;
    if (over > 0)
        len -= over;
    return len;
}

// SDL_UpperBlit's clipping: the source rectangle (all of the source when null) clipped to the
// source, then to the destination's clip rectangle at dstrect's position (0, 0 when null),
// moving dstrect's position as SDL moves it. Sets `from` to the source part; false when nothing
// is left, dstrect's size then 0.
static bool clipBlit(const SDL_Surface *src, const SDL_Rect *srcrect, const SDL_Surface *dst,
                     SDL_Rect *dstrect, SDL_Rect *from)
{
    int x = srcrect ? srcrect->x : 0, y = srcrect ? srcrect->y : 0;
    const SDL_Rect &clip = dst->clip_rect;
    int w = clipAxis(x, srcrect ? srcrect->w : src->w, dstrect->x, src->w, clip.x, clip.w);
    int h = clipAxis(y, srcrect ? srcrect->h : src->h, dstrect->y, src->h, clip.y, clip.h);
    if (w <= 0 || h <= 0) {
        dstrect->w = dstrect->h = 0;
        return false;
    }
    from->x = (Sint16)x;
    from->y = (Sint16)y;
    from->w = dstrect->w = (Uint16)w;
    from->h = dstrect->h = (Uint16)h;
    return true;
}

// One row of a keyed blit, pixel by pixel: a pixel whose colour (under `mask`) is the key is
// left out. For a row's ends.
static inline void keyedPixels(const Uint16 *s, Uint16 *d, int n, Uint32 mask, Uint32 key)
{
    for (int i = 0; i < n; i++)
        if ((s[i] & mask) != key)
            d[i] = s[i];
}

// A row of a keyed blit whose source and destination differ in alignment, four pixels a step.
// `Masked`: the format has alpha bits, which the key test leaves out.
template <bool Masked>
static inline void keyedRow(const Uint16 *s, Uint16 *d, int n, Uint32 mask, Uint32 key)
{
    for (const Uint16 *end = s + (n & ~3); s != end; s += 4, d += 4) {
        Uint32 a = s[0], b = s[1], c = s[2], e = s[3];
        if ((Masked ? a & mask : a) != key)
            d[0] = (Uint16)a;
        if ((Masked ? b & mask : b) != key)
            d[1] = (Uint16)b;
        if ((Masked ? c & mask : c) != key)
            d[2] = (Uint16)c;
        if ((Masked ? e & mask : e) != key)
            d[3] = (Uint16)e;
    }
    keyedPixels(s, d, n & 3, mask, key);
}

// One word of a keyed blit, two pixels `v`, `x` their colours under the mask against the key:
// both keyed, nothing; neither, the word; one of each, the drawn pixel alone.
static inline void keyedWord(Uint32 x, Uint32 v, Uint16 *d)
{
    // The halves of a word in the order of the pixels in memory.
    const int firstShift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0 : 16;
    if (x == 0)
        return;
    if (((x >> firstShift) & 0xFFFF) == 0)
        d[1] = (Uint16)(v >> (16 - firstShift));
    else if (((x >> (16 - firstShift)) & 0xFFFF) == 0)
        d[0] = (Uint16)(v >> firstShift);
    else
        *(PixelPair *)d = v;
}

// The keys the game uses, for which the words' tests are simpler: white (every bit set) and
// black (no bit set), each in a format without alpha bits; any other key.
enum KeyKind { ANY_KEY, WHITE_KEY, BLACK_KEY };

// Words of a keyed blit, `words` of them, four at a time: eight keyed pixels are skipped,
// eight black ones (the commonest drawn colour) under a key that is not black stored at once,
// and any other four go word by word. Four words are all keyed under a white key when every bit
// of them is set, under a black key when none is. `Masked`: the format has alpha bits, which
// the key test leaves out.
template <bool Masked, KeyKind Kind>
static inline void keyedSpan(const PixelPair *sw, PixelPair *dw, int words, Uint32 mask, Uint32 key)
{
    const Uint32 key2 = Kind == BLACK_KEY ? 0 : Kind == WHITE_KEY ? 0xFFFFFFFFu : key * 0x10001u;
    const Uint32 mask2 = mask * 0x10001u;
    for (const PixelPair *end = sw + (words & ~3); sw != end; sw += 4, dw += 4) {
        Uint32 a = sw[0], b = sw[1], c = sw[2], e = sw[3];
        if (Kind != BLACK_KEY && (a | b | c | e) == 0 && key != 0) {
            dw[0] = dw[1] = dw[2] = dw[3] = 0;
            continue;
        }
        if (Kind == WHITE_KEY && (a & b & c & e) == 0xFFFFFFFFu) {
            // Keyed pixels come in runs: the rest of this one is skipped in a loop of its own.
            while (sw + 4 != end && (sw[4] & sw[5] & sw[6] & sw[7]) == 0xFFFFFFFFu) {
                sw += 4;
                dw += 4;
            }
            continue;
        }
        Uint32 xa = (Masked ? a & mask2 : a) ^ key2, xb = (Masked ? b & mask2 : b) ^ key2;
        Uint32 xc = (Masked ? c & mask2 : c) ^ key2, xe = (Masked ? e & mask2 : e) ^ key2;
        if (Kind != WHITE_KEY && (xa | xb | xc | xe) == 0)
            continue;
        Uint16 *d = (Uint16 *)dw;
        keyedWord(xa, a, d);
        keyedWord(xb, b, d + 2);
        keyedWord(xc, c, d + 4);
        keyedWord(xe, e, d + 6);
    }
    for (const PixelPair *end = sw + (words & 3); sw != end; sw++, dw++)
        keyedWord((Masked ? *sw & mask2 : *sw) ^ key2, *sw, (Uint16 *)dw);
}

// One row of a keyed blit whose source and destination share their alignment: the odd pixel at
// each end alone, the rest two pixels a word.
template <bool Masked, KeyKind Kind>
static inline void keyedWords(const Uint16 *s, Uint16 *d, int n, Uint32 mask, Uint32 key)
{
    if ((uintptr_t)s & 2) {
        keyedPixels(s, d, 1, mask, key);
        s++;
        d++;
        n--;
    }
    if (n & 1)
        keyedPixels(s + n - 1, d + n - 1, 1, mask, key);
    keyedSpan<Masked, Kind>((const PixelPair *)s, (PixelPair *)d, n >> 1, mask, key);
}

// Rows of a keyed blit, `h` of them `w` pixels long, the source's and the destination's
// `pitch` bytes apart: each row in words where its source and destination share their
// alignment (`Kind` the key's), else pixel by pixel.
template <bool Masked, KeyKind Kind>
static void keyedRows(const Uint8 *s, Uint8 *d, int w, int h, int sPitch, int dPitch, Uint32 mask, Uint32 key)
{
    for (int y = 0; y < h; y++, s += sPitch, d += dPitch) {
        if (((uintptr_t)s ^ (uintptr_t)d) & 2)
            keyedRow<Masked>((const Uint16 *)s, (Uint16 *)d, w, mask, key);
        else
            keyedWords<Masked, Kind>((const Uint16 *)s, (Uint16 *)d, w, mask, key);
    }
}

// Draws src's part `from` at dstrect's position (already clipped), as SDL's Blit2to2Key does.
static void keyedBlit(const SDL_Surface *src, const SDL_Rect &from, SDL_Surface *dst, const SDL_Rect &at)
{
    const Uint32 mask = ~src->format->Amask & 0xFFFF;
    const Uint32 key = src->format->colorkey & mask;
    const Uint8 *s = pixelAt(src, from.x, from.y);
    Uint8 *d = pixelAt(dst, at.x, at.y);
    const int w = from.w, h = from.h, sPitch = src->pitch, dPitch = dst->pitch;
    if (mask != 0xFFFF)
        keyedRows<true, ANY_KEY>(s, d, w, h, sPitch, dPitch, mask, key);
    else if (key == 0xFFFF)
        keyedRows<false, WHITE_KEY>(s, d, w, h, sPitch, dPitch, mask, key);
    else if (key == 0)
        keyedRows<false, BLACK_KEY>(s, d, w, h, sPitch, dPitch, mask, key);
    else
        keyedRows<false, ANY_KEY>(s, d, w, h, sPitch, dPitch, mask, key);
}

// ---------------------------------------------------------------------------------------------
// The opaque copy: SDL's SDL_BlitCopy, more bytes a turn.
// ---------------------------------------------------------------------------------------------

// True for a blit that SDL would draw as a plain copy (its SDL_BlitCopy through its software
// blitter): both surfaces 2 bytes a pixel in formats SDL takes as equal, no key, no alpha, no
// run-length encoding, and no hardware blit that SDL could choose instead (the video driver
// offers none where a surface lies in video memory). Two surfaces whose pixels share memory,
// which SDL's copy leaves to memcpy's order, are not among them; neither is a locked surface.
static bool drawnAsCopy(const SDL_Surface *src, const SDL_Surface *dst)
{
    if (!src || !dst || src == dst || src->locked || dst->locked || !src->pixels || !dst->pixels)
        return false;
    const Uint32 plainOnly = SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCEL | SDL_HWACCEL;
    if ((src->flags & plainOnly) || (dst->flags & SDL_RLEACCEL))
        return false;
    if ((src->flags | dst->flags) & SDL_HWSURFACE) {
        const SDL_VideoInfo *info = SDL_GetVideoInfo();
        if (!info || info->blit_hw || info->blit_sw)
            return false;
    }
    if (!oneSixteenBitFormat(src->format, dst->format))
        return false;
    const uintptr_t s = (uintptr_t)src->pixels, d = (uintptr_t)dst->pixels;
    return s + src->offset + (uintptr_t)src->h * src->pitch <= d ||
           d + dst->offset + (uintptr_t)dst->h * dst->pitch <= s;
}

// Where the C library's copy is the slow one: the console's copies 16 bytes a turn, in C.
#if defined(__mips__)
static const bool wordCopies = true;
#else
static const bool wordCopies = false;
#endif

// One row of an opaque copy, `bytes` long. With wordCopies, where both ends share a word's
// alignment, the row goes sixty-four bytes a turn in words; the C library copies the rest, and
// every row elsewhere.
static inline void copyRow(Uint8 *d, const Uint8 *s, size_t bytes)
{
    if (wordCopies && (((uintptr_t)s ^ (uintptr_t)d) & 3) == 0 && bytes >= 64) {
        if (size_t lead = (size_t)(-(uintptr_t)d & 3)) {
            memcpy(d, s, lead);
            d += lead;
            s += lead;
            bytes -= lead;
        }
        const PixelPair *sw = (const PixelPair *)s;
        PixelPair *dw = (PixelPair *)d;
        for (size_t turns = bytes / 64; turns > 0; turns--, sw += 16, dw += 16) {
            Uint32 a0 = sw[0], a1 = sw[1], a2 = sw[2], a3 = sw[3], a4 = sw[4], a5 = sw[5], a6 = sw[6];
            Uint32 a7 = sw[7], a8 = sw[8], a9 = sw[9], a10 = sw[10], a11 = sw[11], a12 = sw[12];
            Uint32 a13 = sw[13], a14 = sw[14], a15 = sw[15];
            dw[0] = a0, dw[1] = a1, dw[2] = a2, dw[3] = a3, dw[4] = a4, dw[5] = a5, dw[6] = a6;
            dw[7] = a7, dw[8] = a8, dw[9] = a9, dw[10] = a10, dw[11] = a11, dw[12] = a12;
            dw[13] = a13, dw[14] = a14, dw[15] = a15;
        }
        bytes &= 63;
        if (bytes == 0)
            return;
        d = (Uint8 *)dw;
        s = (const Uint8 *)sw;
    }
    memcpy(d, s, bytes);
}

// Copies src's part `from` to dstrect's position (already clipped) as SDL's software blit does:
// a surface that needs it locked first (the destination, then the source), nothing drawn when a
// lock fails; -1 then, else 0.
static int copyBlit(SDL_Surface *src, const SDL_Rect &from, SDL_Surface *dst, const SDL_Rect &at)
{
    bool okay = true, dstLocked = false, srcLocked = false;
    if (SDL_MUSTLOCK(dst)) {
        if (SDL_LockSurface(dst) < 0)
            okay = false;
        else
            dstLocked = true;
    }
    if (SDL_MUSTLOCK(src)) {
        if (SDL_LockSurface(src) < 0)
            okay = false;
        else
            srcLocked = true;
    }
    if (okay) {
        const Uint8 *s = pixelAt(src, from.x, from.y);
        Uint8 *d = pixelAt(dst, at.x, at.y);
        const size_t bytes = (size_t)from.w * 2;
        // Rows that follow one another without a gap in both surfaces are one long row of words.
        if (wordCopies && src->pitch == bytes && dst->pitch == bytes)
            copyRow(d, s, bytes * from.h);
        else
            for (int y = 0; y < from.h; y++, s += src->pitch, d += dst->pitch)
                copyRow(d, s, bytes);
    }
    if (dstLocked)
        SDL_UnlockSurface(dst);
    if (srcLocked)
        SDL_UnlockSurface(src);
    return okay ? 0 : -1;
}

// Blits src onto dst: a 16-bit keyed blit or a plain copy of one format is drawn here, every
// other goes to SDL.
extern "C" __attribute__((weak)) int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect,
                                                   SDL_Surface *dst, SDL_Rect *dstrect)
{
    const bool keyed = drawnAsKeyed(src, dst);
    if (keyed || drawnAsCopy(src, dst)) {
        SDL_Rect whole = {0, 0, 0, 0}, from;
        if (!dstrect)
            dstrect = &whole;
        if (!clipBlit(src, srcrect, dst, dstrect, &from))
            return 0;
        if (!keyed)
            return copyBlit(src, from, dst, *dstrect);
        keyedBlit(src, from, dst, *dstrect);
        return 0;
    }
    lookup();
    if (!upperblit) {
        SDL_SetError("unable to find the SDL_UpperBlit symbol");
        return -1;
    }
    return upperblit(src, srcrect, dst, dstrect);
}
