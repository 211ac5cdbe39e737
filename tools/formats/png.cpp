// png.cpp — the PNG writer: signature, IHDR, one IDAT holding a zlib stream of stored deflate
// blocks, IEND.
//
// Every multi-byte field of PNG and zlib is big-endian and written byte by byte, so the files
// are the same on every machine. The icons are small, so the image data is stored rather than
// compressed: each deflate block carries up to 65535 bytes of the filtered rows as they are.

#include "formats/png.h"

#include <cstddef>

// Appends a 32-bit field, high byte first.
static void put32be(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 3; i >= 0; i--)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The CRC-32 with the reflected polynomial 0xEDB88320, a byte at a time through a table.
uint32_t pngCrc32(uint32_t crc, const uint8_t *data, size_t size)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; i++)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Adler-32: two sums modulo 65521, the second over the running first.
uint32_t zlibAdler32(uint32_t adler, const uint8_t *data, size_t size)
{
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (size_t i = 0; i < size; i++) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// Appends a chunk: length, type, data, and the CRC over type and data.
static void putChunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data)
{
    put32be(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, pngCrc32(0, out.data() + start, out.size() - start));
}

// The zlib stream of raw: header (deflate, 32K window, no dictionary), stored blocks, Adler-32.
static std::vector<uint8_t> zlibStored(const std::vector<uint8_t> &raw)
{
    std::vector<uint8_t> z;
    z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    z.push_back(0x78);
    z.push_back(0x01);   // (0x78 << 8 | 0x01) is a multiple of 31, as the header check wants
    size_t at = 0;
    do {
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);   // BFINAL, BTYPE 00 (stored); the rest of the byte pads
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
        at += n;
    } while (at < raw.size());
    put32be(z, zlibAdler32(1, raw.data(), raw.size()));
    return z;
}

std::vector<uint8_t> encodePng(int w, int h, const Rgba *pixels)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);

    std::vector<uint8_t> header;
    put32be(header, uint32_t(w));
    put32be(header, uint32_t(h));
    header.push_back(8);   // bits per channel
    header.push_back(6);   // colour type: RGB with alpha
    header.push_back(0);   // compression: deflate
    header.push_back(0);   // filter method: adaptive, with filter type 0 on every row
    header.push_back(0);   // not interlaced
    putChunk(out, "IHDR", header);

    // Each row: its filter type (0, none), then red, green, blue and alpha of every pixel.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (1 + 4 * size_t(w)));
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        for (int x = 0; x < w; x++) {
            const Rgba &p = pixels[size_t(y) * size_t(w) + size_t(x)];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    putChunk(out, "IDAT", zlibStored(raw));
    putChunk(out, "IEND", {});
    return out;
}
