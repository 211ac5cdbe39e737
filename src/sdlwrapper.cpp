// sdlwrapper.cpp — the display wrapper: the game's 320x240 picture on the console's 400x240 mode,
// or, when the environment asks for it on a desktop, enlarged in a window of its own.
//
// SDL_SetVideoMode, SDL_Flip, SDL_FreeSurface and SDL_DisplayFormat are defined here under SDL's
// own names, so every call the game (and SDL itself) makes to them lands here. The wrapper sets
// the real 400x240 mode, hands out a software surface of the size the game asked for, and at
// every flip copies that surface, centred, onto the real screen. SDL's own functions are reached
// through the dynamic linker's next definition.
//
// Desktop mode: PAXTERON_SCALE=N (1 to 8) or "auto" makes the real screen a window of N times
// the game's size in the display's own pixel format (PAXTERON_FULLSCREEN=1: the whole desktop,
// the picture at the largest scale that fits, centred on black). The game still draws on its
// 320x240 16-bit surface, and every flip enlarges that picture into the real screen with the
// converter below, which maps 16-bit pixels to 32-, 24- or 16-bit ones through two small tables.
// SDL_DisplayFormat then answers with the game's 16-bit format, so that the pictures blit onto
// the game's surface without conversion, as on the console. Without PAXTERON_SCALE (or with it
// empty) none of this runs, SDL_DisplayFormat is SDL's own, and the console's behaviour is
// unchanged.

#include "game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

typedef SDL_Surface *(*SetVideoModeFn)(int, int, int, Uint32);
typedef int (*FlipFn)(SDL_Surface *);
typedef void (*FreeSurfaceFn)(SDL_Surface *);
typedef SDL_Surface *(*DisplayFormatFn)(SDL_Surface *);

static SetVideoModeFn setvideomode;
static FlipFn flip;
static FreeSurfaceFn freesurface;
static DisplayFormatFn displayformat;
static SDL_Surface *real;
static SDL_Surface *virtual_sf;

// Desktop mode: the scale of the picture on the real screen (0 in the console's mode), and the
// picture as the real screen shows it since the last flip (null until a first whole one).
static int picture_scale;
static Uint16 *shown;
static int shown_w, shown_h;

// Drops the record of what the real screen shows: the next flip enlarges the whole picture.
static void forgetShown()
{
    free(shown);
    shown = nullptr;
}

// Looks up SDL's own three functions, once.
static void lookup()
{
    if (setvideomode)
        return;
    setvideomode = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    flip = (FlipFn)dlsym(RTLD_NEXT, "SDL_Flip");
    freesurface = (FreeSurfaceFn)dlsym(RTLD_NEXT, "SDL_FreeSurface");
}

// ---------------------------------------------------------------------------------------------
// Desktop settings: which scale the environment asks for and what fits the desktop.
// ---------------------------------------------------------------------------------------------

// Room a desktop window needs around its picture: its frame, title bar and a panel.
static const int WINDOW_MARGIN_W = 32;
static const int WINDOW_MARGIN_H = 96;
static const int MAX_WINDOW_SCALE = 8;

// The largest scale, at least 1, at which a w x h picture fits an area of areaW x areaH.
int largestScale(int areaW, int areaH, int w, int h)
{
    if (w < 1 || h < 1)
        return 1;
    int n = 1;
    while ((n + 1) * w <= areaW && (n + 1) * h <= areaH)
        n++;
    return n;
}

// The window scale for "auto": the largest from 1 to 8 whose window, with room for a frame and a
// panel, fits a desktop of desktopW x desktopH; 1 when the desktop's size is unknown (0).
int autoScale(int desktopW, int desktopH)
{
    int n = largestScale(desktopW - WINDOW_MARGIN_W, desktopH - WINDOW_MARGIN_H, 320, 240);
    return n < MAX_WINDOW_SCALE ? n : MAX_WINDOW_SCALE;
}

// The scale a PAXTERON_SCALE setting asks for on a desktop of desktopW x desktopH: 1 to 8, 0 for
// the console's screen (unset or empty), -1 for a value that is neither.
int scaleSetting(const char *setting, int desktopW, int desktopH)
{
    if (!setting || !*setting)
        return 0;
    if (!strcmp(setting, "auto"))
        return autoScale(desktopW, desktopH);
    if (setting[0] >= '1' && setting[0] <= '0' + MAX_WINDOW_SCALE && !setting[1])
        return setting[0] - '0';
    return -1;
}

// The desktop's size as SDL reports it before a mode is set (afterwards it reports the mode's
// size; the game sets its mode once); 0 x 0 when the driver does not know it.
static void desktopSize(int &w, int &h)
{
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    w = info ? info->current_w : 0;
    h = info ? info->current_h : 0;
}

// Whether PAXTERON_FULLSCREEN asks for the whole screen: "1" yes; unset, empty or "0" no; any
// other value says so in one line and means no.
static bool fullscreenSetting()
{
    const char *setting = getenv("PAXTERON_FULLSCREEN");
    if (!setting || !*setting || !strcmp(setting, "0"))
        return false;
    if (!strcmp(setting, "1"))
        return true;
    fprintf(stderr, "PAXTERON_FULLSCREEN=%.40s: expected 1 (the whole screen) or 0; using a window\n",
            setting);
    return false;
}

// Sets the desktop's real screen for a picture of w x h at `scale`: a window of that many times
// its size in the display's own format, or the whole desktop of desktopW x desktopH with the
// largest scale that fits. Sets picture_scale; null when SDL gives no mode.
static SDL_Surface *desktopMode(int w, int h, int scale, int desktopW, int desktopH)
{
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    // An 8-bit display has no format the converter writes; SDL emulates 16 bits on it.
    int bpp = info && info->vfmt && info->vfmt->BytesPerPixel > 1 ? 0 : 16;
    if (fullscreenSetting()) {
        // A desktop of unknown size (or smaller than the picture) gets the window's size.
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
    const char *setting = getenv("PAXTERON_SCALE");
    int desktopW = 0, desktopH = 0;
    if (setting && *setting)
        desktopSize(desktopW, desktopH);
    int scale = scaleSetting(setting, desktopW, desktopH);
    if (scale < 0) {
        fprintf(stderr, "PAXTERON_SCALE=%.40s: expected 1 to 8 or auto; using the console's 400x240 screen\n",
                setting);
        scale = 0;
    }
    // The converter enlarges 16-bit pictures; a game asking for another depth gets the console's
    // mode, where SDL converts.
    if (bpp != 16)
        scale = 0;
    picture_scale = 0;
    forgetShown();
    if (scale) {
        real = desktopMode(width, height, scale, desktopW, desktopH);
        if (!real)
            return nullptr;
        SDL_FillRect(real, nullptr, 0);
    } else {
        real = setvideomode(400, 240, 16, SDL_HWSURFACE);
        if (!real)
            return nullptr;
    }
    virtual_sf = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, bpp, 0, 0, 0, 0);
    return virtual_sf;
}

// Desktop mode: enlarges a 16-bit surface, centred, onto the real screen; false when the surface
// is not one the converter takes (then SDL's own blit shows it, as in the console's mode). On a
// software screen, which keeps what it was given, only what changed since the last flip is
// converted; a screen SDL may swap or lose gets the whole picture every time.
static bool flipEnlarged(SDL_Surface *surface)
{
    int n = picture_scale;
    if (surface->format->BytesPerPixel != 2 || surface->w * n > real->w || surface->h * n > real->h)
        return false;
    if (SDL_MUSTLOCK(real) && SDL_LockSurface(real) < 0)
        return false;
    int x = (real->w - surface->w * n) / 2, y = (real->h - surface->h * n) / 2;
    bool keeps = !(real->flags & (SDL_HWSURFACE | SDL_DOUBLEBUF));
    if (shown && keeps && shown_w == surface->w && shown_h == surface->h) {
        enlargeChanges(surface, real, x, y, n, shown);
    } else {
        enlargePicture(surface, real, x, y, n);
        forgetShown();
        // Without memory for the record every flip simply converts the whole picture.
        if (keeps && (shown = (Uint16 *)malloc((size_t)surface->w * surface->h * 2))) {
            shown_w = surface->w;
            shown_h = surface->h;
            for (int row = 0; row < surface->h; row++)
                memcpy(shown + (size_t)row * surface->w, (Uint8 *)surface->pixels + (size_t)row * surface->pitch,
                       (size_t)surface->w * 2);
        }
    }
    if (SDL_MUSTLOCK(real))
        SDL_UnlockSurface(real);
    return true;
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
        if (flipEnlarged(surface))
            return flip(real);
        forgetShown();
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
        forgetShown();
    }
}

// Converts a picture for fast blits onto the game's screen: SDL's own conversion to the real
// screen's format in the console's mode; in desktop mode, where the real screen has the
// display's format, the game's own 16-bit format, with the flags SDL would give.
extern "C" SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface)
{
    if (!picture_scale || !virtual_sf) {
        if (!displayformat)
            displayformat = (DisplayFormatFn)dlsym(RTLD_NEXT, "SDL_DisplayFormat");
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
// The converter: a 16-bit picture enlarged into a 32-, 24- or 16-bit screen.
// ---------------------------------------------------------------------------------------------

// Each channel of a 16-bit pixel is a few of its bits, and each channel of the destination pixel
// the top bits of that channel shifted into place (the colours SDL's own conversion gives them
// on a display). So every destination bit is a copy of one source bit or zero, and the
// destination pixel is the OR of what the source pixel's high byte and its low byte give alone:
// two tables of 256 entries, built from the two formats.
static Uint32 fromHigh[256], fromLow[256];
static Uint32 tableFormat[9];   // the formats the tables were built for
static bool tablesBuilt;

// The destination value of a source pixel: its channels' bits shifted up to 8 bits, mapped.
static Uint32 mapPixel(const SDL_PixelFormat *s, const SDL_PixelFormat *d, Uint32 p)
{
    Uint8 r = (Uint8)(((p & s->Rmask) >> s->Rshift) << s->Rloss);
    Uint8 g = (Uint8)(((p & s->Gmask) >> s->Gshift) << s->Gloss);
    Uint8 b = (Uint8)(((p & s->Bmask) >> s->Bshift) << s->Bloss);
    return SDL_MapRGB((SDL_PixelFormat *)d, r, g, b);
}

// Builds the two tables for a source and a destination format, unless they are built already.
static void buildTables(const SDL_PixelFormat *s, const SDL_PixelFormat *d)
{
    Uint32 key[9] = {s->Rmask, s->Gmask, s->Bmask, d->Rmask, d->Gmask, d->Bmask, d->Amask,
                     d->BytesPerPixel, s->BytesPerPixel};
    if (tablesBuilt && !memcmp(key, tableFormat, sizeof key))
        return;
    for (Uint32 v = 0; v < 256; v++) {
        fromHigh[v] = mapPixel(s, d, v << 8);
        fromLow[v] = mapPixel(s, d, v);
    }
    memcpy(tableFormat, key, sizeof key);
    tablesBuilt = true;
}

// One source row into 32-bit pixels, each N times.
template <int N> static void row32(const Uint16 *__restrict s, int w, Uint32 *__restrict d, int n)
{
    const int k = N ? N : n;
    for (int i = 0; i < w; i++, d += k) {
        Uint32 v = fromHigh[s[i] >> 8] | fromLow[s[i] & 0xFF];
        for (int j = 0; j < k; j++)
            d[j] = v;
    }
}

// One source row into 16-bit pixels, each N times; `same` when both formats are one and the
// same and the pixels are copied as they are.
template <int N> static void row16(const Uint16 *__restrict s, int w, Uint16 *__restrict d, int n, bool same)
{
    const int k = N ? N : n;
    if (same && k == 1) {
        memcpy(d, s, (size_t)w * 2);
        return;
    }
    if (same) {
        for (int i = 0; i < w; i++, d += k)
            for (int j = 0; j < k; j++)
                d[j] = s[i];
        return;
    }
    for (int i = 0; i < w; i++, d += k) {
        Uint16 v = (Uint16)(fromHigh[s[i] >> 8] | fromLow[s[i] & 0xFF]);
        for (int j = 0; j < k; j++)
            d[j] = v;
    }
}

// One source row into 24-bit pixels (three bytes in SDL's order for the machine), each N times.
template <int N> static void row24(const Uint16 *__restrict s, int w, Uint8 *__restrict d, int n)
{
    const int k = N ? N : n;
    for (int i = 0; i < w; i++) {
        Uint32 v = fromHigh[s[i] >> 8] | fromLow[s[i] & 0xFF];
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        Uint8 b0 = (Uint8)v, b1 = (Uint8)(v >> 8), b2 = (Uint8)(v >> 16);
#else
        Uint8 b0 = (Uint8)(v >> 16), b1 = (Uint8)(v >> 8), b2 = (Uint8)v;
#endif
        for (int j = 0; j < k; j++, d += 3) {
            d[0] = b0;
            d[1] = b1;
            d[2] = b2;
        }
    }
}

// The converter's work on one surface pair: the formats, the scale and where the picture goes.
struct Enlarging {
    SDL_Surface *src, *dst;
    int x, y, n, bytes;
    bool same;   // 16 bits on both sides in one and the same format: pixels are copied as they are
};

// Converts pixels [first, first + count) of source row sy into the first destination row of its
// block and copies them to the n - 1 rows below it.
template <int N> static void enlargeSpan(const Enlarging &e, int sy, int first, int count)
{
    const int k = N ? N : e.n;
    const Uint16 *s = (const Uint16 *)((const Uint8 *)e.src->pixels + (size_t)sy * e.src->pitch) + first;
    Uint8 *d = (Uint8 *)e.dst->pixels + (size_t)(e.y + sy * k) * e.dst->pitch +
               (size_t)(e.x + first * k) * e.bytes;
    if (e.bytes == 4)
        row32<N>(s, count, (Uint32 *)d, k);
    else if (e.bytes == 3)
        row24<N>(s, count, d, k);
    else
        row16<N>(s, count, (Uint16 *)d, k, e.same);
    size_t bytes = (size_t)count * k * e.bytes;
    for (int j = 1; j < k; j++)
        memcpy(d + (size_t)j * e.dst->pitch, d, bytes);
}

// Whether 16 pixels of two rows are equal, compared as four 64-bit words (read with memcpy, so
// that nothing is assumed of alignment).
static inline bool sameSixteen(const Uint16 *a, const Uint16 *b)
{
    Uint64 p[4], q[4];
    memcpy(p, a, 32);
    memcpy(q, b, 32);
    return !((p[0] ^ q[0]) | (p[1] ^ q[1]) | (p[2] ^ q[2]) | (p[3] ^ q[3]));
}

// The first and the last pixel in which two rows of w pixels differ; false when they are equal.
// Each end is searched 16 pixels at a time, then pixel by pixel.
static bool changedSpan(const Uint16 *a, const Uint16 *b, int w, int &first, int &last)
{
    int i = 0;
    while (i + 16 <= w && sameSixteen(a + i, b + i))
        i += 16;
    while (i < w && a[i] == b[i])
        i++;
    if (i == w)
        return false;
    int j = w;
    while (j - 16 > i && sameSixteen(a + j - 16, b + j - 16))
        j -= 16;
    while (a[j - 1] == b[j - 1])
        j--;
    first = i;
    last = j - 1;
    return true;
}

// Enlarges every row (shown null), or only the changed part of each row against `shown`, which
// it then brings up to date.
template <int N> static void enlargeRows(const Enlarging &e, Uint16 *shown)
{
    int w = e.src->w;
    for (int sy = 0; sy < e.src->h; sy++) {
        if (!shown) {
            enlargeSpan<N>(e, sy, 0, w);
            continue;
        }
        const Uint16 *s = (const Uint16 *)((const Uint8 *)e.src->pixels + (size_t)sy * e.src->pitch);
        Uint16 *was = shown + (size_t)sy * w;
        int first, last;
        if (!changedSpan(s, was, w, first, last))
            continue;
        enlargeSpan<N>(e, sy, first, last - first + 1);
        memcpy(was + first, s + first, (size_t)(last - first + 1) * 2);
    }
}

// Runs the converter with the scale as a constant for the common scales.
static void enlarge(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n, Uint16 *shown)
{
    int bytes = dst->format->BytesPerPixel;
    if (src->format->BytesPerPixel != 2 || bytes < 2 || bytes > 4 || n < 1)
        return;
    buildTables(src->format, dst->format);
    const SDL_PixelFormat *s = src->format, *d = dst->format;
    Enlarging e = {src, dst, x, y, n, bytes,
                   bytes == 2 && s->Rmask == d->Rmask && s->Gmask == d->Gmask && s->Bmask == d->Bmask};
    switch (n) {
    case 1: enlargeRows<1>(e, shown); break;
    case 2: enlargeRows<2>(e, shown); break;
    case 3: enlargeRows<3>(e, shown); break;
    case 4: enlargeRows<4>(e, shown); break;
    case 5: enlargeRows<5>(e, shown); break;
    case 6: enlargeRows<6>(e, shown); break;
    default: enlargeRows<0>(e, shown); break;
    }
}

// Enlarges the 16-bit picture src `n` times into dst, a 32-, 24- or 16-bit surface, with its
// top-left corner at (x, y): every source pixel becomes an n x n block, each source row is
// converted once and copied to the n - 1 rows below. The caller makes sure that the enlarged
// picture fits dst and locks dst when it must; nothing else of dst is written.
void enlargePicture(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n)
{
    enlarge(src, dst, x, y, n, nullptr);
}

// The same for a picture that dst shows already as it was before: `shown` holds that earlier
// picture (src's w x h pixels, rows packed), and only the part of each row from its first to
// its last changed pixel is converted. `shown` is then brought up to date.
void enlargeChanges(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n, Uint16 *shown)
{
    enlarge(src, dst, x, y, n, shown);
}
