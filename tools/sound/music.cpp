// music.cpp — the composition engine: turns a song's plan (key, mode, metre, tempo, chord
// progressions, timbres and a form of sections) into a 4-channel module. Channel 0 plays the
// drums, 1 the bass, 2 the chords (pad, stabs, arpeggio or tracker arpeggio), 3 the lead; the
// parts are written by music_parts.cpp. Melodies are made once per letter from motifs fitted to
// the chords, so a section that comes back plays the same tune; a deterministic generator
// seeded per song makes every choice. After its last section a song jumps back to the first
// section of its loop, so an intro plays once.

#include "sound/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The seven modes a song can be in, as semitones of their degrees (see SongPlan::mode).
static const int MODES[7][7] = {
    {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 9, 10}, {0, 1, 3, 5, 7, 8, 10}, {0, 2, 4, 6, 7, 9, 11},
    {0, 2, 4, 5, 7, 9, 10}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 3, 5, 7, 8, 11},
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

// The tracker note that plays a MIDI note on an instrument of the given cycle, folded by
// octaves into the format's three.
int trackerNote(int midi, int cycle)
{
    int n = midi - baseMidi(cycle);
    while (n < 0)
        n += 12;
    while (n > 35)
        n -= 12;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The song's frame: metre, registers, levels and harmony.
// ---------------------------------------------------------------------------------------------

// The lead keeps to its register, at most B5 (the top of the format's three octaves for its
// cycle), wide enough for a bar's motif to be moved by an octave; the accompaniment stays
// below it.
Composer::Composer(const SongPlan &p, const Module &m)
    : plan(p), module(m), rng{p.seed * 2654435761u + 12345u}
{
    barRows = p.beats * p.beatRows;
    rows = 4 * barRows;
    leadHi = std::min(83, p.leadRange + 11);
    leadLo = std::min(p.leadRange - 8, leadHi - 19);
    accTop = leadLo - 1;
    static const int shapes[4][8] = {
        {0, 1, 2, 3, 0, 1, 2, 3}, {0, 1, 2, 3, 2, 1, 0, 1}, {0, 2, 1, 3, 0, 2, 1, 2}, {0, 2, 3, 1, 2, 0, 3, 2},
    };
    const int *shape = shapes[rng.below(4)];
    arpShape.assign(shape, shape + (p.beatRows == 3 ? 6 : 8));
    makeGrooves();
    makeFill();
    makeBassFigures();
    makeChordRhythms();
}

// A volume at the song's level.
int Composer::vol(double v) const
{
    if (v <= 0)
        return 0;
    return std::max(1, std::min(64, int(lrint(v * plan.level / 100.0))));
}

// The metric weight of a row.
int Composer::weight(int row) const
{
    int r = row % barRows, beat = plan.beatRows;
    if (r == 0)
        return 3;
    if (r % beat == 0)
        return 2;
    // The half beat: the second eighth of a beat of four rows, the third triplet of one of three.
    return (beat == 4 && r % 2 == 0) || (beat == 3 && r % 3 == 2) ? 1 : 0;
}

// The chord sounding at a row of a section with the given harmony: eight entries to a section.
ChordInfo Composer::chordAt(int harmony, int row) const
{
    return chordOf(plan.mode, plan.progressions[harmony][std::min(7, row * 8 / rows)]);
}

// True when a new chord begins on the row (the section's first row counts).
bool Composer::chordChangesAt(int harmony, int row) const
{
    int slot = row * 8 / rows, before = (row - 1) * 8 / rows;
    if (row == 0)
        return true;
    return slot != before && plan.progressions[harmony][slot] != plan.progressions[harmony][before];
}

// Is MIDI note m one of the chord's tones (in any octave)?
bool Composer::inChord(const ChordInfo &c, int m) const
{
    for (int i = 0; i < c.count; i++)
        if (((m - plan.key - c.tones[i]) % 12 + 12) % 12 == 0)
            return true;
    return false;
}

// The scale degree nearest to MIDI note m.
int Composer::degreeOf(int m) const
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
int Composer::midiOf(int degree) const
{
    return plan.key + degreeOffset(plan.mode, degree);
}

// The chord tone nearest to m (ties go up).
int Composer::nearestChordTone(const ChordInfo &c, int m) const
{
    for (int d = 0; d < 12; d++) {
        if (inChord(c, m + d))
            return m + d;
        if (inChord(c, m - d))
            return m - d;
    }
    return m;
}

// ---------------------------------------------------------------------------------------------
// Melodies: bar 1 states a motif; bar 2 moves it, interval for interval, onto its own chord
// (a sequence); bar 3 begins like bar 1 and answers differently; bar 4 comes to rest on a long
// chord tone. Every note keeps to the lead's register and moves at most LEAP_LIMIT from the
// one before.
// ---------------------------------------------------------------------------------------------

// One bar's rhythm: onset rows, more of them the denser the song, led by the strong ones.
std::vector<int> Composer::motifRhythm(int notes)
{
    static const int byWeight[4] = {1, 4, 7, 9};
    notes = std::min(notes, barRows / 2);
    std::vector<int> on;
    on.push_back(rng.chance(75) ? 0 : 2);
    while (int(on.size()) < notes)
        on.push_back(pickRow(on, byWeight));
    std::sort(on.begin(), on.end());
    return on;
}

// A row of the bar not yet in `taken`, drawn with byWeight[w] chances for a row of metric
// weight w.
int Composer::pickRow(const std::vector<int> &taken, const int byWeight[4])
{
    auto free = [&](int row) { return std::find(taken.begin(), taken.end(), row) == taken.end(); };
    int total = 0;
    for (int row = 0; row < barRows; row++)
        if (free(row))
            total += byWeight[weight(row)];
    int pick = rng.below(total);
    for (int row = 0; row < barRows; row++) {
        if (!free(row))
            continue;
        pick -= byWeight[weight(row)];
        if (pick < 0)
            return row;
    }
    return barRows - 1;  // not reached: the picks add up to the total
}

// A melodic move in scale steps: mostly steps, some repeats and small leaps, leaning in
// the phrase's direction.
int Composer::melodicMove(int dir)
{
    static const int moves[9] = {-3, -2, -1, 0, 1, 2, 3, 4, -4};
    static const int weights[9] = {5, 14, 26, 6, 26, 14, 5, 2, 2};
    int total = 0;
    for (int w : weights)
        total += w;
    int pick = rng.below(total), i = 0;
    while (pick >= weights[i])
        pick -= weights[i++];
    int m = moves[i];
    return (m > 0 && dir < 0) || (m < 0 && dir > 0) ? (rng.chance(60) ? -m : m) : m;
}

// A bar's rhythm that keeps the first half of another and renews the second.
std::vector<int> Composer::answerRhythm(const std::vector<int> &r)
{
    std::vector<int> fresh = motifRhythm(int(r.size()));
    std::vector<int> out;
    for (int s : r)
        if (s < barRows / 2)
            out.push_back(s);
    for (int s : fresh)
        if (s >= barRows / 2)
            out.push_back(s);
    if (out.empty())
        out.push_back(0);
    return out;
}

// Places one note as near the target as the rules allow: a scale tone, on a beat one of the
// chord's, inside the register and within the leap limit of the note before. The register
// is part of the choice, so keeping to it never undoes the limit. False when no note fits.
bool Composer::place(std::vector<MelNote> &out, int harmony, int row, int target)
{
    ChordInfo c = chordAt(harmony, row);
    bool strong = onBeat(row);
    int prev = out.empty() ? -1 : out.back().midi;
    int best = -1, bestScore = 1 << 30;
    for (int m = leadLo; m <= leadHi; m++) {
        if (midiOf(degreeOf(m)) != m || (strong && !inChord(c, m)))
            continue;
        if (prev >= 0 && abs(m - prev) > LEAP_LIMIT)
            continue;
        int score = 4 * abs(m - target) + (prev >= 0 ? abs(m - prev) : 0);
        if (score < bestScore) {
            bestScore = score;
            best = m;
        }
    }
    if (best < 0)
        return false;
    out.push_back({row, best, 0, 0});
    return true;
}

// The distance in scale degrees from the section's first chord root to the root at a row,
// the nearer way round (-3..3).
int Composer::rootShift(int harmony, int row) const
{
    int shift = degreeOf(plan.key + chordAt(harmony, row).root) -
                degreeOf(plan.key + chordAt(harmony, 0).root);
    shift = ((shift % 7) + 7) % 7;
    return shift > 3 ? shift - 7 : shift;
}

// Appends src's notes moved by toRow - fromRow rows and by `shift` scale degrees, or by that
// an octave up or down, whichever keeps every note in the register and the step into the
// first within the leap limit. The notes keep their intervals in scale steps. False when no
// octave fits.
bool Composer::transposed(std::vector<MelNote> &out, const std::vector<MelNote> &src,
                          int fromRow, int toRow, int shift)
{
    const int tries[3] = {shift, shift - 7, shift + 7};
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return abs(tries[a]) < abs(tries[b]); });
    for (int t : order) {
        std::vector<MelNote> moved;
        bool fits = true;
        for (const MelNote &n : src) {
            int m = midiOf(degreeOf(n.midi) + tries[t]);
            int before = moved.empty() ? (out.empty() ? -1 : out.back().midi) : moved.back().midi;
            if (m < leadLo || m > leadHi || (before >= 0 && abs(m - before) > LEAP_LIMIT))
                fits = false;
            moved.push_back({n.step - fromRow + toRow, m, 0, 0});
        }
        if (fits) {
            out.insert(out.end(), moved.begin(), moved.end());
            return true;
        }
    }
    return false;
}

// Bar 4: steps toward the tonic, or a chord tone of the last chord, and holds it; the closing
// note on the downbeat, or reached on a later beat through one or two notes.
void Composer::closingBar(std::vector<MelNote> &out, int harmony, int notes)
{
    int at = 3 * barRows, beat = plan.beatRows;
    std::vector<int> r4 = {0};
    int close = (notes > 3 || rng.chance(50)) ? (rng.chance(50) ? beat : beat / 2) : 0;
    if (close == beat && beat == 4 && rng.chance(40))
        r4.push_back(2);
    if (close > 0)
        r4.push_back(close);
    ChordInfo lastChord = chordAt(harmony, rows - barRows / 2);
    int goal = inChord(lastChord, plan.key) ? plan.key : plan.key + lastChord.tones[rng.chance(50) ? 0 : 1];
    int prevMidi = out.back().midi;
    // The goal's pitch class in the octave nearest to where the tune stands.
    int up = ((goal - prevMidi) % 12 + 12) % 12;
    goal = prevMidi + (up > 6 ? up - 12 : up);
    int gd = degreeOf(goal), pd = degreeOf(prevMidi);
    for (size_t i = 0; i < r4.size(); i++) {
        int left = int(r4.size() - 1 - i);
        int dd = left == 0 ? gd : gd + (pd > gd ? left : -left);
        if (!place(out, harmony, at + r4[i], midiOf(dd)))
            out.push_back({at + r4[i], out.back().midi, 0, 0});
    }
}

// Lengths: legato up to the next note (at most two beats), now and then detached; the closing
// note rings for up to three beats.
void Composer::setLengths(std::vector<MelNote> &out)
{
    for (size_t i = 0; i < out.size(); i++) {
        int next = i + 1 < out.size() ? out[i + 1].step : rows;
        int room = next - out[i].step;
        bool last = i + 1 == out.size();
        int len = last ? 3 * plan.beatRows : rng.chance(20) ? std::max(1, room / 2) : 2 * plan.beatRows;
        out[i].len = std::max(1, std::min(room, len));
    }
}

// Volumes: accents on the strong rows, short notes between the half beats as ghost notes,
// and a phrase that swells into its third bar and ebbs as it closes; a little unevenness keeps
// it from sounding machined.
void Composer::setVolumes(std::vector<MelNote> &out)
{
    static const double accent[4] = {0.76, 0.84, 0.93, 1.0};
    static const double arc[4] = {0.9, 0.95, 1.0, 0.86};
    for (MelNote &n : out) {
        int bar = std::min(3, n.step / barRows);
        bool ghost = weight(n.step) == 0 && n.len <= 2;
        n.volume = vol(62.0 * (ghost ? 0.5 : accent[weight(n.step)]) * arc[bar] + rng.below(3) - 1);
    }
}

// One attempt at a four-bar tune; false when a bar cannot keep its rules.
bool Composer::tryMelody(char letter, int harmony, std::vector<MelNote> &out)
{
    int density = plan.density + (letter == 'C' ? -2 : letter == 'B' ? -1 : 0);
    int notes = std::max(2, std::min(8, density + rng.below(3) - 1));
    int centre = plan.leadRange + (letter == 'B' ? 3 : letter == 'C' ? -2 : 0);
    std::vector<int> r1 = motifRhythm(notes);
    std::vector<int> r3 = letter == 'B' ? r1 : answerRhythm(r1);
    // Bar 1's contour in scale steps, rising first (or falling) like an arch.
    int dir = rng.chance(65) ? 1 : -1;
    std::vector<int> contour;
    int at = 0;
    for (size_t i = 0; i < r1.size(); i++) {
        contour.push_back(at);
        at += melodicMove(i * 2 < r1.size() ? dir : -dir);
    }
    out.clear();
    int start = degreeOf(nearestChordTone(chordAt(harmony, 0), centre + (dir > 0 ? -3 : 3)));
    for (size_t i = 0; i < r1.size(); i++)
        if (!place(out, harmony, r1[i], midiOf(start + contour[i])))
            return false;
    std::vector<MelNote> bar1 = out;
    // Bar 2: the same rhythm and intervals, moved by the chords' difference.
    if (!transposed(out, bar1, 0, barRows, rootShift(harmony, barRows)))
        return false;
    // Bar 3: bar 1's opening again over its chord, then a new turn.
    std::vector<MelNote> opening;
    for (size_t i = 0; i < r3.size() && i < r1.size() && r3[i] == r1[i] && r3[i] < barRows / 2; i++)
        opening.push_back(bar1[i]);
    if (!transposed(out, opening, 0, 2 * barRows, rootShift(harmony, 2 * barRows)))
        return false;
    int d = degreeOf(out.back().midi);
    for (size_t i = opening.size(); i < r3.size(); i++) {
        d += melodicMove(-dir);
        if (!place(out, harmony, 2 * barRows + r3[i], midiOf(d)))
            return false;
        d = degreeOf(out.back().midi);
    }
    closingBar(out, harmony, notes);
    setLengths(out);
    setVolumes(out);
    return true;
}

// The tune of a letter, made the first time it is needed. Attempts that break a rule are
// thrown away; should every one fail, the tune falls back to chord tones on the beats.
const std::vector<MelNote> &Composer::melody(char letter, int harmony)
{
    auto it = melodies.find(letter);
    if (it != melodies.end())
        return it->second;
    std::vector<MelNote> out;
    for (int attempt = 0; attempt < 16; attempt++)
        if (tryMelody(letter, harmony, out))
            return melodies[letter] = out;
    out.clear();
    for (int row = 0; row < rows; row += plan.beatRows)
        if (!place(out, harmony, row, out.empty() ? plan.leadRange : out.back().midi))
            break;
    setLengths(out);
    setVolumes(out);
    return melodies[letter] = out;
}

// A varied copy: the last bar becomes a run of scale steps, in eighths, to a chord tone a
// fourth or a fifth away (up when the register allows, else down), held to the end.
std::vector<MelNote> Composer::varied(const std::vector<MelNote> &m, int harmony)
{
    std::vector<MelNote> out;
    for (const MelNote &n : m)
        if (n.step < 3 * barRows)
            out.push_back(n);
    if (out.empty())
        return m;
    int from = out.back().midi;
    ChordInfo c = chordAt(harmony, rows - barRows / 2);
    int top = -1;
    for (int d = 3; d <= LEAP_LIMIT && top < 0; d++)
        if (from + d <= leadHi && inChord(c, from + d))
            top = from + d;
    for (int d = 3; d <= LEAP_LIMIT && top < 0; d++)
        if (from - d >= leadLo && inChord(c, from - d))
            top = from - d;
    if (top < 0)
        top = from;
    int d0 = degreeOf(from), d1 = degreeOf(top), dir = d1 >= d0 ? 1 : -1;
    int runs = std::max(1, std::min(4, abs(d1 - d0)));
    int eighth = plan.beatRows == 4 ? 2 : 1;
    for (int i = 1; i <= runs; i++) {
        bool last = i == runs;
        int row = 3 * barRows + eighth * (i - 1);
        out.push_back({row, last ? top : midiOf(d0 + dir * i), last ? rows - row : eighth, 0});
    }
    setVolumes(out);
    return out;
}

// A slow counter-line: one chord tone per half bar, moving by the smallest step it can
// (keeping a common tone only when the chord stays), with a passing note into each new bar.
std::vector<MelNote> Composer::counterLine(int harmony)
{
    std::vector<MelNote> mel;
    int half = barRows / 2, pass = std::max(1, plan.beatRows / 2);
    ChordInfo first = chordAt(harmony, 0);
    int prev = leadLo + 4;
    for (int d = 0; d < 12; d++)
        if (inChord(first, leadLo + 4 + d) && midiOf(degreeOf(leadLo + 4 + d)) == leadLo + 4 + d) {
            prev = leadLo + 4 + d;
            break;
        }
    for (int h = 0; h < 8; h++) {
        ChordInfo c = chordAt(harmony, h * half);
        int m = prev;
        if (h > 0) {
            int best = 100;
            for (int d = -5; d <= 5; d++)
                if (inChord(c, prev + d) && midiOf(degreeOf(prev + d)) == prev + d &&
                    prev + d >= leadLo && prev + d <= leadHi &&
                    (d != 0 || h % 2 == 1) && abs(d) < abs(best))
                    best = d;
            m = prev + (best == 100 ? 0 : best);
        }
        bool passing = h % 2 == 1 && h < 7;
        mel.push_back({h * half, m, passing ? half - pass : half, 0});
        if (passing) {
            ChordInfo nc = chordAt(harmony, (h + 1) * half);
            int target = nearestChordTone(nc, m + 1);
            int p = midiOf(degreeOf(m) + (target > m ? 1 : -1));
            if (p < leadLo || p > leadHi)
                p = m;
            mel.push_back({h * half + half - pass, p, pass, 0});
        }
        prev = m;
    }
    setVolumes(mel);
    // The passing notes are lighter than the line's own.
    for (MelNote &n : mel)
        if (n.len < half - pass)
            n.volume = vol(62.0 * 0.5);
    return mel;
}

// ---------------------------------------------------------------------------------------------
// From sections to the module.
// ---------------------------------------------------------------------------------------------

// Writes a note (or an effect alone with sample 0) into a pattern cell.
void put(ModPattern &p, int row, int ch, int sample, int note, int effect, int param)
{
    if (row < 0 || row >= MOD_ROWS)
        return;
    ModCell &c = p.cell[row][ch];
    if (sample) {
        c.sample = sample;
        c.period = amigaPeriod(note);
    }
    c.effect = effect;
    c.param = param;
}

// Writes a note at a volume.
void putAt(const Composer &k, ModPattern &p, int row, int ch, int sample, int note, int volume)
{
    if (volume == k.module.samples[sample - 1].volume)
        put(p, row, ch, sample, note);
    else
        put(p, row, ch, sample, note, 0xC, volume);
}

// Ends a channel's note within the row.
void release(ModPattern &p, int row, int ch, int volume, int speed)
{
    int perTick = speed > 1 ? (volume + speed - 2) / (speed - 1) : 99;
    if (perTick <= 15)
        put(p, row, ch, 0, 0, 0xA, std::max(1, perTick));
    else
        put(p, row, ch, 0, 0, 0xE, 0xC0 | std::max(1, std::min(15, speed - 1)));
}

// True when a cell's effect slot is unused.
static bool effectFree(const ModCell &c)
{
    return c.effect == 0 && c.param == 0;
}

// True when a cell's effect may give way to the song's flow: a vibrato, a tracker arpeggio
// going on from an earlier row, or a drum's volume (the hit then plays at its sample's own).
static bool effectYields(const ModCell &c, int ch)
{
    return c.effect == 0x4 || (c.effect == 0 && c.period == 0) || (ch == CH_DRUMS && c.effect == 0xC);
}

// The channels whose effect slots on a row can carry the song's flow, in channel order: the
// free ones, or when there are fewer than `count` of them, those that yield as well.
static std::vector<int> flowChannels(const ModPattern &p, int row, size_t count)
{
    std::vector<int> free, yields;
    for (int ch = MOD_CHANNELS - 1; ch >= 0; ch--) {
        if (effectFree(p.cell[row][ch]))
            free.push_back(ch);
        else if (effectYields(p.cell[row][ch], ch))
            yields.push_back(ch);
    }
    for (size_t i = 0; free.size() < count && i < yields.size(); i++)
        free.push_back(yields[i]);
    free.resize(std::min(free.size(), count));
    std::sort(free.begin(), free.end());
    return free;
}

// Delays the notes on the off sixteenths by the song's swing (EDx). A note with a set volume
// takes the quiet twin of its instrument when it has one and is meant to be quiet; a note cut
// short has its cut moved to the row after; notes with other effects stay on the grid.
static void applySwing(const Composer &k, ModPattern &p, int ticks)
{
    if (ticks <= 0 || k.plan.beatRows != 4)
        return;
    const int speed = k.plan.speed;
    for (int row = 1; row < k.rows; row += 2)
        for (int ch = 0; ch < MOD_CHANNELS; ch++) {
            ModCell &c = p.cell[row][ch];
            if (!c.period)
                continue;
            if (c.effect == 0xC) {
                int twin = c.sample == S_HAT ? S_SOFTHAT : c.sample == S_SNARE ? S_GHOST
                         : c.sample == S_LEAD ? S_LEADSOFT : 0;
                int loud = k.module.samples[c.sample - 1].volume;
                if (twin && c.param * 2 < loud + k.module.samples[twin - 1].volume)
                    c.sample = twin;
            } else if (c.effect == 0xE && (c.param >> 4) == 0xC) {
                ModCell &after = p.cell[row + 1][ch];
                int at = std::max(1, (c.param & 0x0F) + ticks - speed);
                if (row + 1 < k.rows && !after.period && effectFree(after))
                    put(p, row + 1, ch, 0, 0, 0xE, 0xC0 | std::min(at, speed - 1));
            } else if (!effectFree(c)) {
                continue;
            }
            c.effect = 0xE;
            c.param = 0xD0 | ticks;
        }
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

// Ends the notes that sections hold to their last row: on the next section's first row (the
// loop's first section after the last one), unless that row starts a note of its own there.
// Where that row's effect slot is taken, the note is cut on its own section's last tick.
static void endTails(std::vector<ModPattern> &secs, const std::vector<Tails> &tails, int loopTo,
                     int rows, int speed)
{
    int n = int(secs.size());
    // The loudest note each first row has to end, over every section that leads into it.
    std::vector<Tails> ending(secs.size());
    for (int i = 0; i < n; i++) {
        int next = i + 1 < n ? i + 1 : loopTo;
        for (int ch = 0; ch < MOD_CHANNELS; ch++) {
            int v = tails[size_t(i)].volume[ch];
            if (v < 0 || secs[size_t(next)].cell[0][ch].period)
                continue;
            if (effectFree(secs[size_t(next)].cell[0][ch]))
                ending[size_t(next)].volume[ch] = std::max(ending[size_t(next)].volume[ch], v);
            else if (effectFree(secs[size_t(i)].cell[rows - 1][ch]))
                put(secs[size_t(i)], rows - 1, ch, 0, 0, 0xE, 0xC0 | (speed - 1));
        }
    }
    for (int i = 0; i < n; i++)
        for (int ch = 0; ch < MOD_CHANNELS; ch++)
            if (ending[size_t(i)].volume[ch] >= 0)
                release(secs[size_t(i)], 0, ch, ending[size_t(i)].volume[ch], speed);
}

// Writes where the song goes after each section: sections shorter than a pattern break to
// the next one on their last row, and the last section jumps back to the loop's first.
static void writeFlow(std::vector<ModPattern> &secs, int loopTo, int rows)
{
    int row = rows - 1;
    for (size_t i = 0; i + 1 < secs.size(); i++) {
        if (rows == MOD_ROWS)
            continue;
        std::vector<int> ch = flowChannels(secs[i], row, 1);
        if (ch.size() == 1)
            put(secs[i], row, ch[0], 0, 0, 0xD, 0);
        else
            fprintf(stderr, "paxgen: no room for the pattern break of section %zu\n", i);
    }
    ModPattern &last = secs.back();
    std::vector<int> ch = flowChannels(last, row, 2);
    if (ch.size() < 2) {
        fprintf(stderr, "paxgen: no room for the loop's jump\n");
        return;
    }
    setLoopBack(last.cell[row][ch[0]], last.cell[row][ch[1]], loopTo);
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

// Fills slot `to` with the sample of slot `from` under another name and volume.
static void copySample(Module &m, int to, int from, const char *name, int volume)
{
    m.samples[to - 1] = m.samples[from - 1];
    m.samples[to - 1].name = name;
    m.samples[to - 1].volume = volume;
}

// Fills the sample slots with the song's instruments, at the song's level.
static void makeInstruments(const SongPlan &pl, Module &m)
{
    auto level = [&](int v) { return std::max(1, std::min(64, int(lrint(v * pl.level / 100.0)))); };
    double t = pl.drumTone;
    m.samples[S_KICK - 1] = makeDrum(DRUM_KICK, 24, t, "kick", level(40));
    m.samples[S_SNARE - 1] = makeDrum(DRUM_SNARE, 24, t, "snare", level(52));
    m.samples[S_HAT - 1] = makeDrum(DRUM_HAT, 35, t, "hat", level(42));
    m.samples[S_OPENHAT - 1] = makeDrum(DRUM_OPENHAT, 35, t, "open hat", level(36));
    m.samples[S_CLAP - 1] = makeDrum(DRUM_CLAP, 24, t, "clap", level(52));
    copySample(m, S_SOFTHAT, S_HAT, "soft hat", level(21));
    copySample(m, S_GHOST, S_SNARE, "ghost snare", level(16));
    ToneSpec bass = pl.bassTone, lead = pl.leadTone, pad = pl.padTone, arp = pl.arpTone;
    bass.cycle = BASS_CYCLE;
    lead.cycle = LEAD_CYCLE;
    pad.cycle = PAD_CYCLE;
    arp.cycle = LEAD_CYCLE;
    m.samples[S_BASS - 1] = makeTone(bass, "bass", level(34));
    m.samples[S_LEAD - 1] = makeTone(lead, "lead", level(62));
    copySample(m, S_ECHO, S_LEAD, "lead echo", level(24));
    copySample(m, S_LEADSOFT, S_LEAD, "lead soft", level(31));
    m.samples[S_ARP - 1] = makeTone(arp, "arpeggio", level(38));
    static const char *const names[CHORD_COUNT] = {"pad major", "pad minor", "pad sus4",
                                                   "pad major 7", "pad minor 7"};
    for (int c = 0; c < CHORD_COUNT; c++)
        m.samples[S_PAD + c - 1] = makeChord(pad, Chord(c), names[c], level(30));
    ToneSpec stab = pad;
    stab.attack = 0.004;
    stab.decay = 0.22;
    stab.sustain = 0;
    stab.brightCut = pad.brightCut * 1.5;
    m.samples[S_STAB - 1] = makeChord(stab, CHORD_MAJOR, "stab major", level(40));
    m.samples[S_STAB] = makeChord(stab, CHORD_MINOR, "stab minor", level(40));
    ToneSpec chip = {WAVE_PULSE, LEAD_CYCLE, 12, 8, 0.005, 0.1, 0.7, 16574, 0};
    m.samples[S_CHIP - 1] = makeTone(chip, "chip", level(32));
}

// Composes a module from a plan: every section's parts, the swing, the ends of held notes,
// the flow from section to section, then the patterns, each stored once.
Module composeSong(const SongPlan &plan)
{
    Module m;
    m.title = plan.title;
    makeInstruments(plan, m);
    Composer k(plan, m);
    std::vector<ModPattern> secs;
    std::vector<Tails> tails;
    for (int i = 0; i < plan.sections; i++) {
        const Section &sec = plan.form[i];
        ModPattern p{};
        Tails t;
        drumPart(k, p, sec, i == plan.sections - 1);
        bassPart(k, p, sec, t);
        chordPart(k, p, sec, i, t);
        leadPart(k, p, sec, t);
        applySwing(k, p, plan.swing);
        if (i == 0)
            setTempoAndPanning(p, plan.speed, plan.bpm);
        secs.push_back(p);
        tails.push_back(t);
    }
    endTails(secs, tails, plan.loopTo, k.rows, plan.speed);
    writeFlow(secs, plan.loopTo, k.rows);
    for (const ModPattern &p : secs) {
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
