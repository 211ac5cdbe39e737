// music_parts.cpp — the four parts a section is written in: drums (channel 0), bass (1),
// chords (2) and lead (3), and the figures each song makes for them from its seed: its own
// drum bars of every groove family, its fill, its bass figures and its chord rhythm.
//
// Every note of a looping instrument is ended where its part says: by the next note, by a
// cut, by a fade over the row after it, or, when it is held to the section's last row, by the
// engine on the next section's first row (see Tails).

#include "sound/compose.h"

#include <algorithm>

// Volume factors by metric weight (in between, half beat, beat, downbeat).
static const double ACCENT[4] = {0.72, 0.84, 0.92, 1.0};

// ---------------------------------------------------------------------------------------------
// Drums
// ---------------------------------------------------------------------------------------------

// The voices' volumes on a downbeat, before the song's level.
static int drumVolume(char voice)
{
    switch (voice) {
    case 'K': return 40;
    case 'S': return 54;
    case 'T': return 50;
    case 'G': return 16;
    case 'H': return 42;
    case 'h': return 21;
    case 'O': return 36;
    default: return 0;
    }
}

// True on the beats that carry the snare: 2 and 4 of four, 2 and 3 of three.
static bool backbeat(int beat, int beats)
{
    return beats == 3 ? beat > 0 : beat % 2 == 1;
}

// One bar of a groove family, as a voice per row, varied by the song's generator.
static std::vector<char> grooveVoices(Composer &k, int family)
{
    const int B = k.barRows, R = k.plan.beatRows, N = k.plan.beats;
    std::vector<char> v(size_t(B), '.');
    auto at = [&](int row) -> char & { return v[size_t(row % B)]; };
    auto half = [&](int beat) { return beat * R + 2; };  // the half beat (a triplet's third)
    char hat = k.rng.chance(50) ? 'H' : 'h';
    switch (family) {
    case GROOVE_FOUR:
        for (int b = 0; b < N; b++) {
            at(b * R) = backbeat(b, N) ? 'S' : 'K';
            at(half(b)) = k.rng.chance(70) ? 'O' : 'H';
        }
        break;
    case GROOVE_BREAK:
        for (int b = 0; b < N; b++) {
            at(b * R) = b == 0 ? 'K' : backbeat(b, N) ? 'S' : 'H';
            at(half(b)) = 'H';
        }
        for (int extra = 1 + k.rng.below(2); extra > 0; extra--) {
            int row = 1 + k.rng.below(B - 1);
            if (at(row) != 'S' && at(row) != 'K')
                at(row) = 'K';
        }
        break;
    case GROOVE_HALF:
        for (int b = 0; b < N; b++)
            at(half(b)) = hat == 'H' ? 'H' : 'O';
        at(0) = 'K';
        at((N / 2) * R) = 'S';
        if (k.rng.chance(60))
            at(B - R + (k.rng.chance(50) ? 0 : 2)) = 'K';
        break;
    case GROOVE_CALM:
        at(0) = 'K';
        at((k.rng.chance(50) ? N / 2 : N - 1) * R) = 'S';
        for (int n = 2 + k.rng.below(2); n > 0; n--) {
            int row = half(k.rng.below(N));
            if (at(row) == '.')
                at(row) = 'h';
        }
        break;
    case GROOVE_DRIVE:
        for (int row = 0; row < B; row++)
            at(row) = k.weight(row) >= 1 ? 'H' : 'h';
        for (int b = 0; b < N; b++)
            at(b * R) = backbeat(b, N) ? 'S' : 'K';
        if (k.rng.chance(70))
            at(half(N - 2 >= 0 ? N - 2 : 0) + (k.rng.chance(50) ? 1 : 0)) = 'K';
        break;
    case GROOVE_SHUFFLE:
        for (int b = 0; b < N; b++) {
            at(b * R) = b == 0 ? 'K' : backbeat(b, N) ? 'S' : 'H';
            at(b * R + R - 1) = 'h';
        }
        if (k.rng.chance(60))
            at((N / 2) * R - 1) = 'K';
        break;
    }
    return v;
}

// Ghost notes between the beats, one or two, where the bar is empty.
static void addGhosts(Composer &k, std::vector<char> &v)
{
    for (int n = 1 + k.rng.below(2); n > 0; n--) {
        int row = 1 + k.rng.below(k.barRows - 1);
        if (k.weight(row) == 0 && v[size_t(row)] == '.')
            v[size_t(row)] = 'G';
    }
}

// The answering bar: the plain bar with a turn near its end (a kick, an open hat, a ghost
// note leading into the next bar).
static std::vector<char> answerVoices(Composer &k, std::vector<char> v)
{
    const int B = k.barRows;
    int turns = 1 + k.rng.below(2);
    for (int t = 0; t < turns; t++) {
        int row = B - 1 - k.rng.below(k.plan.beatRows + 1);
        char &c = v[size_t(row)];
        if (c == 'S' || c == 'K')
            continue;
        static const char options[4] = {'K', 'O', 'G', 'S'};
        c = options[k.rng.below(4)];
    }
    return v;
}

// Turns voices into hits with their volumes: accents by metric weight, the calm groove
// softer, and a little unevenness.
static std::vector<DrumHit> hitsOf(Composer &k, const std::vector<char> &v, int family)
{
    std::vector<DrumHit> hits;
    double scale = family == GROOVE_CALM ? 0.8 : 1.0;
    for (int row = 0; row < int(v.size()); row++) {
        char voice = v[size_t(row)];
        if (voice == '.')
            continue;
        double level = drumVolume(voice) * scale * ACCENT[k.weight(row)] + k.rng.below(5) - 2;
        hits.push_back({row, voice, std::max(4, int(level))});
    }
    return hits;
}

// Every groove family's plain and answering bar, for this song.
void Composer::makeGrooves()
{
    for (int f = 0; f < GROOVE_COUNT; f++) {
        std::vector<char> plain = grooveVoices(*this, f);
        addGhosts(*this, plain);
        grooves[f][0] = hitsOf(*this, plain, f);
        grooves[f][1] = hitsOf(*this, answerVoices(*this, plain), f);
    }
}

// The song's fill over the second half of a section's last bar: a snare roll, toms falling
// from high to low, or kick and snare in turn, growing louder to the next downbeat.
void Composer::makeFill()
{
    int style = rng.below(3), from = barRows / 2, len = barRows - from;
    for (int i = 0; i < len; i++) {
        int row = from + i;
        char voice = 'S';
        if (style == 1)
            voice = 'T';
        else if (style == 2)
            voice = i % 2 == 0 ? 'S' : 'K';
        int volume = 28 + 32 * (i + 1) / len;
        fill.push_back({row, voice, volume});
    }
}

// The tracker note of a tom: the snare tuned down as the fill goes on.
static int tomNote(int i)
{
    static const int notes[6] = {24, 22, 21, 19, 17, 14};
    return notes[std::min(5, std::max(0, i))];
}

// The drum channel for one section: the groove's plain bar, then its answer, and a fill in
// the last bar when the section leads on to something new (always in the song's last section,
// which leads back into the loop).
void drumPart(Composer &k, ModPattern &p, const Section &sec, bool lastOfSong)
{
    if (sec.groove < 0)
        return;
    bool clap = k.plan.drumTone > 0.6;
    bool fills = sec.variation == 1 || sec.variation == 2 || lastOfSong;
    bool dense = sec.variation == 2 || lastOfSong;
    for (int bar = 0; bar < 4; bar++) {
        bool fillBar = fills && bar == 3;
        std::vector<DrumHit> hits;
        for (const DrumHit &h : k.grooves[sec.groove][bar % 2]) {
            bool sparse = sec.variation == 3 && h.voice != 'K' && h.voice != 'H' && h.voice != 'h';
            if (!sparse && !(fillBar && h.row >= k.barRows / 2))
                hits.push_back(h);
        }
        if (fillBar) {
            for (const DrumHit &h : k.fill)
                if (dense || k.weight(h.row) >= 1)
                    hits.push_back(h);
            std::sort(hits.begin(), hits.end(), [](const DrumHit &a, const DrumHit &b) { return a.row < b.row; });
        }
        int tom = 0;
        for (const DrumHit &h : hits) {
            int row = bar * k.barRows + h.row;
            bool fromFill = fillBar && h.row >= k.barRows / 2;
            int sample = 0, note = 24;
            switch (h.voice) {
            case 'K': sample = S_KICK; break;
            case 'S': sample = clap && !fromFill ? S_CLAP : S_SNARE; break;
            case 'G': sample = S_SNARE; break;
            case 'T': sample = S_SNARE; note = tomNote(tom++); break;
            case 'H': case 'h': sample = S_HAT; note = 35; break;
            case 'O': sample = S_OPENHAT; note = 35; break;
            default: break;
            }
            if (sample)
                putAt(k, p, row, CH_DRUMS, sample, note, k.vol(h.volume));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Bass
// ---------------------------------------------------------------------------------------------

// The rows of a bar's half beats (a beat's first and third row).
static std::vector<int> halfBeats(const Composer &k)
{
    std::vector<int> rows;
    for (int b = 0; b < k.plan.beats; b++) {
        rows.push_back(b * k.plan.beatRows);
        rows.push_back(b * k.plan.beatRows + 2);
    }
    return rows;
}

// Pumping eighths, cut short, with an octave or two and a step into the next bar.
static std::vector<BassHit> pumpFigure(Composer &k)
{
    std::vector<BassHit> pump;
    for (int row : halfBeats(k))
        pump.push_back({row, 'R', true});
    for (int n = 1 + k.rng.below(2); n > 0; n--)
        pump[size_t(1 + k.rng.below(int(pump.size()) - 1))].kind = 'O';
    pump.back().kind = k.rng.chance(50) ? 'F' : 'A';
    return pump;
}

// Syncopation: the downbeat, then notes between the beats.
static std::vector<BassHit> syncopatedFigure(Composer &k)
{
    std::vector<BassHit> sync;
    sync.push_back({0, 'R', k.rng.chance(50)});
    std::vector<int> off;
    for (int row = 1; row < k.barRows; row++)
        if (k.weight(row) <= 1)
            off.push_back(row);
    for (int n = 3 + k.rng.below(2); n > 0 && !off.empty(); n--) {
        size_t i = size_t(k.rng.below(int(off.size())));
        static const char kinds[5] = {'R', 'R', 'O', 'O', 'F'};
        sync.push_back({off[i], kinds[k.rng.below(5)], k.rng.chance(60)});
        off.erase(off.begin() + long(i));
    }
    std::sort(sync.begin(), sync.end(), [](const BassHit &a, const BassHit &b) { return a.row < b.row; });
    return sync;
}

// Long notes: the root held, a pickup into the next bar, now and then a second strike.
static std::vector<BassHit> longFigure(Composer &k)
{
    std::vector<BassHit> held;
    held.push_back({0, 'R', false});
    if (k.rng.chance(35))
        held.push_back({(k.plan.beats / 2) * k.plan.beatRows, k.rng.chance(50) ? 'R' : 'O', false});
    static const char pickups[3] = {'F', 'A', 'O'};
    held.push_back({k.barRows - (k.plan.beatRows == 4 ? 2 : 1), pickups[k.rng.below(3)], false});
    return held;
}

// Walking quarters: root, chord tones, a step into the next root.
static std::vector<BassHit> walkingFigure(Composer &k)
{
    std::vector<BassHit> walk;
    char before = 'R';
    for (int b = 0; b < k.plan.beats; b++) {
        char kind = 'R';
        if (b == k.plan.beats - 1) {
            kind = 'A';
        } else if (b > 0) {
            static const char middle[4] = {'T', 'F', 'O', 'R'};
            do
                kind = middle[k.rng.below(4)];
            while (kind == before);
        }
        walk.push_back({b * k.plan.beatRows, kind, false});
        before = kind;
    }
    return walk;
}

// Octaves in eighths, one pair turned to a fifth, sometimes a sixteenth before the bar.
static std::vector<BassHit> octaveFigure(Composer &k)
{
    std::vector<BassHit> octave;
    std::vector<int> rows = halfBeats(k);
    for (size_t i = 0; i < rows.size(); i++)
        octave.push_back({rows[i], i % 2 ? 'O' : 'R', true});
    octave[size_t(2 * k.rng.below(int(rows.size()) / 2) + 1)].kind = 'F';
    if (k.plan.beatRows == 4 && k.rng.chance(40))
        octave.push_back({k.barRows - 1, 'O', true});
    return octave;
}

// Every bass family's figure for this song: one bar each.
void Composer::makeBassFigures()
{
    bassFigures[BASS_PUMP] = pumpFigure(*this);
    bassFigures[BASS_SYNCOP] = syncopatedFigure(*this);
    bassFigures[BASS_LONG] = longFigure(*this);
    bassFigures[BASS_WALK] = walkingFigure(*this);
    bassFigures[BASS_OCTAVE] = octaveFigure(*this);
}

// The bass channel for one section: the song's figure in every bar, the root struck again
// wherever a chord changes without a note of the figure.
void bassPart(Composer &k, ModPattern &p, const Section &sec, Tails &tails)
{
    if (sec.bass < 0)
        return;
    const SongPlan &pl = k.plan;
    const std::vector<BassHit> &figure = k.bassFigures[sec.bass];
    bool legatoStyle = sec.bass == BASS_LONG || sec.bass == BASS_WALK;
    std::vector<BassHit> hits;
    for (int bar = 0; bar < 4; bar++)
        for (const BassHit &h : figure)
            hits.push_back({bar * k.barRows + h.row, h.kind, h.staccato});
    for (int row = 0; row < k.rows; row++)
        if (k.chordChangesAt(sec.harmony, row) &&
            std::none_of(hits.begin(), hits.end(), [&](const BassHit &h) { return h.row == row; }))
            hits.push_back({row, 'R', !legatoStyle});
    std::sort(hits.begin(), hits.end(), [](const BassHit &a, const BassHit &b) { return a.row < b.row; });
    int slot = k.rows / 8, cut = std::max(1, pl.speed * 2 / 3);
    for (size_t i = 0; i < hits.size(); i++) {
        const BassHit &h = hits[i];
        ChordInfo c = k.chordAt(sec.harmony, h.row);
        ChordInfo next = k.chordAt(sec.harmony, (h.row / slot + 1) * slot % k.rows);
        int root = pl.key + c.root;
        while (root < 33)
            root += 12;
        while (root >= 45)
            root -= 12;
        int midi = root;
        switch (h.kind) {
        case 'F': midi = root + 7; break;
        case 'O': midi = root + 12; break;
        case 'T': midi = root + c.tones[1] - c.root; break;
        case 'A': {
            int target = pl.key + next.root;
            while (target < root - 6)
                target += 12;
            while (target > root + 6)
                target -= 12;
            midi = target == root ? root + 7 : target + (target > root ? -1 : 1) * (k.rng.chance(50) ? 1 : 2);
            break;
        }
        default: break;
        }
        if (h.staccato)
            put(p, h.row, CH_BASS, S_BASS, trackerNote(midi, BASS_CYCLE), 0xE, 0xC0 | cut);
        else
            put(p, h.row, CH_BASS, S_BASS, trackerNote(midi, BASS_CYCLE));
        if (i + 1 == hits.size() && !h.staccato)
            tails.volume[CH_BASS] = k.module.samples[S_BASS - 1].volume;
    }
}

// ---------------------------------------------------------------------------------------------
// Chords
// ---------------------------------------------------------------------------------------------

// The song's chord rhythm for stabs: three to five hits a bar, mostly off the beat.
void Composer::makeChordRhythms()
{
    static const int byWeight[4] = {4, 6, 2, 1};
    int hits = 3 + rng.below(3);
    while (int(stabRows.size()) < hits)
        stabRows.push_back(pickRow(stabRows, byWeight));
    std::sort(stabRows.begin(), stabRows.end());
}

// The highest note with the pitch class of `midi` whose chord of the given top interval stays
// at or below the accompaniment's ceiling, not below `lowest`.
static int voiced(const Composer &k, int midi, int top, int lowest)
{
    int r = midi;
    while (r + top > k.accTop)
        r -= 12;
    while (r + top + 12 <= k.accTop)
        r += 12;
    while (r < lowest)
        r += 12;
    return r;
}

// The interval from a chord's root to the top note of its sample.
static int topInterval(const ChordInfo &c)
{
    return c.shape == CHORD_MAJ7 ? 11 : c.shape == CHORD_MIN7 ? 10 : 7;
}

// A pad chord on every new chord and every two bars, swelling into the phrase's third bar;
// returns the volume of the last one.
static int padChords(Composer &k, ModPattern &p, const Section &sec)
{
    static const double arc[4] = {0.85, 0.92, 1.0, 0.9};
    int last = -1;
    for (int row = 0; row < k.rows; row++)
        if (k.chordChangesAt(sec.harmony, row) || row % (2 * k.barRows) == 0) {
            ChordInfo c = k.chordAt(sec.harmony, row);
            int root = voiced(k, k.plan.key + c.root, topInterval(c), 36);
            last = k.vol(30 * arc[row / k.barRows]);
            putAt(k, p, row, CH_CHORDS, S_PAD + c.shape, trackerNote(root, PAD_CYCLE), last);
        }
    return last;
}

// Short chord hits on the song's chord rhythm, accented by the beat.
static void stabChords(Composer &k, ModPattern &p, const Section &sec)
{
    for (int row = 0; row < k.rows; row++)
        if (std::find(k.stabRows.begin(), k.stabRows.end(), row % k.barRows) != k.stabRows.end()) {
            ChordInfo c = k.chordAt(sec.harmony, row);
            bool minor = c.shape == CHORD_MINOR || c.shape == CHORD_MIN7;
            int root = voiced(k, k.plan.key + c.root, 7, 36);
            int v = k.vol(40 * ACCENT[std::max(1, k.weight(row))]);
            put(p, row, CH_CHORDS, S_STAB + (minor ? 1 : 0), trackerNote(root, PAD_CYCLE), 0xC, v);
        }
}

// The chord's tones in the song's arpeggio shape, a note every row.
static void arpeggio(Composer &k, ModPattern &p, const Section &sec)
{
    for (int row = 0; row < k.rows; row++) {
        ChordInfo c = k.chordAt(sec.harmony, row);
        int idx = k.arpShape[size_t(row) % k.arpShape.size()];
        int octave = idx / c.count, tone = idx % c.count, highest = 0;
        for (int i : k.arpShape)
            highest = std::max(highest, c.tones[i % c.count] - c.root + 12 * (i / c.count));
        int base = voiced(k, k.plan.key + c.root, highest, 48);
        int midi = base + c.tones[tone] - c.root + 12 * octave;
        while (midi > k.accTop && midi - 12 >= 48)
            midi -= 12;
        putAt(k, p, row, CH_CHORDS, S_ARP, trackerNote(midi, LEAD_CYCLE), k.vol(38 * ACCENT[k.weight(row)]));
    }
}

// A tracker arpeggio (0xy) over the chord, struck on every new chord and every two bars.
static void chipChords(Composer &k, ModPattern &p, const Section &sec)
{
    for (int row = 0; row < k.rows; row++) {
        ChordInfo c = k.chordAt(sec.harmony, row);
        int third = c.tones[1] - c.root, fifth = c.tones[2] - c.root;
        if (k.chordChangesAt(sec.harmony, row) || row % (2 * k.barRows) == 0) {
            int root = voiced(k, k.plan.key + c.root, fifth, 48);
            put(p, row, CH_CHORDS, S_CHIP, trackerNote(root, LEAD_CYCLE), 0x0, third * 16 + fifth);
        } else {
            put(p, row, CH_CHORDS, 0, 0, 0x0, third * 16 + fifth);
        }
    }
}

// The chord channel for one section, kept below the lead.
void chordPart(Composer &k, ModPattern &p, const Section &sec, int sectionIndex, Tails &tails)
{
    switch (sec.chords) {
    case CH_PAD:
        tails.volume[CH_CHORDS] = padChords(k, p, sec);
        break;
    case CH_STAB:
        stabChords(k, p, sec);
        break;
    case CH_ARP:
        arpeggio(k, p, sec);
        break;
    case CH_CHIP:
        chipChords(k, p, sec);
        tails.volume[CH_CHORDS] = k.module.samples[S_CHIP - 1].volume;
        break;
    default:
        break;
    }
    // The song's very first chords swell in from silence.
    if (sectionIndex == 0 && sec.chords == CH_PAD) {
        p.cell[0][CH_CHORDS].effect = 0xC;
        p.cell[0][CH_CHORDS].param = 8;
        for (int row = 1; row < 16; row++)
            if (p.cell[row][CH_CHORDS].period == 0)
                put(p, row, CH_CHORDS, 0, 0, 0xA, 0x10);
        tails.volume[CH_CHORDS] = 64;
    }
}

// ---------------------------------------------------------------------------------------------
// Lead
// ---------------------------------------------------------------------------------------------

// The lead channel for one section. Each note ends where the tune says: the next note takes
// over, or the note fades out over the row after its last one; a note held to the section's
// end is left to the engine.
void leadPart(Composer &k, ModPattern &p, const Section &sec, Tails &tails)
{
    if (sec.lead == LEAD_NONE)
        return;
    std::vector<MelNote> mel;
    if (sec.lead == LEAD_LONG) {
        mel = k.counterLine(sec.harmony);
    } else {
        mel = k.melody(sec.melody, sec.harmony);
        if (sec.lead == LEAD_ALT || sec.variation == 2)
            mel = k.varied(mel, sec.harmony);
    }
    int echoVolume = k.module.samples[S_ECHO - 1].volume;
    for (size_t i = 0; i < mel.size(); i++) {
        const MelNote &n = mel[i];
        putAt(k, p, n.step, CH_LEAD, S_LEAD, trackerNote(n.midi, LEAD_CYCLE), n.volume);
        int end = n.step + n.len, next = i + 1 < mel.size() ? mel[i + 1].step : k.rows;
        int sounding = n.volume;
        if (sec.lead == LEAD_ECHO && n.len >= 3 && n.step + 3 < next) {
            put(p, n.step + 3, CH_LEAD, S_ECHO, trackerNote(n.midi, LEAD_CYCLE));
            end = std::min(next, n.step + 6);
            sounding = echoVolume;
        }
        // Long notes get a vibrato once they have settled.
        for (int s = n.step + 3; s < end; s++)
            if (p.cell[s][CH_LEAD].period == 0)
                put(p, s, CH_LEAD, 0, 0, 0x4, s == n.step + 3 ? 0x53 : 0);
        // Every note gets its end. A note lasting to the section's last row used to get none
        // and droned on through the sections after it written without a lead, and across the
        // loop; the engine now ends it on the next section's first row (see endTails).
        if (end < next)
            release(p, end, CH_LEAD, sounding, k.plan.speed);
        else if (next == k.rows)
            tails.volume[CH_LEAD] = sounding;
    }
}
