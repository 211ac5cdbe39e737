// mod.cpp — the MOD writer: a 1084-byte header (title, 31 sample records, the order table and
// the "M.K." tag), the patterns, then the 8-bit signed sample data. Word fields are
// big-endian and counted in 16-bit words, as ProTracker stores them.

#include "formats/mod.h"

#include <cstdio>

// ProTracker's period table at finetune 0, C-1 to B-3.
static const int PERIODS[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// The period of a note, clamped to the three octaves the format knows.
int amigaPeriod(int note)
{
    if (note < 0)
        note = 0;
    if (note > 35)
        note = 35;
    return PERIODS[note];
}

// A break to "row 64" (BCD 0x64) and the jump beside it.
void setLoopBack(ModCell &breakCell, ModCell &jumpCell, int order)
{
    breakCell.effect = 0xD;
    breakCell.param = 0x64;
    jumpCell.effect = 0xB;
    jumpCell.param = order;
}

// Appends a 16-bit value, high byte first.
static void putWord(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t((v >> 8) & 0xFF));
    out.push_back(uint8_t(v & 0xFF));
}

// Appends text padded with zero bytes (or cut) to exactly n bytes.
static void putText(std::vector<uint8_t> &out, const std::string &s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

// The stored length of a sample's data in bytes: even and at most 65535 words.
static size_t storedLength(const ModSample &s)
{
    size_t n = s.data.size() & ~size_t(1);
    return n > 131070 ? 131070 : n;
}

// The whole file in memory.
std::vector<uint8_t> modBytes(const Module &m)
{
    std::vector<uint8_t> out;
    putText(out, m.title, 20);
    for (const ModSample &s : m.samples) {
        size_t len = storedLength(s);
        putText(out, s.name, 22);
        putWord(out, uint32_t(len / 2));
        out.push_back(uint8_t(s.finetune & 0x0F));
        out.push_back(uint8_t(s.volume < 0 ? 0 : s.volume > 64 ? 64 : s.volume));
        if (s.loopLength >= 2 && size_t(s.loopStart + s.loopLength) <= len) {
            putWord(out, uint32_t(s.loopStart / 2));
            putWord(out, uint32_t(s.loopLength / 2));
        } else {
            putWord(out, 0);
            putWord(out, 1);  // one word: no loop
        }
    }
    size_t songLength = m.order.size() > size_t(MOD_ORDERS) ? size_t(MOD_ORDERS) : m.order.size();
    out.push_back(uint8_t(songLength));
    out.push_back(127);  // ProTracker's value here; players restart at order 0
    int highest = -1;
    for (size_t i = 0; i < MOD_ORDERS; i++) {
        int p = i < songLength ? m.order[i] : 0;
        if (i < songLength && p > highest)
            highest = p;
        out.push_back(uint8_t(p));
    }
    putText(out, "M.K.", 4);
    // Every pattern up to the highest one in the order table is stored.
    for (int p = 0; p <= highest; p++) {
        static const ModPattern empty{};
        const ModPattern &pat = size_t(p) < m.patterns.size() ? m.patterns[p] : empty;
        for (int r = 0; r < MOD_ROWS; r++)
            for (int c = 0; c < MOD_CHANNELS; c++) {
                const ModCell &e = pat.cell[r][c];
                out.push_back(uint8_t((e.sample & 0xF0) | ((e.period >> 8) & 0x0F)));
                out.push_back(uint8_t(e.period & 0xFF));
                out.push_back(uint8_t(((e.sample & 0x0F) << 4) | (e.effect & 0x0F)));
                out.push_back(uint8_t(e.param & 0xFF));
            }
    }
    for (const ModSample &s : m.samples) {
        size_t len = storedLength(s);
        for (size_t i = 0; i < len; i++)
            out.push_back(uint8_t(s.data[i]));
    }
    return out;
}

// Writes the file in one go.
bool writeMod(const std::string &path, const Module &m)
{
    std::vector<uint8_t> bytes = modBytes(m);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}
