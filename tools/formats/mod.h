// mod.h — the MOD writer: ProTracker "M.K." modules of 4 channels and 31 sample slots.

#ifndef PAXGEN_MOD_H
#define PAXGEN_MOD_H

#include <cstdint>
#include <string>
#include <vector>

enum { MOD_CHANNELS = 4, MOD_ROWS = 64, MOD_SAMPLES = 31, MOD_ORDERS = 128 };

// One sample slot. Lengths and loop points are in bytes and must be even; a loop length of 0
// means the sample plays once. The first two bytes of a one-shot sample should be zero: the
// player repeats them once the sample has ended.
struct ModSample {
    std::string name;          // at most 22 characters
    std::vector<int8_t> data;  // at most 131070 bytes
    int finetune = 0;          // -8..7, in eighths of a semitone
    int volume = 64;           // 0..64
    int loopStart = 0;
    int loopLength = 0;
};

// One cell of a pattern: a period (0: no note), a sample number (1..31, 0: none) and an effect
// with its parameter byte.
struct ModCell {
    int period = 0;
    int sample = 0;
    int effect = 0;
    int param = 0;
};

// 64 rows of 4 channels.
struct ModPattern {
    ModCell cell[MOD_ROWS][MOD_CHANNELS];
};

// A whole module; samples[0] is slot 1.
struct Module {
    std::string title;  // at most 20 characters
    ModSample samples[MOD_SAMPLES];
    std::vector<int> order;  // 1..128 pattern numbers, played in turn, then from the start
    std::vector<ModPattern> patterns;
};

// The Amiga period of note n, counted in semitones from C-1 (0) to B-3 (35), at finetune 0.
int amigaPeriod(int note);

// Makes a row the last one played before order entry `order` (row 0) plays on: a pattern break
// (Dxx) in breakCell, which must lie on a lower channel, and a position jump (Bxx) in jumpCell.
// The break names row 64: ProTracker and xmp take a row past the last as row 0, and SDL_mixer's
// player (libmikmod) follows a jump backwards, or one on the last order entry, only while a
// break to a row other than 0 is pending on its row; otherwise it ends the song there and
// SDL_mixer starts it over from the top.
void setLoopBack(ModCell &breakCell, ModCell &jumpCell, int order);

// The whole file as bytes, word fields big-endian as the format has them.
std::vector<uint8_t> modBytes(const Module &m);

// Writes modBytes to path; false when the file could not be written.
bool writeMod(const std::string &path, const Module &m);

#endif
