// music_samples.cpp — the modules' instruments, synthesized: pitched tones and chords built
// from harmonic tables (a bright attack settling into a sustain that loops without a seam),
// and a drum kit of pitch-swept sines and filtered noise.

#include "sound/music.h"
#include "sound/sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

static const double PI = 3.14159265358979323846;
// The Amiga's sample clock: a sample plays at PAULA_CLOCK / period bytes per second.
static const double PAULA_CLOCK = 3546895.0;
enum { TABLE = 4096 };

// Exact pitch of tracker note 0 for a cycle length, as a fractional MIDI note.
static double rawMidi(int cycle)
{
    double f = PAULA_CLOCK / amigaPeriod(0) / cycle;
    return 69.0 + 12.0 * log2(f / 440.0);
}

// The MIDI note of tracker note 0: the nearest whole note, reached through the finetune.
int baseMidi(int cycle)
{
    return int(lrint(rawMidi(cycle)));
}

// The finetune (eighths of a semitone) that brings a cycle length onto baseMidi.
static int finetuneFor(int cycle)
{
    int f = int(lrint((baseMidi(cycle) - rawMidi(cycle)) * 8.0));
    return std::max(-8, std::min(7, f));
}

// The amplitude of harmonic k (1..) of a waveform family.
static double waveHarmonic(Wave w, int k)
{
    switch (w) {
    case WAVE_SAW:
        return 1.0 / k;
    case WAVE_SQUARE:
        return (k & 1) ? 1.0 / k : 0.0;
    case WAVE_TRIANGLE:
        return (k & 1) ? ((k & 2) ? -1.0 : 1.0) / (double(k) * k) : 0.0;
    case WAVE_ORGAN: {
        static const double drawbar[9] = {1.0, 0.7, 0.45, 0.35, 0.0, 0.25, 0.0, 0.2, 0.0};
        return k <= 9 ? drawbar[k - 1] : 0.0;
    }
    case WAVE_PULSE:
        return sin(PI * k * 0.25) / k;
    case WAVE_SINE:
        return k == 1 ? 1.0 : k == 2 ? 0.08 : 0.0;
    case WAVE_BELL: {
        static const double partial[8] = {1.0, 0.4, 0.25, 0.3, 0.0, 0.15, 0.0, 0.1};
        return k <= 8 ? partial[k - 1] : 0.0;
    }
    }
    return 0;
}

// One cycle of a waveform, its harmonics rolled off steeply above `cut` and limited to maxK.
static std::vector<float> cycleTable(Wave w, double cut, int maxK)
{
    std::vector<float> t(TABLE);
    for (int k = 1; k <= maxK; k++) {
        double a = waveHarmonic(w, k) / sqrt(1.0 + pow(k / cut, 4.0));
        if (a == 0)
            continue;
        for (int j = 0; j < TABLE; j++)
            t[j] += float(a * sin(2 * PI * k * j / TABLE));
    }
    return t;
}

// Scales samples to a peak just under 8-bit full scale less the mix's headroom (MIX_HEADROOM)
// and stores them.
static std::vector<int8_t> toBytes(const std::vector<double> &x)
{
    double peak = 1e-9;
    for (double v : x)
        peak = std::max(peak, fabs(v));
    std::vector<int8_t> out(x.size());
    for (size_t i = 0; i < x.size(); i++)
        out[i] = int8_t(lrint(x[i] * 126.0 * MIX_HEADROOM / peak));
    return out;
}

// The shared body of tones and chords: voices (cycles per loop of `loop` samples, and gains)
// read from a bright and a steady table, a rise, a settle to the sustain, then the loop.
static ModSample buildTone(const ToneSpec &tone, const std::vector<int> &cycles,
                           const std::vector<double> &gains, int loop, double highest,
                           const char *name, int volume)
{
    int maxK = std::max(1, std::min(40, int(0.42 * tone.cycle / highest)));
    std::vector<float> bright = cycleTable(tone.wave, tone.brightCut, maxK);
    std::vector<float> steady = cycleTable(tone.wave, tone.steadyCut, maxK);
    int attack = std::max(2, int(tone.attack * tone.refRate));
    int settle = std::max(attack + 2, int((tone.attack + tone.decay) * tone.refRate)) & ~1;
    bool loops = tone.sustain > 0;
    int length = settle + (loops ? loop : 0);
    if (length > 131070) {
        settle = (131070 - (loops ? loop : 0)) & ~1;
        length = settle + (loops ? loop : 0);
    }
    std::vector<double> x(length);
    const double k = 4.0, ek = exp(-k);
    for (int i = 0; i < length; i++) {
        double env, mix;
        if (i < attack) {
            env = sin(0.5 * PI * i / attack);
            mix = 1.0;
        } else if (i < settle) {
            double u = double(i - attack) / (settle - attack);
            env = tone.sustain + (1 - tone.sustain) * (exp(-k * u) - ek) / (1 - ek);
            mix = (1 - u) * (1 - u);
        } else {
            env = tone.sustain;
            mix = 0;
        }
        double s = 0;
        for (size_t v = 0; v < cycles.size(); v++) {
            // The phase is exact integer arithmetic, so the loop repeats every `loop` samples.
            long long p = (long long)cycles[v] * i % loop;
            int j = int(p * TABLE / loop);
            s += gains[v] * (mix * bright[j] + (1 - mix) * steady[j]);
        }
        x[i] = s * env;
    }
    ModSample out;
    out.name = name;
    out.data = toBytes(x);
    out.data[0] = out.data[1] = 0;
    out.finetune = finetuneFor(tone.cycle);
    out.volume = volume;
    if (loops) {
        out.loopStart = settle;
        out.loopLength = loop;
    }
    return out;
}

// A one-note instrument; with a detune the loop holds 128 cycles against 129 of the chorus.
ModSample makeTone(const ToneSpec &tone, const char *name, int volume)
{
    if (tone.detune > 0)
        return buildTone(tone, {128, 129}, {1.0, tone.detune}, tone.cycle * 128, 129.0 / 128,
                         name, volume);
    return buildTone(tone, {1}, {1.0}, tone.cycle, 1.0, name, volume);
}

// A chord instrument: just-intoned chord tones over a loop of 120 root cycles (every shape's
// ratios then give whole cycles), each tone with a slightly detuned twin.
ModSample makeChord(const ToneSpec &tone, Chord shape, const char *name, int volume)
{
    static const int tones[CHORD_COUNT][4] = {
        {120, 150, 180, 0}, {120, 144, 180, 0}, {120, 160, 180, 0},
        {120, 150, 180, 225}, {120, 144, 180, 216},
    };
    std::vector<int> cycles;
    std::vector<double> gains;
    int highest = 0;
    for (int t = 0; t < 4 && tones[shape][t]; t++) {
        cycles.push_back(tones[shape][t]);
        gains.push_back(1.0);
        cycles.push_back(tones[shape][t] + 1);
        gains.push_back(tone.detune);
        highest = std::max(highest, tones[shape][t] + 1);
    }
    return buildTone(tone, cycles, gains, tone.cycle * 120, highest / 120.0, name, volume);
}


// What a drum's filters and oscillator carry from one sample to the next.
struct DrumState {
    double phase = 0, lp = 0, hp1 = 0, hp2 = 0, prev = 0, prev2 = 0;
};

// The kick at time t with noise w: a falling sine, softly clipped, with a click of noise.
static double kickSample(DrumState &d, double t, double w, double rate, double tone)
{
    double f = 42 + 8 * tone + 120 * exp(-t / 0.035);
    d.phase += f / rate;
    double body = sin(2 * PI * d.phase) * exp(-t / (0.09 + 0.04 * tone));
    d.lp += 0.3 * (w - d.lp);
    return tanh(1.6 * body) + 0.4 * d.lp * exp(-t / 0.004);
}

// The snare at time t with noise w: two tones and a longer hiss.
static double snareSample(DrumState &d, double t, double w, double rate, double tone)
{
    double f = 175 + 40 * tone;
    d.phase += f / rate;
    double body = (sin(2 * PI * d.phase) + 0.5 * sin(2 * PI * 1.6 * d.phase)) * exp(-t / 0.045);
    d.lp += (0.5 + 0.3 * tone) * (w - d.lp);
    double hiss = (d.lp - d.prev) * 1.5 + d.lp * 0.5;
    d.prev = d.lp;
    return 0.55 * body + hiss * exp(-t / (0.07 + 0.03 * tone));
}

// A hat at time t with noise w, dying away with time constant tau: twice differentiated
// noise, so that only the top end remains.
static double hatSample(DrumState &d, double t, double w, double tau)
{
    d.hp1 = w - d.prev;
    d.prev = w;
    d.hp2 = d.hp1 - d.prev2;
    d.prev2 = d.hp1;
    return d.hp2 * exp(-t / tau);
}

// The clap at time t with noise w: three quick bursts of hiss, then the tail.
static double clapSample(DrumState &d, double t, double w, double tone)
{
    d.lp += 0.45 * (w - d.lp);
    double hiss = d.lp - d.prev;
    d.prev = d.lp;
    double env = 0;
    for (int b = 0; b < 3; b++) {
        double u = t - b * 0.011;
        if (u >= 0)
            env = std::max(env, exp(-u / 0.004));
    }
    if (t > 0.022)
        env = std::max(env, 0.6 * exp(-(t - 0.022) / (0.06 + 0.03 * tone)));
    return hiss * env;
}

// A drum, computed at the rate its tracker note plays at.
ModSample makeDrum(Drum drum, int note, double tone, const char *name, int volume)
{
    double rate = PAULA_CLOCK / amigaPeriod(note);
    double seconds = drum == DRUM_KICK ? 0.32 : drum == DRUM_SNARE ? 0.24 : drum == DRUM_HAT ? 0.07
                   : drum == DRUM_CLAP ? 0.3 : 0.32;
    int n = int(seconds * rate) & ~1;
    std::vector<double> x(n);
    uint32_t seed = 0x9E3779B9u ^ uint32_t(drum * 7919 + 1);
    DrumState d;
    for (int i = 0; i < n; i++) {
        double t = i / rate, w = noiseValue(seed), s = 0;
        switch (drum) {
        case DRUM_KICK: s = kickSample(d, t, w, rate, tone); break;
        case DRUM_SNARE: s = snareSample(d, t, w, rate, tone); break;
        case DRUM_HAT: s = hatSample(d, t, w, 0.015 + 0.01 * tone); break;
        case DRUM_OPENHAT: s = hatSample(d, t, w, 0.09 + 0.03 * tone); break;
        case DRUM_CLAP: s = clapSample(d, t, w, tone); break;
        }
        double attack = std::min(1.0, t / 0.0008);
        double tail = std::min(1.0, (seconds - t) / 0.02);
        x[i] = s * attack * std::max(0.0, tail);
    }
    ModSample out;
    out.name = name;
    out.data = toBytes(x);
    out.data[0] = out.data[1] = 0;
    out.volume = volume;
    return out;
}
