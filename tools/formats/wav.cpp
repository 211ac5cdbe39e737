// wav.cpp — the WAV writer: RIFF PCM 16-bit, every field written byte by byte, least
// significant byte first, so the file is the same on any host.

#include "formats/wav.h"

#include <cstdio>

// Appends a 16-bit value, low byte first.
static void put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Appends a 32-bit value, low byte first.
static void put32(std::vector<uint8_t> &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Appends a four-character chunk tag.
static void putTag(std::vector<uint8_t> &out, const char *tag)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(tag[i]));
}

// The whole file in memory; the data chunk is the samples in their given order.
std::vector<uint8_t> wavBytes(const std::vector<int16_t> &samples, int rate, int channels)
{
    uint32_t dataSize = uint32_t(samples.size()) * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    putTag(out, "RIFF");
    put32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);                               // size of the format chunk
    put16(out, 1);                                // PCM
    put16(out, uint32_t(channels));
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate * channels * 2));    // bytes per second
    put16(out, uint32_t(channels * 2));           // bytes per frame
    put16(out, 16);                               // bits per sample
    putTag(out, "data");
    put32(out, dataSize);
    for (int16_t s : samples)
        put16(out, uint16_t(s));
    return out;
}

// Writes the file in one go.
bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int rate,
              int channels)
{
    std::vector<uint8_t> bytes = wavBytes(samples, rate, channels);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}
