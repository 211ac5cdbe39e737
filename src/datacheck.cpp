// datacheck.cpp — the checks of the data files: the reader that takes a data file's bytes
// without ever blocking, and the checks of the pictures (BMP), the effects (WAV) and the music
// (tracker modules).
//
// Each picture and sound is read once by the game itself, checked, and handed to SDL, SDL_mixer
// or libmikmod from that memory. A refused file is treated as a missing one: the caller's own
// handling of a failed load follows. The checks are pure functions over bytes, so the tests and the fuzz
// targets run them on their own.

// The sizes of files of any length, on 32-bit machines too: a file over 2 GiB is looked at and
// refused for its size, not for a stat() that cannot tell it.
#define _FILE_OFFSET_BITS 64

#include "datacheck.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Reading a data file and running its check.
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

// A copy of the path: the callers' own may live on their stack.
static char lastPathRead[256];
const char *dataFileRead;

// Opens a data file for reading and takes its bytes into memory mapped for them alone: going
// round the C library's heap leaves its state (and so SDL's allocations) as it would be without
// the check. DATA_MISSING when there is no such file, DATA_REFUSED with the reason when it
// cannot be read.
static int takeDataFile(const char *path, DataFile *file, char *reason)
{
    // Only regular files are opened: a FIFO would block the game in open() or read() forever,
    // a device or a directory has no picture or sound to give. The file is opened without
    // blocking and looked at again through its descriptor, which is all that is read from then
    // on: a file put in its place later is never seen.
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
    // No data file of the game comes near the limit, and the largest a check accepts (the title
    // animation's sheet at 32 bits) is half of it; a larger file is refused whole, unread.
    if ((Uint64)st.st_size > DATA_MAX_BYTES) {
        refuseData(reason, "%llu bytes, more than the %u MiB the game reads of a data file",
                   (unsigned long long)st.st_size, DATA_MAX_BYTES >> 20);
        close(fd);
        return DATA_REFUSED;
    }
    size_t want = (size_t)st.st_size;
    if (want) {
        void *memory = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            refuseData(reason, "no memory for %zu bytes", want);
            close(fd);
            return DATA_REFUSED;
        }
        file->bytes = (Uint8 *)memory;
        file->mapped = want;
    }
    while (file->size < want) {
        ssize_t n = read(fd, file->bytes + file->size, want - file->size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // A bad sector of the card, for instance.
            refuseData(reason, "read error: %s", strerror(errno));
            close(fd);
            return DATA_REFUSED;
        }
        // A file cut short while it is read is checked as far as it goes.
        if (n == 0)
            break;
        file->size += (size_t)n;
    }
    close(fd);
    return DATA_OK;
}

// Reads a data file once and runs its check. A refused file gets one line on standard error
// and the reason as SDL's error text; a missing one is named only when reportMissing is set
// (the callers that stay silent about it have their own way of telling it). On DATA_OK the
// file holds the checked bytes; otherwise it holds none. Either way freeDataFile ends it.
int readDataFile(const char *path, DataCheck check, const void *expected, bool reportMissing, DataFile *file)
{
    *file = DataFile{path, nullptr, 0, 0};
    snprintf(lastPathRead, sizeof lastPathRead, "%s", path);
    dataFileRead = lastPathRead;
    char reason[DATA_REASON_SIZE] = "";
    int result = takeDataFile(path, file, reason);
    // An empty file is checked as no bytes at all.
    static const Uint8 none[1] = {0};
    if (result == DATA_OK && !check(file->size ? file->bytes : none, file->size, expected, reason))
        result = DATA_REFUSED;
    if (result != DATA_OK)
        freeDataFile(file);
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

// A stream over the checked bytes for SDL's and SDL_mixer's loaders; null for a file without
// them (missing or refused), which the loaders take as a failure to open.
SDL_RWops *dataStream(const DataFile *file)
{
    if (!file->bytes)
        return nullptr;
    return SDL_RWFromConstMem(file->bytes, (int)file->size);
}

// Drops the bytes of a data file.
void freeDataFile(DataFile *file)
{
    if (file->mapped)
        munmap(file->bytes, file->mapped);
    file->bytes = nullptr;
    file->size = file->mapped = 0;
}

void reportLibraryRefusal(const char *path, const char *reason)
{
    fprintf(stderr, "%s: %s\n", path, *reason ? reason : "refused by the library");
}

// Fields of a file: little-endian in BMP and WAV files, big-endian words in modules.
static Uint32 le32(const Uint8 *p)
{
    return (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16 | (Uint32)p[3] << 24;
}
static unsigned le16(const Uint8 *p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}
static size_t be16(const Uint8 *p)
{
    return (size_t)p[0] << 8 | p[1];
}

// ---------------------------------------------------------------------------------------------
// Pictures: BMP files of the sizes the game draws them at.
// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------
// Sounds: an effect or a module is handed to SDL_mixer only when its header holds what the
// library will trust.
// ---------------------------------------------------------------------------------------------

// Accepts a RIFF WAVE file as SDL reads it: after the 12-byte RIFF header, chunks one after the
// other without pad bytes; "fact" and "LIST" chunks may come before the format chunk, any
// chunks between it and the data chunk. The format must be PCM, 1 or 2 channels of 8 or 16
// bits at 4000 to 96000 Hz, every chunk up to the data must lie inside the file and hold at
// least one byte, and the sound must last at most WAV_MAX_SECONDS.
int checkWav(const Uint8 *d, size_t size, char *reason)
{
    if (size < 12 || memcmp(d, "RIFF", 4) || memcmp(d + 8, "WAVE", 4))
        return refuseData(reason, "not a RIFF WAVE file");
    size_t at = 12;
    Uint64 bytesPerSecond = 0;
    for (;;) {
        // A chunk that runs past the end would have SDL read or allocate beyond the file.
        if (size - at < 8)
            return refuseData(reason, bytesPerSecond ? "no data chunk" : "no format chunk");
        size_t start = at;
        Uint32 length = le32(d + at + 4);
        if (length > size - at - 8)
            return refuseData(reason, "chunk at byte %zu runs %zu bytes past the end of the file", start,
                              (size_t)length - (size - at - 8));
        // SDL reads every chunk up to the data whole, and takes a read of no bytes for a failed
        // one: an empty chunk ends the load with nothing.
        if (length == 0)
            return refuseData(reason, "empty chunk at byte %zu (SDL's reader fails on it)", start);
        const Uint8 *magic = d + at;
        const Uint8 *body = d + at + 8;
        if (bytesPerSecond && !memcmp(magic, "data", 4)) {
            // Memory: SDL_mixer keeps every effect whole, converted to 16-bit stereo. The
            // game's own effects last at most 1.8 s and nothing in the game waits for one to
            // end; a longer one would still be sounding over the screens that follow.
            if (length > WAV_MAX_SECONDS * bytesPerSecond)
                return refuseData(reason, "sound of %u bytes, longer than the %d s an effect may last (%llu bytes)",
                                  (unsigned)length, WAV_MAX_SECONDS,
                                  (unsigned long long)(WAV_MAX_SECONDS * bytesPerSecond));
            return 1;
        }
        // A chunk of odd length is followed by a pad byte, which SDL does not skip: it would
        // read the next chunk's header one byte early.
        if (length % 2)
            return refuseData(reason, "chunk at byte %zu of odd length %u: SDL reads its pad byte as the next chunk",
                              start, (unsigned)length);
        at += 8 + (size_t)length;
        if (bytesPerSecond)
            continue;
        if (!memcmp(magic, "fact", 4) || !memcmp(magic, "LIST", 4))
            continue;
        if (memcmp(magic, "fmt ", 4))
            return refuseData(reason, "no format chunk before the chunk at byte %zu", start);
        // SDL reads 16 bytes of format whatever the chunk's length.
        if (length < 16)
            return refuseData(reason, "format chunk of %u bytes (expected 16 or more)", (unsigned)length);
        unsigned encoding = le16(body), channels = le16(body + 2), bits = le16(body + 14);
        Uint32 rate = le32(body + 4);
        if (encoding != 1)
            return refuseData(reason, "encoding %u (expected 1, PCM)", encoding);
        // No channels, or a rate so far from 22050 Hz that SDL's converter runs out of its ten
        // steps, would crash the conversion to the mixer's format.
        if (channels != 1 && channels != 2)
            return refuseData(reason, "%u channels (expected 1 or 2)", channels);
        if (bits != 8 && bits != 16)
            return refuseData(reason, "%u bits per sample (expected 8 or 16)", bits);
        if (rate < 4000 || rate > 96000)
            return refuseData(reason, "sample rate %u Hz (expected 4000 to 96000)", (unsigned)rate);
        bytesPerSecond = (Uint64)rate * channels * (bits / 8);
    }
}

// The number of channels a module's signature (bytes 1080 to 1083) stands for, 0 for none, and
// whether libmikmod reads samples marked by a volume of 0x80 or more as 16-bit ones (it does for
// the "NNCH" signatures, which Imago Orpheus also writes).
static int modChannels(const Uint8 *sig, bool *wideSamples)
{
    static const struct {
        char sig[5];
        int channels;
    } known[] = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6},
                 {"8CHN", 8}, {"FLT8", 8}, {"OKTA", 8}, {"CD81", 8}};
    *wideSamples = false;
    for (const auto &k : known)
        if (!memcmp(sig, k.sig, 4))
            return k.channels;
    // "10CH" to "32CH": an even number of channels.
    if (sig[0] >= '1' && sig[0] <= '3' && sig[1] >= '0' && sig[1] <= '9' && sig[2] == 'C' && sig[3] == 'H') {
        int n = (sig[0] - '0') * 10 + (sig[1] - '0');
        if (n >= 10 && n <= 32 && n % 2 == 0) {
            *wideSamples = true;
            return n;
        }
    }
    return 0;
}

// The first row of the song on which a position jump past its end (effect B) comes before a
// pattern break (effect D) in a later channel; false when there is none, else its position,
// row and the two channels. libmikmod's player sets its song position at the jump and, at the
// break, reads the order table at that position, past its end. A jump past the end alone only
// ends the song (the player stops at the next tick), and a break past a pattern's 64 rows
// alone is cut to them by the player: both play as they are.
static bool jumpOutOfTheSong(const Uint8 *d, int channels, int positions, int *at, int *row, int *jump, int *brk)
{
    // A Startrekker module of 8 channels stores each pattern as two of 4 channels and numbers
    // them in twos; libmikmod takes one with an odd number anywhere in its order table for one
    // of 4 channels.
    bool dual = !memcmp(d + 1080, "FLT8", 4);
    for (int i = 0; dual && i < 128; i++)
        if (d[952 + i] & 1)
            dual = false, channels = 4;
    size_t patternBytes = 64 * 4 * (size_t)channels;
    for (int i = 0; i < positions; i++) {
        int pattern = dual ? d[952 + i] >> 1 : d[952 + i];
        const Uint8 *p = d + 1084 + (size_t)pattern * patternBytes;
        for (int r = 0; r < 64; r++) {
            int jumpAt = -1;
            for (int c = 0; c < channels; c++) {
                const Uint8 *note = dual ? p + (c / 4) * 1024 + r * 16 + (c % 4) * 4 : p + ((size_t)r * channels + c) * 4;
                int effect = note[2] & 0x0f, argument = note[3];
                if (effect == 0x0b && argument >= positions && jumpAt < 0)
                    jumpAt = c;
                if (effect == 0x0d && jumpAt >= 0) {
                    *at = i, *row = r, *jump = jumpAt, *brk = c;
                    return true;
                }
            }
        }
    }
    return false;
}

// The marks by which SDL_mixer, or a loader of libmikmod tried before the module one, takes a
// file for another format whatever it holds at byte 1080.
static const struct {
    size_t at;
    const char *mark;
    size_t length;
    const char *format;
} otherFormats[] = {
    {0, "RIFF", 4, "RIFF"}, {0, "FORM", 4, "AIFF"}, {0, "OggS", 4, "Ogg"}, {0, "fLaC", 4, "FLAC"},
    {0, "MThd", 4, "MIDI"}, {0, "ID3", 3, "MP3"}, {0, "if", 2, "669"}, {0, "JN", 2, "669"},
    {0, "AMF", 3, "AMF"}, {0, "ASYLUM Music Format", 19, "ASYLUM"}, {0, "FAR\xfe", 4, "Farandole"},
    {0, "GDM\xfe", 4, "GDM"}, {0, "IMPM", 4, "Impulse Tracker"}, {60, "IM10", 4, "Imago Orpheus"},
};

// Accepts a 31-sample tracker module: the 1084-byte header with a known signature and no mark
// of another format, a song of 1 to 128 positions, every sample's loop inside the sample, all
// the samples (16-bit ones at two bytes a sample) and every pattern the order table names (its
// unused entries too, which the loader also reads) inside the file, and no row of the song
// that leads the player out of it.
int checkMod(const Uint8 *d, size_t size, char *reason)
{
    if (size < 1084)
        return refuseData(reason, "%zu bytes, shorter than the 1084 bytes of a module's header", size);
    // The signature gives the channels and so the size of every pattern; a file without one
    // would be taken for an older format or guessed at by the loaders.
    bool wideSamples;
    int channels = modChannels(d + 1080, &wideSamples);
    if (!channels)
        return refuseData(reason, "no module signature at byte 1080");
    // A file marked as another format goes to another reader, which the header checks here do not
    // vouch for (found by fuzzing: libmikmod's ASYLUM reader reads past a table of its own).
    for (const auto &o : otherFormats)
        if (!memcmp(d + o.at, o.mark, o.length))
            return refuseData(reason, "marked as %s at byte %zu", o.format, o.at);
    if (d[0] == 0xff && (d[1] & 0xfe) == 0xfa)
        return refuseData(reason, "marked as MP3 at byte 0");
    int positions = d[950];
    if (positions < 1 || positions > 128)
        return refuseData(reason, "song of %d positions (expected 1 to 128)", positions);
    size_t sampleBytes = 0;
    for (int i = 0; i < 31; i++) {
        const Uint8 *s = d + 20 + 30 * i;
        size_t length = 2 * be16(s + 22), loopStart = 2 * be16(s + 26), loopLength = 2 * be16(s + 28);
        // A loop past the sample's end would have the player read past the sample.
        if (loopLength > 2 && loopStart + loopLength > length)
            return refuseData(reason, "sample %d: loop of %zu bytes from %zu past its %zu bytes", i + 1, loopLength,
                              loopStart, length);
        // A 16-bit sample takes two bytes for each of its length's: counted as one, the file
        // would be short of them and libmikmod would refuse it as a format it does not know.
        sampleBytes += wideSamples && (s[25] & 0x80) ? 2 * length : length;
    }
    // Samples that the file does not hold would be read from past its end.
    if (sampleBytes > size - 1084)
        return refuseData(reason, "samples of %zu bytes, the file has %zu after its header", sampleBytes,
                          size - 1084);
    size_t patternBytes = 64 * 4 * (size_t)channels;
    size_t held = (size - 1084 - sampleBytes) / patternBytes;
    // The loader reads as many patterns as the highest one the order table names, and the
    // samples after them: a pattern the file does not hold moves every sample past its end.
    for (int i = 0; i < 128; i++)
        if (d[952 + i] >= held)
            return refuseData(reason, "position %d plays pattern %d, the file holds %zu", i, d[952 + i], held);
    int at, row, jump, brk;
    if (jumpOutOfTheSong(d, channels, positions, &at, &row, &jump, &brk))
        return refuseData(reason, "position %d, row %d: a jump past the song (channel %d) before a pattern break (channel %d)",
                          at, row, jump + 1, brk + 1);
    return 1;
}
