// baddata_test.cpp — the real paxteron with damaged data: every picture (the window's icon too)
// and every sound missing, empty, truncated, undersized or in another format than its name says.
//
// Each case runs the game under the harness on a scratch copy of the ready folder in which the
// files are damaged, and checks what the game promises for it: a fixed picture that cannot be
// read ends start-up with -1 (exit status 255) after at most the loading screen; a level's
// background that cannot be read is reported with one line on standard error and the level is
// played over black; a sound that cannot be read is silent, and only the intro music says so; an
// icon that cannot be read leaves the window without one.
// Nothing else may change: with damaged sounds or undersized pictures a whole game (the test
// player wins level 1 and loses level 2) goes frame for frame as on the good data. Every case
// prints one line of what it gave ("baddata: ..."), from which the troubleshooting table is made.
// In the sanitizer build the same cases run the sanitized binary.

#include "runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

const char kWrapperLine[] = "Wrapper SDL_SetVideoMode!\n";
const char kIntroLine[] = "Couldn't load intro music\n";
const char *const kPictures[] = {"gfx/ravodiduz_16x16.bmp", "gfx/atom.bmp", "gfx/logo.bmp", "gfx/text.bmp",
                                 "gfx/boss.bmp", "gfx/fire.bmp", "gfx/farmgirl.bmp"};
const char *const kEffects[] = {"sound/blip1.wav", "sound/fill.wav", "sound/pop.wav", "sound/whirly.wav",
                                "sound/excellnt.wav", "sound/evil_laugh.wav", "sound/playerdeath.wav"};
const char *const kMusic[] = {"sound/dov_-_no-mercy.mod", "sound/beyond_music.mod", "sound/spacedeb.mod",
                              "sound/enigma.mod", "sound/stardstm.mod", "sound/elysium.mod",
                              "sound/2unlimit.mod", "sound/cream_of_the_earth.mod", "sound/aurora.mod",
                              "sound/annamull.mod"};
const char kFont[] = "gfx/ravodiduz_16x16.bmp";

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
void put16(std::string &s, unsigned v) { s += (char)(v & 0xff), s += (char)(v >> 8 & 0xff); }
void put32(std::string &s, unsigned v) { put16(s, v & 0xffff), put16(s, v >> 16); }

// A w x h 24-bit BMP picture of one colour, written byte by byte (little-endian fields).
std::string bmpBytes(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    int row = (w * 3 + 3) / 4 * 4;
    std::string s = "BM";
    put32(s, 54 + row * h);
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, (unsigned)w);
    put32(s, (unsigned)h);
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, (unsigned)(row * h));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++)
            s += (char)b, s += (char)g, s += (char)r;
        s.append((size_t)(row - w * 3), '\0');
    }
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

// One kind of damage, applied to a file of the scratch copy.
struct Damage {
    const char *name;
    bool missing;      // the file is removed; otherwise it gets bytes(path)
    std::string (*bytes)(const std::string &path);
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
    if (d.missing)
        data.remove(path);
    else
        data.write(path, d.bytes(path));
}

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

// The states of a run, one entry per stretch of frames in one state.
std::string timeline(const GameRun &run)
{
    std::ostringstream s;
    long last = -1;
    for (const Record &f : run.frames) {
        long state = num(f, "GameState");
        if (state != last)
            s << (last < 0 ? "" : " ") << state;
        last = state;
    }
    return s.str();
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

// ---------------------------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------------------------

TEST(BadPictures, AnUnreadablePictureEndsStartUpWithMinusOne)
{
    const Damage damages[] = {kMissing, kEmpty, kTruncated, kHeaderOnly, kWavAsBmp};
    for (const char *file : kPictures) {
        for (const Damage &d : damages) {
            DataCopy data;
            apply(data, file, d);
            RunOptions o;
            o.dataDir = data.path();
            o.script = "f1 shot wait.bmp\n";
            GameRun run = runGame(o);
            std::string what = std::string(file) + " " + d.name;
            report(what, run, run.frames.empty() ? "nothing drawn" : "PLEASE WAIT shown");
            EXPECT_TRUE(run.exited) << what << ": " << run.summary();
            EXPECT_EQ(run.status, 255) << what << ": " << run.summary();
            EXPECT_EQ(run.out, kWrapperLine) << what;
            EXPECT_EQ(run.err, "") << what;
            // The font comes first: without it nothing is drawn; after it, the loading screen.
            bool font = !strcmp(file, kFont);
            ASSERT_EQ(run.frames.size(), font ? 0u : 1u) << what;
            if (!font) {
                EXPECT_TRUE(showsText(run.shot("wait.bmp"), gamePicture(kFont), 48, 112, "PLEASE WAIT..."))
                    << what;
            }
            // It stopped before the music and without the shut-down.
            EXPECT_TRUE(run.soundCalls("Mix_LoadMUS").empty()) << what;
            EXPECT_TRUE(run.soundCalls("Mix_CloseAudio").empty()) << what;
        }
    }
}

TEST(BadPictures, UndersizedPicturesChangeNothingButThePicture)
{
    // Every picture, the backgrounds too, replaced by a tiny one: the blits from outside it are
    // clipped, the level-over pan stays on its first row, and the game goes on exactly as it does
    // on the good data.
    const GameRun &good = reference();
    ASSERT_EQ(good.status, 0) << good.summary();
    for (int size : {10, 1}) {
        DataCopy data;
        for (const char *file : kPictures)
            data.write(file, bmpBytes(size, size, 200, 60, 220));
        for (int n = 1; n <= 10; n++)
            data.write("gfx/b/background" + std::to_string(n) + ".bmp", bmpBytes(size, size, 60, 220, 90));
        GameRun run = playOn(data.path(), kGame);
        std::string what = "every picture " + std::to_string(size) + "x" + std::to_string(size);
        // The pan follows the picture's height; everything else must match the good run.
        auto withoutPan = [](std::vector<Record> frames) {
            for (Record &f : frames)
                f.erase("backy");
            return frames;
        };
        bool same = withoutPan(run.frames) == withoutPan(good.frames);
        report(what, run, std::string("whole game as on good data: ") + (same ? "yes" : "no"));
        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << what;
        EXPECT_EQ(run.err, "") << what;
        EXPECT_EQ(timeline(run), timeline(good)) << what;
        EXPECT_TRUE(same) << what;
        long overFrames = 0;
        for (const Record &f : run.frames)
            if (num(f, "GameState") == 5) {
                overFrames++;
                ASSERT_LE(std::abs(std::stod(f.at("backy"))), 0.5) << what << " frame " << f.at("frame");
            }
        EXPECT_GT(overFrames, 600) << what;
    }
}

TEST(BadPictures, AnUnreadableBackgroundIsReportedAtItsLevelWhichIsPlayedOverBlack)
{
    struct Case {
        int level;
        Damage damage;
    } cases[] = {{1, kMissing}, {1, kEmpty}, {1, kTruncated}, {1, kHeaderOnly}, {1, kWavAsBmp}, {2, kMissing}};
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
        // One line, once: the level is started once in this game.
        EXPECT_EQ(run.err, "Couldn't load background picture " + file + "\n") << what;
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
    const Damage oneByOne = {"undersized (a valid 1x1 BMP)", false,
                             [](const std::string &) { return bmpBytes(1, 1, 200, 60, 220); }};
    const Damage damages[] = {kMissing, kEmpty, kTruncated, kHeaderOnly, kWavAsBmp, oneByOne};
    for (const Damage &d : damages) {
        DataCopy data;
        apply(data, "gfx/icon.bmp", d);
        o.dataDir = data.path();
        GameRun run = runGame(o);
        std::string what = std::string("gfx/icon.bmp ") + d.name;
        bool same = run.frames == good.frames && noChannels(run.sounds) == noChannels(good.sounds);
        for (const char *shot : {"wait.bmp", "title.bmp", "play.bmp"})
            same = same && run.shot(shot).rgb == good.shot(shot).rgb;
        report(what, run, std::string("title and play as on good data: ") + (same ? "yes" : "no"));
        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << what;
        EXPECT_EQ(run.err, "") << what;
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
        bool effectsLoad, musicLoads;   // whether SDL_mixer still reads them
    } cases[] = {
        {kMissing, false, false},
        {kEmpty, false, false},
        {kTruncated, false, false},
        {{"a BMP under the sound's name", false, bmpUnderSoundName}, false, false},
        {{"the other sound format (a MOD as .wav, a WAV as .mod)", false, otherSoundFormat}, false, true},
        {{"undersized (a one-sample WAV, a module of one empty pattern)", false, tinySound}, true, true},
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
              << run.soundCalls("Mix_LoadMUS").size() << " music loads worked";
        report(what, run, loads.str());

        EXPECT_EQ(run.status, 0) << what << ": " << run.summary();
        EXPECT_EQ(run.err, "") << what;
        // Sound plays no part in the game: it goes frame for frame as on the good data.
        EXPECT_EQ(run.frames, good.frames) << what;
        EXPECT_EQ(run.soundCalls("Mix_PlayChannelTimed").size(), good.soundCalls("Mix_PlayChannelTimed").size())
            << what;
        EXPECT_EQ(effectsLoaded, c.effectsLoad ? 7 : 0) << what;
        for (const Record &r : run.soundCalls("Mix_PlayChannelTimed"))
            if (!c.effectsLoad) {
                EXPECT_EQ(r.at("file"), "-") << what;
                EXPECT_EQ(num(r, "result"), -1) << what;
            }
        size_t musicCalls = run.soundCalls("Mix_LoadMUS").size();
        EXPECT_EQ((size_t)musicLoaded, c.musicLoads ? musicCalls : 0) << what;
        if (c.musicLoads) {
            EXPECT_EQ(run.out, kWrapperLine) << what;
        } else {
            // The intro music's line, then SDL's error text without a line end of its own.
            std::string head = std::string(kWrapperLine) + kIntroLine;
            ASSERT_EQ(run.out.compare(0, head.size(), head), 0) << what << ": " << shown(run.out);
            std::string error = run.out.substr(head.size());
            EXPECT_FALSE(error.empty()) << what;
            EXPECT_EQ(error.find('\n'), std::string::npos) << what << ": " << shown(error);
        }
    }
}

} // namespace
