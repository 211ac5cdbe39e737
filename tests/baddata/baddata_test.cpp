// baddata_test.cpp — the real paxteron with damaged and hostile data: every kind of picture (the
// fixed ones, the level backgrounds, the window's icon) and of sound (effects, modules) missing,
// empty, truncated in its header, palette or data, with zero, negative or huge sizes, wrong
// depths or codings, in another format than its name says, or not a regular file at all (a
// directory, a FIFO, a device, a symbolic link loop, a file nobody may read).
//
// Each row runs the game under the harness on a scratch copy of the ready folder in which the
// files are damaged, and states what the game promises for it: the exit status, the line on
// standard error naming the file and the reason it was refused, and what the screen shows. A
// refused file is treated as a missing one: a fixed picture ends start-up with -1 (exit status
// 255) after at most the loading screen; a level's background is played over black, frame for
// frame and pixel for pixel as without the file; a sound is silent, and only the intro music
// says so on standard output; an icon leaves the window without one. Nothing else changes: with
// damaged sounds the game goes frame for frame as on the good data. Every row prints one line of
// what it gave ("baddata: ..."), from which the troubleshooting table is made.
// In the sanitizer build the same rows run the sanitized binary.

// The 10 GB file of a row, on 32-bit machines too.
#define _FILE_OFFSET_BITS 64

#include "datafiles.h"
#include "runner.h"
#include "wav_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kWrapperLine[] = "Wrapper SDL_SetVideoMode!\n";
const char kIntroLine[] = "Couldn't load intro music\n";
const auto &kPictures = DATA_PICTURES;
const auto &kEffects = DATA_EFFECTS;
const auto &kMusic = DATA_MODULES;
const char *const kFont = DATA_PICTURES[0];

// The whole game of the damaged-data runs: level 1 won, level 2 lost, back to the title, end.
const char kGame[] = "lose-after=1";

// ---------------------------------------------------------------------------------------------
// Damaged files
// ---------------------------------------------------------------------------------------------

// The bytes of a file of the ready folder.
std::string readyBytes(const std::string &relativePath)
{
    std::ifstream in(readyFolder() + "/" + relativePath, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Appends a little-endian 16-bit or 32-bit field.

// The two headers of an uncompressed or bit-field BMP picture of w x h pixels whose rows of
// rowBytes start at byte pixelsAt.
std::string bmpHeaders(int w, int h, int bits, unsigned compression, unsigned pixelsAt, int rowBytes)
{
    std::string s = "BM";
    put32(s, pixelsAt + rowBytes * h);
    put32(s, 0);
    put32(s, pixelsAt);
    put32(s, 40);
    put32(s, (unsigned)w);
    put32(s, (unsigned)h);
    put16(s, 1);
    put16(s, (unsigned)bits);
    put32(s, compression);
    put32(s, (unsigned)(rowBytes * h));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    return s;
}

// A w x h 24-bit BMP picture of one colour, written byte by byte (little-endian fields).
std::string bmpBytes(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    int row = (w * 3 + 3) / 4 * 4;
    std::string s = bmpHeaders(w, h, 24, 0, 54, row);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++)
            s += (char)b, s += (char)g, s += (char)r;
        s.append((size_t)(row - w * 3), '\0');
    }
    return s;
}

// A w x h 16-bit BMP picture with bit fields: the red, green and blue masks after the header.
std::string bmp16Bytes(int w, int h, unsigned red, unsigned green, unsigned blue)
{
    int row = (w * 2 + 3) / 4 * 4;
    std::string s = bmpHeaders(w, h, 16, 3, 66, row);
    put32(s, red);
    put32(s, green);
    put32(s, blue);
    for (int i = 0; i < row * h; i++)
        s += (char)(i * 7);
    return s;
}

// A 16-bit mono 22050 Hz WAV holding `samples` samples of silence.
std::string wavBytes(int samples)
{
    std::string s = "RIFF";
    put32(s, 36 + 2 * samples);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, 1);
    put32(s, 22050);
    put32(s, 44100);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, 2 * samples);
    s.append((size_t)(2 * samples), '\0');
    return s;
}

// The smallest 4-channel module: no samples, one empty pattern played once.
std::string modBytes()
{
    std::string s(20, '\0');                        // title
    for (int i = 0; i < 31; i++) {
        s.append(22, '\0');                         // sample name
        put16(s, 0);                                // length in words (big-endian, 0 either way)
        s += '\0';                                  // finetune
        s += (char)64;                              // volume
        put16(s, 0);                                // repeat start
        s += '\0', s += (char)1;                    // repeat length 1 word, big-endian
    }
    s += (char)1;                                   // song length
    s += (char)127;
    s.append(128, '\0');                            // order table: pattern 0
    s += "M.K.";
    s.append(64 * 4 * 4, '\0');                     // pattern 0
    return s;
}

// A 10-channel module ("10CH") of one empty pattern whose sample 1 has `words` words at volume
// 0x80, which libmikmod reads as 16 bits each, with `held` bytes of it in the file.
std::string wideSampleModule(unsigned words, size_t held)
{
    std::string s = modBytes();
    s[42] = (char)(words >> 8), s[43] = (char)(words & 0xff);
    s[45] = (char)0x80;
    s.replace(1080, 4, "10CH");
    s.resize(1084 + 64 * 4 * 10, '\0');
    s.append(held, '\0');
    return s;
}

// A module whose first position's pattern has, on row 0, the effect `first` (effect and
// argument) in channel 1 and `second` in channel 2; an argument of -1 stands for the song's
// length, the first position past it.
std::string withRowEffects(const std::string &module, int firstEffect, int firstArgument, int secondEffect,
                           int secondArgument)
{
    std::string s = module;
    size_t at = 1084 + (size_t)(unsigned char)s[952] * 64 * 4 * 4;
    s[at + 2] = (char)((s[at + 2] & 0xf0) | firstEffect);
    s[at + 3] = (char)(firstArgument < 0 ? s[950] : firstArgument);
    s[at + 6] = (char)((s[at + 6] & 0xf0) | secondEffect);
    s[at + 7] = (char)(secondArgument < 0 ? s[950] : secondArgument);
    return s;
}

// One kind of damage, applied to a file of the scratch copy.
struct Damage {
    const char *name;
    bool missing;      // the file is removed; otherwise it gets bytes(path), or is made by make
    std::string (*bytes)(const std::string &path);
    void (*make)(const std::string &fullPath) = nullptr;   // a special file in the file's place
};

// The damages' new contents: nothing, the first half, the first 54 bytes, another file's bytes.
std::string emptyBytes(const std::string &) { return ""; }
std::string halfBytes(const std::string &path)
{
    std::string all = readyBytes(path);
    return all.substr(0, all.size() / 2);
}
std::string headerBytes(const std::string &path) { return readyBytes(path).substr(0, 54); }
std::string wavUnderBmpName(const std::string &) { return readyBytes("sound/blip1.wav"); }
std::string bmpUnderSoundName(const std::string &) { return readyBytes("gfx/text.bmp"); }
// A module under an effect's name, an effect under a module's name.
std::string otherSoundFormat(const std::string &path)
{
    return path.substr(path.size() - 4) == ".wav" ? readyBytes("sound/enigma.mod")
                                                  : readyBytes("sound/blip1.wav");
}
// The smallest valid sound of the file's kind.
std::string tinySound(const std::string &path)
{
    return path.substr(path.size() - 4) == ".wav" ? wavBytes(1) : modBytes();
}

const Damage kMissing = {"missing", true, nullptr};
const Damage kEmpty = {"empty", false, emptyBytes};
const Damage kTruncated = {"truncated to half", false, halfBytes};
const Damage kHeaderOnly = {"only its 54-byte header", false, headerBytes};
const Damage kWavAsBmp = {"a WAV under the .bmp name", false, wavUnderBmpName};

// Damages one file of the scratch copy.
void apply(DataCopy &data, const std::string &path, const Damage &d)
{
    if (d.missing) {
        data.remove(path);
    } else if (d.make) {
        data.remove(path);
        d.make(data.path() + "/" + path);
    } else {
        data.write(path, d.bytes(path));
    }
}

// Overwrites a little-endian field of `width` bytes at `at`.
std::string patched(std::string s, size_t at, unsigned value, int width = 4)
{
    for (int i = 0; i < width; i++)
        s[at + i] = (char)(value >> (8 * i) & 0xff);
    return s;
}

// The special files that can stand where a data file should be.
void makeFolder(const std::string &full) { mkdir(full.c_str(), 0755); }
void makeFifo(const std::string &full) { mkfifo(full.c_str(), 0644); }
void makeLoop(const std::string &full) { symlink(full.c_str(), full.c_str()); }
void makeDangling(const std::string &full) { symlink((full + ".gone").c_str(), full.c_str()); }
void makeDevice(const std::string &full) { symlink("/dev/zero", full.c_str()); }

const Damage kFolder = {"a directory", false, nullptr, makeFolder};
const Damage kFifo = {"a FIFO", false, nullptr, makeFifo};
const Damage kLoop = {"a symbolic link to itself", false, nullptr, makeLoop};
const Damage kDangling = {"a symbolic link to nothing", false, nullptr, makeDangling};
const Damage kDevice = {"a link to /dev/zero", false, nullptr, makeDevice};

// Damages of a picture: the ready file with one header field changed, cut at a chosen byte, or
// another picture.
#define BMP_FIELD(name, at, value, width)                                                              \
    Damage { name, false, [](const std::string &p) { return patched(readyBytes(p), at, value, width); } }
#define CUT(name, bytes)                                                                               \
    Damage { name, false, [](const std::string &p) { return readyBytes(p).substr(0, bytes); } }
#define PICTURE(name, w, h)                                                                            \
    Damage { name, false, [](const std::string &) { return bmpBytes(w, h, 200, 60, 220); } }

// ---------------------------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------------------------

// A run of the test player on a data folder.
GameRun playOn(const std::string &dir, const char *settings, const std::string &script = "")
{
    RunOptions o;
    o.dataDir = dir;
    o.script = script;
    o.frameCost = 2;
    o.guardSeconds = 90;
    o.env = {std::string("PAX_BOT=") + PAX_GAME_BOT, std::string("PAX_BOT_ARG=") + settings,
             "PAX_TRACE_EXTRA=backy:f"};
    return runGame(o);
}

// The whole game on the good data, run once.
const GameRun &reference()
{
    static GameRun run = playOn(readyFolder(), kGame);
    return run;
}

// A short visit of everything that loads a file: start-up, the title with its music, the menu
// moved (an effect), a level started (its background, a game music) and played for a second,
// back to the title (the intro music again), end.
const char kVisit[] = "200 down down\n260 up down\n300 down up\n360 up up\n500 down space\n600 up space\n"
                      "1000 shot start.bmp\n2600 shot play.bmp\n3000 quit\n3300 quit\n";

GameRun visit(const std::string &dir, std::vector<std::string> env = {})
{
    RunOptions o;
    o.dataDir = dir;
    o.script = kVisit;
    o.env = env;
    return runGame(o);
}

// The visit on the good data, run once.
const GameRun &goodVisit()
{
    static GameRun run = visit(readyFolder());
    return run;
}

// Text for the report line: escapes the line ends.
std::string shown(const std::string &s)
{
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out.empty() ? "(nothing)" : out;
}

// Prints what a case gave, for the troubleshooting table.
void report(const std::string &what, const GameRun &run, const std::string &note = "")
{
    std::string out = run.out.compare(0, strlen(kWrapperLine), kWrapperLine) == 0 ? run.out.substr(strlen(kWrapperLine)) : run.out;
    printf("baddata: %s | exit %d%s | stdout after the wrapper line: %s | stderr: %s%s%s\n", what.c_str(),
           run.status, run.exited ? "" : " (did not exit)", shown(out).c_str(), shown(run.err).c_str(),
           note.empty() ? "" : " | ", note.c_str());
}

// Counts the pixels of the game's picture on a frame, outside the given rows, that are neither
// black nor the track's red.
int colouredPixels(const Picture &frame, std::initializer_list<std::pair<int, int>> skipRows)
{
    int count = 0, ox = gameOriginX(frame), oy = gameOriginY(frame);
    for (int y = 0; y < 240; y++) {
        bool skip = false;
        for (auto rows : skipRows)
            skip = skip || (y >= rows.first && y <= rows.second);
        if (skip)
            continue;
        for (int x = 0; x < 320; x++) {
            Rgb c = frame.at(ox + x, oy + y);
            if (!same565(c, Rgb{0, 0, 0}) && !same565(c, Rgb{255, 0, 0}))
                count++;
        }
    }
    return count;
}

// The expected line on standard error for a refused file: "file: reason". A reason ending in
// "..." is a prefix (the rest depends on the file's own length).
bool matchesLine(const std::string &line, const std::string &file, const std::string &reason)
{
    std::string want = file + ": " + reason;
    if (reason.size() > 3 && reason.compare(reason.size() - 3, 3, "...") == 0)
        return line.compare(0, want.size() - 3, want, 0, want.size() - 3) == 0 && line.back() == '\n';
    return line == want + "\n";
}

// The lines of a text, each with its line end.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(from, end - from));
        from = end;
    }
    return lines;
}

// The files a run loaded music from, in order (one Mix_PlayMusic follows every load).
std::vector<std::string> musicLoads(const GameRun &run)
{
    std::vector<std::string> files;
    for (const Record &r : run.soundCalls("Mix_LoadMUS"))
        files.push_back(r.at("file"));
    return files;
}

// ---------------------------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------------------------

// A run that stops at a fixed picture: exit 255, the loading screen at most, the line.
void expectStartUpEnds(const GameRun &run, const std::string &file, const std::string &reason,
                       const std::string &what)
{
    EXPECT_TRUE(run.exited) << what << ": " << run.summary();
    EXPECT_EQ(run.status, 255) << what << ": " << run.summary();
    EXPECT_EQ(run.out, kWrapperLine) << what;
    EXPECT_TRUE(matchesLine(run.err, file, reason)) << what << ": " << shown(run.err);
    // The font comes first: without it nothing is drawn; after it, the loading screen.
    bool font = file == kFont;
    ASSERT_EQ(run.frames.size(), font ? 0u : 1u) << what;
    if (!font) {
        EXPECT_TRUE(showsText(run.shot("wait.bmp"), gamePicture(kFont), 48, 112, "PLEASE WAIT...")) << what;
    }
    // It stopped before the music and without the shut-down.
    EXPECT_TRUE(run.soundCalls("Mix_LoadMUS").empty()) << what;
    EXPECT_TRUE(run.soundCalls("Mix_CloseAudio").empty()) << what;
}

GameRun startUp(const std::string &dir)
{
    RunOptions o;
    o.dataDir = dir;
    o.script = "f1 shot wait.bmp\n";
    return runGame(o);
}

TEST(BadPictures, EveryFixedPictureThatCannotBeReadEndsStartUpWithMinusOneAndIsNamed)
{
    struct Case {
        Damage damage;
        const char *reason;
    } cases[] = {
        {kMissing, "No such file or directory"},
        {kEmpty, "0 bytes, shorter than the 54 bytes of the BMP headers"},
        {kTruncated, "pixel data truncated: ..."},
        {kHeaderOnly, "palette beyond the end of the file"},
        {kWavAsBmp, "not a BMP file"},
        {BMP_FIELD("height 0x80000000", 22, 0x80000000u, 4), "height -2147483648 (expected ..."},
        {PICTURE("a valid 1x1 picture", 1, 1), "width 1 (expected ..."},
        {kFifo, "unreadable: a FIFO"},
    };
    for (const char *file : kPictures) {
        for (const Case &c : cases) {
            DataCopy data;
            apply(data, file, c.damage);
            GameRun run = startUp(data.path());
            std::string what = std::string(file) + " " + c.damage.name;
            report(what, run, run.frames.empty() ? "nothing drawn" : "PLEASE WAIT shown");
            expectStartUpEnds(run, file, c.reason, what);
        }
    }
}

TEST(BadPictures, EachKindOfDamageToAFixedPictureIsRefusedWithItsReason)
{
    // The marker's sheet, 140x136 with 256 colours (1078 bytes of headers and palette, rows of
    // 140 bytes), and the flames' sheet, 99 colours: the neighbours of every damage.
    const char atom[] = "gfx/atom.bmp";
    struct Case {
        const char *file;
        Damage damage;
        const char *reason;   // nullptr: the picture is accepted and the title runs
    } cases[] = {
        {atom, CUT("cut in the file header", 10), "10 bytes, shorter than the 54 bytes of the BMP headers"},
        {atom, CUT("cut in the info header", 40), "40 bytes, shorter than the 54 bytes of the BMP headers"},
        {atom, CUT("cut in the palette", 600), "palette beyond the end of the file"},
        {atom, CUT("cut in the pixel data", 1178), "pixel data truncated: 100 of 19040 bytes"},
        {atom, CUT("cut one byte short", 20117), "pixel data truncated: 19039 of 19040 bytes"},
        {atom, BMP_FIELD("height 0", 22, 0, 4), "height 0 (expected 136)"},
        {atom, BMP_FIELD("height -136 (rows top-down)", 22, (unsigned)-136, 4), "height -136 (expected 136)"},
        {atom, BMP_FIELD("height 0x80000000", 22, 0x80000000u, 4), "height -2147483648 (expected 136)"},
        {atom, BMP_FIELD("height 0x7fffffff", 22, 0x7fffffffu, 4), "height 2147483647 (expected 136)"},
        {atom, BMP_FIELD("width 0", 18, 0, 4), "width 0 (expected 140)"},
        {atom, BMP_FIELD("width -140", 18, (unsigned)-140, 4), "width -140 (expected 140)"},
        {atom, BMP_FIELD("width 0x7fffffff", 18, 0x7fffffffu, 4), "width 2147483647 (expected 140)"},
        {atom, PICTURE("a valid 1x1 picture", 1, 1), "width 1 (expected 140)"},
        {atom, PICTURE("a valid picture one row short", 140, 135), "height 135 (expected 136)"},
        {atom, PICTURE("a valid picture one column wide", 141, 136), "width 141 (expected 140)"},
        {atom, BMP_FIELD("depth 0", 28, 0, 2), "depth of 0 bits (expected 1, 4, 8, 16, 24 or 32)"},
        {atom, BMP_FIELD("depth 2", 28, 2, 2), "depth of 2 bits (expected 1, 4, 8, 16, 24 or 32)"},
        {atom, BMP_FIELD("depth 64", 28, 64, 2), "depth of 64 bits (expected 1, 4, 8, 16, 24 or 32)"},
        {atom, BMP_FIELD("RLE-coded", 30, 1, 4), "compression 1 at 8 bits (expected none)"},
        {atom, BMP_FIELD("bit fields at 8 bits", 30, 3, 4), "compression 3 at 8 bits (expected none)"},
        {atom, BMP_FIELD("257 colours", 46, 257, 4), "257 colours at 8 bits (at most 256)"},
        {atom, BMP_FIELD("a 124-byte info header at 8 bits", 14, 124, 4), "info header of 124 bytes at 8 bits"},
        {atom, BMP_FIELD("pixels inside the palette", 10, 54, 4), "pixel data at byte 54 (expected 1078 to 20118)"},
        {atom, BMP_FIELD("pixels past the end", 10, 30000, 4), "pixel data at byte 30000 (expected 1078 to 20118)"},
        {atom, BMP_FIELD("pixels one byte late", 10, 1079, 4), "pixel data truncated: 19039 of 19040 bytes"},
        {"gfx/fire.bmp", BMP_FIELD("a pixel beyond its 99 colours", 450, 200, 1),
         "pixel value 200 beyond the 99 colours of the palette"},
        // Found by fuzzing: masks wider than the pixel, or than 8 bits, made SDL's conversion
        // shift a word by more than 32 bits.
        {atom, Damage{"16 bits with a red mask wider than the pixel", false,
                      [](const std::string &) { return bmp16Bytes(140, 136, 0xffffffffu, 0x07e0, 0x001f); }},
         "colour masks ffffffff 000007e0 0000001f (expected runs of 1 to 8 bits inside 16 bits)"},
        {atom, Damage{"16 bits with a 9-bit red mask", false,
                      [](const std::string &) { return bmp16Bytes(140, 136, 0x01ff, 0x2000, 0x0400); }},
         "colour masks 000001ff 00002000 00000400 (expected runs of 1 to 8 bits inside 16 bits)"},
        {atom, Damage{"16 bits with an empty green mask", false,
                      [](const std::string &) { return bmp16Bytes(140, 136, 0xf800, 0, 0x001f); }},
         "colour masks 0000f800 00000000 0000001f (expected runs of 1 to 8 bits inside 16 bits)"},
        {atom, Damage{"16 bits with overlapping masks", false,
                      [](const std::string &) { return bmp16Bytes(140, 136, 0xf800, 0x0fe0, 0x001f); }},
         "colour masks 0000f800 00000fe0 0000001f (expected runs of 1 to 8 bits inside 16 bits)"},
        {atom, Damage{"16 bits with a broken blue mask", false,
                      [](const std::string &) { return bmp16Bytes(140, 136, 0xf800, 0x07e0, 0x0015); }},
         "colour masks 0000f800 000007e0 00000015 (expected runs of 1 to 8 bits inside 16 bits)"},
        {atom, Damage{"16 bits with masks past the end", false,
                      [](const std::string &) { return bmp16Bytes(140, 136, 0xf800, 0x07e0, 0x001f).substr(0, 60); }},
         "colour masks beyond the end of the file"},
        {atom, kWavAsBmp, "not a BMP file"},
        {atom, kFolder, "unreadable: a directory"},
        {atom, kFifo, "unreadable: a FIFO"},
        {atom, kDevice, "unreadable: a device"},
        {atom, kLoop, "Too many levels of symbolic links"},
        {atom, kDangling, "No such file or directory"},
        // Neighbours that are valid: another depth of the right size, the exact length.
        {atom, PICTURE("a 24-bit picture of the right size", 140, 136), nullptr},
        {atom, Damage{"a 16-bit picture with 5-6-5 masks", false,
                      [](const std::string &) { return bmp16Bytes(140, 136, 0xf800, 0x07e0, 0x001f); }},
         nullptr},
        {atom, Damage{"with bytes after the pixels", false, [](const std::string &p) { return readyBytes(p) + "junk"; }},
         nullptr},
    };
    for (const Case &c : cases) {
        DataCopy data;
        apply(data, c.file, c.damage);
        std::string what = std::string(c.file) + " " + c.damage.name;
        if (!c.reason) {
            RunOptions o;
            o.dataDir = data.path();
            o.script = "f1 shot wait.bmp\nf60 shot title.bmp\n1000 down escape\n";
            GameRun run = runGame(o);
            report(what, run, "accepted: the title runs");
            EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
            EXPECT_EQ(run.out, kWrapperLine) << what;
            EXPECT_EQ(run.err, "") << what;
            EXPECT_GT(run.frames.size(), 55u) << what;
            continue;
        }
        GameRun run = startUp(data.path());
        report(what, run, run.frames.empty() ? "nothing drawn" : "PLEASE WAIT shown");
        expectStartUpEnds(run, c.file, c.reason, what);
    }
}

TEST(BadPictures, ARefusedBackgroundIsPlayedOverBlackExactlyAsAMissingOne)
{
    const std::string file = "gfx/b/background1.bmp";
    const std::string missingLine = "Couldn't load background picture " + file + "\n";
    DataCopy without;
    without.remove(file);
    GameRun missing = visit(without.path());
    ASSERT_EQ(missing.status, 0) << missing.summary();
    ASSERT_EQ(missing.err, missingLine);
    struct Case {
        Damage damage;
        const char *reason;   // nullptr: accepted, the level shows it
    } cases[] = {
        // The 1x1 picture once showed left-overs of earlier frames in the claimed area.
        {PICTURE("a valid 1x1 picture", 1, 1), "width 1 (expected 320)"},
        {PICTURE("a valid 320x1 picture", 320, 1), "height 1 (expected 240 to 4800)"},
        {PICTURE("a valid 320x239 picture", 320, 239), "height 239 (expected 240 to 4800)"},
        {PICTURE("a valid 321x480 picture", 321, 480), "width 321 (expected 320)"},
        {BMP_FIELD("height 0", 22, 0, 4), "height 0 (expected 240 to 4800)"},
        {BMP_FIELD("height 0x80000000", 22, 0x80000000u, 4), "height -2147483648 (expected 240 to 4800)"},
        {BMP_FIELD("height 4801", 22, 4801, 4), "height 4801 (expected 240 to 4800)"},
        {BMP_FIELD("depth 7", 28, 7, 2), "depth of 7 bits (expected 1, 4, 8, 16, 24 or 32)"},
        {kEmpty, "0 bytes, shorter than the 54 bytes of the BMP headers"},
        {kHeaderOnly, "palette beyond the end of the file"},
        {kTruncated, "pixel data truncated: 76261 of 153600 bytes"},
        {kWavAsBmp, "not a BMP file"},
        {kFolder, "unreadable: a directory"},
        {kFifo, "unreadable: a FIFO"},
        {kDevice, "unreadable: a device"},
        {kLoop, "Too many levels of symbolic links"},
        {PICTURE("a valid 320x240 picture", 320, 240), nullptr},
    };
    for (const Case &c : cases) {
        DataCopy data;
        apply(data, file, c.damage);
        GameRun run = visit(data.path());
        std::string what = file + " " + c.damage.name;
        Picture start = run.shot("start.bmp");
        ASSERT_TRUE(start.ok()) << what << ": " << run.summary();
        int coloured = colouredPixels(start, {{112, 127}, {140, 155}});
        report(what, run, c.reason ? "level 1 over black, as without the file" : "level 1 over the picture");
        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << what;
        EXPECT_EQ(run.frames, missing.frames) << what;
        if (!c.reason) {
            EXPECT_EQ(run.err, "") << what;
            EXPECT_GT(coloured, 0) << what;
            continue;
        }
        // The file's line, then the level's own line for a picture that did not load.
        std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 2u) << what << ": " << shown(run.err);
        EXPECT_TRUE(matchesLine(lines[0], file, c.reason)) << what << ": " << shown(lines[0]);
        EXPECT_EQ(lines[1], missingLine) << what;
        // The starting area over black, and both screens as without the file, pixel for pixel.
        EXPECT_EQ(coloured, 0) << what;
        EXPECT_EQ(start.rgb, missing.shot("start.bmp").rgb) << what;
        EXPECT_EQ(run.shot("play.bmp").rgb, missing.shot("play.bmp").rgb) << what;
    }
}

TEST(BadPictures, AnUnreadableBackgroundIsReportedAtItsLevelWhichIsPlayedOverBlack)
{
    struct Case {
        int level;
        Damage damage;
        const char *reason;   // the file's own line before the level's; nullptr: none (missing)
    } cases[] = {{1, kMissing, nullptr},
                 {1, kEmpty, "0 bytes, shorter than the 54 bytes of the BMP headers"},
                 {1, kTruncated, "pixel data truncated: 76261 of 153600 bytes"},
                 {1, kHeaderOnly, "palette beyond the end of the file"},
                 {1, kWavAsBmp, "not a BMP file"},
                 {2, kMissing, nullptr}};
    for (const Case &c : cases) {
        std::string file = "gfx/b/background" + std::to_string(c.level) + ".bmp";
        std::string what = file + " " + c.damage.name;
        DataCopy data;
        apply(data, file, c.damage);
        // A first run finds the frames to look at; the second, the same game, saves them.
        GameRun first = playOn(data.path(), "quit-after=1");
        ASSERT_EQ(first.status, 0) << what << ": " << first.summary();
        size_t start = 0, over = 0;
        for (size_t i = 1; i < first.frames.size(); i++) {
            long state = num(first.frames[i], "GameState"), before = num(first.frames[i - 1], "GameState");
            if (state == 3 && before != 3 && num(first.frames[i], "level") == c.level)
                start = i;
            // A level-over frame of level 1 with the fewest particles drawn over it.
            if (state == 5 && before == 5 && c.level == 1 &&
                (!over || num(first.frames[i], "active_particles") < num(first.frames[over], "active_particles")))
                over = i;
        }
        ASSERT_GT(start, 0u) << what;
        std::ostringstream script;
        script << "f" << start + 1 << " shot start.bmp\n";
        if (over)
            script << "f" << over + 1 << " shot over.bmp\n";
        GameRun run = playOn(data.path(), "quit-after=1", script.str());
        report(what, run, "level " + std::to_string(c.level) + " played over black");
        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << what;
        // Once: the level is started once in this game.
        std::string own = c.reason ? file + ": " + c.reason + "\n" : "";
        EXPECT_EQ(run.err, own + "Couldn't load background picture " + file + "\n") << what;
        ASSERT_EQ(run.frames, first.frames) << what;

        // The start screen: the starting area over black, only the track and the two texts.
        Picture shot = run.shot("start.bmp");
        ASSERT_TRUE(shot.ok()) << what;
        EXPECT_EQ(colouredPixels(shot, {{112, 127}, {140, 155}}), 0) << what;
        if (over) {
            // The level-over screen over black: only its texts and the particles.
            Picture o = run.shot("over.bmp");
            ASSERT_TRUE(o.ok()) << what;
            EXPECT_LE(colouredPixels(o, {{112, 127}, {140, 155}, {160, 175}}),
                      num(run.frames[over], "active_particles")) << what;
        }
    }
}

TEST(BadPictures, AnUnreadableIconLeavesTheWindowWithoutOneAndChangesNothingElse)
{
    // The icon is read before the mode is set; the rest is the loading screen, the title and a
    // second of play, which must go frame for frame, sound for sound as on the good data.
    const std::string script = "f1 shot wait.bmp\nf60 shot title.bmp\n500 down space\n600 up space\n"
                               "2600 shot play.bmp\n3000 quit\n3300 quit\n";
    RunOptions o;
    o.script = script;
    GameRun good = runGame(o);
    ASSERT_EQ(good.status, 0) << good.summary();
    auto noChannels = [](std::vector<Record> sounds) {
        for (Record &r : sounds)
            if (r.count("call") && r.at("call") == "Mix_PlayChannelTimed")
                r.erase("result");
        return sounds;
    };
    struct Case {
        Damage damage;
        const char *reason;   // nullptr: nothing on standard error (a missing icon is no fault)
    } cases[] = {
        {kMissing, nullptr},
        {kEmpty, "0 bytes, shorter than the 54 bytes of the BMP headers"},
        {kTruncated, "pixel data truncated: ..."},
        {kHeaderOnly, "palette beyond the end of the file"},
        {kWavAsBmp, "not a BMP file"},
        {PICTURE("undersized (a valid 1x1 BMP)", 1, 1), "width 1 (expected 32)"},
        {BMP_FIELD("height 0x80000000", 22, 0x80000000u, 4), "height -2147483648 (expected 32)"},
        {kFifo, "unreadable: a FIFO"},
    };
    for (const Case &c : cases) {
        DataCopy data;
        apply(data, "gfx/icon.bmp", c.damage);
        o.dataDir = data.path();
        GameRun run = runGame(o);
        std::string what = std::string("gfx/icon.bmp ") + c.damage.name;
        bool same = run.frames == good.frames && noChannels(run.sounds) == noChannels(good.sounds);
        for (const char *shot : {"wait.bmp", "title.bmp", "play.bmp"})
            same = same && run.shot(shot).rgb == good.shot(shot).rgb;
        report(what, run, std::string("title and play as on good data: ") + (same ? "yes" : "no"));
        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << what;
        if (c.reason) {
            EXPECT_TRUE(matchesLine(run.err, "gfx/icon.bmp", c.reason)) << what << ": " << shown(run.err);
        } else {
            EXPECT_EQ(run.err, "") << what;
        }
        EXPECT_GT(run.frames.size(), 300u) << what;
        EXPECT_TRUE(same) << what;
    }
}

// ---------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------

TEST(BadSounds, UnreadableSoundsAreSilentAndOnlyTheIntroMusicSaysSo)
{
    const GameRun &good = reference();
    ASSERT_EQ(good.status, 0) << good.summary();
    struct Case {
        Damage damage;
        const char *effectReason, *musicReason;   // nullptr: not refused
        bool effectsLoad, musicLoads;             // whether SDL_mixer still reads them
    } cases[] = {
        {kMissing, nullptr, nullptr, false, false},
        {kEmpty, "not a RIFF WAVE file", "0 bytes, shorter than the 1084 bytes of a module's header", false, false},
        {kTruncated, "chunk at byte 36 runs ...", "samples of ...", false, false},
        {{"a BMP under the sound's name", false, bmpUnderSoundName}, "not a RIFF WAVE file",
         "no module signature at byte 1080", false, false},
        {{"the other sound format (a MOD as .wav, a WAV as .mod)", false, otherSoundFormat}, "not a RIFF WAVE file",
         "no module signature at byte 1080", false, false},
        {{"undersized (a one-sample WAV, a module of one empty pattern)", false, tinySound}, nullptr, nullptr, true,
         true},
    };
    for (const Case &c : cases) {
        DataCopy data;
        for (const char *file : kEffects)
            apply(data, file, c.damage);
        for (const char *file : kMusic)
            apply(data, file, c.damage);
        GameRun run = playOn(data.path(), kGame);
        std::string what = std::string("every sound ") + c.damage.name;

        std::ostringstream loads;
        int effectsLoaded = 0, musicLoaded = 0;
        for (const Record &r : run.soundCalls("Mix_LoadWAV_RW"))
            effectsLoaded += r.at("result") == "ok";
        for (const Record &r : run.soundCalls("Mix_LoadMUS"))
            musicLoaded += r.at("result") == "ok";
        loads << effectsLoaded << " of 7 effects loaded, " << musicLoaded << " of "
              << run.soundCalls("Mix_PlayMusic").size() << " music loads worked";
        report(what, run, loads.str());

        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        // One line per refused effect, then one per refused load of a music, in the good run's order.
        std::vector<std::string> lines = linesOf(run.err), expected;
        if (c.effectReason)
            expected.insert(expected.end(), std::begin(kEffects), std::end(kEffects));
        if (c.musicReason)
            for (const std::string &f : musicLoads(good))
                expected.push_back(f);
        ASSERT_EQ(lines.size(), expected.size()) << what << ": " << shown(run.err);
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_TRUE(matchesLine(lines[i], expected[i], i < 7 && c.effectReason ? c.effectReason : c.musicReason))
                << what << ": " << shown(lines[i]);
        // Sound plays no part in the game: it goes frame for frame as on the good data.
        EXPECT_EQ(run.frames, good.frames) << what;
        EXPECT_EQ(run.soundCalls("Mix_PlayChannelTimed").size(), good.soundCalls("Mix_PlayChannelTimed").size())
            << what;
        EXPECT_EQ(run.soundCalls("Mix_PlayMusic").size(), good.soundCalls("Mix_PlayMusic").size()) << what;
        EXPECT_EQ(effectsLoaded, c.effectsLoad ? 7 : 0) << what;
        // A refused effect never reaches the mixer; a missing one does, and fails there as it always did.
        EXPECT_EQ(run.soundCalls("Mix_LoadWAV_RW").size(), c.effectReason ? 0u : 7u) << what;
        for (const Record &r : run.soundCalls("Mix_PlayChannelTimed"))
            if (!c.effectsLoad) {
                EXPECT_EQ(r.at("file"), "-") << what;
                EXPECT_EQ(num(r, "result"), -1) << what;
            }
        size_t musicCalls = run.soundCalls("Mix_PlayMusic").size();
        EXPECT_EQ((size_t)musicLoaded, c.musicLoads ? musicCalls : 0) << what;
        if (c.musicLoads) {
            EXPECT_EQ(run.out, kWrapperLine) << what;
        } else {
            // The intro music's line, then SDL's error text without a line end of its own: for a
            // refused module, the file and the reason.
            std::string head = std::string(kWrapperLine) + kIntroLine;
            ASSERT_EQ(run.out.compare(0, head.size(), head), 0) << what << ": " << shown(run.out);
            std::string error = run.out.substr(head.size());
            EXPECT_FALSE(error.empty()) << what;
            EXPECT_EQ(error.find('\n'), std::string::npos) << what << ": " << shown(error);
            if (c.musicReason) {
                EXPECT_TRUE(matchesLine(error + "\n", kMusic[0], c.musicReason)) << what << ": " << shown(error);
            }
        }
    }
}

// Damages of every effect, fields of the ready WAV files: the format chunk at byte 12 (its
// length at 16, coding at 20, channels at 22, rate at 24, bits at 34), the data chunk at 36.
#define WAV_FIELD(name, at, value, width) BMP_FIELD(name, at, value, width)

TEST(BadSounds, EachKindOfDamageToTheEffectsIsRefusedAndTheGameGoesOnSilently)
{
    const GameRun &good = goodVisit();
    ASSERT_EQ(good.status, 0) << good.summary();
    ASSERT_FALSE(good.soundCalls("Mix_PlayChannelTimed").empty());
    struct Case {
        Damage damage;
        const char *reason;   // nullptr: accepted, every effect loads
    } cases[] = {
        // Rates 0 and 1 and no channels crashed SDL's conversion at start-up.
        {WAV_FIELD("sample rate 0", 24, 0, 4), "sample rate 0 Hz (expected 4000 to 96000)"},
        {WAV_FIELD("sample rate 1", 24, 1, 4), "sample rate 1 Hz (expected 4000 to 96000)"},
        {WAV_FIELD("sample rate 3999", 24, 3999, 4), "sample rate 3999 Hz (expected 4000 to 96000)"},
        {WAV_FIELD("sample rate 96001", 24, 96001, 4), "sample rate 96001 Hz (expected 4000 to 96000)"},
        {WAV_FIELD("sample rate 0xffffffff", 24, 0xffffffffu, 4), "sample rate 4294967295 Hz (expected 4000 to 96000)"},
        {WAV_FIELD("0 channels", 22, 0, 2), "0 channels (expected 1 or 2)"},
        {WAV_FIELD("3 channels", 22, 3, 2), "3 channels (expected 1 or 2)"},
        {WAV_FIELD("0 bits per sample", 34, 0, 2), "0 bits per sample (expected 8 or 16)"},
        {WAV_FIELD("24 bits per sample", 34, 24, 2), "24 bits per sample (expected 8 or 16)"},
        {WAV_FIELD("MS ADPCM coding", 20, 2, 2), "encoding 2 (expected 1, PCM)"},
        {WAV_FIELD("float coding", 20, 3, 2), "encoding 3 (expected 1, PCM)"},
        {WAV_FIELD("a format chunk of 14 bytes", 16, 14, 4), "format chunk of 14 bytes (expected 16 or more)"},
        {WAV_FIELD("a format chunk past the end", 16, 0x7fffffffu, 4), "chunk at byte 12 runs ..."},
        {Damage{"a data chunk 1000 bytes too long", false,
                [](const std::string &p) {
                    std::string s = readyBytes(p);
                    return patched(s, 40, (unsigned)(s.size() - 44 + 1000));
                }},
         "chunk at byte 36 runs 1000 bytes past the end of the file"},
        {WAV_FIELD("a data chunk of 0xffffffff bytes", 40, 0xffffffffu, 4), "chunk at byte 36 runs ..."},
        {CUT("cut in the RIFF header", 8), "not a RIFF WAVE file"},
        {CUT("cut in the format chunk", 20), "chunk at byte 12 runs 16 bytes past the end of the file"},
        {CUT("cut after the format chunk", 36), "no data chunk"},
        {WAV_FIELD("no format chunk", 12, 0x61746164u, 4), "no format chunk before the chunk at byte 12"},
        {kEmpty, "not a RIFF WAVE file"},
        {{"a module under the .wav name", false, otherSoundFormat}, "not a RIFF WAVE file"},
        {kFolder, "unreadable: a directory"},
        {kFifo, "unreadable: a FIFO"},
        {kDevice, "unreadable: a device"},
        {kLoop, "Too many levels of symbolic links"},
        // SDL's chunk reader fails on a chunk of no bytes anywhere up to the data, and reads the
        // pad byte after an odd chunk as the start of the next.
        {Damage{"an empty LIST chunk first", false, [](const std::string &p) { return withChunk(readyBytes(p), 12, "LIST", 0); }},
         "empty chunk at byte 12 (SDL's reader fails on it)"},
        {Damage{"an empty fact chunk first", false, [](const std::string &p) { return withChunk(readyBytes(p), 12, "fact", 0); }},
         "empty chunk at byte 12 (SDL's reader fails on it)"},
        {Damage{"an empty JUNK chunk before the data", false,
                [](const std::string &p) { return withChunk(readyBytes(p), 36, "JUNK", 0); }},
         "empty chunk at byte 36 (SDL's reader fails on it)"},
        {Damage{"an empty data chunk", false, [](const std::string &p) { return patched(readyBytes(p).substr(0, 44), 40, 0); }},
         "empty chunk at byte 36 (SDL's reader fails on it)"},
        {Damage{"an odd LIST chunk and its pad byte first", false,
                [](const std::string &p) { return withChunk(readyBytes(p), 12, "LIST", 5); }},
         "chunk at byte 12 of odd length 5: SDL reads its pad byte as the next chunk"},
        // The game reads at most 32 MiB of a file; a file beyond that is refused whole.
        {Damage{"10 GB, sparse, a good header first", false, nullptr,
                [](const std::string &full) {
                    std::ofstream(full, std::ios::binary) << wavBytes(1);
                    if (truncate(full.c_str(), (off_t)10 << 30) != 0)
                        perror(full.c_str());
                }},
         "10737418240 bytes, more than the 32 MiB the game reads of a data file"},
        // Five seconds at most: SDL_mixer keeps every effect whole, converted to 16-bit stereo.
        {Damage{"6 s at 4000 Hz, 8-bit mono", false, [](const std::string &) { return wavOf(1, 4000, 8, 24000); }},
         "sound of 24000 bytes, longer than the 5 s an effect may last (20000 bytes)"},
        {Damage{"5 s at 96000 Hz, 16-bit stereo, and one frame", false,
                [](const std::string &) { return wavOf(2, 96000, 16, 1920004); }},
         "sound of 1920004 bytes, longer than the 5 s an effect may last (1920000 bytes)"},
        {Damage{"5 s at 96000 Hz, 16-bit stereo (the largest accepted)", false,
                [](const std::string &) { return wavOf(2, 96000, 16, 1920000); }},
         nullptr},
        {Damage{"5 s at 4000 Hz, 8-bit mono", false, [](const std::string &) { return wavOf(1, 4000, 8, 20000); }}, nullptr},
        // Valid neighbours: the rate limits, and a LIST chunk before the format, which SDL skips.
        // (The game's own effects at 4000 Hz would last longer than an effect may: a second.)
        {Damage{"sample rate 4000", false, [](const std::string &) { return patched(wavBytes(4000), 24, 4000); }},
         nullptr},
        {WAV_FIELD("sample rate 96000", 24, 96000, 4), nullptr},
        {Damage{"a LIST chunk before the format", false,
                [](const std::string &p) {
                    std::string s = readyBytes(p), list = "LIST";
                    put32(list, 4);
                    list += "INFO";
                    return s.substr(0, 12) + list + s.substr(12);
                }},
         nullptr},
    };
    for (const Case &c : cases) {
        DataCopy data;
        for (const char *file : kEffects)
            apply(data, file, c.damage);
        GameRun run = visit(data.path());
        std::string what = std::string("every effect ") + c.damage.name;
        int loaded = 0;
        for (const Record &r : run.soundCalls("Mix_LoadWAV_RW"))
            loaded += r.at("result") == "ok";
        bool sameScreens = run.frames == good.frames && run.shot("play.bmp").rgb == good.shot("play.bmp").rgb;
        report(what, run, std::to_string(loaded) + " of 7 effects loaded; frames and screens as on good data: " +
                              (sameScreens ? "yes" : "no"));
        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << what;
        EXPECT_TRUE(sameScreens) << what;
        EXPECT_EQ(run.soundCalls("Mix_PlayChannelTimed").size(), good.soundCalls("Mix_PlayChannelTimed").size())
            << what;
        if (!c.reason) {
            EXPECT_EQ(run.err, "") << what;
            EXPECT_EQ(loaded, 7) << what;
            continue;
        }
        std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 7u) << what << ": " << shown(run.err);
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_TRUE(matchesLine(lines[i], kEffects[i], c.reason)) << what << ": " << shown(lines[i]);
        EXPECT_TRUE(run.soundCalls("Mix_LoadWAV_RW").empty()) << what;
        for (const Record &r : run.soundCalls("Mix_PlayChannelTimed"))
            EXPECT_EQ(r.at("file"), "-") << what;
    }
}

// Damages of every module: the sample records from byte 20 (30 bytes each: length, finetune,
// volume, loop start and loop length in big-endian words at 22, 24, 26 and 28), the song length
// at 950, the order table at 952, the signature at 1080.
std::string withBigEndian(std::string s, size_t at, unsigned v)
{
    s[at] = (char)(v >> 8);
    s[at + 1] = (char)(v & 0xff);
    return s;
}

TEST(BadSounds, EachKindOfDamageToTheModulesIsRefusedAndPlaysNothing)
{
    const GameRun &good = goodVisit();
    ASSERT_EQ(good.status, 0) << good.summary();
    std::vector<std::string> loads = musicLoads(good);
    ASSERT_GE(loads.size(), 3u);   // the intro, a game music, the intro again
    struct Case {
        Damage damage;
        const char *reason;   // nullptr: accepted, every music loads
    } cases[] = {
        {CUT("cut in the sample records", 500), "500 bytes, shorter than the 1084 bytes of a module's header"},
        {CUT("cut before the signature", 1083), "1083 bytes, shorter than the 1084 bytes of a module's header"},
        {CUT("cut after the header", 1084), "samples of ..."},
        {kTruncated, "samples of ..."},
        {Damage{"no signature", false, [](const std::string &p) {
                    std::string s = readyBytes(p);
                    return s.replace(1080, 4, "ABCD");
                }},
         "no module signature at byte 1080"},
        // Found by fuzzing: libmikmod takes a module whose title begins "ASYLUM Music Format" for
        // an ASYLUM file and reads past a table of its own; one marked "OCTA" (not a signature
        // libmikmod knows) went to other readers.
        {Damage{"a title marking it as an ASYLUM file", false, [](const std::string &p) {
                    std::string s = readyBytes(p);
                    return s.replace(0, 24, "ASYLUM Music Format V1.0");
                }},
         "marked as ASYLUM at byte 0"},
        {Damage{"a title marking it as a 669 file", false, [](const std::string &p) {
                    std::string s = readyBytes(p);
                    return s.replace(0, 2, "if");
                }},
         "marked as 669 at byte 0"},
        {Damage{"the signature OCTA", false, [](const std::string &p) {
                    std::string s = readyBytes(p);
                    return s.replace(1080, 4, "OCTA");
                }},
         "no module signature at byte 1080"},
        {BMP_FIELD("a song of 0 positions", 950, 0, 1), "song of 0 positions (expected 1 to 128)"},
        {BMP_FIELD("a song of 129 positions", 950, 129, 1), "song of 129 positions (expected 1 to 128)"},
        {BMP_FIELD("pattern 127 at position 0", 952, 127, 1), "position 0 plays pattern 127, the file holds ..."},
        {BMP_FIELD("pattern 255 in an unused position", 952 + 127, 255, 1),
         "position 127 plays pattern 255, the file holds ..."},
        {Damage{"a sample's loop past its end", false,
                [](const std::string &p) {
                    std::string s = withBigEndian(readyBytes(p), 42, 10);   // 10 words long
                    return withBigEndian(withBigEndian(s, 46, 8), 48, 4);   // loop of 4 words from 8
                }},
         "sample 1: loop of 8 bytes from 16 past its 20 bytes"},
        {Damage{"a sample of 0xffff words", false, [](const std::string &p) { return withBigEndian(readyBytes(p), 42, 0xffff); }},
         "samples of ..."},
        {kEmpty, "0 bytes, shorter than the 1084 bytes of a module's header"},
        {{"a WAV under the .mod name", false, otherSoundFormat}, "no module signature at byte 1080"},
        {kFolder, "unreadable: a directory"},
        {kFifo, "unreadable: a FIFO"},
        {kLoop, "Too many levels of symbolic links"},
        // libmikmod's player reads the order table, at a pattern break, at the position a jump
        // earlier on the row has set: past its end after a jump past the song (the read out of
        // bounds seen on the audio thread).
        {Damage{"a jump past the song, then a break, on one row", false,
                [](const std::string &p) { return withRowEffects(readyBytes(p), 0xb, -1, 0xd, 0); }},
         "position 0, row 0: a jump past the song (channel 1) before a pattern break (channel 2)"},
        // Under "10CH" a sample at volume 0x80 is read as 16-bit: twice the bytes.
        {Damage{"10 channels, a 16-bit sample of 2000 words, 4000 bytes of it", false,
                [](const std::string &) { return wideSampleModule(2000, 4000); }},
         "samples of 8000 bytes, the file has 6560 after its header"},
        // Valid neighbours: what the player itself keeps inside the song.
        {Damage{"a jump past the song alone (it ends the song)", false,
                [](const std::string &p) { return withRowEffects(readyBytes(p), 0xb, -1, 0, 0); }},
         nullptr},
        {Damage{"a break past the pattern's rows (the player cuts it to them)", false,
                [](const std::string &p) { return withRowEffects(readyBytes(p), 0xd, 0x99, 0, 0); }},
         nullptr},
        {Damage{"a break, then a jump past the song", false,
                [](const std::string &p) { return withRowEffects(readyBytes(p), 0xd, 0, 0xb, -1); }},
         nullptr},
        {Damage{"10 channels, a 16-bit sample of 2000 words, all 8000 bytes", false,
                [](const std::string &) { return wideSampleModule(2000, 8000); }},
         nullptr},
        // Valid neighbours: the smallest module, and the exact length with bytes after it.
        {{"a module of one empty pattern", false, tinySound}, nullptr},
        {Damage{"with bytes after the samples", false, [](const std::string &p) { return readyBytes(p) + "junk"; }},
         nullptr},
    };
    for (const Case &c : cases) {
        DataCopy data;
        for (const char *file : kMusic)
            apply(data, file, c.damage);
        GameRun run = visit(data.path());
        std::string what = std::string("every module ") + c.damage.name;
        int loaded = 0;
        for (const Record &r : run.soundCalls("Mix_LoadMUS"))
            loaded += r.at("result") == "ok";
        bool sameScreens = run.frames == good.frames && run.shot("play.bmp").rgb == good.shot("play.bmp").rgb;
        report(what, run, std::to_string(loaded) + " of " + std::to_string(loads.size()) +
                              " music loads worked; frames and screens as on good data: " + (sameScreens ? "yes" : "no"));
        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_TRUE(sameScreens) << what;
        EXPECT_EQ(run.soundCalls("Mix_PlayMusic").size(), loads.size()) << what;
        if (!c.reason) {
            EXPECT_EQ(run.out, kWrapperLine) << what;
            EXPECT_EQ(run.err, "") << what;
            EXPECT_EQ((size_t)loaded, loads.size()) << what;
            continue;
        }
        // Every load refused, in the good run's order; a refused module never reaches the mixer.
        std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), loads.size()) << what << ": " << shown(run.err);
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_TRUE(matchesLine(lines[i], loads[i], c.reason)) << what << ": " << shown(lines[i]);
        EXPECT_TRUE(run.soundCalls("Mix_LoadMUS").empty()) << what;
        for (const Record &r : run.soundCalls("Mix_PlayMusic"))
            EXPECT_EQ(r.at("file"), "-") << what;
        // Each time the intro music is asked for: its line, then the file and the reason as SDL's
        // error text, without a line end.
        std::string out = kWrapperLine;
        for (const std::string &f : loads)
            if (f == kMusic[0])
                out += kIntroLine + lines[0].substr(0, lines[0].size() - 1);
        EXPECT_EQ(run.out, out) << what;
    }
}

TEST(BadSounds, AnEffectTheMixerRefusesAfterTheCheckIsNamedWithTheMixersReason)
{
    // A RIFF header whose length field reads "WAVE": SDL takes it for a header without a length
    // and reads its chunks from byte 8, whose length is the words "fmt " (500 MB and more), and
    // the read fails. The check reads the file as RIFF says and passes it.
    const GameRun &good = goodVisit();
    ASSERT_EQ(good.status, 0) << good.summary();
    DataCopy data;
    for (const char *file : kEffects)
        data.write(file, readyBytes(file).replace(4, 4, "WAVE"));
    GameRun run = visit(data.path());
    report("every effect with WAVE for its RIFF length", run, "SDL_mixer refuses them after the check");
    EXPECT_EQ(run.status, 0) << run.summary();
    EXPECT_EQ(run.out, kWrapperLine);
    std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 7u) << shown(run.err);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(lines[i], std::string(kEffects[i]) + ": Error reading from datastream\n");
    std::vector<Record> loads = run.soundCalls("Mix_LoadWAV_RW");
    ASSERT_EQ(loads.size(), 7u);
    for (const Record &r : loads)
        EXPECT_EQ(r.at("result"), "null") << r.at("file");
    EXPECT_EQ(run.frames, good.frames);
}

// ---------------------------------------------------------------------------------------------
// Files exchanged behind the game's back
// ---------------------------------------------------------------------------------------------

TEST(BadData, AFileExchangedRightAfterTheGameOpenedItIsNeverDecodedAndNothingBlocks)
{
    // Each data file is exchanged, the moment the game has opened it, for a hostile one (every
    // effect for one of no channels, which crashed SDL's conversion) or a FIFO (every picture
    // and module, on which an open blocks), and put back when the game opens the next file: as
    // a race won each time between the check and a second open of the path. The game decodes
    // only what it read through its one descriptor: it goes as on the good data.
    const GameRun &good = goodVisit();
    ASSERT_EQ(good.status, 0) << good.summary();
    DataCopy data;
    std::vector<std::string> files;
    for (const char *file : kPictures)
        files.push_back(file);
    files.push_back(DATA_ICON);
    files.push_back("gfx/b/background1.bmp");
    for (const char *file : kMusic)
        files.push_back(file);
    std::string list;
    for (const std::string &f : files) {
        mkfifo((data.path() + "/" + f + ".swap").c_str(), 0644);
        list += f + " ";
    }
    for (const char *file : kEffects) {
        data.write(std::string(file) + ".swap", patched(readyBytes(file), 22, 0, 2));
        files.push_back(file);
        list += std::string(file) + " ";
    }
    RunOptions o;
    o.dataDir = data.path();
    o.script = kVisit;
    std::string log = data.path() + "/swaps.txt";
    o.env = {std::string("LD_PRELOAD=") + PAX_SWAP_LIB + ":" + PAX_HARNESS_LIB, "PAX_SWAP=" + list,
             "PAX_SWAP_LOG=" + log};
    GameRun run = runGame(o);
    std::ifstream in(log);
    std::string line, swapped;
    while (std::getline(in, line))
        swapped += line + " ";
    report("every file exchanged for a hostile one or a FIFO once opened", run, "swaps: " + swapped);
    // Every file the game reads was exchanged (the game music of the visit among the modules).
    for (const std::string &f : files) {
        bool read = f.rfind("sound/", 0) != 0 || f.substr(f.size() - 4) == ".wav";
        for (const Record &r : good.soundCalls("Mix_LoadMUS"))
            read = read || r.at("file") == f;
        if (read) {
            EXPECT_NE(swapped.find(f + " "), std::string::npos) << f << " was not exchanged: " << swapped;
        }
    }
    EXPECT_TRUE(run.exited) << run.summary();
    EXPECT_EQ(run.status, 0) << run.summary();
    EXPECT_EQ(run.out, kWrapperLine);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.frames, good.frames);
    EXPECT_EQ(run.shot("play.bmp").rgb, good.shot("play.bmp").rgb);
    EXPECT_EQ(run.sounds, good.sounds);
}

// ---------------------------------------------------------------------------------------------
// Files nobody may read, and no display
// ---------------------------------------------------------------------------------------------

// What a run gave, carried out of a child process.
struct Outcome {
    int status = -1;
    size_t frames = 0;
    std::string out, err;
    bool blackStart = false;
};

// Runs the visit as the user nobody (the suite runs as root, who may read anything), on a copy
// in which `file` holds its good bytes with mode 000. "" when it ran; otherwise why it could not.
std::string visitAsNobody(const std::string &file, Outcome &outcome)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (access((readyFolder() + "/paxteron").c_str(), X_OK) != 0 ||
            access((readyFolder() + "/" + file).c_str(), R_OK) != 0)
            _exit(4);
        std::string text;
        {
            DataCopy data;
            data.write(file, readyBytes(file));
            chmod((data.path() + "/" + file).c_str(), 0);
            GameRun run = visit(data.path());
            Picture start = run.shot("start.bmp");
            bool black = start.ok() && colouredPixels(start, {{112, 127}, {140, 155}}) == 0;
            std::ostringstream s;
            s << run.status << ' ' << run.frames.size() << ' ' << black << ' ' << run.out.size() << ' ' << run.err.size()
              << ' ' << run.out << run.err;
            text = s.str();
        }
        ssize_t unused = write(pipeEnds[1], text.data(), text.size());
        (void)unused;
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return "cannot run the game as the user nobody (uid 65534) here";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
        return "the build's ready folder is not readable by the user nobody";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the run as nobody failed";
    std::istringstream in(text);
    size_t outSize, errSize;
    in >> outcome.status >> outcome.frames >> outcome.blackStart >> outSize >> errSize;
    in.get();
    outcome.out.resize(outSize);
    outcome.err.resize(errSize);
    in.read(&outcome.out[0], (std::streamsize)outSize);
    in.read(&outcome.err[0], (std::streamsize)errSize);
    return "";
}

TEST(BadData, AFileNobodyMayReadIsRefusedLikeAnyOther)
{
    const std::string intro = kMusic[0], refusedIntro = kIntroLine + intro + ": Permission denied";
    struct Case {
        const char *file;
        int status;
        std::string err, out;
        bool blackStart;
    } cases[] = {
        {"gfx/atom.bmp", 255, "gfx/atom.bmp: Permission denied\n", kWrapperLine, false},
        {"gfx/b/background1.bmp", 0,
         "gfx/b/background1.bmp: Permission denied\nCouldn't load background picture gfx/b/background1.bmp\n",
         kWrapperLine, true},
        {"sound/blip1.wav", 0, "sound/blip1.wav: Permission denied\n", kWrapperLine, false},
        // The intro music is asked for twice in the visit: at start-up and back at the title.
        {kMusic[0], 0, intro + ": Permission denied\n" + intro + ": Permission denied\n",
         kWrapperLine + refusedIntro + refusedIntro, false},
    };
    for (const Case &c : cases) {
        Outcome o;
        std::string failed = visitAsNobody(c.file, o);
        if (failed.rfind("the run", 0) == 0)
            FAIL() << c.file << ": " << failed;
        if (!failed.empty())
            GTEST_SKIP() << failed;
        printf("baddata: %s mode 000, read by nobody | exit %d | stderr: %s%s\n", c.file, o.status, shown(o.err).c_str(),
               c.blackStart ? " | level 1 over black" : "");
        EXPECT_EQ(o.status, c.status) << c.file;
        EXPECT_EQ(o.err, c.err) << c.file;
        EXPECT_EQ(o.out, c.out) << c.file;
        EXPECT_EQ(o.frames, c.status == 255 ? 1u : goodVisit().frames.size()) << c.file;
        if (c.blackStart) {
            EXPECT_TRUE(o.blackStart) << c.file;
        }
    }
}

TEST(BadData, NoDisplayEndsStartUpWithMinusOneAndSdlsReason)
{
    // The X11 driver without a server to talk to.
    RunOptions o;
    o.env = {"SDL_VIDEODRIVER=x11", "DISPLAY"};
    GameRun run = runGame(o);
    report("no display (SDL_VIDEODRIVER=x11, no DISPLAY)", run, "nothing drawn");
    EXPECT_EQ(run.status, 255) << run.summary();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Couldn't open the display: No available video device\n");
    EXPECT_TRUE(run.frames.empty());
}

} // namespace
