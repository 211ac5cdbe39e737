// sounds_test.cpp — the generated sound: the WAV and MOD writers round-trip through SDL_mixer
// (the same library the game plays them with), every effect and module under sound/ loads
// and keeps its limits, the modules loop as whole songs, and the generator is deterministic.
// Runs in the ready folder with SDL's dummy audio driver.

#include "formats/mod.h"
#include "formats/wav.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// The effects and modules as the game names them.
static const char *const EFFECT_FILES[] = {
    "sound/blip1.wav",    "sound/fill.wav",       "sound/pop.wav",         "sound/whirly.wav",
    "sound/excellnt.wav", "sound/evil_laugh.wav", "sound/playerdeath.wav",
};
static const char *const MODULE_FILES[] = {
    "sound/dov_-_no-mercy.mod", "sound/beyond_music.mod", "sound/spacedeb.mod",
    "sound/enigma.mod",         "sound/stardstm.mod",     "sound/elysium.mod",
    "sound/2unlimit.mod",       "sound/cream_of_the_earth.mod", "sound/aurora.mod",
    "sound/annamull.mod",
};

// A whole file's bytes; empty when it cannot be read.
static std::vector<uint8_t> readFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}

// A fresh temporary folder.
static std::string tempFolder()
{
    char name[] = "/tmp/paxsound.XXXXXX";
    return mkdtemp(name) ? std::string(name) : std::string();
}

// The audio device opened as the game opens it (16-bit stereo at 22050 Hz), in host byte
// order so that decoded chunks can be read as int16_t.
class Mixer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SDL_Init(SDL_INIT_AUDIO);
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite()
    {
        Mix_CloseAudio();
        SDL_Quit();
    }
};

// --- The WAV writer ------------------------------------------------------------------------

TEST(WavWriter, WritesEveryFieldLittleEndian)
{
    std::vector<uint8_t> b = wavBytes({0x1234, -2}, 22050, 1);
    ASSERT_EQ(b.size(), 48u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    const uint8_t riffSize[4] = {40, 0, 0, 0}, rate[4] = {0x22, 0x56, 0, 0};
    const uint8_t byteRate[4] = {0x44, 0xAC, 0, 0}, dataSize[4] = {4, 0, 0, 0};
    EXPECT_EQ(0, memcmp(&b[4], riffSize, 4));
    EXPECT_EQ(0, memcmp(&b[24], rate, 4));
    EXPECT_EQ(0, memcmp(&b[28], byteRate, 4));
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(0, memcmp(&b[40], dataSize, 4));
    const uint8_t samples[4] = {0x34, 0x12, 0xFE, 0xFF};
    EXPECT_EQ(0, memcmp(&b[44], samples, 4));
}

TEST_F(Mixer, WrittenWavLoadsWithItsRateChannelsAndSamples)
{
    const struct {
        int rate, channels;
    } cases[] = {{22050, 1}, {22050, 2}, {11025, 1}};
    std::string dir = tempFolder();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channel(s)");
        const int frames = 500;
        std::vector<int16_t> s(frames * c.channels);
        for (size_t i = 0; i < s.size(); i++)
            s[i] = int16_t(int(i * 7919 % 60001) - 30000);
        std::string path = dir + "/t.wav";
        ASSERT_TRUE(writeWav(path, s, c.rate, c.channels));
        Mix_Chunk *chunk = Mix_LoadWAV(path.c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        // The mixer holds stereo frames at its own rate: half the rate gives twice the frames.
        int expectFrames = frames * 22050 / c.rate;
        EXPECT_EQ(int(chunk->alen), expectFrames * 4);
        if (c.rate == 22050 && int(chunk->alen) == expectFrames * 4) {
            const int16_t *d = reinterpret_cast<const int16_t *>(chunk->abuf);
            int wrong = 0;
            for (int f = 0; f < frames; f++)
                for (int ch = 0; ch < 2; ch++)
                    wrong += d[f * 2 + ch] != s[f * c.channels + (c.channels == 2 ? ch : 0)];
            EXPECT_EQ(wrong, 0);
        }
        Mix_FreeChunk(chunk);
        remove(path.c_str());
    }
    rmdir(dir.c_str());
}

// --- The MOD writer ------------------------------------------------------------------------

TEST(ModWriter, LaysOutTheProTrackerHeaderPatternsAndSamples)
{
    Module m;
    m.title = "test";
    m.samples[0].name = "square";
    m.samples[0].data.assign(1000, 5);
    m.samples[0].volume = 48;
    m.samples[0].finetune = -1;
    m.samples[0].loopStart = 200;
    m.samples[0].loopLength = 400;
    m.patterns.resize(2);
    m.patterns[1].cell[0][0] = {amigaPeriod(0), 17, 0xC, 0x20};
    m.patterns[1].cell[63][3] = {amigaPeriod(35), 1, 0xF, 0x7D};
    m.order = {1, 0, 1};
    std::vector<uint8_t> b = modBytes(m);
    ASSERT_EQ(b.size(), 1084u + 2 * 1024 + 1000);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "test");
    // Sample 1's record: length 500 words, finetune -1 as a nibble, volume, loop 100 + 200 words.
    const uint8_t record[8] = {0x01, 0xF4, 0x0F, 48, 0x00, 100, 0x00, 200};
    EXPECT_EQ(0, memcmp(&b[20 + 22], record, 8));
    // An empty slot has no length and the one-word "no loop".
    const uint8_t empty[8] = {0, 0, 0, 64, 0, 0, 0, 1};
    EXPECT_EQ(0, memcmp(&b[50 + 22], empty, 8));
    EXPECT_EQ(b[950], 3);
    EXPECT_EQ(b[952], 1);
    EXPECT_EQ(b[953], 0);
    EXPECT_EQ(b[954], 1);
    EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
    // Pattern 1, row 0, channel 0: sample 17 splits into the two nibbles, period 856 = 0x358.
    const uint8_t cell[4] = {0x13, 0x58, 0x1C, 0x20};
    EXPECT_EQ(0, memcmp(&b[1084 + 1024], cell, 4));
    const uint8_t last[4] = {0x00, 113, 0x1F, 0x7D};
    EXPECT_EQ(0, memcmp(&b[1084 + 1024 + 63 * 16 + 12], last, 4));
    EXPECT_EQ(b[1084 + 2048], 5);
}

// Everything the mixer hands to the device while the capture runs.
static std::vector<int16_t> captured;

// The mixer's post-mix hook: keeps the mixed output.
static void capture(void *, Uint8 *stream, int len)
{
    const int16_t *s = reinterpret_cast<const int16_t *>(stream);
    captured.insert(captured.end(), s, s + len / 2);
}

TEST_F(Mixer, WrittenModulePlaysItsNoteAtThePeriodsPitchAndVolume)
{
    // A looped square wave of 32 bytes per cycle: it sounds at 3546895 / period / 32 Hz.
    const struct {
        int note, volume;
    } cases[] = {{24, 64}, {12, 64}, {21, 0}};
    std::string dir = tempFolder();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "note " << c.note << ", volume " << c.volume);
        Module m;
        m.samples[0].data.resize(256);
        for (int i = 0; i < 256; i++)
            m.samples[0].data[i] = int8_t((i % 32) < 16 ? 100 : -100);
        m.samples[0].volume = c.volume;
        m.samples[0].loopStart = 0;
        m.samples[0].loopLength = 256;
        m.patterns.resize(1);
        m.patterns[0].cell[0][0] = {amigaPeriod(c.note), 1, 0, 0};
        m.order = {0};
        std::string path = dir + "/t.mod";
        ASSERT_TRUE(writeMod(path, m));
        Mix_Music *music = Mix_LoadMUS(path.c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        SDL_LockAudio();
        captured.clear();
        SDL_UnlockAudio();
        Mix_SetPostMix(capture, nullptr);
        Mix_PlayMusic(music, 0);
        SDL_Delay(500);
        Mix_HaltMusic();
        Mix_SetPostMix(nullptr, nullptr);
        SDL_LockAudio();
        std::vector<int16_t> left;
        for (size_t i = 0; i < captured.size(); i += 2)
            left.push_back(captured[i]);
        SDL_UnlockAudio();
        Mix_FreeMusic(music);
        // Measure after the first 100 ms: crossings upwards through zero give the pitch.
        size_t from = 2205;
        ASSERT_GT(left.size(), from + 4410);
        double energy = 0;
        int rises = 0, first = -1, lastRise = -1;
        for (size_t i = from; i < left.size(); i++) {
            energy += double(left[i]) * left[i];
            if (left[i - 1] < 0 && left[i] >= 0) {
                if (first < 0)
                    first = int(i);
                lastRise = int(i);
                rises++;
            }
        }
        double rms = sqrt(energy / double(left.size() - from));
        if (c.volume == 0) {
            EXPECT_LT(rms, 30.0);
            continue;
        }
        EXPECT_GT(rms, 1000.0);
        ASSERT_GT(rises, 10);
        double hz = (rises - 1) * 22050.0 / (lastRise - first);
        double expect = 3546895.0 / amigaPeriod(c.note) / 32;
        EXPECT_NEAR(hz, expect, expect * 0.02);
    }
    remove((dir + "/t.mod").c_str());
    rmdir(dir.c_str());
}

// --- The generated files -------------------------------------------------------------------

TEST_F(Mixer, EveryEffectLoadsAndKeepsItsLengthPeakAndQuietEdges)
{
    const struct {
        const char *file;
        double minSeconds, maxSeconds;
    } limits[] = {
        {EFFECT_FILES[0], 0.02, 0.08}, {EFFECT_FILES[1], 0.5, 1.0}, {EFFECT_FILES[2], 0.03, 0.15},
        {EFFECT_FILES[3], 0.55, 0.85}, {EFFECT_FILES[4], 1.0, 1.5}, {EFFECT_FILES[5], 1.5, 2.0},
        {EFFECT_FILES[6], 0.15, 0.6},
    };
    for (const auto &e : limits) {
        SCOPED_TRACE(e.file);
        Mix_Chunk *chunk = Mix_LoadWAV(e.file);
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        const int16_t *d = reinterpret_cast<const int16_t *>(chunk->abuf);
        int n = int(chunk->alen / 2), frames = n / 2;
        EXPECT_GE(frames / 22050.0, e.minSeconds);
        EXPECT_LE(frames / 22050.0, e.maxSeconds);
        int peak = 0;
        for (int i = 0; i < n; i++)
            peak = std::max(peak, abs(int(d[i])));
        // Near full scale (above -3 dBFS) but never at it.
        EXPECT_GT(peak, 23197);
        EXPECT_LT(peak, 32000);
        // Both edges are faded from and to silence: the first and last four frames stay within
        // 3 % of full scale, so neither start nor end clicks.
        int edge = 0;
        for (int i = 0; i < 8 && i < n; i++)
            edge = std::max({edge, abs(int(d[i])), abs(int(d[n - 1 - i]))});
        EXPECT_LT(edge, 1000);
        Mix_FreeChunk(chunk);
    }
}

TEST_F(Mixer, EveryModuleLoads)
{
    for (const char *file : MODULE_FILES) {
        Mix_Music *m = Mix_LoadMUS(file);
        EXPECT_NE(m, nullptr) << file << ": " << Mix_GetError();
        Mix_FreeMusic(m);
    }
}

// What a module file says about its song, read straight from its bytes.
struct SongFacts {
    bool valid = false;
    bool jumps = false;          // a position jump (B) or pattern break (D) somewhere
    int speed = 0, bpm = 0;      // set on the first row
    double seconds = 0;          // playing time of the order list, once through
    int distinctPatterns = 0;    // patterns of different content among those played
    bool samplesFit = true;      // every sample's loop lies inside its data
};

// Reads a module's header and the patterns its order list plays.
static SongFacts readSong(const std::vector<uint8_t> &b)
{
    SongFacts s;
    if (b.size() < 1084 || std::string(b.begin() + 1080, b.begin() + 1084) != "M.K.")
        return s;
    int length = b[950], highest = 0;
    for (int i = 0; i < 128; i++)
        highest = std::max(highest, int(b[952 + i]));
    size_t samplesAt = 1084 + size_t(highest + 1) * 1024, sampleBytes = 0;
    for (int i = 0; i < 31; i++) {
        const uint8_t *r = &b[20 + 30 * i + 22];
        size_t len = size_t(r[0] << 8 | r[1]) * 2, ls = size_t(r[4] << 8 | r[5]) * 2,
               ll = size_t(r[6] << 8 | r[7]) * 2;
        sampleBytes += len;
        if (ll > 2 && ls + ll > len)
            s.samplesFit = false;
    }
    if (length < 1 || length > 128 || b.size() != samplesAt + sampleBytes)
        return s;
    s.valid = true;
    int speed = 6, bpm = 125;
    std::set<std::vector<uint8_t>> seen;
    for (int o = 0; o < length; o++) {
        const uint8_t *p = &b[1084 + size_t(b[952 + o]) * 1024];
        seen.insert(std::vector<uint8_t>(p, p + 1024));
        for (int r = 0; r < 64; r++) {
            for (int c = 0; c < 4; c++) {
                int effect = p[r * 16 + c * 4 + 2] & 0x0F, param = p[r * 16 + c * 4 + 3];
                if (effect == 0xB || effect == 0xD)
                    s.jumps = true;
                if (effect == 0xF && param > 0 && param < 32)
                    speed = param;
                else if (effect == 0xF && param >= 32)
                    bpm = param;
            }
            if (o == 0 && r == 0) {
                s.speed = speed;
                s.bpm = bpm;
            }
            s.seconds += speed * 2.5 / bpm;
        }
    }
    s.distinctPatterns = int(seen.size());
    return s;
}

TEST(Modules, EachPlaysAnArrangedMinuteAndLoopsAsAWhole)
{
    for (const char *file : MODULE_FILES) {
        SCOPED_TRACE(file);
        SongFacts s = readSong(readFile(file));
        ASSERT_TRUE(s.valid);
        EXPECT_TRUE(s.samplesFit);
        // No jump or break: the song always runs to the end of its order list and starts over.
        EXPECT_FALSE(s.jumps);
        // The tempo is set on the very first row, so every pass starts alike.
        EXPECT_NE(s.bpm, 125) << "tempo not set on the first row";
        EXPECT_GE(s.seconds, 60.0);
        EXPECT_GE(s.distinctPatterns, 6);
    }
}

TEST(Modules, EachHasATempoOfItsOwn)
{
    std::set<int> tempos;
    for (const char *file : MODULE_FILES) {
        SongFacts s = readSong(readFile(file));
        tempos.insert(s.bpm * 32 / std::max(1, s.speed));
    }
    EXPECT_EQ(tempos.size(), sizeof MODULE_FILES / sizeof MODULE_FILES[0]);
}

// --- The generator -------------------------------------------------------------------------

TEST(Generator, WritesTheSameSoundBytesOnEveryRunWithinTenSeconds)
{
    std::string names;
    for (const char *f : EFFECT_FILES)
        names += std::string(" ") + f;
    for (const char *f : MODULE_FILES)
        names += std::string(" ") + f;
    std::string dirs[2] = {tempFolder(), tempFolder()};
    for (const std::string &dir : dirs) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(system((std::string(PAXGEN_PATH) + " " + dir + names).c_str()), 0);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0);
    }
    for (const char *list : {"effects", "modules"}) {
        bool effects = std::string(list) == "effects";
        for (size_t i = 0; i < (effects ? 7u : 10u); i++) {
            std::string f = effects ? EFFECT_FILES[i] : MODULE_FILES[i];
            std::vector<uint8_t> a = readFile(dirs[0] + "/" + f), b = readFile(dirs[1] + "/" + f);
            EXPECT_FALSE(a.empty()) << f;
            EXPECT_TRUE(a == b) << f << " differs between two runs";
        }
    }
    system(("rm -rf " + dirs[0] + " " + dirs[1]).c_str());
}
