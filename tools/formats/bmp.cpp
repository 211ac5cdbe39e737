// bmp.cpp — the BMP writer: file and info headers, palettes, 8-bit and 24-bit rows.
//
// Every multi-byte field is written byte by byte, least significant first, so the files are the
// same whatever the byte order of the machine that runs the generator. Rows are stored bottom-up
// as the format wants; callers hand them top row first.

#include "formats/bmp.h"

#include <cstdio>

// Uncompressed pixels only: the SDL 1.2.15 that the game links refuses RLE-coded BMP files
// ("Compressed BMP files not supported").
enum { BI_RGB = 0 };

// Appends a 16-bit field, low byte first.
static void put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Appends a 32-bit field, low byte first.
static void put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites a 32-bit field at offset, low byte first (for sizes known only at the end).
static void patch32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = uint8_t(v >> (8 * i));
}

// Appends the 14-byte file header and the 40-byte info header; the sizes are patched later.
static void putHeaders(std::vector<uint8_t> &out, int w, int h, int bpp, int compression,
                       int colours)
{
    out.push_back('B');
    out.push_back('M');
    put32(out, 0);                                 // file size, patched
    put32(out, 0);                                 // reserved
    put32(out, 14 + 40 + 4 * uint32_t(colours));   // offset of the pixels
    put32(out, 40);
    put32(out, uint32_t(w));
    put32(out, uint32_t(h));                       // positive: bottom-up rows
    put16(out, 1);                                 // planes
    put16(out, uint32_t(bpp));
    put32(out, uint32_t(compression));
    put32(out, 0);                                 // image size, patched
    put32(out, 2835);                              // 72 dpi
    put32(out, 2835);
    put32(out, uint32_t(colours));
    put32(out, 0);
}

// Fills in the file size and the image size once the pixels are written.
static void finish(std::vector<uint8_t> &out, int colours)
{
    patch32(out, 2, uint32_t(out.size()));
    patch32(out, 34, uint32_t(out.size() - (14 + 40 + 4 * size_t(colours))));
}

// An 8-bit file: headers, the palette as blue-green-red-zero quads, rows padded to 4 bytes.
std::vector<uint8_t> encodeBmp8(int w, int h, const uint8_t *index, const Rgb *palette,
                                int colours)
{
    std::vector<uint8_t> out;
    out.reserve(54 + 4 * size_t(colours) + size_t(w + 3) * size_t(h));
    putHeaders(out, w, h, 8, BI_RGB, colours);
    for (int i = 0; i < colours; i++) {
        out.push_back(palette[i].b);
        out.push_back(palette[i].g);
        out.push_back(palette[i].r);
        out.push_back(0);
    }
    int pad = (4 - w % 4) % 4;
    for (int y = h - 1; y >= 0; y--) {
        const uint8_t *row = index + size_t(y) * size_t(w);
        out.insert(out.end(), row, row + w);
        out.insert(out.end(), size_t(pad), 0);
    }
    finish(out, colours);
    return out;
}

// A 24-bit file: headers, then blue-green-red triples, rows padded to 4 bytes.
std::vector<uint8_t> encodeBmp24(int w, int h, const Rgb *pixels)
{
    std::vector<uint8_t> out;
    out.reserve(54 + size_t(3 * w + 3) * size_t(h));
    putHeaders(out, w, h, 24, BI_RGB, 0);
    int pad = (4 - (3 * w) % 4) % 4;
    for (int y = h - 1; y >= 0; y--) {
        const Rgb *row = pixels + size_t(y) * size_t(w);
        for (int x = 0; x < w; x++) {
            out.push_back(row[x].b);
            out.push_back(row[x].g);
            out.push_back(row[x].r);
        }
        out.insert(out.end(), size_t(pad), 0);
    }
    finish(out, 0);
    return out;
}

// Writes the bytes in one go; a short write or a failed close is a failure.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}
