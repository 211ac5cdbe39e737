// music.cpp — the composition engine: turns a song's plan (key, mode, tempo, chord
// progressions, timbres and a form of sections) into a 4-channel module. Channel 0 plays the
// drums, 1 the bass, 2 the chords (pad, stabs, arpeggio or tracker arpeggio), 3 the lead.
// Melodies are made once per letter from motifs fitted to the chords, so a section that comes
// back plays the same tune; a deterministic generator seeded per song makes every choice.

#include "sound/music.h"
#include "sound/sounds.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

enum { CH_DRUMS, CH_BASS, CH_CHORDS, CH_LEAD };
enum { STEPS = 64, BAR = 16 };

// The sample slots every song fills (numbers as the patterns name them).
enum {
    S_KICK = 1, S_SNARE, S_HAT, S_OPENHAT, S_CLAP, S_BASS, S_LEAD, S_ARP,
    S_PAD,                               // S_PAD + Chord: the sustained chords
    S_STAB = S_PAD + CHORD_COUNT,        // S_STAB + 0 major, + 1 minor: short chord hits
    S_CHIP = S_STAB + 2,                 // a square tone for tracker arpeggios
    S_SOFTHAT,                           // the hat again at a lower volume
    S_ECHO,                              // the lead again, quieter, for its echoes
};

// Cycle lengths of the pitched instruments (they set each one's octave, see baseMidi).
static const int BASS_CYCLE = 128, PAD_CYCLE = 64, LEAD_CYCLE = 32;

// The song's deterministic random choices (xorshift).
struct Rng {
    uint32_t s;
    // The next raw value.
    uint32_t next() { return xorshift(s); }
    // A value in 0..n-1.
    int below(int n) { return int(next() % uint32_t(n)); }
    // True with the given percent chance.
    bool chance(int percent) { return below(100) < percent; }
};

// The seven modes a song can be in, as semitones of their degrees (see SongPlan::mode).
static const int MODES[7][7] = {
    {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 9, 10}, {0, 1, 3, 5, 7, 8, 10}, {0, 2, 4, 6, 7, 9, 11},
    {0, 2, 4, 5, 7, 9, 10}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 3, 5, 7, 8, 11},
};

// A chord of the song: its root (semitones above the tonic), its shape and its tones.
struct ChordInfo {
    int root;
    Chord shape;
    int tones[4];  // semitones above the tonic, ascending from the root
    int count;
};

// The semitone offset of scale degree d (any integer) in the mode.
static int degreeOffset(int mode, int d)
{
    int oct = d >= 0 ? d / 7 : -((6 - d) / 7);
    return MODES[mode][d - oct * 7] + 12 * oct;
}

// The chord built on a progression entry: a diatonic triad, +10 adds the seventh, +20 makes it
// a sus4.
static ChordInfo chordOf(int mode, int entry)
{
    int d = entry % 10, kind = entry / 10;
    ChordInfo c;
    c.root = degreeOffset(mode, d);
    int third = degreeOffset(mode, d + 2) - c.root, fifth = degreeOffset(mode, d + 4) - c.root;
    int seventh = degreeOffset(mode, d + 6) - c.root;
    bool minor = third == 3;
    if (fifth != 7)
        fifth = 7;  // a diminished fifth would need a shape we do not have: play it perfect
    if (kind == 2) {
        c.shape = CHORD_SUS4;
        third = 5;
    } else if (kind == 1 && minor && seventh == 10) {
        c.shape = CHORD_MIN7;
    } else if (kind == 1 && !minor && seventh == 11) {
        c.shape = CHORD_MAJ7;
    } else {
        c.shape = minor ? CHORD_MINOR : CHORD_MAJOR;
    }
    c.tones[0] = c.root;
    c.tones[1] = c.root + third;
    c.tones[2] = c.root + fifth;
    c.count = 3;
    if (c.shape == CHORD_MIN7 || c.shape == CHORD_MAJ7) {
        c.tones[3] = c.root + seventh;
        c.count = 4;
    }
    return c;
}

// A MIDI note moved by octaves into lo..lo+11.
static int intoOctave(int midi, int lo)
{
    while (midi < lo)
        midi += 12;
    while (midi >= lo + 12)
        midi -= 12;
    return midi;
}

// The tracker note that plays a MIDI note on an instrument of the given cycle, folded by
// octaves into the format's three.
static int trackerNote(int midi, int cycle)
{
    int n = midi - baseMidi(cycle);
    while (n < 0)
        n += 12;
    while (n > 35)
        n -= 12;
    return n;
}

// One note of a melody: its step in the four bars, MIDI pitch and length in steps.
struct MelNote {
    int step, midi, len;
};

// The work of composing one song.
struct Composer {
    const SongPlan &plan;
    Rng rng;
    std::map<char, std::vector<MelNote>> melodies;
    std::vector<int> arpShape;  // which chord tone each sixteenth of the arpeggio plays

    // The chord sounding at a step of a section with the given harmony.
    ChordInfo chordAt(int harmony, int step) const
    {
        return chordOf(plan.mode, plan.progressions[harmony][step / 8]);
    }

    // Is MIDI note m one of the chord's tones (in any octave)?
    bool inChord(const ChordInfo &c, int m) const
    {
        for (int i = 0; i < c.count; i++)
            if (((m - plan.key - c.tones[i]) % 12 + 12) % 12 == 0)
                return true;
        return false;
    }

    // The scale degree nearest to MIDI note m.
    int degreeOf(int m) const
    {
        int best = 0, dist = 1000;
        for (int d = -21; d <= 28; d++) {
            int diff = abs(plan.key + degreeOffset(plan.mode, d) - m);
            if (diff < dist) {
                dist = diff;
                best = d;
            }
        }
        return best;
    }
    // The MIDI note of a scale degree (0 is the tonic at plan.key).
    int midiOf(int degree) const { return plan.key + degreeOffset(plan.mode, degree); }

    // The chord tone nearest to m (ties go up).
    int nearestChordTone(const ChordInfo &c, int m) const
    {
        for (int d = 0; d < 12; d++) {
            if (inChord(c, m + d))
                return m + d;
            if (inChord(c, m - d))
                return m - d;
        }
        return m;
    }

    // One bar's rhythm: onset steps, more of them the denser the song.
    std::vector<int> motifRhythm(int notes)
    {
        static const int weight[16] = {9, 1, 4, 2, 7, 1, 5, 2, 8, 1, 4, 2, 6, 1, 5, 3};
        std::vector<int> on;
        on.push_back(rng.chance(75) ? 0 : 2);
        while (int(on.size()) < notes) {
            int total = 0;
            for (int s = 0; s < 16; s++)
                if (std::find(on.begin(), on.end(), s) == on.end())
                    total += weight[s];
            int pick = rng.below(total);
            for (int s = 0; s < 16; s++) {
                if (std::find(on.begin(), on.end(), s) != on.end())
                    continue;
                pick -= weight[s];
                if (pick < 0) {
                    on.push_back(s);
                    break;
                }
            }
        }
        std::sort(on.begin(), on.end());
        return on;
    }

    // A melodic move in scale steps: mostly steps, some repeats and small leaps, leaning in
    // the phrase's direction.
    int melodicMove(int dir)
    {
        static const int moves[9] = {-3, -2, -1, 0, 1, 2, 3, 4, -4};
        static const int weight[9] = {5, 14, 26, 6, 26, 14, 5, 2, 2};
        int total = 0;
        for (int w : weight)
            total += w;
        int pick = rng.below(total), i = 0;
        while (pick >= weight[i])
            pick -= weight[i++];
        int m = moves[i];
        return (m > 0 && dir < 0) || (m < 0 && dir > 0) ? (rng.chance(60) ? -m : m) : m;
    }

    // A bar's rhythm that keeps the first half of another and renews the second.
    std::vector<int> answerRhythm(const std::vector<int> &r)
    {
        std::vector<int> fresh = motifRhythm(int(r.size()));
        std::vector<int> out;
        for (int s : r)
            if (s < 8)
                out.push_back(s);
        for (int s : fresh)
            if (s >= 8)
                out.push_back(s);
        if (out.empty())
            out.push_back(0);
        return out;
    }

    // Makes a four-bar tune over a harmony. Bar 1 states a motif; bar 2 repeats its rhythm
    // and shape moved onto its own chord (a sequence); bar 3 begins like bar 1 and answers
    // differently; bar 4 comes to rest on a long chord tone. 'B' tunes sit higher and repeat
    // their hook rhythm; 'C' tunes are sparser, with longer notes.
    std::vector<MelNote> makeMelody(char letter, int harmony)
    {
        int density = plan.density + (letter == 'C' ? -2 : letter == 'B' ? -1 : 0);
        int notes = std::max(2, std::min(8, density + rng.below(3) - 1));
        int centre = plan.leadRange + (letter == 'B' ? 3 : letter == 'C' ? -2 : 0);
        std::vector<int> r1 = motifRhythm(notes);
        std::vector<int> r3 = letter == 'B' ? r1 : answerRhythm(r1);
        // Bar 4's rhythm: the closing note on the downbeat, or reached on beat 2 (or its
        // eighth) through one or two notes.
        std::vector<int> r4 = {0};
        int close = (notes > 3 || rng.chance(50)) ? (rng.chance(50) ? 4 : 2) : 0;
        if (close == 4 && rng.chance(40))
            r4.push_back(2);
        if (close > 0)
            r4.push_back(close);
        // Bar 1's contour in scale steps, rising first (or falling) like an arch.
        int dir = rng.chance(65) ? 1 : -1;
        std::vector<int> contour;
        int at = 0;
        for (size_t i = 0; i < r1.size(); i++) {
            contour.push_back(at);
            at += melodicMove(i * 2 < r1.size() ? dir : -dir);
        }
        std::vector<MelNote> out;
        int lo = centre - 9, hi = centre + 9;
        // Places one note: strong steps land on chord tones, the rest on the scale; no leap
        // grows beyond a fifth.
        auto place = [&](int step, int midi) {
            ChordInfo c = chordAt(harmony, step);
            if (!out.empty()) {
                while (midi - out.back().midi > 7)
                    midi -= 12;
                while (out.back().midi - midi > 7)
                    midi += 12;
            }
            while (midi < lo)
                midi += 12;
            while (midi > hi)
                midi -= 12;
            midi = step % 4 == 0 ? nearestChordTone(c, midi) : midiOf(degreeOf(midi));
            out.push_back({step, midi, 0});
        };
        int start = degreeOf(nearestChordTone(chordAt(harmony, 0), centre + (dir > 0 ? -3 : 3)));
        for (size_t i = 0; i < r1.size(); i++)
            place(r1[i], midiOf(start + contour[i]));
        // Bar 2: the same rhythm and shape, moved by the chords' difference.
        int shift = degreeOf(plan.key + chordAt(harmony, 16).root) -
                    degreeOf(plan.key + chordAt(harmony, 0).root);
        shift = ((shift % 7) + 7) % 7;
        if (shift > 3)
            shift -= 7;
        for (size_t i = 0; i < r1.size(); i++)
            place(16 + r1[i], midiOf(start + shift + contour[i]));
        // Bar 3: bar 1's opening again over its chord, then a new turn.
        int shift3 = degreeOf(plan.key + chordAt(harmony, 32).root) -
                     degreeOf(plan.key + chordAt(harmony, 0).root);
        shift3 = ((shift3 % 7) + 7) % 7;
        if (shift3 > 3)
            shift3 -= 7;
        int d = start + shift3;
        for (size_t i = 0; i < r3.size(); i++) {
            if (i < contour.size() && r3[i] == (i < r1.size() ? r1[i] : -1) && r3[i] < 8)
                d = start + shift3 + contour[i];
            else
                d += melodicMove(-dir);
            place(32 + r3[i], midiOf(d));
        }
        // Bar 4: steps toward the tonic or a chord tone of the last chord and holds it.
        ChordInfo lastChord = chordAt(harmony, 56);
        int goal = inChord(lastChord, plan.key) ? plan.key : plan.key + lastChord.tones[rng.chance(50) ? 0 : 1];
        int prevMidi = out.back().midi;
        // The goal's pitch class in the octave nearest to where the tune stands.
        int up = ((goal - prevMidi) % 12 + 12) % 12;
        goal = nearestChordTone(lastChord, prevMidi + (up > 6 ? up - 12 : up));
        int gd = degreeOf(goal), pd = degreeOf(prevMidi);
        for (size_t i = 0; i < r4.size(); i++) {
            int left = int(r4.size() - 1 - i);
            int dd = left == 0 ? gd : gd + (pd > gd ? left : -left);
            place(48 + r4[i], midiOf(dd));
        }
        out.back().midi = goal;
        // Lengths: legato up to the next note (at most eight steps), now and then detached;
        // the closing note rings for up to three beats.
        for (size_t i = 0; i < out.size(); i++) {
            int next = i + 1 < out.size() ? out[i + 1].step : STEPS;
            int room = next - out[i].step;
            bool last = i + 1 == out.size();
            int len = last ? 12 : rng.chance(20) ? std::max(1, room / 2) : 8;
            out[i].len = std::min(room, len);
        }
        return out;
    }

    // The tune of a letter, made the first time it is needed.
    const std::vector<MelNote> &melody(char letter, int harmony)
    {
        auto it = melodies.find(letter);
        if (it != melodies.end())
            return it->second;
        return melodies[letter] = makeMelody(letter, harmony);
    }

    // A varied copy: the last bar becomes a run up the scale, in eighths, to a chord tone
    // about a fourth above where bar 3 ended, held to the end.
    std::vector<MelNote> varied(const std::vector<MelNote> &m, int harmony)
    {
        std::vector<MelNote> out;
        for (const MelNote &n : m)
            if (n.step < 48)
                out.push_back(n);
        int from = out.empty() ? plan.leadRange : out.back().midi;
        int top = nearestChordTone(chordAt(harmony, 56), from + 5);
        if (top <= from)
            top = nearestChordTone(chordAt(harmony, 56), from + 7);
        int d0 = degreeOf(from), d1 = degreeOf(top);
        int runs = std::max(1, std::min(4, d1 - d0));
        for (int i = 1; i <= runs; i++) {
            bool last = i == runs;
            out.push_back({48 + 2 * (i - 1), last ? top : midiOf(d1 - runs + i), last ? 12 : 2});
        }
        return out;
    }
};

// Writes a note (or an effect alone with note 0) into a pattern cell.
static void put(ModPattern &p, int step, int ch, int sample, int note, int effect = 0, int param = 0)
{
    if (step < 0 || step >= STEPS)
        return;
    ModCell &c = p.cell[step][ch];
    if (sample) {
        c.sample = sample;
        c.period = amigaPeriod(note);
    }
    c.effect = effect;
    c.param = param;
}

// The drum channel for one section.
static void drumPart(Composer &k, ModPattern &p, const Section &sec, bool lastOfSong)
{
    static const char *const grooves[6][2] = {
        {"K.O.S.O.K.O.S.O.", "K.O.S.O.K.O.S.OK"},
        {"K.H.S.HK.KH.S.HH", "K.H.S.HK.KH.SSHO"},
        {"K.H.H.H.S.H.H.HK", "K.H.H.HKS.H.H.HO"},
        {"K.....h.S.....h.", "K.....h.S...K.h."},
        {"KhHhShHKKhKhShHh", "KhHhShHKKhKhShSS"},
        {"K.hHS.hHK.hHS.hH", "K.hHS.hHKKhHS.hO"},
    };
    if (sec.groove < 0)
        return;
    bool clap = k.plan.drumTone > 0.6;
    for (int step = 0; step < STEPS; step++) {
        int bar = step / BAR, s = step % BAR;
        char ch = grooves[sec.groove][bar % 2][s];
        if (sec.variation == 3 && ch != 'K' && ch != 'h' && ch != 'H')
            ch = '.';
        bool fill = (sec.variation == 1 || sec.variation == 2 || lastOfSong) && bar == 3 && s >= 8;
        if (fill) {
            bool dense = sec.variation == 2 || lastOfSong;
            ch = (s % 2 == 0 || (dense && s >= 12)) ? 'S' : '.';
        }
        // Each drum plays at its sample's own volume; only a fill's snares rise in volume.
        int sample = 0;
        switch (ch) {
        case 'K': sample = S_KICK; break;
        case 'S': sample = clap && !fill ? S_CLAP : S_SNARE; break;
        case 'H': sample = S_HAT; break;
        case 'h': sample = S_SOFTHAT; break;
        case 'O': sample = S_OPENHAT; break;
        default: break;
        }
        if (!sample)
            continue;
        int note = (sample == S_HAT || sample == S_SOFTHAT || sample == S_OPENHAT) ? 35 : 24;
        if (fill)
            put(p, step, CH_DRUMS, sample, note, 0xC, 28 + (s - 8) * 4);
        else
            put(p, step, CH_DRUMS, sample, note);
    }
}

// The bass channel for one section.
static void bassPart(Composer &k, ModPattern &p, const Section &sec)
{
    if (sec.bass < 0)
        return;
    const SongPlan &pl = k.plan;
    for (int step = 0; step < STEPS; step++) {
        int s = step % 8;  // within the half bar the chord lasts
        ChordInfo c = k.chordAt(sec.harmony, step);
        ChordInfo next = k.chordAt(sec.harmony, (step / 8 + 1) * 8 % STEPS);
        int root = intoOctave(pl.key + c.root, 33);
        int fifth = root + 7, octave = root + 12;
        int midi = -1, effect = 0, param = 0;
        switch (sec.bass) {
        case BASS_PUMP:
            if (s % 2 == 0) {
                midi = (s == 6 && step % 16 == 14) ? fifth : root;
                effect = 0xE;
                param = 0xC4;
            }
            break;
        case BASS_SYNCOP: {
            static const char fig[17] = "R..R..O.R.F.R.O.";
            char f = fig[step % 16];
            midi = f == 'R' ? root : f == 'O' ? octave : f == 'F' ? fifth : -1;
            effect = 0xE;
            param = 0xC5;
            break;
        }
        case BASS_LONG:
            // The root held for the half bar, a fifth leading into each new bar.
            if (s == 0)
                midi = root;
            else if (step % 16 == 14)
                midi = fifth;
            break;
        case BASS_WALK:
            if (s % 2 == 0) {
                int pos = s / 2;
                if (pos == 0)
                    midi = root;
                else if (pos == 1)
                    midi = intoOctave(pl.key + c.tones[1], root);
                else if (pos == 2)
                    midi = fifth;
                else {
                    int target = intoOctave(pl.key + next.root, 33);
                    midi = target + (target > root ? -1 : 1) * (k.rng.chance(50) ? 1 : 2);
                }
            }
            break;
        case BASS_OCTAVE:
            if (s % 2 == 0) {
                midi = (s / 2) % 2 ? octave : root;
                effect = 0xE;
                param = 0xC3;
            }
            break;
        }
        if (midi >= 0)
            put(p, step, CH_BASS, S_BASS, trackerNote(midi, BASS_CYCLE), effect, param);
    }
}

// The chord channel for one section.
static void chordPart(Composer &k, ModPattern &p, const Section &sec, int sectionIndex)
{
    const SongPlan &pl = k.plan;
    int last = -1;
    for (int step = 0; step < STEPS; step++) {
        ChordInfo c = k.chordAt(sec.harmony, step);
        int entry = pl.progressions[sec.harmony][step / 8];
        int root = intoOctave(pl.key + c.root, 53);
        switch (sec.chords) {
        case CH_PAD:
            if (step % 8 == 0 && (entry != last || step % 32 == 0))
                put(p, step, CH_CHORDS, S_PAD + c.shape, trackerNote(root, PAD_CYCLE));
            break;
        case CH_STAB: {
            static const char fig[17] = "..X...X...X.X..X";
            if (fig[step % 16] == 'X') {
                bool minor = c.shape == CHORD_MINOR || c.shape == CHORD_MIN7;
                put(p, step, CH_CHORDS, S_STAB + (minor ? 1 : 0), trackerNote(root, PAD_CYCLE),
                    0xE, 0xC3);
            }
            break;
        }
        case CH_ARP: {
            int idx = k.arpShape[step % k.arpShape.size()];
            int octave = idx / c.count, tone = idx % c.count;
            int midi = intoOctave(pl.key + c.root, 60) + c.tones[tone] - c.root + 12 * octave;
            put(p, step, CH_CHORDS, S_ARP, trackerNote(midi, LEAD_CYCLE));
            break;
        }
        case CH_CHIP: {
            int third = c.tones[1] - c.root, fifth = c.tones[2] - c.root;
            if (step % 8 == 0 && (entry != last || step % 32 == 0))
                put(p, step, CH_CHORDS, S_CHIP, trackerNote(root + 12, LEAD_CYCLE), 0x0,
                    third * 16 + fifth);
            else
                put(p, step, CH_CHORDS, 0, 0, 0x0, third * 16 + fifth);
            break;
        }
        default:
            break;
        }
        last = entry;
    }
    // The song's very first chords swell in from silence.
    if (sectionIndex == 0 && sec.chords == CH_PAD) {
        p.cell[0][CH_CHORDS].effect = 0xC;
        p.cell[0][CH_CHORDS].param = 8;
        for (int step = 1; step < 16; step++)
            if (p.cell[step][CH_CHORDS].period == 0)
                put(p, step, CH_CHORDS, 0, 0, 0xA, 0x10);
    }
}

// The lead channel for one section.
static void leadPart(Composer &k, ModPattern &p, const Section &sec)
{
    if (sec.lead == LEAD_NONE)
        return;
    std::vector<MelNote> mel;
    if (sec.lead == LEAD_LONG) {
        // A slow counter-line: one chord tone per half bar, moving by the smallest step it
        // can (keeping a common tone only when the chord stays), with a passing note into
        // each new bar.
        int prev = k.nearestChordTone(k.chordAt(sec.harmony, 0), k.plan.leadRange - 5);
        for (int h = 0; h < 8; h++) {
            ChordInfo c = k.chordAt(sec.harmony, h * 8);
            int m = prev;
            if (h > 0) {
                int best = 100;
                for (int d = -5; d <= 5; d++)
                    if (k.inChord(c, prev + d) && (d != 0 || h % 2 == 1) && abs(d) < abs(best))
                        best = d;
                m = prev + (best == 100 ? 0 : best);
            }
            bool passing = h % 2 == 1 && h < 7;
            mel.push_back({h * 8, m, passing ? 6 : 8});
            if (passing) {
                ChordInfo nc = k.chordAt(sec.harmony, h * 8 + 8);
                int target = k.nearestChordTone(nc, m + 1);
                int step = target > m ? 1 : -1;
                mel.push_back({h * 8 + 6, k.midiOf(k.degreeOf(m) + step), 2});
            }
            prev = m;
        }
    } else {
        mel = k.melody(sec.melody, sec.harmony);
        if (sec.lead == LEAD_ALT || sec.variation == 2)
            mel = k.varied(mel, sec.harmony);
    }
    for (size_t i = 0; i < mel.size(); i++) {
        const MelNote &n = mel[i];
        put(p, n.step, CH_LEAD, S_LEAD, trackerNote(n.midi, LEAD_CYCLE));
        // Long notes get a vibrato after they have settled.
        for (int s = n.step + 3; s < n.step + n.len; s++)
            put(p, s, CH_LEAD, 0, 0, 0x4, s == n.step + 3 ? 0x53 : 0);
        int end = n.step + n.len;
        int next = i + 1 < mel.size() ? mel[i + 1].step : STEPS;
        if (sec.lead == LEAD_ECHO && n.len >= 3 && n.step + 3 < next) {
            put(p, n.step + 3, CH_LEAD, S_ECHO, trackerNote(n.midi, LEAD_CYCLE));
            end = std::min(next, n.step + 6);
        }
        // A rest: the note fades out over the row instead of stopping dead.
        if (end < next && end < STEPS)
            put(p, end, CH_LEAD, 0, 0, 0xA, 0x0C);
    }
}

// Delays every note on the off sixteenths by the song's swing (EDx). A note cut (ECx) gives
// way to the delay, the note then rings on; cells with other effects (fill volumes) stay.
static void applySwing(ModPattern &p, int ticks)
{
    if (ticks <= 0)
        return;
    for (int step = 1; step < STEPS; step += 2)
        for (int ch = 0; ch < MOD_CHANNELS; ch++) {
            ModCell &c = p.cell[step][ch];
            bool free = (c.effect == 0 && c.param == 0) || (c.effect == 0xE && (c.param >> 4) == 0xC);
            if (c.period && free) {
                c.effect = 0xE;
                c.param = 0xD0 | ticks;
            }
        }
}

// True when a cell's effect slot is unused.
static bool effectFree(const ModCell &c)
{
    return c.effect == 0 && c.param == 0;
}

// Sets speed and tempo on row 0 of the song's first pattern, and each channel's panning
// (8xx) as early as a free slot allows: kick and bass in the middle, chords to the right, the
// lead to the left, instead of the players' default of every channel hard to one side.
static void setTempoAndPanning(ModPattern &p, int speed, int bpm)
{
    static const int pan[MOD_CHANNELS] = {0x80, 0x80, 0xC0, 0x40};
    int first[MOD_CHANNELS];
    for (int ch = 0; ch < MOD_CHANNELS; ch++) {
        first[ch] = MOD_ROWS;
        for (int r = MOD_ROWS - 1; r >= 0; r--)
            if (p.cell[r][ch].period)
                first[ch] = r;
    }
    // The tempo goes first to channels silent on row 0, so their panning can still come
    // before their first note; failing that, the lead's slot is taken.
    std::vector<int> tempo = {bpm};
    if (speed != 6)  // 6 is every player's speed at the start
        tempo.insert(tempo.begin(), speed);
    for (int pass = 0; pass < 2; pass++)
        for (int ch = MOD_CHANNELS - 1; ch >= 0 && !tempo.empty(); ch--)
            if (effectFree(p.cell[0][ch]) && (pass == 1 || first[ch] > 0)) {
                p.cell[0][ch].effect = 0xF;
                p.cell[0][ch].param = tempo.back();
                tempo.pop_back();
            }
    while (!tempo.empty()) {
        ModCell &c = p.cell[0][CH_LEAD - int(tempo.size()) + 1];
        c.effect = 0xF;
        c.param = tempo.back();
        tempo.pop_back();
    }
    for (int ch = 0; ch < MOD_CHANNELS; ch++)
        for (int r = 0; r < MOD_ROWS; r++)
            if (effectFree(p.cell[r][ch])) {
                p.cell[r][ch].effect = 0x8;
                p.cell[r][ch].param = pan[ch];
                break;
            }
}

// True when two patterns hold the same cells.
static bool samePattern(const ModPattern &a, const ModPattern &b)
{
    for (int r = 0; r < MOD_ROWS; r++)
        for (int c = 0; c < MOD_CHANNELS; c++) {
            const ModCell &x = a.cell[r][c], &y = b.cell[r][c];
            if (x.period != y.period || x.sample != y.sample || x.effect != y.effect || x.param != y.param)
                return false;
        }
    return true;
}

// Fills the sample slots with the song's instruments.
static void makeInstruments(const SongPlan &pl, Module &m)
{
    double t = pl.drumTone;
    m.samples[S_KICK - 1] = makeDrum(DRUM_KICK, 24, t, "kick", 64);
    m.samples[S_SNARE - 1] = makeDrum(DRUM_SNARE, 24, t, "snare", 54);
    m.samples[S_HAT - 1] = makeDrum(DRUM_HAT, 35, t, "hat", 34);
    m.samples[S_OPENHAT - 1] = makeDrum(DRUM_OPENHAT, 35, t, "open hat", 30);
    m.samples[S_CLAP - 1] = makeDrum(DRUM_CLAP, 24, t, "clap", 54);
    m.samples[S_SOFTHAT - 1] = m.samples[S_HAT - 1];
    m.samples[S_SOFTHAT - 1].name = "soft hat";
    m.samples[S_SOFTHAT - 1].volume = 22;
    ToneSpec bass = pl.bassTone, lead = pl.leadTone, pad = pl.padTone, arp = pl.arpTone;
    bass.cycle = BASS_CYCLE;
    lead.cycle = LEAD_CYCLE;
    pad.cycle = PAD_CYCLE;
    arp.cycle = LEAD_CYCLE;
    m.samples[S_BASS - 1] = makeTone(bass, "bass", 56);
    m.samples[S_LEAD - 1] = makeTone(lead, "lead", 50);
    m.samples[S_ECHO - 1] = m.samples[S_LEAD - 1];
    m.samples[S_ECHO - 1].name = "lead echo";
    m.samples[S_ECHO - 1].volume = 20;
    m.samples[S_ARP - 1] = makeTone(arp, "arpeggio", 40);
    static const char *const names[CHORD_COUNT] = {"pad major", "pad minor", "pad sus4",
                                                   "pad major 7", "pad minor 7"};
    for (int c = 0; c < CHORD_COUNT; c++)
        m.samples[S_PAD + c - 1] = makeChord(pad, Chord(c), names[c], 42);
    ToneSpec stab = pad;
    stab.attack = 0.004;
    stab.decay = 0.22;
    stab.sustain = 0;
    stab.brightCut = pad.brightCut * 1.5;
    m.samples[S_STAB - 1] = makeChord(stab, CHORD_MAJOR, "stab major", 42);
    m.samples[S_STAB] = makeChord(stab, CHORD_MINOR, "stab minor", 42);
    ToneSpec chip = {WAVE_PULSE, LEAD_CYCLE, 12, 8, 0.005, 0.1, 0.7, 16574, 0};
    m.samples[S_CHIP - 1] = makeTone(chip, "chip", 34);
}

// Composes a module from a plan.
Module composeSong(const SongPlan &plan)
{
    Module m;
    m.title = plan.title;
    makeInstruments(plan, m);
    Composer k{plan, Rng{plan.seed * 2654435761u + 12345u}, {}, {}};
    static const int shapes[4][8] = {
        {0, 1, 2, 3, 0, 1, 2, 3}, {0, 1, 2, 3, 2, 1, 0, 1}, {0, 2, 1, 3, 0, 2, 1, 2}, {0, 2, 3, 1, 2, 0, 3, 2},
    };
    const int *shape = shapes[k.rng.below(4)];
    k.arpShape.assign(shape, shape + 8);
    for (int i = 0; i < plan.sections; i++) {
        const Section &sec = plan.form[i];
        ModPattern p{};
        drumPart(k, p, sec, i == plan.sections - 1);
        bassPart(k, p, sec);
        chordPart(k, p, sec, i);
        leadPart(k, p, sec);
        applySwing(p, plan.swing);
        if (i == 0)
            setTempoAndPanning(p, plan.speed, plan.bpm);
        int index = -1;
        for (size_t j = 0; j < m.patterns.size() && index < 0; j++)
            if (samePattern(m.patterns[j], p))
                index = int(j);
        if (index < 0) {
            index = int(m.patterns.size());
            m.patterns.push_back(p);
        }
        m.order.push_back(index);
    }
    return m;
}

// Module number i.
Module songModule(int index)
{
    return composeSong(songPlan(index));
}
