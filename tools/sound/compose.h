// compose.h — the composer's working state, shared by the engine (music.cpp) and the writers of
// the four parts (music_parts.cpp): the song's metre, harmony and registers, the figures it
// makes from its seed (drum bars, fills, bass figures, chord rhythms) and its melodies.

#ifndef PAXGEN_COMPOSE_H
#define PAXGEN_COMPOSE_H

#include "sound/music.h"
#include "sound/sounds.h"

#include <map>
#include <vector>

enum { CH_DRUMS, CH_BASS, CH_CHORDS, CH_LEAD };

// The sample slots every song fills (numbers as the patterns name them).
enum {
    S_KICK = 1, S_SNARE, S_HAT, S_OPENHAT, S_CLAP, S_BASS, S_LEAD, S_ARP,
    S_PAD,                               // S_PAD + Chord: the sustained chords
    S_STAB = S_PAD + CHORD_COUNT,        // S_STAB + 0 major, + 1 minor: short chord hits
    S_CHIP = S_STAB + 2,                 // a square tone for tracker arpeggios
    S_SOFTHAT,                           // the hat again, at a ghost note's volume
    S_ECHO,                              // the lead again, quieter, for its echoes
    S_GHOST,                             // the snare again, at a ghost note's volume
    S_LEADSOFT,                          // the lead again, at a ghost note's volume
};

// Cycle lengths of the pitched instruments (they set each one's octave, see baseMidi).
enum { BASS_CYCLE = 128, PAD_CYCLE = 64, LEAD_CYCLE = 32 };

// The widest step between two successive notes of a melody, in semitones.
enum { LEAP_LIMIT = 7 };

// The song's deterministic random choices (xorshift). Named apart from the pictures' PicRng.
struct SongRng {
    uint32_t s;
    // The next raw value.
    uint32_t next() { return xorshift(s); }
    // A value in 0..n-1.
    int below(int n) { return int(next() % uint32_t(n)); }
    // True with the given percent chance.
    bool chance(int percent) { return below(100) < percent; }
};

// A chord of the song: its root (semitones above the tonic), its shape and its tones.
struct ChordInfo {
    int root;
    Chord shape;
    int tones[4];  // semitones above the tonic, ascending from the root
    int count;
};

// One note of a melody: its row in the section, MIDI pitch, length in rows and volume.
struct MelNote {
    int step, midi, len, volume;
};

// One hit of a drum bar: its row, voice (K kick, S snare or clap, G ghost snare, H hat, h soft
// hat, O open hat, T tom: the snare tuned down) and volume before the song's level.
struct DrumHit {
    int row;
    char voice;
    int volume;
};

// One note of a bass figure: its row in the bar, what it plays (R root, F fifth, O octave,
// T third, A a step into the next chord's root) and whether it is cut short.
struct BassHit {
    int row;
    char kind;
    bool staccato;
};

// The work of composing one song.
struct Composer {
    const SongPlan &plan;
    const Module &module;         // the song being written: its instruments' own volumes
    SongRng rng;
    int barRows, rows;            // rows per bar and per section
    int leadLo, leadHi;           // the lead's register
    int accTop;                   // the accompaniment's highest note: always below the lead
    std::map<char, std::vector<MelNote>> melodies;
    std::vector<int> arpShape;    // which chord tone each row of the arpeggio plays
    std::vector<DrumHit> grooves[GROOVE_COUNT][2];  // per family: the plain and the answering bar
    std::vector<DrumHit> fill;    // the song's fill, rows counted from the end of a section
    std::vector<BassHit> bassFigures[BASS_COUNT];
    std::vector<int> stabRows;    // rows of the bar where the chord stabs hit

    Composer(const SongPlan &p, const Module &m);

    // A volume (0..64 before the song's level) at the song's level.
    int vol(double v) const;
    // The metric weight of a row: 3 the downbeat, 2 a beat, 1 a half beat, 0 in between.
    int weight(int row) const;
    // True on the rows where beats begin.
    bool onBeat(int row) const { return row % plan.beatRows == 0; }

    // Harmony.
    ChordInfo chordAt(int harmony, int row) const;
    bool chordChangesAt(int harmony, int row) const;
    bool inChord(const ChordInfo &c, int m) const;
    int degreeOf(int m) const;
    int midiOf(int degree) const;
    int nearestChordTone(const ChordInfo &c, int m) const;

    // Figures made from the seed, once per song.
    void makeGrooves();
    void makeFill();
    void makeBassFigures();
    void makeChordRhythms();

    // Melodies.
    const std::vector<MelNote> &melody(char letter, int harmony);
    std::vector<MelNote> varied(const std::vector<MelNote> &m, int harmony);
    std::vector<MelNote> counterLine(int harmony);

  private:
    int pickRow(const std::vector<int> &taken, const int byWeight[4]);
    std::vector<int> motifRhythm(int notes);
    std::vector<int> answerRhythm(const std::vector<int> &r);
    int melodicMove(int dir);
    bool place(std::vector<MelNote> &out, int harmony, int row, int target);
    bool transposed(std::vector<MelNote> &out, const std::vector<MelNote> &src, int fromRow,
                    int toRow, int shift);
    int rootShift(int harmony, int row) const;
    bool tryMelody(char letter, int harmony, std::vector<MelNote> &out);
    void closingBar(std::vector<MelNote> &out, int harmony, int notes);
    void setLengths(std::vector<MelNote> &out);
    void setVolumes(std::vector<MelNote> &out);
};

// What a section's parts leave at its end: per channel the volume of a note of a looping
// instrument that is still held there (-1 for none), to be ended where the next section
// gives the channel nothing.
struct Tails {
    int volume[MOD_CHANNELS] = {-1, -1, -1, -1};
};

// The writers of the four parts, one section each.
void drumPart(Composer &k, ModPattern &p, const Section &sec, bool lastOfSong);
void bassPart(Composer &k, ModPattern &p, const Section &sec, Tails &tails);
void chordPart(Composer &k, ModPattern &p, const Section &sec, int sectionIndex, Tails &tails);
void leadPart(Composer &k, ModPattern &p, const Section &sec, Tails &tails);

// Writes a note (or, with sample 0, an effect alone) into a pattern cell.
void put(ModPattern &p, int row, int ch, int sample, int note, int effect = 0, int param = 0);
// Writes a note at a volume (already at the song's level): as the sample's own when they
// agree, else with a set volume.
void putAt(const Composer &k, ModPattern &p, int row, int ch, int sample, int note, int volume);
// Ends the note sounding on a channel within the given row: a fade that reaches silence by
// the row's end at the song's speed, or a cut where a fade would be too slow.
void release(ModPattern &p, int row, int ch, int volume, int speed);
// The tracker note that plays a MIDI note on an instrument of the given cycle, folded by
// octaves into the format's three.
int trackerNote(int midi, int cycle);

#endif
