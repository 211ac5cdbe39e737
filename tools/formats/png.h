// png.h — the PNG writer: 8-bit RGBA pictures (colour type 6), for the desktop icons.

#ifndef PAXGEN_PNG_H
#define PAXGEN_PNG_H

#include <cstddef>
#include <cstdint>
#include <vector>

// One pixel with its opacity (alpha 0: transparent, 255: opaque).
struct Rgba {
    uint8_t r, g, b, a;
};

// The bytes of a PNG of w x h pixels (1..65535 each), top row first: 8 bits per channel with
// alpha, not interlaced, every row unfiltered, the image data in stored (uncompressed) deflate
// blocks.
std::vector<uint8_t> encodePng(int w, int h, const Rgba *pixels);

// The CRC-32 of a PNG chunk (ISO 3309, the one zlib computes) and the zlib stream's Adler-32,
// continued from a previous value (start: crc 0, adler 1).
uint32_t pngCrc32(uint32_t crc, const uint8_t *data, size_t size);
uint32_t zlibAdler32(uint32_t adler, const uint8_t *data, size_t size);

#endif
