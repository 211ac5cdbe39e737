// wav_bytes.h — the little-endian writers and the WAV files the two data-check tests build:
// a PCM WAV of silence at any format, and the same with one more chunk inserted.

#ifndef PAX_WAV_BYTES_H
#define PAX_WAV_BYTES_H

#include <string>

inline void put16(std::string &s, unsigned v) { s += (char)(v & 0xff), s += (char)(v >> 8 & 0xff); }
inline void put32(std::string &s, unsigned v) { put16(s, v & 0xffff), put16(s, v >> 16); }

// A PCM WAV with the given format fields and `dataBytes` of silence, a LIST chunk first when
// asked.
inline std::string wavOf(unsigned channels, unsigned rate, unsigned bits, unsigned dataBytes, bool list = false)
{
    std::string s = "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVE";
    if (list) {
        s += "LIST";
        put32(s, 4);
        s += "INFO";
    }
    s += "fmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * channels * bits / 8);
    put16(s, channels * bits / 8);
    put16(s, bits);
    s += "data";
    put32(s, dataBytes);
    s.append(dataBytes, '\0');
    return s;
}

// A WAV with one more chunk of `length` bytes (its body, then a pad byte after an odd length)
// inserted at byte `at`: 12 is right after the RIFF header, 36 right before a plain WAV's data.
inline std::string withChunk(const std::string &wav, size_t at, const char *magic, unsigned length)
{
    std::string chunk = magic;
    put32(chunk, length);
    chunk.append(length + length % 2, 'x');
    return wav.substr(0, at) + chunk + wav.substr(at);
}

#endif
