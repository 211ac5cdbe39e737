// effects.cpp — the seven sound effects, each a small pure function of time computed at the
// mixer's rate, then faded at both edges and scaled to a peak of -1 dBFS less the mix's
// headroom (MIX_HEADROOM, -10.1 dBFS in all).

#include "sound/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

static const double PI = 3.14159265358979323846;
static const double RATE = EFFECT_RATE;

// A small deterministic noise source (xorshift), values in -1..1.
struct Noise {
    uint32_t state;
    // Next value.
    double next() { return noiseValue(state); }
};

// A band-limited sum of harmonics k = 1.. with amplitude amp(k) at phase (in cycles) for a
// tone of frequency f: harmonics above 9 kHz are left out so nothing aliases.
template <class Amp>
static double harmonics(double phase, double f, int maxK, Amp amp)
{
    double s = 0;
    for (int k = 1; k <= maxK && k * f < 9000.0; k++)
        s += amp(k) * sin(2 * PI * k * phase);
    return s;
}

// A saw-like timbre whose upper harmonics fall away by `dark` per harmonic.
static double brass(double phase, double f, double dark)
{
    return harmonics(phase, f, 24, [dark](int k) { return exp(-(k - 1) * dark) / k; });
}

// An odd-harmonic (square-like) timbre.
static double squareish(double phase, double f, int maxK)
{
    return harmonics(phase, f, maxK, [](int k) { return (k & 1) ? 1.0 / k : 0.0; });
}

// A raised-cosine ramp from 0 at x <= 0 to 1 at x >= 1.
static double ramp(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    return 0.5 - 0.5 * cos(PI * x);
}

// Finishes an effect: fades of the given lengths at both ends (so neither edge clicks), removes
// any offset and scales the peak to -1 dBFS less the mix's headroom.
static std::vector<int16_t> finish(std::vector<double> x, double fadeIn, double fadeOut)
{
    size_t n = x.size();
    double mean = 0;
    for (double v : x)
        mean += v;
    mean /= double(n ? n : 1);
    double peak = 1e-9;
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / RATE, rest = double(n - 1 - i) / RATE;
        x[i] = (x[i] - mean) * ramp(t / fadeIn) * ramp(rest / fadeOut);
        peak = std::max(peak, fabs(x[i]));
    }
    double gain = 32767.0 * pow(10.0, -1.0 / 20.0) * MIX_HEADROOM / peak;
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; i++)
        out[i] = int16_t(lrint(x[i] * gain));
    return out;
}

// The menu blip: 60 ms of a soft square that chirps up from 1200 to 1800 Hz.
std::vector<int16_t> effectBlip()
{
    int n = int(0.060 * RATE);
    std::vector<double> x(n);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = i / RATE;
        double f = 1200 + 600 * ramp(t / 0.012);
        phase += f / RATE;
        x[i] = (0.7 * sin(2 * PI * phase) + 0.3 * squareish(phase, f, 5)) * exp(-t / 0.03);
    }
    return finish(x, 0.002, 0.015);
}

// The claim: a major chord of bright voices that sweeps up two octaves in 0.8 s, with a
// sparkling arpeggio on top.
std::vector<int16_t> effectFill()
{
    int n = int(0.80 * RATE);
    std::vector<double> x(n);
    const double ratios[3] = {1.0, 1.25, 1.5};
    double phase[3] = {0, 0, 0}, sparkle = 0;
    for (int i = 0; i < n; i++) {
        double t = i / RATE;
        double base = 262 * pow(2.0, 2.0 * t / 0.8);  // C4 up to C6
        double s = 0;
        for (int v = 0; v < 3; v++) {
            double f = base * ratios[v];
            phase[v] += f / RATE;
            s += brass(phase[v], f, 0.35 + 0.4 * t);
        }
        // The sparkle steps through C, E, G, C every 50 ms, two octaves over the sweep.
        int step = int(t / 0.05);
        static const int arp[4] = {0, 4, 7, 12};
        double fs = 1046.5 * pow(2.0, (arp[step % 4] + 12 * (step / 8 % 2)) / 12.0);
        sparkle += fs / RATE;
        double within = t - step * 0.05;
        s += 1.3 * sin(2 * PI * sparkle) * exp(-within / 0.03) * ramp(within / 0.002);
        double tremolo = 1.0 - 0.15 * (0.5 + 0.5 * sin(2 * PI * 14 * t));
        x[i] = s * tremolo * ramp(t / 0.02) * (1.0 - 0.6 * t / 0.8);
    }
    return finish(x, 0.005, 0.25);
}

// A henchman popping: a bubble (a sine whose pitch jumps up from 450 to 1800 Hz in 12 ms and
// dies away within a few of its periods) over a click of filtered noise, 55 ms in all.
std::vector<int16_t> effectPop()
{
    int n = int(0.055 * RATE);
    std::vector<double> x(n);
    Noise noise{0x1234567u};
    double phase = 0, lp = 0;
    for (int i = 0; i < n; i++) {
        double t = i / RATE;
        double f = 450 * pow(4.0, ramp(t / 0.012));
        phase += f / RATE;
        lp += 0.35 * (noise.next() - lp);
        double bubble = sin(2 * PI * phase) * exp(-t / 0.009);
        double burst = lp * exp(-t / 0.003);
        x[i] = bubble + 0.8 * burst;
    }
    return finish(x, 0.001, 0.02);
}

// A henchman appearing: a hollow tone that warbles ever faster while it rises from 220 to
// 880 Hz, 0.7 s.
std::vector<int16_t> effectWhirly()
{
    int n = int(0.70 * RATE);
    std::vector<double> x(n);
    double phase = 0, wobble = 0;
    for (int i = 0; i < n; i++) {
        double t = i / RATE;
        wobble += (9 + 10 * t) / RATE;
        double f = 220 * pow(4.0, t / 0.7) * (1 + 0.07 * sin(2 * PI * wobble));
        phase += f / RATE;
        double tone = harmonics(phase, f, 9, [](int k) { return (k & 1) ? 1.0 / (k * k) : 0.0; });
        double warble = 0.6 + 0.4 * sin(2 * PI * wobble);  // the loudness wobbles with the pitch
        x[i] = (tone + 0.25 * sin(2 * PI * 2 * phase)) * warble * pow(sin(PI * std::min(t / 0.7, 1.0)), 0.6);
    }
    return finish(x, 0.04, 0.15);
}

// One brass note of the fanfare: a pitch scoop into the note, brightness that opens with the
// loudness, vibrato on long notes. t is the time since the note's start. A short note falls
// back a little after its attack; a held one is played as brass players hold a final chord:
// a strong attack, a fall to half its level, a swell to full strength, then the release.
static double fanfareNote(double t, double len, double f, double &phase)
{
    if (t < 0 || t > len + 0.08)
        return 0;
    double scoop = 1.0 - 0.03 * exp(-t / 0.02);
    double vib = 1.0 + 0.006 * sin(2 * PI * 5.5 * t) * ramp((t - 0.15) / 0.2);
    double ff = f * scoop * vib;
    phase += ff / RATE;
    double level;
    if (len < 0.3)
        level = 1.0 - 0.25 * ramp(t / 0.3);
    else
        level = 1.0 - 0.5 * ramp(t / 0.18) + 0.5 * ramp((t - 0.25) / (len - 0.35));
    double env = ramp(t / 0.012) * level * (t < len ? 1.0 : ramp((len + 0.08 - t) / 0.08));
    double dark = 0.45 - 0.2 * level - 0.15 * exp(-t / 0.05);
    return brass(phase, ff, dark) * env;
}

// The level is complete: a four-note brass fanfare (G4 C5 E5, then a held C-major chord
// topped by G5), 1.3 s.
std::vector<int16_t> effectExcellent()
{
    int n = int(1.30 * RATE);
    std::vector<double> x(n);
    struct Note { double start, len, midi, gain; };
    static const Note notes[] = {
        {0.00, 0.11, 67, 1.0}, {0.13, 0.11, 72, 1.0}, {0.26, 0.11, 76, 1.0},
        {0.39, 0.80, 79, 1.0}, {0.39, 0.80, 72, 0.6}, {0.39, 0.80, 76, 0.6}, {0.39, 0.80, 60, 0.5},
    };
    const int count = sizeof notes / sizeof notes[0];
    double phase[count] = {};
    for (int i = 0; i < n; i++) {
        double t = i / RATE, s = 0;
        for (int k = 0; k < count; k++) {
            double f = 440.0 * pow(2.0, (notes[k].midi - 69) / 12.0);
            s += notes[k].gain * fanfareNote(t - notes[k].start, notes[k].len, f, phase[k]);
        }
        x[i] = s;
    }
    return finish(x, 0.003, 0.12);
}

// A two-pole resonator (one formant) with unit gain at 0 Hz.
struct Resonator {
    double a = 0, b = 0, c = 0, y1 = 0, y2 = 0;
    // Sets the centre frequency and bandwidth in Hz.
    void tune(double f, double bw)
    {
        c = -exp(-2 * PI * bw / RATE);
        b = 2 * exp(-PI * bw / RATE) * cos(2 * PI * f / RATE);
        a = 1 - b - c;
    }
    // Filters one sample.
    double run(double x)
    {
        double y = a * x + b * y1 + c * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One period of a glottal pulse (Rosenberg's shape) at phase 0..1: a smooth opening, a quick
// closing and a closed rest.
static double glottal(double p)
{
    if (p < 0.55)
        return 0.5 - 0.5 * cos(PI * p / 0.55);
    if (p < 0.8)
        return cos(0.5 * PI * (p - 0.55) / 0.25);
    return 0;
}

// The vowels of the laugh as their first three formants (Hz): an open "a", the darker "uh",
// an "o", and the "oo" the last syllable sinks to.
struct Vowel {
    double f1, f2, f3;
};
static const Vowel VOWEL_A = {760, 1150, 2450}, VOWEL_UH = {620, 1220, 2400},
                   VOWEL_O = {500, 850, 2350}, VOWEL_OO = {340, 760, 2250};

// A vowel on its way from one to another, u from 0 to 1.
static Vowel glide(const Vowel &a, const Vowel &b, double u)
{
    u = ramp(u);
    return {a.f1 + (b.f1 - a.f1) * u, a.f2 + (b.f2 - a.f2) * u, a.f3 + (b.f3 - a.f3) * u};
}

// The game is over: a deep "ha-ha-ho-ha-haaaoo", voiced pulses through the formants of the
// vowels, which move within each syllable and from one to the next, each syllable breathed in
// with an "h" and parted from the next by a short silence; the pitch sinks from syllable to
// syllable, and a quieter voice an octave below makes it menacing.
std::vector<int16_t> effectEvilLaugh()
{
    int n = int(1.80 * RATE);
    std::vector<double> x(n);
    Noise noise{0xBADC0DEu};
    Resonator formant[4];
    static const double BW[4] = {90, 110, 150, 220};
    // Each syllable's vowel at its start and at its end.
    static const Vowel *const from[5] = {&VOWEL_A, &VOWEL_UH, &VOWEL_O, &VOWEL_UH, &VOWEL_A};
    static const Vowel *const to[5] = {&VOWEL_UH, &VOWEL_A, &VOWEL_UH, &VOWEL_A, &VOWEL_OO};
    const int syllables = 5;
    double phase = 0, sub = 0, prevGlottal = 0, prevSub = 0, prevY = 0;
    std::vector<double> slap(n, 0.0);
    const int slapDelay = int(0.045 * RATE);
    Vowel vowel = VOWEL_A;
    for (int i = 0; i < n; i++) {
        double t = i / RATE;
        // Syllable s starts at 0.06 + 0.25 s; its "h" comes 40 ms before; the last is held.
        double voiced = 0, breath = 0, pitch = 70;
        for (int s = 0; s < syllables; s++) {
            double start = 0.06 + 0.25 * s, len = s == syllables - 1 ? 0.55 : 0.13;
            double u = t - start;
            if (u < -0.045 || u > len + 0.05)
                continue;
            breath += ramp((u + 0.045) / 0.02) * (u < 0 ? 1.0 : exp(-u / 0.015));
            voiced += ramp(u / 0.02) * ramp((len + 0.05 - u) / 0.05);
            double startF = 150 * pow(0.86, s);
            pitch = startF * (1.0 - 0.2 * ramp(u / (len + 0.05)));
            vowel = glide(*from[s], *to[s], u / (len + 0.05));
        }
        // The formants follow the vowel; the fourth stays put.
        if (i % 32 == 0) {
            formant[0].tune(vowel.f1, BW[0]);
            formant[1].tune(vowel.f2, BW[1]);
            formant[2].tune(vowel.f3, BW[2]);
            formant[3].tune(3300, BW[3]);
        }
        double jitter = 1.0 + 0.012 * noise.next();
        phase += pitch * jitter / RATE;
        phase -= floor(phase);
        sub += 0.5 * pitch * jitter / RATE;
        sub -= floor(sub);
        // Lip radiation: the difference of the glottal flow.
        double g = glottal(phase), gs = glottal(sub);
        double source = ((g - prevGlottal) + 0.35 * (gs - prevSub)) * RATE / 200.0 * voiced;
        prevGlottal = g;
        prevSub = gs;
        source += 1.6 * noise.next() * (breath + 0.08 * voiced);
        double y = source;
        for (int k = 0; k < 4; k++)
            y = formant[k].run(y);
        // A touch of pre-emphasis opens the upper formants; a faint slap-back gives a room.
        double bright = y + 0.6 * (y - prevY);
        prevY = y;
        slap[i] = bright;
        x[i] = bright + (i >= slapDelay ? 0.18 * slap[i - slapDelay] : 0.0);
    }
    return finish(x, 0.01, 0.2);
}

// A life is lost: a square-ish tone that falls from 660 to 82 Hz in half a second, with a
// sad vibrato, dying away as it falls.
std::vector<int16_t> effectPlayerDeath()
{
    int n = int(0.50 * RATE);
    std::vector<double> x(n);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = i / RATE;
        double f = 660 * pow(1.0 / 8.0, t / 0.5) * (1 + 0.03 * sin(2 * PI * 9 * t));
        phase += f / RATE;
        x[i] = squareish(phase, f, 9) * exp(-t / 0.22);
    }
    return finish(x, 0.004, 0.08);
}
