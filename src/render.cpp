// render.cpp — presentation: video set-up and pictures, the bitmap font, the scrolling message,
// the animated sprites, the game screens and the title screen.
//
// Every screen is composed on Surf_Display, the game's 320x240 surface, and shown with SDL_Flip,
// which the display wrapper turns into a centred copy on the real screen (an enlarged one in a
// desktop window). Animation clocks and scroll positions are persistent locals of the functions
// that draw them.

#include "game.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Data files: each picture and sound is read once by the game itself and checked before SDL,
// SDL_mixer or libmikmod sees it. A refused file is treated as a missing one: the caller's own
// handling of a failed load follows.
// ---------------------------------------------------------------------------------------------

// Writes why a file is refused into reason; returns 0, a check's "refused".
int refuseData(char *reason, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(reason, DATA_REASON_SIZE, format, args);
    va_end(args);
    return 0;
}

// The kind of a file that is not a regular one, for the reason.
static const char *fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The bytes of a data file as read, in memory mapped for them alone: the file is dropped again
// at once, and going round the C library's heap leaves its state (and so SDL's allocations)
// as it would be without the check.
struct DataBytes {
    Uint8 *bytes = nullptr;
    size_t size = 0, mapped = 0;
    ~DataBytes()
    {
        if (mapped)
            munmap(bytes, mapped);
    }
};

// Reads up to DATA_MAX_BYTES of a data file. DATA_MISSING when there is no such file,
// DATA_REFUSED with the reason when it cannot be read.
static int readDataFile(const char *path, DataBytes &data, char *reason)
{
    // Only regular files are opened: a FIFO would block the game in open() or read() forever,
    // a device or a directory has no picture or sound to give. The file is opened without
    // blocking and looked at again, in case it was swapped after the first look.
    struct stat st;
    if (stat(path, &st) != 0) {
        if (errno == ENOENT)
            return DATA_MISSING;
        refuseData(reason, "%s", strerror(errno));
        return DATA_REFUSED;
    }
    if (!S_ISREG(st.st_mode)) {
        refuseData(reason, "unreadable: %s", fileKind(st.st_mode));
        return DATA_REFUSED;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return DATA_MISSING;
        refuseData(reason, "%s", strerror(errno));
        return DATA_REFUSED;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refuseData(reason, "unreadable: %s", fileKind(st.st_mode));
        close(fd);
        return DATA_REFUSED;
    }
    // No data file of the game comes near the limit; beyond it only the first part is checked,
    // and every check wants its data inside what was read.
    size_t want = (Uint64)st.st_size < DATA_MAX_BYTES ? (size_t)st.st_size : DATA_MAX_BYTES;
    if (want) {
        void *memory = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            refuseData(reason, "no memory for %zu bytes", want);
            close(fd);
            return DATA_REFUSED;
        }
        data.bytes = (Uint8 *)memory;
        data.mapped = want;
    }
    while (data.size < want) {
        ssize_t n = read(fd, data.bytes + data.size, want - data.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // A bad sector of the card, for instance.
            refuseData(reason, "read error: %s", strerror(errno));
            close(fd);
            return DATA_REFUSED;
        }
        if (n == 0)
            break;
        data.size += (size_t)n;
    }
    close(fd);
    return DATA_OK;
}

// Reads a data file and runs its check. A refused file gets one line on standard error and
// the reason as SDL's error text; a missing one is named only when reportMissing is set (the
// callers that stay silent about it have their own way of telling it).
int checkDataFile(const char *path, DataCheck check, const void *expected, bool reportMissing)
{
    char reason[DATA_REASON_SIZE] = "";
    int result;
    {
        DataBytes data;
        result = readDataFile(path, data, reason);
        // An empty file is checked as no bytes at all.
        static const Uint8 none[1] = {0};
        if (result == DATA_OK && !check(data.size ? data.bytes : none, data.size, expected, reason))
            result = DATA_REFUSED;
    }
    if (result == DATA_MISSING) {
        SDL_SetError("Couldn't open %s", path);
        if (reportMissing)
            fprintf(stderr, "%s: %s\n", path, strerror(ENOENT));
    } else if (result == DATA_REFUSED) {
        fprintf(stderr, "%s: %s\n", path, reason);
        SDL_SetError("%s: %s", path, reason);
    }
    return result;
}

// Little-endian fields of a file.
static Uint32 le32(const Uint8 *p)
{
    return (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16 | (Uint32)p[3] << 24;
}
static unsigned le16(const Uint8 *p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}

// The size of every picture of the game, from the cell layouts its drawing uses.
static const struct {
    const char *path;
    PictureSize size;
} pictureSizes[] = {
    {"gfx/ravodiduz_16x16.bmp", {944, 944, 16, 16}},     // 59 glyphs of 16x16 in one row
    {"gfx/atom.bmp", {140, 140, 136, 136}},              // 4 x 4 frames of 35x34
    {"gfx/logo.bmp", {320, 320, 40, 40}},                // drawn whole, above the menu at row 100
    {"gfx/text.bmp", {133, 133, 33, 33}},                // three menu lines of 133x10, 11 rows apart
    {"gfx/boss.bmp", {512, 512, 504, 504}},              // 4 x 4 frames of 128x126
    {"gfx/fire.bmp", {210, 210, 300, 300}},              // 7 x 5 frames of 30x60, 33 used
    {"gfx/farmgirl.bmp", {2640, 2640, 1584, 1584}},      // 10 x 8 frames of 264x198, 79 used
    {"gfx/icon.bmp", {32, 32, 32, 32}},                  // the window's icon
};
// A level's picture covers the screen's width and at least its height; the level-over pan
// runs over whatever height it has (the game's own are 480 rows, two screens).
static const PictureSize backgroundSize = {320, 320, 240, 4800};
// Any other picture: a size SDL's 16-bit blit coordinates can address.
static const PictureSize anySize = {1, 16384, 1, 16384};

// The size the picture of a path must have.
const PictureSize *pictureSizeOf(const char *path)
{
    for (const auto &p : pictureSizes)
        if (!strcmp(path, p.path))
            return &p.size;
    if (!strncmp(path, "gfx/b/background", 16))
        return &backgroundSize;
    return &anySize;
}

// True when a byte of the word x is `colours` or more (1 <= colours <= 128): adding 128 -
// colours sets the high bit of exactly the bytes below 128 that reach `colours`; a carry into
// the next byte only comes from a byte that is already counted.
static bool byteAtLeast(Uint64 x, unsigned colours)
{
    const Uint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    return (((x + ones * (128 - colours)) | x) & highs) != 0;
}

// The first pixel value of a paletted picture at or beyond `colours`, or -1 when there is none.
// Rows are rowBytes apart; each holds w pixels of `bits` bits, the leftmost in the high bits.
static int pixelBeyond(const Uint8 *rows, size_t rowBytes, int w, int h, int bits, unsigned colours)
{
    for (int y = 0; y < h; y++) {
        const Uint8 *row = rows + (size_t)y * rowBytes;
        // 8-bit rows are first looked at eight pixels at a time: the pictures with small
        // palettes are read at every start.
        if (bits == 8 && colours <= 128) {
            int x = 0;
            for (; x + 8 <= w; x += 8) {
                Uint64 word;
                memcpy(&word, row + x, 8);
                if (byteAtLeast(word, colours))
                    break;
            }
            for (; x < w && row[x] < colours; x++) {
            }
            if (x == w)
                continue;
        }
        for (int x = 0; x < w; x++) {
            int shift = 8 - bits - (x * bits) % 8;
            unsigned v = (unsigned)(row[x * bits / 8] >> shift) & ((1u << bits) - 1);
            if (v >= colours)
                return (int)v;
        }
    }
    return -1;
}

// True when a colour mask is one run of at most 8 set bits inside a pixel of `bits` bits.
static bool maskFits(Uint32 mask, int bits)
{
    if (!mask || (bits < 32 && mask >> bits))
        return false;
    while (!(mask & 1))
        mask >>= 1;
    return !(mask & (mask + 1)) && mask <= 0xff;
}

// Accepts a BMP file that SDL_LoadBMP_RW reads as the picture the game expects: the game's
// size, an uncompressed depth SDL reads, the palette, the masks and every pixel inside the
// file, colour masks that fit the pixel, and no pixel value beyond the palette.
int checkBmp(const Uint8 *d, size_t size, const PictureSize *expected, char *reason)
{
    // Fields past the end of a short file would be read as whatever follows in memory.
    if (size < 54)
        return refuseData(reason, "%zu bytes, shorter than the 54 bytes of the BMP headers", size);
    if (d[0] != 'B' || d[1] != 'M')
        return refuseData(reason, "not a BMP file");
    Uint32 offBits = le32(d + 10), infoSize = le32(d + 14), compression = le32(d + 30);
    Sint32 width = (Sint32)le32(d + 18), height = (Sint32)le32(d + 22);
    int bits = (int)le16(d + 28);
    Uint32 colours = le32(d + 46);
    // A size other than the game's leaves parts of the screen undrawn or showing old frames;
    // a zero, negative or huge one makes SDL's blitter read and write outside the picture.
    if (width < expected->minW || width > expected->maxW) {
        if (expected->minW == expected->maxW)
            return refuseData(reason, "width %d (expected %d)", (int)width, expected->minW);
        return refuseData(reason, "width %d (expected %d to %d)", (int)width, expected->minW, expected->maxW);
    }
    if (height < expected->minH || height > expected->maxH) {
        if (expected->minH == expected->maxH)
            return refuseData(reason, "height %d (expected %d)", (int)height, expected->minH);
        return refuseData(reason, "height %d (expected %d to %d)", (int)height, expected->minH, expected->maxH);
    }
    // Only the depths SDL reads; RLE and other codings it does not decode; bit fields only
    // where SDL reads masks.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuseData(reason, "depth of %d bits (expected 1, 4, 8, 16, 24 or 32)", bits);
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
        return refuseData(reason, "compression %u at %d bits (expected none)", (unsigned)compression, bits);
    // SDL reads the first 40 bytes of the info header, then the palette or the masks: with a
    // longer header a palette would be read from the header's own bytes.
    if (infoSize != 40 && !(bits > 8 && (infoSize == 108 || infoSize == 124)))
        return refuseData(reason, "info header of %u bytes at %d bits", (unsigned)infoSize, bits);
    size_t headers = 54;
    unsigned paletteSize = 0;
    if (bits <= 8) {
        // More colours than the depth has would overrun SDL's palette of 256.
        if (colours > (1u << bits))
            return refuseData(reason, "%u colours at %d bits (at most %u)", (unsigned)colours, bits, 1u << bits);
        paletteSize = colours ? (unsigned)colours : 1u << bits;
        headers += 4 * (size_t)paletteSize;
    }
    // SDL reads red, green and blue masks after the first 40 bytes of the info header for bit
    // fields, and for 16 and 32 bits when the pixels do not follow the header directly.
    bool masks = bits > 8 && (compression == 3 || (offBits != 14 + infoSize && bits != 24));
    if (masks)
        headers += 12;
    if (headers > size)
        return refuseData(reason, "%s beyond the end of the file", bits <= 8 ? "palette" : "colour masks");
    // Masks that are empty, broken, overlapping, wider than the pixel or than the 8 bits of a
    // colour make SDL's conversion shift by more bits than a word has (found by fuzzing:
    // SDL_blit_N.c, BlitNtoN).
    if (masks) {
        Uint32 r = le32(d + 54), g = le32(d + 58), b = le32(d + 62);
        if (!maskFits(r, bits) || !maskFits(g, bits) || !maskFits(b, bits) || (r & g) || (r & b) || (g & b))
            return refuseData(reason, "colour masks %08x %08x %08x (expected runs of 1 to 8 bits inside %d bits)", (unsigned)r, (unsigned)g,
                              (unsigned)b, bits);
    }
    if (offBits < headers || offBits > size)
        return refuseData(reason, "pixel data at byte %u (expected %zu to %zu)", (unsigned)offBits, headers, size);
    // SDL reads every row whole, padded to 4 bytes.
    size_t rowBytes = ((size_t)width * (size_t)bits + 31) / 32 * 4;
    size_t pixelBytes = rowBytes * (size_t)height;
    if (pixelBytes > size - offBits)
        return refuseData(reason, "pixel data truncated: %zu of %zu bytes", size - offBits, pixelBytes);
    // A pixel value past the palette makes SDL's conversion read past its colour map.
    if (bits <= 8 && paletteSize < (1u << bits)) {
        int v = pixelBeyond(d + offBits, rowBytes, (int)width, (int)height, bits, paletteSize);
        if (v >= 0)
            return refuseData(reason, "pixel value %d beyond the %u colours of the palette", v, paletteSize);
    }
    return 1;
}

// The check of a picture file, as a data check with its expected size.
static int bmpCheck(const Uint8 *data, size_t size, const void *expected, char *reason)
{
    return checkBmp(data, size, (const PictureSize *)expected, reason);
}

// ---------------------------------------------------------------------------------------------
// Video set-up and picture loading
// ---------------------------------------------------------------------------------------------

SDL_Surface *Surf_Display, *Surf_Reveal, *Surf_Background, *Surf_Font, *Surf_Player, *Surf_Boss,
    *Surf_Henchman, *Surf_Logo, *Surf_Text, *Surf_FarmGirl;

// Names the window "Paxteron" and gives it the marker as its icon (black is transparent). Both
// must come before the mode is set, when the window appears; without a readable icon the window
// just has none, and nothing else changes.
static void nameWindow()
{
    SDL_WM_SetCaption("Paxteron", "Paxteron");
    if (checkDataFile("gfx/icon.bmp", bmpCheck, pictureSizeOf("gfx/icon.bmp"), false) != DATA_OK)
        return;
    SDL_Surface *icon = SDL_LoadBMP_RW(SDL_RWFromFile("gfx/icon.bmp", "rb"), 1);
    if (!icon)
        return;
    SDL_SetColorKey(icon, SDL_SRCCOLORKEY, SDL_MapRGB(icon->format, 0, 0, 0));
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}

// Starts SDL's video, names the window and opens the game's 320x240 16-bit display.
int InitVideo()
{
    // Without a display the game cannot start: one line says why, in SDL's words.
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Couldn't open the display: %s\n", SDL_GetError());
        return 0;
    }
    nameWindow();
    // The display wrapper names its own failures and leaves SDL's error text empty for them.
    SDL_ClearError();
    Surf_Display = SDL_SetVideoMode(320, 240, 16, 0);
    if (!Surf_Display) {
        if (*SDL_GetError())
            fprintf(stderr, "Couldn't open the display: %s\n", SDL_GetError());
        return 0;
    }
    SDL_ShowCursor(0);
    return 1;
}

// Checks a picture, reads it and converts it to the display's pixel format; null when it is
// missing, refused or unreadable. A fixed picture (`fixed`) is named on standard error whatever
// the failure, since the game cannot start without it.
static SDL_Surface *loadPicture(const char *path, bool fixed)
{
    // A picture SDL would take but the game cannot use (a wrong size, a hostile header, a FIFO)
    // never reaches SDL: it is refused like a missing one.
    if (checkDataFile(path, bmpCheck, pictureSizeOf(path), fixed) != DATA_OK)
        return nullptr;
    SDL_Surface *loaded = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    SDL_Surface *converted = nullptr;
    if (loaded) {
        converted = SDL_DisplayFormat(loaded);
        SDL_FreeSurface(loaded);
    }
    if (!converted && fixed)
        fprintf(stderr, "%s: %s\n", path, SDL_GetError());
    return converted;
}

// Reads a BMP picture and converts it to the display's pixel format; null when unreadable.
SDL_Surface *Load(const char *path)
{
    return loadPicture(path, false);
}

// Makes every pixel of the colour (r, g, b) in the surface's own format transparent.
static void setKey(SDL_Surface *surface, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, SDL_MapRGB(surface->format, r, g, b));
}

// Loads a fixed picture into *target and keys it; false when it could not be loaded.
static bool loadKeyed(SDL_Surface **target, const char *path, Uint8 r, Uint8 g, Uint8 b)
{
    *target = loadPicture(path, true);
    if (!*target)
        return false;
    setKey(*target, r, g, b);
    return true;
}

// Loads every fixed picture, showing "PLEASE WAIT..." as soon as the font is there.
int InitGfx()
{
    if (!loadKeyed(&Surf_Font, "gfx/ravodiduz_16x16.bmp", 255, 0, 0))
        return 0;
    PleaseWait();
    if (!loadKeyed(&Surf_Player, "gfx/atom.bmp", 0, 0, 0))
        return 0;
    if (!loadKeyed(&Surf_Logo, "gfx/logo.bmp", 0, 0, 0))
        return 0;
    if (!loadKeyed(&Surf_Text, "gfx/text.bmp", 255, 255, 255))
        return 0;
    Surf_Reveal = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0, 0, 0, 0);
    // Without memory for the playfield there is no game to play: fail like a missing picture.
    if (!Surf_Reveal)
        return 0;
    setKey(Surf_Reveal, 255, 255, 255);
    if (!loadKeyed(&Surf_Boss, "gfx/boss.bmp", 0, 0, 0))
        return 0;
    if (!loadKeyed(&Surf_Henchman, "gfx/fire.bmp", 0, 0, 0))
        return 0;
    Surf_FarmGirl = loadPicture("gfx/farmgirl.bmp", true);
    if (!Surf_FarmGirl)
        return 0;
    return 1;
}

// Frees the surfaces; freeing the display also releases the real screen.
void CleanUpVideo()
{
    SDL_FreeSurface(Surf_Display);
    SDL_FreeSurface(Surf_Logo);
    SDL_FreeSurface(Surf_Background);
    SDL_FreeSurface(Surf_Reveal);
    SDL_FreeSurface(Surf_Font);
    SDL_FreeSurface(Surf_Boss);
    SDL_FreeSurface(Surf_Henchman);
    SDL_FreeSurface(Surf_FarmGirl);
}

// Blits the cell (sx, sy, w, h) of a sheet with its top-left corner at (x, y) of dest.
static int blitCell(SDL_Surface *sheet, int sx, int sy, int w, int h, SDL_Surface *dest, int x,
                    int y)
{
    SDL_Rect from = {(Sint16)sx, (Sint16)sy, (Uint16)w, (Uint16)h};
    SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
    return SDL_BlitSurface(sheet, &from, dest, &to);
}

// ---------------------------------------------------------------------------------------------
// Bitmap font: one row of 16x16 glyph cells in the order of fontMap.
// ---------------------------------------------------------------------------------------------

const char fontMap[] = " !'ch%l`()u+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The glyph number of a character, or -1 when the font has none. The whole map is scanned and
// the last match counts.
static int glyphOf(char c)
{
    int glyph = -1;
    for (int i = 0; fontMap[i]; i++)
        if (fontMap[i] == c)
            glyph = i;
    return glyph;
}

// Blits glyph g at (x, y), reporting a failed blit on standard error.
static void blitGlyph(SDL_Surface *dest, int glyph, int x, int y)
{
    if (blitCell(Surf_Font, 16 * glyph, 0, 16, 16, dest, x, y) < 0)
        fprintf(stderr, "BlitSurface error: %s\n", SDL_GetError());
}

// Draws text with its first glyph's top-left corner at (x, y); stops at a character without
// a glyph.
void DrawFont(SDL_Surface *dest, int x, int y, const char *text)
{
    for (int i = 0; text[i]; i++) {
        int glyph = glyphOf(text[i]);
        if (glyph < 0)
            return;
        blitGlyph(dest, glyph, x + 16 * i, y);
    }
}

// Draws text centred across the 20 cells of the screen at row y.
void DrawFontCentredX(SDL_Surface *dest, int y, const char *text)
{
    int n = (int)strlen(text);
    DrawFont(dest, (20 - n) * 8, y, text);
}

// Draws text centred on the screen, at row 112.
void DrawFontCentred(SDL_Surface *dest, const char *text)
{
    DrawFontCentredX(dest, 112, text);
}

// ---------------------------------------------------------------------------------------------
// Scrolling message along the bottom of the title screen.
// ---------------------------------------------------------------------------------------------

const char message[] =
    "                                 "
    "WELCOME TO PAXTERON."
    "                 "
    "HELLO! TO EVERYONE IN THE DINGOO-DINGUX SCENE."
    "                             "
    "A BIG WAVE TO EVERYONE ON THE A320 FORUMS!."
    "                       "
    "LONG LIVE THE DINGOO!"
    "       "
    "HI TO MY FAMILY TOV, ORLAN AND WENDRA."
    "      "
    "I HOPE YOU LIKE THE GAME..............";
static_assert(sizeof(message) == 322, "the greeting is 321 characters");

// Draws the visible part of the greeting at row 200 and scrolls it one pixel on. A character
// without a glyph leaves its cell empty; the text wraps seamlessly to its own beginning.
void drawMessage()
{
    static int mx = 0;
    static int chppos = 0;
    int i = chppos;
    for (int x = -mx; x < 320; x += 16, i++) {
        if (!message[i])
            i = 0;
        int glyph = glyphOf(message[i]);
        if (glyph >= 0)
            blitGlyph(Surf_Display, glyph, x, 200);
    }
    if (++mx == 16) {
        mx = 0;
        if (!message[++chppos])
            chppos = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Sprite animation: the boss, the henchmen and the player's marker.
// ---------------------------------------------------------------------------------------------

// Steps an animation clock: when the stored tick has passed, the next frame is due and the
// clock is re-armed from a fresh reading. At most one step per call, no catching up.
static bool stepClock(int &frame, Uint32 &timer, int frames, Uint32 period)
{
    if (!(timer < SDL_GetTicks()))
        return false;
    frame = (frame + 1) % frames;
    timer = SDL_GetTicks() + period;
    return true;
}

// Draws the boss's current frame centred on (x, y).
void DrawBoss(int x, int y)
{
    static int bossFrame = 0;
    static Uint32 timer = 0;
    stepClock(bossFrame, timer, 16, 50);
    blitCell(Surf_Boss, 128 * (bossFrame % 4), 126 * (bossFrame / 4), 128, 126, Surf_Display,
             x - 64, y - 63);
}

// Draws every live henchman with the one shared flame frame, standing on its position.
void renderHenchmen()
{
    static int henchFrame = 0;
    static Uint32 timer = 0;
    stepClock(henchFrame, timer, 33, 50);
    if (ActiveHench <= 0)
        return;
    int sx = 30 * (henchFrame % 7), sy = 60 * (henchFrame / 7);
    for (int i = 0; i < ActiveHench; i++) {
        // x is offset in single precision, y in double: both truncate toward zero.
        int x = (int)(henchmen[i].x - 15.0f);
        int y = (int)((double)henchmen[i].y - 50.0);
        blitCell(Surf_Henchman, sx, sy, 30, 60, Surf_Display, x, y);
    }
}

// Draws the marker centred on (x, y); while invincible it blinks through a cycling alpha.
void DrawPlayer(int x, int y)
{
    static int playerFrame = 0;
    static int fade = 0;
    static Uint32 timer = 0;
    if (stepClock(playerFrame, timer, 16, (Uint32)playerAnimSpeed))
        fade = (fade + 10) % 255;
    SDL_SetAlpha(Surf_Player, SDL_SRCALPHA, invinsibleUntil <= 0 ? 255 : (Uint8)fade);
    blitCell(Surf_Player, 35 * (playerFrame % 4), 34 * (playerFrame / 4), 35, 34, Surf_Display,
             x - 17, y - 17);
}

// ---------------------------------------------------------------------------------------------
// Game screens
// ---------------------------------------------------------------------------------------------

char percentStr[6], livesStr[10], levelStr[10];

// Formats one number into a status text buffer. A value too long for the buffer is shown as
// the largest that fits (999 lives rather than a text cut off after "LIVES 100").
static void formatStatus(char *buffer, size_t size, const char *format, int value)
{
    if (value > 999)
        value = 999;
    if (value < -99)
        value = -99;
    snprintf(buffer, size, format, value);
}

// Draws the level's picture at (0, 0), or black where no picture could be loaded.
static void drawBackground(SDL_Rect *part)
{
    // A level whose picture failed to load is played over black rather than over whatever
    // the display held from the frame before.
    if (!Surf_Background) {
        SDL_FillRect(Surf_Display, nullptr, 0);
        return;
    }
    SDL_Rect to = {0, 0, 0, 0};
    SDL_BlitSurface(Surf_Background, part, Surf_Display, &to);
}

// Draws the playfield over the picture: claimed pixels are the playfield's transparent key.
static void drawPlayfield()
{
    SDL_Rect to = {0, 0, 0, 0};
    SDL_BlitSurface(Surf_Reveal, nullptr, Surf_Display, &to);
}

// The play screen: picture, playfield, henchmen, marker, particles, boss and the two texts.
void Render()
{
    static int shakex = 0, shakey = 0;
    drawBackground(nullptr);
    drawPlayfield();
    renderHenchmen();
    DrawPlayer((int)playerx, (int)playery);
    DrawParticles(Surf_Display, 0, 0);
    DrawBoss((int)bossx, (int)bossy);
    // The percentage trembles more as the level's end comes near.
    if (dispPercent <= 65) {
        shakex = shakey = 0;
    } else {
        int a = (dispPercent - 65) / 2 + 1;
        shakex = rand() % a - a / 2;
        shakey = rand() % a - a / 2;
    }
    formatStatus(percentStr, sizeof percentStr, "%d%%", dispPercent);
    DrawFont(Surf_Display, 240 + shakex, 20 + shakey, percentStr);
    formatStatus(livesStr, sizeof livesStr, "LIVES %d", lives);
    DrawFont(Surf_Display, 30, 20, livesStr);
    SDL_Flip(Surf_Display);
}

// The level start screen: the starting area over the picture, the level's number and name.
void RenderStart()
{
    drawBackground(nullptr);
    drawPlayfield();
    formatStatus(levelStr, sizeof levelStr, "LEVEL %d", level);
    DrawFontCentred(Surf_Display, levelStr);
    DrawFontCentredX(Surf_Display, 140, lvlName);
    SDL_Flip(Surf_Display);
}

// The level-over screen: the panned picture, the praise, fireworks, percentage and lives.
void RenderLevelOver()
{
    SDL_Rect part = {0, (Sint16)(int)backy, 320, 240};
    drawBackground(&part);
    DrawFontCentred(Surf_Display, "WELL DONE!");
    DrawParticles(Surf_Display, 0, 0);
    formatStatus(percentStr, sizeof percentStr, "%d%%", dispPercent);
    DrawFontCentredX(Surf_Display, 140, percentStr);
    formatStatus(livesStr, sizeof livesStr, "LIVES %d", lives);
    DrawFontCentredX(Surf_Display, 160, livesStr);
    SDL_Flip(Surf_Display);
}

// The game-over screen: the text over the frozen last play frame.
void RenderGameOver()
{
    DrawFontCentred(Surf_Display, "GAME OVER");
    SDL_Flip(Surf_Display);
}

// The loading screen, drawn as soon as the font is loaded.
void PleaseWait()
{
    DrawFontCentred(Surf_Display, "PLEASE WAIT...");
    SDL_Flip(Surf_Display);
}

// Blits the whole of src at (x, y) of dest; 0 when either surface is missing.
int Draw(SDL_Surface *dest, SDL_Surface *src, int x, int y)
{
    if (!dest || !src)
        return 0;
    SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
    SDL_BlitSurface(src, nullptr, dest, &to);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Title screen
// ---------------------------------------------------------------------------------------------

// The title: the animation playing back and forth, the logo, the menu with its selected line
// trembling, and the scrolling greeting.
void RenderMenu()
{
    static int girlframe = 0;
    static int girlframedir = 1;
    static Uint32 timer = 0;
    if (timer < SDL_GetTicks()) {
        girlframe += girlframedir;
        Uint32 wait = 50;
        if (girlframe == 78) {
            girlframedir = -1;
            wait = 500;
        } else if (girlframe == 0) {
            girlframedir = 1;
            wait = 500;
        }
        timer = SDL_GetTicks() + wait;
    }
    SDL_FillRect(Surf_Display, nullptr, SDL_MapRGB(Surf_Display->format, 0, 0, 0));
    blitCell(Surf_FarmGirl, 264 * (girlframe % 10), 198 * (girlframe / 10), 264, 198,
             Surf_Display, 28, 21);
    Draw(Surf_Display, Surf_Logo, 0, 60);
    for (int i = 0; i < 3; i++) {
        int x = 40 + (i == menu_index ? menu_shake : 0);
        blitCell(Surf_Text, 0, 11 * i, 133, 10, Surf_Display, x, 100 + 20 * i);
    }
    drawMessage();
    SDL_Flip(Surf_Display);
}
