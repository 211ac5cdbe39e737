// desktop.cpp — the desktop mode: the settings that ask for a window (or the whole screen) and
// the converter that enlarges the game's picture into it.
//
// PAXTERON_SCALE=N (1 to 8) or "auto" makes the real screen a window of N times the game's size in
// the display's own pixel format (PAXTERON_FULLSCREEN=1: the whole desktop, the picture at the
// largest scale that fits, centred on black). The game still draws on its 320x240 16-bit surface;
// at every flip the display wrapper hands that picture to desktopShow, which enlarges it into the
// real screen through two small tables that map 16-bit pixels to 32-, 24- or 16-bit ones. On a
// screen that keeps its pixels only the part of each row that changed since the last flip is
// converted. Nothing here touches the game's state; without PAXTERON_SCALE none of it runs.

#include "desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Whether a PAXTERON_FULLSCREEN setting asks for the whole screen: "1" yes; unset, empty or "0"
// no; any other value says so in one line and means no.
static bool fullscreenSetting(const char *setting)
{
    if (!setting || !*setting || !strcmp(setting, "0"))
        return false;
    if (!strcmp(setting, "1"))
        return true;
    fprintf(stderr, "PAXTERON_FULLSCREEN=%.40s: expected 1 (the whole screen) or 0; using a window\n",
            setting);
    return false;
}

// The one place the desktop settings are read. The desktop's size, which "auto" needs, is asked
// of SDL only when a scale is set at all, and before any mode is set (afterwards SDL reports the
// mode's size); a driver that does not know it gives 0 x 0.
DesktopSettings readDesktopSettings()
{
    DesktopSettings s = {0, false};
    const char *setting = getenv("PAXTERON_SCALE");
    if (!setting || !*setting)
        return s;
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    int desktopW = info ? info->current_w : 0, desktopH = info ? info->current_h : 0;
    s.scale = scaleSetting(setting, desktopW, desktopH);
    if (s.scale < 0) {
        fprintf(stderr, "PAXTERON_SCALE=%.40s: expected 1 to 8 or auto; using the console's 400x240 screen\n",
                setting);
        s.scale = 0;
        return s;
    }
    s.fullscreen = fullscreenSetting(getenv("PAXTERON_FULLSCREEN"));
    return s;
}

// ---------------------------------------------------------------------------------------------
// Showing the picture: what the real screen shows, and the flip's conversion.
// ---------------------------------------------------------------------------------------------

// The picture as the real screen shows it since the last conversion (null until a first whole
// one, and whenever the screen may have lost it).
static Uint16 *shown;
static int shown_w, shown_h;

// Drops the record of what the real screen shows: the next flip enlarges the whole picture.
void desktopForget()
{
    free(shown);
    shown = nullptr;
}

// Enlarges a 16-bit picture, centred, onto the real screen. On a software screen, which keeps
// what it was given, only what changed since the last flip is converted and the changed
// rectangles are returned; a screen SDL may swap or lose gets the whole picture every time.
int desktopShow(SDL_Surface *picture, SDL_Surface *screen, int scale, SDL_Rect *changed)
{
    int n = scale;
    if (n < 1 || picture->format->BytesPerPixel != 2 || picture->w * n > screen->w || picture->h * n > screen->h)
        return DESKTOP_REFUSED;
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
        return DESKTOP_REFUSED;
    int x = (screen->w - picture->w * n) / 2, y = (screen->h - picture->h * n) / 2;
    bool keeps = !(screen->flags & (SDL_HWSURFACE | SDL_DOUBLEBUF));
    int result = DESKTOP_WHOLE;
    if (shown && keeps && shown_w == picture->w && shown_h == picture->h) {
        result = enlargeChanges(picture, screen, x, y, n, shown, changed);
    } else {
        enlargePicture(picture, screen, x, y, n);
        desktopForget();
        // Without memory for the record every flip simply converts the whole picture.
        if (keeps && (shown = (Uint16 *)malloc((size_t)picture->w * picture->h * 2))) {
            shown_w = picture->w;
            shown_h = picture->h;
            for (int row = 0; row < picture->h; row++)
                memcpy(shown + (size_t)row * picture->w, (Uint8 *)picture->pixels + (size_t)row * picture->pitch,
                       (size_t)picture->w * 2);
        }
    }
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    return result;
}

// ---------------------------------------------------------------------------------------------
// What changed: the changed row spans gathered into a few boxes of the picture.
// ---------------------------------------------------------------------------------------------

// A span joins a box that it touches or nearly touches: rows at most ROW_REACH below the box's
// last, columns at most COLUMN_REACH beside it. A sprite's rows, the trail and a line of text
// each come out as one box; things far apart get boxes of their own, so that little is sent
// that did not change.
static const int ROW_REACH = 4;
static const int COLUMN_REACH = 16;

// A box of the picture in pixels, both ends included.
struct Box {
    int x0, x1, y0, y1;
};

// The boxes of one flip, filled from the top row down.
struct Changes {
    Box box[DESKTOP_MAX_RECTS];
    int count;
};

static long boxArea(const Box &b)
{
    return (long)(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
}

static Box boxUnion(const Box &a, const Box &b)
{
    Box u = {a.x0 < b.x0 ? a.x0 : b.x0, a.x1 > b.x1 ? a.x1 : b.x1, a.y0 < b.y0 ? a.y0 : b.y0,
             a.y1 > b.y1 ? a.y1 : b.y1};
    return u;
}

// Whether two boxes overlap or are near enough to be one.
static bool boxesMeet(const Box &a, const Box &b)
{
    return a.x0 <= b.x1 + COLUMN_REACH && b.x0 <= a.x1 + COLUMN_REACH && a.y0 <= b.y1 + ROW_REACH &&
           b.y0 <= a.y1 + ROW_REACH;
}

// Adds the changed pixels [first, last] of row sy to a box it meets, or to a box of its own.
// With every box taken, whatever sends the fewest pixels that did not change: the span joins
// the box it grows least, or the two boxes closest to each other become one and free a box.
static void addSpan(Changes &c, int sy, int first, int last)
{
    Box span = {first, last, sy, sy};
    for (int i = 0; i < c.count; i++)
        if (boxesMeet(c.box[i], span)) {
            c.box[i] = boxUnion(c.box[i], span);
            return;
        }
    if (c.count < DESKTOP_MAX_RECTS) {
        c.box[c.count++] = span;
        return;
    }
    int bi = 0, bj = -1;
    long best = -1;
    for (int i = 0; i < c.count; i++) {
        long grow = boxArea(boxUnion(c.box[i], span)) - boxArea(c.box[i]) - boxArea(span);
        if (best < 0 || grow < best) {
            best = grow;
            bi = i;
            bj = -1;
        }
        for (int j = i + 1; j < c.count; j++) {
            long join = boxArea(boxUnion(c.box[i], c.box[j])) - boxArea(c.box[i]) - boxArea(c.box[j]);
            if (join < best) {
                best = join;
                bi = i;
                bj = j;
            }
        }
    }
    if (bj < 0) {
        c.box[bi] = boxUnion(c.box[bi], span);
        return;
    }
    c.box[bi] = boxUnion(c.box[bi], c.box[bj]);
    c.box[bj] = span;
}

// Merges boxes that grew into each other, so that no pixel is sent twice.
static void mergeBoxes(Changes &c)
{
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < c.count && !merged; i++)
            for (int j = i + 1; j < c.count && !merged; j++)
                if (boxesMeet(c.box[i], c.box[j])) {
                    c.box[i] = boxUnion(c.box[i], c.box[j]);
                    c.box[j] = c.box[--c.count];
                    merged = true;
                }
    }
}

// The boxes as rectangles of the screen: enlarged n times, moved to (x, y), within the screen.
static int screenRects(const Changes &c, int x, int y, int n, const SDL_Surface *screen, SDL_Rect *rects)
{
    int count = 0;
    for (int i = 0; i < c.count; i++) {
        int left = x + c.box[i].x0 * n, top = y + c.box[i].y0 * n;
        int right = x + (c.box[i].x1 + 1) * n, bottom = y + (c.box[i].y1 + 1) * n;
        left = left < 0 ? 0 : left;
        top = top < 0 ? 0 : top;
        right = right > screen->w ? screen->w : right;
        bottom = bottom > screen->h ? screen->h : bottom;
        if (left >= right || top >= bottom)
            continue;
        rects[count].x = (Sint16)left;
        rects[count].y = (Sint16)top;
        rects[count].w = (Uint16)(right - left);
        rects[count].h = (Uint16)(bottom - top);
        count++;
    }
    return count;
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
// it then brings up to date, gathering the changed spans into `changes`.
template <int N> static void enlargeRows(const Enlarging &e, Uint16 *shown, Changes *changes)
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
        addSpan(*changes, sy, first, last);
    }
}

// Runs the converter with the scale as a constant for the common scales.
static void enlarge(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n, Uint16 *shown, Changes *changes)
{
    int bytes = dst->format->BytesPerPixel;
    if (src->format->BytesPerPixel != 2 || bytes < 2 || bytes > 4 || n < 1)
        return;
    buildTables(src->format, dst->format);
    const SDL_PixelFormat *s = src->format, *d = dst->format;
    Enlarging e = {src, dst, x, y, n, bytes,
                   bytes == 2 && s->Rmask == d->Rmask && s->Gmask == d->Gmask && s->Bmask == d->Bmask};
    switch (n) {
    case 1: enlargeRows<1>(e, shown, changes); break;
    case 2: enlargeRows<2>(e, shown, changes); break;
    case 3: enlargeRows<3>(e, shown, changes); break;
    case 4: enlargeRows<4>(e, shown, changes); break;
    case 5: enlargeRows<5>(e, shown, changes); break;
    case 6: enlargeRows<6>(e, shown, changes); break;
    default: enlargeRows<0>(e, shown, changes); break;
    }
}

// Enlarges the 16-bit picture src `n` times into dst, a 32-, 24- or 16-bit surface, with its
// top-left corner at (x, y): every source pixel becomes an n x n block, each source row is
// converted once and copied to the n - 1 rows below. The caller makes sure that the enlarged
// picture fits dst and locks dst when it must; nothing else of dst is written.
void enlargePicture(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n)
{
    enlarge(src, dst, x, y, n, nullptr, nullptr);
}

// The same for a picture that dst shows already as it was before: `shown` holds that earlier
// picture (src's w x h pixels, rows packed), and only the part of each row from its first to
// its last changed pixel is converted. `shown` is then brought up to date. Returns how many
// rectangles of dst, at most DESKTOP_MAX_RECTS, hold every pixel that changed, and writes them
// to `changed` when it is given.
int enlargeChanges(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n, Uint16 *shown, SDL_Rect *changed)
{
    Changes changes;
    changes.count = 0;
    enlarge(src, dst, x, y, n, shown, &changes);
    mergeBoxes(changes);
    SDL_Rect rects[DESKTOP_MAX_RECTS];
    return screenRects(changes, x, y, n, dst, changed ? changed : rects);
}
