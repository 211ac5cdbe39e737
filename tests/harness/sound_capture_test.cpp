// sound_capture_test.cpp — what the game really plays, captured with SDL's disk audio driver.
//
// The driver writes the mixed output (22050 Hz, signed 16-bit little-endian, stereo, as the game
// opens the device) into a file from SDL's real-time audio thread, pausing SDL_DISKAUDIODELAY
// ms between 1024-frame buffers (46 ms of sound each), so a capture runs several times faster
// than real time. The game's own thread has virtual time; the script's "audio" holds it until
// the audio thread has written so many milliseconds of sound, so that every capture holds the
// sound it is checked for, however fast the machine is.
//
// Floor: a half-second window counts as sound when its RMS exceeds 300 (about -41 dBFS); the
// generated intro module measures about 1600 to 2500 per window and silence measures 0.

#include "runner.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

const double kFloor = 300;
const int kRate = 22050;

// Loads a capture: interleaved stereo samples.
std::vector<Sint16> readCapture(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<Sint16> samples;
    unsigned char b[2];
    while (in.read((char *)b, 2))
        samples.push_back((Sint16)(b[0] | b[1] << 8));
    return samples;
}

// The RMS of the stereo frames [first, first + count).
double rms(const std::vector<Sint16> &s, size_t first, size_t count)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 2 * first; i < 2 * (first + count) && i < s.size(); i++, n++)
        sum += (double)s[i] * s[i];
    return n ? std::sqrt(sum / (double)n) : 0;
}

// Runs the game with the disk driver and returns its capture.
std::vector<Sint16> capture(const std::string &dataDir, const std::string &script, GameRun &run)
{
    ScratchFolder folder("paxcapture");
    std::string file = folder.path() + "/capture.raw";
    RunOptions o;
    o.dataDir = dataDir;
    o.script = script;
    o.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file, "SDL_DISKAUDIODELAY=5"};
    run = runGame(o);
    return readCapture(file);
}

// An effect as the mixer holds it: converted to the device's format (stereo S16 at 22050 Hz).
std::vector<Sint16> effectAsPlayed(const std::string &path)
{
    SDL_AudioSpec format;
    Uint8 *data;
    Uint32 length;
    std::vector<Sint16> out;
    if (!SDL_LoadWAV(path.c_str(), &format, &data, &length))
        return out;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16LSB, 2, kRate) >= 0) {
        std::vector<Uint8> buffer((size_t)length * (cvt.len_mult > 0 ? cvt.len_mult : 1));
        memcpy(buffer.data(), data, length);
        cvt.buf = buffer.data();
        cvt.len = (int)length;
        if (SDL_ConvertAudio(&cvt) == 0)
            for (int i = 0; i + 1 < (int)(cvt.len * cvt.len_ratio); i += 2)
                out.push_back((Sint16)(buffer[i] | buffer[i + 1] << 8));
    }
    SDL_FreeWAV(data);
    return out;
}

// The stereo frames from the first to the last sample louder than `level`, as [first, end).
std::pair<size_t, size_t> loudSpan(const std::vector<Sint16> &s, int level)
{
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (std::abs((int)s[i]) > level) {
            first = std::min(first, i / 2);
            last = i / 2;
        }
    return first == s.size() ? std::make_pair((size_t)0, (size_t)0) : std::make_pair(first, last + 1);
}

// The energy of the stereo frames [first, end).
double energy(const std::vector<Sint16> &s, size_t first, size_t end)
{
    double e = 0;
    for (size_t i = 2 * first; i < 2 * end && i < s.size(); i++)
        e += (double)s[i] * s[i];
    return e;
}

TEST(SoundCapture, IntroMusicIsHeardThroughoutItsFirstSeconds)
{
    GameRun run;
    std::vector<Sint16> s = capture(readyFolder(), "0 audio 6000\n1 down escape\n", run);
    ASSERT_EQ(run.status, 0) << run.summary();
    // The windows start where the music does: the audio thread writes silence while the game
    // loads its pictures, as long as that takes in real time (several windows when emulated).
    size_t onset = loudSpan(s, 100).first;
    ASSERT_GE(s.size() / 2, onset + (size_t)4 * kRate) << "capture too short";
    for (int half = 0; half < 8; half++) {
        double r = rms(s, onset + (size_t)half * kRate / 2, kRate / 2);
        EXPECT_GT(r, kFloor) << "window " << half * 0.5 << " s";
        EXPECT_LT(r, 20000) << "window " << half * 0.5 << " s: saturated";
    }
}

TEST(SoundCapture, MovingTheMenuIsHeardAsOneBlipAndNothingElse)
{
    // Without the intro module whatever is heard must be an effect.
    DataCopy data;
    data.remove("sound/dov_-_no-mercy.mod");
    std::vector<Sint16> blip = effectAsPlayed(readyFolder() + "/sound/blip1.wav");
    ASSERT_FALSE(blip.empty());
    std::pair<size_t, size_t> blipSpan = loudSpan(blip, 100);
    ASSERT_GT(blipSpan.second, blipSpan.first);

    struct {
        const char *name;
        const char *keys;   // pressed while the game runs in virtual time
        bool heard;
    } cases[] = {{"no key", "", false}, {"down", "1 down down\n20 up down\n", true}};
    for (auto c : cases) {
        std::ostringstream script;
        script << "0 audio 1000\n" << c.keys << "40 audio 1500\n50 down escape\n";
        GameRun run;
        std::vector<Sint16> s = capture(data.path(), script.str(), run);
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.summary();
        ASSERT_GE(s.size() / 2, (size_t)2 * kRate) << c.name << ": capture too short";
        size_t blips = 0;
        for (const Record &r : run.soundCalls("Mix_PlayChannelTimed"))
            blips += r.at("file") == "sound/blip1.wav";
        ASSERT_EQ(blips, c.heard ? 1u : 0u) << c.name;

        std::pair<size_t, size_t> span = loudSpan(s, 100);
        if (!c.heard) {
            EXPECT_EQ(span.second, 0u) << c.name << ": sound at frame " << span.first;
            EXPECT_LT(rms(s, 0, s.size() / 2), 1.0) << c.name;
            continue;
        }
        // One burst, after silence and followed by silence, as long and as loud as the effect.
        EXPECT_GT(span.first, (size_t)kRate / 4) << "no silence before the blip";
        EXPECT_LT(span.second + kRate / 4, s.size() / 2) << "no silence after the blip";
        long length = (long)(span.second - span.first), expected = (long)(blipSpan.second - blipSpan.first);
        EXPECT_NEAR(length, expected, expected / 10 + 1) << "frames from first to last loud sample";
        double ratio = energy(s, span.first, span.second) / energy(blip, blipSpan.first, blipSpan.second);
        EXPECT_GT(ratio, 0.8);
        EXPECT_LT(ratio, 1.25);
        EXPECT_LT(rms(s, 0, span.first), 1.0) << "sound before the blip";
        // Past the effect's own quiet tail the capture must be silent.
        size_t effectEnd = span.first - blipSpan.first + blip.size() / 2;
        ASSERT_LT(effectEnd + kRate / 4, s.size() / 2) << "no silence after the blip";
        EXPECT_LT(rms(s, effectEnd, s.size() / 2 - effectEnd), 1.0) << "sound after the blip";
    }
}

} // namespace
