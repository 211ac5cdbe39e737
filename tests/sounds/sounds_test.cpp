// sounds_test.cpp — the generated sound: the WAV and MOD writers round-trip through SDL_mixer
// (the same library the game plays them with), SDL_mixer follows a module's jump back to its
// loop, every effect and module under sound/ loads and keeps its limits, the effects have
// their shapes, and the generator is deterministic. Runs in the ready folder with SDL's dummy
// audio driver (the loop test switches to the disk driver, which mixes as fast as it can).

#include "datafiles.h"
#include "formats/mod.h"
#include "formats/wav.h"
#include "sound/modread.h"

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
static const auto &EFFECT_FILES = DATA_EFFECTS;
static const auto &MODULE_FILES = DATA_MODULES;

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

// Empties the capture, hooks it behind the mixer and starts the music (`loops` as the mixer
// takes it: 0 once, -1 for ever).
static void startCapture(Mix_Music *music, int loops)
{
    SDL_LockAudio();
    captured.clear();
    SDL_UnlockAudio();
    Mix_SetPostMix(capture, nullptr);
    Mix_PlayMusic(music, loops);
}

// Waits until the capture holds `seconds` of stereo sound at 22050 Hz, however long the machine
// takes for it; false only when a 60 s hang guard passes first (a mixer that does not run).
static bool captureAtLeast(double seconds)
{
    for (int waited = 0; waited < 60000; waited += 5) {
        SDL_LockAudio();
        bool enough = captured.size() >= size_t(seconds * 22050) * 2;
        SDL_UnlockAudio();
        if (enough)
            return true;
        SDL_Delay(5);
    }
    return false;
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
        startCapture(music, 0);
        ASSERT_TRUE(captureAtLeast(0.4)) << "stopped by the 60 s guard: the mixer captured too little";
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

// The audio device opened as the game opens it, but with SDL's disk driver writing to
// /dev/null without pauses: the mixer then runs as fast as the machine allows, and seconds of
// music are captured in a fraction of that.
class FastMixer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        SDL_Init(SDL_INIT_AUDIO);
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite()
    {
        Mix_CloseAudio();
        SDL_Quit();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

// The pitch in Hz of the left channel of captured stereo frames [from, to): upward zero
// crossings counted over the span.
static double pitchOf(const std::vector<int16_t> &stereo, size_t from, size_t to)
{
    int rises = 0, first = -1, last = -1;
    for (size_t i = from + 1; i < to && 2 * i < stereo.size(); i++)
        if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) {
            if (first < 0)
                first = int(i);
            last = int(i);
            rises++;
        }
    return rises > 1 ? (rises - 1) * 22050.0 / (last - first) : 0;
}

TEST_F(FastMixer, PlayingOnLikeTheGameFollowsTheJumpBackOnlyWithItsBreak)
{
    // Three patterns of one square-wave note each, 1.28 s apiece; the last one's last row
    // goes back to order entry 1. Played as the game plays music (looping for ever), the
    // fourth stretch of 1.28 s is the loop's first pattern, or the song from the top.
    const struct {
        const char *what;
        bool withBreak;
        int expectNote;
    } cases[] = {{"the jump with the break beside it", true, 12}, {"the jump alone", false, 0}};
    std::string dir = tempFolder();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Module m;
        m.samples[0].data.resize(256);
        for (int i = 0; i < 256; i++)
            m.samples[0].data[i] = int8_t((i % 32) < 16 ? 100 : -100);
        m.samples[0].loopLength = 256;
        m.patterns.resize(3);
        for (int p = 0; p < 3; p++)
            m.patterns[p].cell[0][1] = {amigaPeriod(12 * p), 1, 0, 0};
        m.patterns[0].cell[0][2] = {0, 0, 0xF, 2};
        m.patterns[0].cell[0][3] = {0, 0, 0xF, 250};
        if (c.withBreak) {
            setLoopBack(m.patterns[2].cell[63][2], m.patterns[2].cell[63][3], 1);
        } else {
            m.patterns[2].cell[63][3].effect = 0xB;
            m.patterns[2].cell[63][3].param = 1;
        }
        m.order = {0, 1, 2};
        std::string path = dir + "/loop.mod";
        ASSERT_TRUE(writeMod(path, m));
        Mix_Music *music = Mix_LoadMUS(path.c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        startCapture(music, -1);
        bool enough = captureAtLeast(5.5);
        Mix_HaltMusic();
        Mix_SetPostMix(nullptr, nullptr);
        Mix_FreeMusic(music);
        ASSERT_TRUE(enough) << "stopped by the 60 s guard: the mixer captured too little";
        SDL_LockAudio();
        std::vector<int16_t> sound = captured;
        SDL_UnlockAudio();
        const double pattern = 64 * 2 * 2.5 / 250;
        auto at = [&](double seconds) { return size_t(seconds * 22050); };
        for (int p = 0; p < 3; p++) {
            double expect = 3546895.0 / amigaPeriod(12 * p) / 32;
            EXPECT_NEAR(pitchOf(sound, at(p * pattern + 0.1), at((p + 1) * pattern - 0.1)), expect, expect * 0.03)
                << "pattern " << p;
        }
        double expect = 3546895.0 / amigaPeriod(c.expectNote) / 32;
        EXPECT_NEAR(pitchOf(sound, at(3 * pattern + 0.1), at(4 * pattern - 0.1)), expect, expect * 0.03)
            << "after the last pattern";
        remove(path.c_str());
    }
    rmdir(dir.c_str());
}

// --- The generated files -------------------------------------------------------------------

TEST_F(Mixer, EveryEffectLoadsAndKeepsItsLengthPeakAndQuietEdges)
{
    const struct {
        const char *file;
        double minSeconds, maxSeconds;
    } limits[] = {
        {EFFECT_FILES[0], 0.02, 0.08}, {EFFECT_FILES[1], 0.5, 1.0}, {EFFECT_FILES[2], 0.03, 0.06},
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
        // Between -11 and -8 dBFS: the mix's headroom (MIX_HEADROOM) left above it, so that
        // the music and other effects fit beside it.
        EXPECT_GT(peak, 9235);
        EXPECT_LT(peak, 13045);
        // Both edges are faded from and to silence: the first and last four frames stay within
        // 3 % of full scale, so neither start nor end clicks.
        int edge = 0;
        for (int i = 0; i < 8 && i < n; i++)
            edge = std::max({edge, abs(int(d[i])), abs(int(d[n - 1 - i]))});
        EXPECT_LT(edge, 1000);
        Mix_FreeChunk(chunk);
    }
}

// An effect's samples, read from its file as the generator writes it (mono, 16 bits).
static std::vector<int16_t> effectSamples(const char *file)
{
    std::vector<uint8_t> b = readFile(file);
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        s.push_back(int16_t(b[i] | b[i + 1] << 8));
    return s;
}

// The level in dB (full scale 0) of samples [from, from + count) of a 22050 Hz effect.
static double levelOf(const std::vector<int16_t> &s, double from, double count)
{
    double sum = 0;
    size_t a = size_t(from * 22050), n = size_t(count * 22050);
    for (size_t i = a; i < a + n && i < s.size(); i++)
        sum += double(s[i]) * s[i];
    return 10 * log10(sum / double(n) / (32768.0 * 32768.0) + 1e-12);
}

TEST(Effects, TheFanfaresHeldChordFallsBackAndSwells)
{
    // The chord is held from 0.39 s to 1.19 s; levels of 50 ms windows.
    std::vector<int16_t> s = effectSamples("sound/excellnt.wav");
    ASSERT_GT(s.size(), size_t(1.25 * 22050));
    double attack = levelOf(s, 0.40, 0.05), dip = 0, swell = -200;
    dip = levelOf(s, 0.55, 0.05);
    for (double t = 0.55; t < 0.85; t += 0.05)
        dip = std::min(dip, levelOf(s, t, 0.05));
    for (double t = 0.90; t < 1.15; t += 0.05)
        swell = std::max(swell, levelOf(s, t, 0.05));
    EXPECT_LE(dip, attack - 4) << "no fall after the attack";
    EXPECT_LE(dip, swell - 4) << "no swell before the release";
}

// The spectral centroid between 300 and 3000 Hz of 30 ms of a 22050 Hz effect from `from` s.
static double centroidOf(const std::vector<int16_t> &s, double from)
{
    size_t a = size_t(from * 22050), n = size_t(0.03 * 22050);
    double weighted = 0, total = 0;
    for (int f = 300; f <= 3000; f += 50) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n && a + i < s.size(); i++) {
            double w = 2 * M_PI * f * double(i) / 22050;
            re += s[a + i] * cos(w);
            im += s[a + i] * sin(w);
        }
        weighted += f * (re * re + im * im);
        total += re * re + im * im;
    }
    return total > 0 ? weighted / total : 0;
}

TEST(Effects, TheLaughMovesItsVowels)
{
    // Syllables start every 0.25 s from 0.06 s; the first four last 0.13 s, the last 0.55 s.
    std::vector<int16_t> s = effectSamples("sound/evil_laugh.wav");
    ASSERT_GT(s.size(), size_t(1.7 * 22050));
    int moving = 0;
    for (int syllable = 0; syllable < 4; syllable++) {
        double start = 0.06 + 0.25 * syllable;
        moving += fabs(centroidOf(s, start + 0.026) - centroidOf(s, start + 0.104)) >= 100;
    }
    EXPECT_GE(moving, 2) << "short syllables whose vowel moves by 100 Hz or more";
    double held = 0.06 + 0.25 * 4;
    EXPECT_GE(centroidOf(s, held + 0.055) - centroidOf(s, held + 0.495), 200) << "the held vowel stays put";
}

TEST_F(Mixer, EveryModuleLoads)
{
    for (const char *file : MODULE_FILES) {
        Mix_Music *m = Mix_LoadMUS(file);
        EXPECT_NE(m, nullptr) << file << ": " << Mix_GetError();
        Mix_FreeMusic(m);
    }
}

TEST(Modules, EachPlaysAnArrangedMinuteWithItsTempoSetOnTheFirstRow)
{
    for (const char *file : MODULE_FILES) {
        SCOPED_TRACE(file);
        ReadModule m = readModule(readFile(file));
        ASSERT_TRUE(m.valid) << m.error;
        for (const ReadSample &s : m.samples)
            EXPECT_TRUE(!s.loops() || s.loopStart + s.loopLength <= s.length) << s.name;
        // The tempo is set on the very first row, so every pass starts alike.
        EXPECT_NE(m.rows[0].bpm, 125) << "tempo not set on the first row";
        EXPECT_GE(m.seconds, 60.0);
        std::set<int> played;
        for (const PlayedRow &r : m.rows)
            played.insert(r.pattern);
        EXPECT_GE(played.size(), 6u);
    }
}

TEST(Modules, EachHasATempoOfItsOwn)
{
    std::set<int> tempos;
    for (const char *file : MODULE_FILES) {
        ReadModule m = readModule(readFile(file));
        ASSERT_TRUE(m.valid) << file;
        tempos.insert(m.rows[0].bpm * 32 / m.rows[0].speed);
    }
    EXPECT_EQ(tempos.size(), sizeof MODULE_FILES / sizeof MODULE_FILES[0]);
}

// --- The mix ---------------------------------------------------------------------------------

// The peak and the level (RMS, dB of full scale) of what the mixer made while a song played.
struct Measure {
    int peak = 0;
    double sum = 0;
    size_t count = 0;
    double level() const { return 10 * log10(sum / double(count ? count : 1) / (32768.0 * 32768.0) + 1e-12); }
};

static Measure songMeasure;

// The mixer's post-mix hook: the peak and the energy of what the music made.
static void measure(void *, Uint8 *stream, int len)
{
    const int16_t *s = reinterpret_cast<const int16_t *>(stream);
    for (int i = 0; i < len / 2; i++) {
        songMeasure.peak = std::max(songMeasure.peak, abs(int(s[i])));
        songMeasure.sum += double(s[i]) * s[i];
    }
    songMeasure.count += size_t(len / 2);
}

// A song as the game plays it (looping, at the mixer's full music volume), measured over one
// pass and a second past its loop; false when the 600 s hang guard passed first.
static bool measureSong(const char *file, Measure &out)
{
    ReadModule m = readModule(readFile(file));
    Mix_Music *music = Mix_LoadMUS(file);
    if (!m.valid || !music)
        return false;
    SDL_LockAudio();
    songMeasure = Measure();
    SDL_UnlockAudio();
    Mix_SetPostMix(measure, nullptr);
    Mix_PlayMusic(music, -1);
    size_t want = size_t((m.seconds + 1) * 22050) * 2;
    bool enough = false;
    for (int waited = 0; waited < 600000 && !enough; waited += 5) {
        SDL_LockAudio();
        enough = songMeasure.count >= want;
        SDL_UnlockAudio();
        if (!enough)
            SDL_Delay(5);
    }
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_FreeMusic(music);
    SDL_LockAudio();
    out = songMeasure;
    SDL_UnlockAudio();
    return enough;
}

TEST_F(FastMixer, EveryEffectOverEverySongStaysWithinFullScaleAtTheBalanceItHad)
{
    // The game plays every effect and every song at the mixer's full volume, and the mixer adds
    // an effect to the music: where the song's peak and the effect's add up to more than full
    // scale, some moment of the game clips. The levels as the data had them before it left
    // that headroom (RMS, dB of full scale; the songs over a pass): the music against the
    // effects keeps that balance within 1 dB.
    const double effectBefore[] = {-9.51, -13.93, -16.44, -10.13, -12.25, -17.04, -9.19};
    const double songBefore[] = {-23.73, -23.77, -23.47, -23.63, -23.54, -23.55, -23.70, -23.62, -23.47, -23.59};
    static_assert(DATA_COUNT(DATA_EFFECTS) == sizeof effectBefore / sizeof effectBefore[0], "one level per effect");
    static_assert(DATA_COUNT(DATA_MODULES) == sizeof songBefore / sizeof songBefore[0], "one level per song");
    Measure effects[DATA_COUNT(DATA_EFFECTS)], songs[DATA_COUNT(DATA_MODULES)];
    for (size_t e = 0; e < DATA_COUNT(DATA_EFFECTS); e++) {
        Mix_Chunk *chunk = Mix_LoadWAV(EFFECT_FILES[e]);
        ASSERT_NE(chunk, nullptr) << EFFECT_FILES[e] << ": " << Mix_GetError();
        const int16_t *d = reinterpret_cast<const int16_t *>(chunk->abuf);
        for (size_t i = 0; i < chunk->alen / 2; i++) {
            effects[e].peak = std::max(effects[e].peak, abs(int(d[i])));
            effects[e].sum += double(d[i]) * d[i];
        }
        effects[e].count = chunk->alen / 2;
        Mix_FreeChunk(chunk);
        printf("%-26s peak %6d  level %7.2f dB\n", EFFECT_FILES[e], effects[e].peak, effects[e].level());
    }
    for (size_t m = 0; m < DATA_COUNT(DATA_MODULES); m++) {
        ASSERT_TRUE(measureSong(MODULE_FILES[m], songs[m])) << MODULE_FILES[m] << ": did not play its pass";
        printf("%-26s peak %6d  level %7.2f dB\n", MODULE_FILES[m], songs[m].peak, songs[m].level());
    }
    for (size_t m = 0; m < DATA_COUNT(DATA_MODULES); m++)
        for (size_t e = 0; e < DATA_COUNT(DATA_EFFECTS); e++) {
            SCOPED_TRACE(testing::Message() << EFFECT_FILES[e] << " over " << MODULE_FILES[m]);
            EXPECT_LE(songs[m].peak + effects[e].peak, 32767);
            double balance = effects[e].level() - songs[m].level(), before = effectBefore[e] - songBefore[m];
            EXPECT_NEAR(balance, before, 1.0);
        }
}

// --- The generator -------------------------------------------------------------------------

TEST(Generator, WritesTheSameSoundBytesOnEveryRun)
{
    std::string names;
    for (const char *f : EFFECT_FILES)
        names += std::string(" ") + f;
    for (const char *f : MODULE_FILES)
        names += std::string(" ") + f;
    std::string dirs[2] = {tempFolder(), tempFolder()};
    // How long a run takes is reported, not checked: the speed is a figure (docs/performance.md), and a
    // slow or emulated machine must not fail the test for it.
    for (const std::string &dir : dirs) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(system((std::string(PAXGEN_PATH) + " " + dir + names).c_str()), 0);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        RecordProperty("seconds", std::to_string(seconds));
        printf("paxgen wrote every sound in %.2f s\n", seconds);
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
