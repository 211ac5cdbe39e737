// wav.h — the WAV writer: RIFF PCM files of 16-bit signed samples.

#ifndef PAXGEN_WAV_H
#define PAXGEN_WAV_H

#include <cstdint>
#include <string>
#include <vector>

// The whole file as bytes: a RIFF header, a "fmt " chunk (PCM, 16 bits) and a "data" chunk of
// the interleaved samples (frames of `channels` samples each), every field little-endian.
std::vector<uint8_t> wavBytes(const std::vector<int16_t> &samples, int rate, int channels);

// Writes wavBytes to path; false when the file could not be written.
bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int rate,
              int channels);

#endif
