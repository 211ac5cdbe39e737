// modread.h — reads a 4-channel module back as a player would: the order list followed with
// its position jumps and pattern breaks, and what each channel plays, row by row and tick by
// tick (notes, note delays, cuts, set volumes, volume slides, one-shot samples running out).
// The measuring tool and the data tests use it to check the written songs.

#ifndef PAXGEN_MODREAD_H
#define PAXGEN_MODREAD_H

#include "formats/mod.h"

#include <cstdint>
#include <string>
#include <vector>

// A sample slot's record as the file has it (lengths in bytes).
struct ReadSample {
    std::string name;
    int length = 0, finetune = 0, volume = 0, loopStart = 0, loopLength = 0;
    // True when the sample loops, and so sounds until something ends it.
    bool loops() const { return loopLength > 2; }
};

// What one channel does during one played row.
struct ChannelRow {
    ModCell cell;          // the row's cell as written
    bool onset = false;    // a note starts on this row (possibly delayed by some ticks)
    int sample = 0;        // slot 1..31 of the note sounding on this row, 0 for none
    int note = -1;         // its tracker note, 0..35
    int topNote = -1;      // the highest pitch it reaches on this row (an arpeggio's top)
    int volume = 0;        // its volume when it starts or the row begins, 0..64
    bool soundsAtStart = false;  // audible at the row's first tick (or from its onset)
    bool soundsAtEnd = false;    // still audible after the row's last tick
    int noteStart = -1;    // index of the played row where the sounding note began
    bool deadCut = false;  // the row holds a cut (ECx) that never happens: x >= speed
};

// One row as it is played.
struct PlayedRow {
    int order = 0, pattern = 0, row = 0;
    int speed = 6, bpm = 125;
    double seconds = 0;  // time at the row's start
    ChannelRow ch[MOD_CHANNELS];
};

// A whole module as read and played once through.
struct ReadModule {
    bool valid = false;
    std::string title;
    ReadSample samples[MOD_SAMPLES];
    std::vector<int> order;
    std::vector<ModPattern> patterns;
    std::vector<PlayedRow> rows;  // one pass, from the first row to where the song starts over
    std::vector<PlayedRow> seam;  // the next pass's first pattern, played on from the pass's end
    double seconds = 0;           // the pass's playing time
    int loopRow = 0;              // index in rows where the next pass goes on (0: from the top)
    bool endsByJump = false;      // the pass ends at a jump back rather than at the order's end
    // A backward jump that a player which only follows a jump after a pattern break (as
    // SDL_mixer's does) would take as the end of the song: no break on an earlier channel.
    bool jumpWithoutBreak = false;
    std::string error;
};

// Reads and plays a module file's bytes.
ReadModule readModule(const std::vector<uint8_t> &bytes);

// A whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> readFile(const std::string &path);

// The tracker note (0..35) of a period of ProTracker's table, -1 when it is none of them.
int noteOfPeriod(int period);

// The MIDI pitch of the top of what a channel sounds on a row (a chord sample's top note, an
// arpeggio's highest), -1 when it is silent or unpitched. The generator's instruments are
// told apart by their names: bass, pad..., stab..., arpeggio, chip, lead...; their octaves
// follow from their cycle lengths (128, 64 and 32 bytes).
int soundingPitch(const ReadModule &m, const ChannelRow &c);

#endif
