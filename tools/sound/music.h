// music.h — the inside of the module composer: instrument synthesis, the composition engine
// and the description of each song that drives it.

#ifndef PAXGEN_MUSIC_H
#define PAXGEN_MUSIC_H

#include "formats/mod.h"

#include <cstdint>

// The waveform families the pitched instruments are built from.
enum Wave { WAVE_SAW, WAVE_SQUARE, WAVE_TRIANGLE, WAVE_ORGAN, WAVE_PULSE, WAVE_SINE, WAVE_BELL };

// A pitched instrument: a timbre that starts bright and settles into a looping sustain.
struct ToneSpec {
    Wave wave;
    int cycle;             // samples per cycle of the root at the sample's own rate
    double brightCut;      // harmonic number where the attack's brightness rolls off
    double steadyCut;      // the same for the sustain
    double attack, decay;  // seconds at refRate: rise time, and time to settle to sustain
    double sustain;        // 0..1; 0 plays once and dies away
    double refRate;        // the playback rate the times are meant for
    double detune;         // gain of a slightly detuned second voice (chorus), 0 for none
};

// Chord shapes a pad or stab sample can hold, as just-intoned frequency ratios to the root.
enum Chord { CHORD_MAJOR, CHORD_MINOR, CHORD_SUS4, CHORD_MAJ7, CHORD_MIN7, CHORD_COUNT };

// The drum kit's voices.
enum Drum { DRUM_KICK, DRUM_SNARE, DRUM_HAT, DRUM_OPENHAT, DRUM_CLAP };

// Builds a one-note instrument sample (finetune set so that note n sounds at MIDI base + n).
ModSample makeTone(const ToneSpec &tone, const char *name, int volume);
// Builds a chord instrument: the shape's notes in one sample, rooted like makeTone's note.
ModSample makeChord(const ToneSpec &tone, Chord shape, const char *name, int volume);
// Builds a drum sample meant to be played at the given tracker note; tone is 0..1 (dark to
// bright), varying the kit from song to song.
ModSample makeDrum(Drum drum, int note, double tone, const char *name, int volume);
// The MIDI note that tracker note 0 (C-1) sounds for a sample of the given cycle length.
int baseMidi(int cycle);

// Drum groove families; each song makes its own bars of them from its seed.
enum Groove { GROOVE_FOUR, GROOVE_BREAK, GROOVE_HALF, GROOVE_CALM, GROOVE_DRIVE, GROOVE_SHUFFLE,
              GROOVE_COUNT };
// Bass figure families, likewise made per song.
enum BassStyle { BASS_PUMP, BASS_SYNCOP, BASS_LONG, BASS_WALK, BASS_OCTAVE, BASS_COUNT };
// What the chord channel does in a section.
enum ChordStyle { CH_PAD, CH_STAB, CH_ARP, CH_CHIP, CH_NONE };
// What the lead does in a section.
enum LeadStyle { LEAD_MAIN, LEAD_ALT, LEAD_LONG, LEAD_ECHO, LEAD_NONE };

// One section of a song: one pattern of four bars.
struct Section {
    char melody;     // which melody: 'A', 'B', 'C' (the same letter plays the same tune)
    int harmony;     // which chord progression of the song (0..3)
    int groove;      // a Groove, or -1 for no drums
    int bass;        // a BassStyle, or -1 for no bass
    int chords;      // a ChordStyle
    int lead;        // a LeadStyle
    int variation;   // 0 plain; 1 drum fill at the end; 2 fill and lead varied; 3 sparse drums
};

// Everything that makes one song itself.
struct SongPlan {
    const char *title;
    uint32_t seed;
    int key;               // MIDI note of the tonic
    int mode;              // 0 ionian 1 dorian 2 phrygian 3 lydian 4 mixolydian 5 aeolian 6 harmonic minor
    int speed, bpm;        // ticks per row and the tracker tempo (a row lasts speed * 2.5 / bpm s)
    int beats, beatRows;   // the metre: beats per bar and rows per beat (4/4: 4, 4; 3/4: 3, 4;
                           // 12/8: 4, 3), four bars to a section
    int progressions[4][8];  // per harmony: 8 half-bar chords, scale degrees 0..6 (+10 seventh, +20 sus4)
    int density;           // lead notes per bar, roughly (2..8)
    int leadRange;         // MIDI note of the lead's centre
    ToneSpec bassTone, leadTone, padTone, arpTone;
    double drumTone;
    int swing;             // ticks of delay on the off sixteenths, 0 for straight
    int level;             // the song's mix level, percent of the instruments' own volumes
    int loopTo;            // the section the song goes on from after its last one
    int sections;          // number of entries in form
    Section form[24];
};

// The plan of song i.
const SongPlan &songPlan(int index);
// Composes a module from a plan.
Module composeSong(const SongPlan &plan);

#endif
