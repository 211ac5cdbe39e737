// datacheck_test.cpp — the checks of the data files on their own, over bytes: where each one
// draws its line (the last value accepted, the first refused), and that the game's own files
// pass. The whole game with damaged files is baddata_test's.

#include "datacheck.h"
#include "datafiles.h"
#include "wav_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}


// Runs a check over a string's bytes; the reason, or "" when accepted.
std::string bmpVerdict(const std::string &s, const char *path)
{
    char reason[DATA_REASON_SIZE] = "";
    return checkBmp((const Uint8 *)s.data(), s.size(), pictureSizeOf(path), reason) ? "" : reason;
}
std::string wavVerdict(const std::string &s)
{
    char reason[DATA_REASON_SIZE] = "";
    return checkWav((const Uint8 *)s.data(), s.size(), reason) ? "" : reason;
}
std::string modVerdict(const std::string &s)
{
    char reason[DATA_REASON_SIZE] = "";
    return checkMod((const Uint8 *)s.data(), s.size(), reason) ? "" : reason;
}

// A 32x32 paletted BMP of `bits` bits with `colours` palette entries, every pixel `value`, and
// the row padding filled with 0xff (which no check may read as pixels).
std::string iconBytes(int bits, unsigned colours, unsigned value)
{
    const int w = 32, h = 32;
    int row = (w * bits + 31) / 32 * 4, used = (w * bits + 7) / 8;
    std::string s = "BM";
    put32(s, 54 + 4 * colours + row * h);
    put32(s, 0);
    put32(s, 54 + 4 * colours);
    put32(s, 40);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, bits);
    put32(s, 0);
    put32(s, row * h);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, colours);
    put32(s, 0);
    for (unsigned i = 0; i < colours; i++)
        put32(s, i * 0x010101);
    unsigned byte = value;
    for (int shift = bits; shift < 8; shift += bits)
        byte = byte << bits | value;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < row; x++)
            s += (char)(x < used ? byte : 0xff);
    return s;
}

TEST(PictureCheck, TheGamesOwnPicturesPass)
{
    std::vector<const char *> paths(std::begin(DATA_PICTURES), std::end(DATA_PICTURES));
    paths.push_back(DATA_ICON);
    paths.insert(paths.end(), std::begin(DATA_BACKGROUNDS), std::end(DATA_BACKGROUNDS));
    for (const char *path : paths)
        EXPECT_EQ(bmpVerdict(fileBytes(path), path), "") << path;
}

TEST(PictureCheck, APixelValueIsCheckedAgainstThePaletteAtEveryDepth)
{
    // The last colour of the palette passes, the first beyond it does not, at 1, 4 and 8 bits,
    // with palettes on both sides of 128 (eight pixels are looked at at once up to 128) and
    // with the padding of every row holding values beyond every palette.
    struct {
        int bits;
        unsigned colours, value;
        const char *reason;
    } cases[] = {
        {1, 1, 0, ""},
        {1, 1, 1, "pixel value 1 beyond the 1 colours of the palette"},
        {4, 9, 8, ""},
        {4, 9, 9, "pixel value 9 beyond the 9 colours of the palette"},
        {8, 29, 28, ""},
        {8, 29, 29, "pixel value 29 beyond the 29 colours of the palette"},
        {8, 128, 127, ""},
        {8, 128, 128, "pixel value 128 beyond the 128 colours of the palette"},
        {8, 128, 255, "pixel value 255 beyond the 128 colours of the palette"},
        {8, 129, 128, ""},
        {8, 129, 129, "pixel value 129 beyond the 129 colours of the palette"},
        {8, 1, 0, ""},
        {8, 1, 1, "pixel value 1 beyond the 1 colours of the palette"},
        {8, 256, 255, ""},
    };
    for (auto c : cases)
        EXPECT_EQ(bmpVerdict(iconBytes(c.bits, c.colours, c.value), "gfx/icon.bmp"), c.reason)
            << c.bits << " bits, " << c.colours << " colours, value " << c.value;
}

TEST(PictureCheck, OneStrayPixelAnywhereInARowIsFound)
{
    // The font's width (944) is no multiple of the eight looked at at once after the first
    // cells; a value beyond the palette in the last pixel of the last row, or in the middle of
    // a row, is still found.
    std::string good = fileBytes("gfx/ravodiduz_16x16.bmp");
    ASSERT_EQ(bmpVerdict(good, "gfx/ravodiduz_16x16.bmp"), "");
    size_t pixels = (unsigned char)good[10] | (unsigned char)good[11] << 8;
    for (size_t at : {pixels, pixels + 943, pixels + 944 * 15 + 943, pixels + 944 * 7 + 501}) {
        std::string s = good;
        s[at] = (char)200;
        EXPECT_EQ(bmpVerdict(s, "gfx/ravodiduz_16x16.bmp"), "pixel value 200 beyond the 29 colours of the palette")
            << at - pixels;
    }
}

// A 32x32 16-bit picture with bit fields and the given masks.
std::string maskedBytes(unsigned red, unsigned green, unsigned blue)
{
    std::string s = "BM";
    put32(s, 66 + 64 * 32);
    put32(s, 0);
    put32(s, 66);
    put32(s, 40);
    put32(s, 32);
    put32(s, 32);
    put16(s, 1);
    put16(s, 16);
    put32(s, 3);
    put32(s, 64 * 32);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    put32(s, red);
    put32(s, green);
    put32(s, blue);
    s.append(64 * 32, '\x5a');
    return s;
}

TEST(PictureCheck, ColourMasksAreRunsOfOneToEightBitsInsideThePixel)
{
    const char *refused = "colour masks";
    struct {
        unsigned r, g, b;
        const char *reason;   // nullptr: accepted
    } cases[] = {
        {0xf800, 0x07e0, 0x001f, nullptr}, {0x7c00, 0x03e0, 0x001f, nullptr}, {0xff00, 0x00f0, 0x000f, nullptr},
        {0x0001, 0x0002, 0x0004, nullptr}, {0x01ff, 0x2000, 0x0400, refused}, {0x10000, 0x07e0, 0x001f, refused},
        {0xf800, 0x0fe0, 0x001f, refused}, {0xf800, 0x07e0, 0x0015, refused}, {0, 0x07e0, 0x001f, refused},
    };
    for (auto c : cases) {
        std::string verdict = bmpVerdict(maskedBytes(c.r, c.g, c.b), "gfx/icon.bmp");
        if (c.reason)
            EXPECT_EQ(verdict.rfind(c.reason, 0), 0u) << std::hex << c.r << " " << c.g << " " << c.b << ": " << verdict;
        else
            EXPECT_EQ(verdict, "") << std::hex << c.r << " " << c.g << " " << c.b;
    }
}

TEST(PictureCheck, ABackgroundMayBeAnyHeightFromOneScreenToTwenty)
{
    std::string s = fileBytes("gfx/b/background1.bmp");
    struct {
        unsigned height;
        const char *reason;
    } cases[] = {{239, "height 239 (expected 240 to 4800)"}, {240, ""}, {480, ""},
                 {4801, "height 4801 (expected 240 to 4800)"}};
    for (auto c : cases) {
        std::string t = s;
        for (int i = 0; i < 4; i++)
            t[22 + i] = (char)(c.height >> (8 * i));
        // Cut or padded to the pixels that height needs.
        t.resize(1078 + 320 * (size_t)c.height, '\0');
        EXPECT_EQ(bmpVerdict(t, "gfx/b/background1.bmp"), c.reason) << c.height;
    }
}

std::string withChunkFirst(const std::string &wav, const char *magic, unsigned length)
{
    return withChunk(wav, 12, magic, length);
}
std::string withChunkBeforeData(const std::string &wav, const char *magic, unsigned length)
{
    return withChunk(wav, 36, magic, length);
}

TEST(EffectCheck, TheLimitsOfTheFormat)
{
    struct {
        const char *name;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"mono 16 bits 22050 Hz", wavOf(1, 22050, 16, 100), ""},
        {"stereo 8 bits", wavOf(2, 22050, 8, 100), ""},
        {"4000 Hz", wavOf(1, 4000, 16, 100), ""},
        {"3999 Hz", wavOf(1, 3999, 16, 100), "sample rate 3999 Hz (expected 4000 to 96000)"},
        {"96000 Hz", wavOf(1, 96000, 16, 100), ""},
        {"96001 Hz", wavOf(1, 96001, 16, 100), "sample rate 96001 Hz (expected 4000 to 96000)"},
        {"a LIST chunk first", wavOf(1, 22050, 16, 100, true), ""},
        {"the data one byte short", wavOf(1, 22050, 16, 100).substr(0, 143),
         "chunk at byte 36 runs 1 bytes past the end of the file"},
        // SDL's chunk reader fails on a chunk of no bytes, wherever it is up to the data.
        {"no sound data", wavOf(1, 22050, 16, 0), "empty chunk at byte 36 (SDL's reader fails on it)"},
        {"an empty LIST chunk first", withChunkFirst(wavOf(1, 22050, 16, 100), "LIST", 0),
         "empty chunk at byte 12 (SDL's reader fails on it)"},
        {"an empty chunk after the format", withChunkBeforeData(wavOf(1, 22050, 16, 100), "JUNK", 0),
         "empty chunk at byte 36 (SDL's reader fails on it)"},
        // A chunk of odd length with its pad byte, as RIFF writes it; an odd data chunk is fine.
        {"an odd LIST chunk and its pad first", withChunkFirst(wavOf(1, 22050, 16, 100), "LIST", 5),
         "chunk at byte 12 of odd length 5: SDL reads its pad byte as the next chunk"},
        {"an odd chunk after the format", withChunkBeforeData(wavOf(1, 22050, 16, 100), "JUNK", 3),
         "chunk at byte 36 of odd length 3: SDL reads its pad byte as the next chunk"},
        {"odd sound data", wavOf(1, 22050, 8, 101), ""},
        // Five seconds at most, at any format.
        {"5 s at 4000 Hz, 8-bit mono", wavOf(1, 4000, 8, 20000), ""},
        {"one byte more", wavOf(1, 4000, 8, 20001),
         "sound of 20001 bytes, longer than the 5 s an effect may last (20000 bytes)"},
        {"5 s at 96000 Hz, 16-bit stereo", wavOf(2, 96000, 16, 1920000), ""},
        {"one frame more", wavOf(2, 96000, 16, 1920004),
         "sound of 1920004 bytes, longer than the 5 s an effect may last (1920000 bytes)"},
    };
    for (auto &c : cases)
        EXPECT_EQ(wavVerdict(c.bytes), c.reason) << c.name;
    for (const char *path : DATA_EFFECTS)
        EXPECT_EQ(wavVerdict(fileBytes(path)), "") << path;
}

TEST(MusicCheck, TheLimitsOfTheFormat)
{
    std::string good = fileBytes("sound/enigma.mod");
    ASSERT_EQ(modVerdict(good), "");
    // Sample 1's record: length at 42, loop start at 46, loop length at 48, in words.
    auto withSample = [&](unsigned length, unsigned loopStart, unsigned loopLength) {
        std::string s = good;
        unsigned old = (unsigned char)s[42] << 8 | (unsigned char)s[43];
        s[42] = (char)(length >> 8), s[43] = (char)length;
        s[46] = (char)(loopStart >> 8), s[47] = (char)loopStart;
        s[48] = (char)(loopLength >> 8), s[49] = (char)loopLength;
        // Keep the file's length matching its samples: sample 1 is the first after the patterns.
        if (length < old)
            s.erase(s.size() - 2 * (old - length));
        return s;
    };
    struct {
        const char *name;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"a loop ending at the sample's end", withSample(10, 6, 4), ""},
        {"a loop one word past it", withSample(10, 7, 4), "sample 1: loop of 8 bytes from 14 past its 20 bytes"},
        {"a one-word loop (none) from past the end", withSample(10, 30, 1), ""},
        {"6 channels", std::string(good).replace(1080, 4, "6CHN"), ""},
        {"12 channels", std::string(good).replace(1080, 4, "12CH"), ""},
        {"11 channels", std::string(good).replace(1080, 4, "11CH"), "no module signature at byte 1080"},
        {"34 channels", std::string(good).replace(1080, 4, "34CH"), "no module signature at byte 1080"},
    };
    for (auto &c : cases) {
        std::string verdict = modVerdict(c.bytes);
        // More channels need more pattern bytes than the file has: that is the refusal then.
        if (std::string(c.name).find("channels") != std::string::npos && !*c.reason)
            EXPECT_EQ(verdict.rfind("position ", 0), 0u) << c.name << ": " << verdict;
        else
            EXPECT_EQ(verdict, c.reason) << c.name;
    }
    // The highest pattern the file holds may be played; one more may not.
    int held = 0;
    for (int i = 0; i < 128; i++)
        held = std::max(held, (int)(unsigned char)good[952 + i] + 1);
    std::string last = good, beyond = good;
    last[952 + 5] = (char)(held - 1);
    beyond[952 + 5] = (char)held;
    EXPECT_EQ(modVerdict(last), "");
    EXPECT_EQ(modVerdict(beyond), "position 5 plays pattern " + std::to_string(held) + ", the file holds " +
                                      std::to_string(held));
}

} // namespace

namespace {

// A module under the signature `sig` of `patterns` empty patterns of `channels` channels, whose
// song plays `order`, with one sample of `words` words at `volume` and `held` bytes of it after
// the patterns.
std::string moduleBytes(const char *sig, int channels, std::vector<int> order, int patterns, unsigned words = 0,
                        int volume = 64, size_t held = 0)
{
    std::string s(1084, '\0');
    s[42] = (char)(words >> 8), s[43] = (char)words;
    s[45] = (char)volume;
    s[49] = 1;   // a loop of one word: none
    s[950] = (char)order.size();
    for (size_t i = 0; i < order.size(); i++)
        s[952 + i] = (char)order[i];
    s.replace(1080, 4, sig);
    s.append((size_t)patterns * 64 * 4 * channels, '\0');
    s.append(held, '\0');
    return s;
}

// Puts an effect on a note of a pattern stored row by row.
void putEffect(std::string &m, int channels, int pattern, int row, int channel, int effect, int argument)
{
    size_t at = 1084 + (size_t)pattern * 64 * 4 * channels + ((size_t)row * channels + channel) * 4;
    m[at + 2] = (char)effect;
    m[at + 3] = (char)argument;
}

TEST(MusicCheck, ARowThatJumpsPastTheSongAndThenBreaksIsRefused)
{
    // A song of two positions over patterns 0 and 1; pattern 2 is held but never played.
    auto song = [](std::initializer_list<std::array<int, 4>> effects) {
        std::string m = moduleBytes("M.K.", 4, {0, 1, 2}, 3);
        m[950] = 2;
        for (auto e : effects)
            putEffect(m, 4, e[0], 17, e[1], e[2], e[3]);
        return m;
    };
    struct {
        const char *name;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"a jump past the song, then a break", song({{1, 0, 0xb, 2}, {1, 3, 0xd, 0}}),
         "position 1, row 17: a jump past the song (channel 1) before a pattern break (channel 4)"},
        {"the same in another pattern", song({{0, 1, 0xb, 0xff}, {0, 2, 0xd, 0x10}}),
         "position 0, row 17: a jump past the song (channel 2) before a pattern break (channel 3)"},
        // The player reads the order table at a break from the position it is at: before the
        // jump, or after one inside the song, that is inside it.
        {"the break first", song({{1, 0, 0xd, 0}, {1, 3, 0xb, 2}}), ""},
        {"a jump inside the song, then a break", song({{1, 0, 0xb, 1}, {1, 3, 0xd, 0}}), ""},
        // Alone, a jump past the song ends it, and a break past the 64 rows is cut to them.
        {"a jump past the song alone", song({{1, 0, 0xb, 2}}), ""},
        {"a break past the rows alone", song({{1, 0, 0xd, 0x99}}), ""},
        {"a break past the rows after a jump inside", song({{0, 0, 0xb, 1}, {0, 1, 0xd, 0x99}}), ""},
        // A pattern the song never plays is never a danger.
        {"both in a pattern outside the song", song({{2, 0, 0xb, 9}, {2, 1, 0xd, 0}}), ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(modVerdict(c.bytes), c.reason) << c.name;

    // An 8-channel Startrekker module stores a pattern as two of 4 channels, numbered in twos:
    // channel 2 is in the first half, channel 6 in the second.
    // Pattern 2 is the second pair, bytes 2048 to 4095 after the header.
    std::string dual = moduleBytes("FLT8", 8, {0, 2}, 3);
    putEffect(dual, 4, 2, 5, 1, 0xb, 7);
    putEffect(dual, 4, 3, 5, 1, 0xd, 0);
    EXPECT_EQ(modVerdict(dual), "position 1, row 5: a jump past the song (channel 2) before a pattern break (channel 6)");
    // With an odd pattern number anywhere it is read as a module of 4 channels.
    dual[952 + 100] = 1;
    EXPECT_EQ(modVerdict(dual), "");
}

TEST(MusicCheck, SixteenBitSamplesAreCountedAtTwoBytesEach)
{
    // Under an "NNCH" signature a volume of 0x80 or more marks a 16-bit sample (libmikmod reads
    // it so); under the others it is an 8-bit one all the same. A file a byte short of the
    // samples has no room left for its one pattern.
    const char *shortOfOne = "position 0 plays pattern 0, the file holds 0";
    struct {
        const char *sig;
        int channels, volume;
        size_t held;
        const char *reason;
    } cases[] = {
        {"10CH", 10, 0x80, 400, ""},       {"10CH", 10, 0x80, 399, shortOfOne},
        {"10CH", 10, 0x7f, 200, ""},       {"32CH", 32, 0xff, 399, shortOfOne},
        {"M.K.", 4, 0x80, 200, ""},        {"M.K.", 4, 0x80, 199, shortOfOne},
        {"8CHN", 8, 0x80, 200, ""},        {"FLT4", 4, 0xc0, 200, ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(modVerdict(moduleBytes(c.sig, c.channels, {0}, 1, 100, c.volume, c.held)), c.reason)
            << c.sig << " volume " << c.volume << ", " << c.held << " bytes";
}

} // namespace
