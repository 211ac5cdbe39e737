// bmp.h — the BMP writer: 8-bit palettized and 24-bit uncompressed pictures, little-endian.

#ifndef PAXGEN_BMP_H
#define PAXGEN_BMP_H

#include <cstdint>
#include <string>
#include <vector>

// One colour of a palette or of a 24-bit picture.
struct Rgb {
    uint8_t r, g, b;
};

// The bytes of an 8-bit palettized BMP of w x h pixels: index holds w*h palette indices, top
// row first; palette holds `colours` entries (1..256).
std::vector<uint8_t> encodeBmp8(int w, int h, const uint8_t *index, const Rgb *palette,
                                int colours);

// The bytes of a 24-bit BMP of w x h pixels, top row first.
std::vector<uint8_t> encodeBmp24(int w, int h, const Rgb *pixels);

// Writes bytes to path; false when the file could not be written completely.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

#endif
