#!/usr/bin/env python3
# seeds.py — the fuzz targets' seeds beside the game's own files: the icon's size in the other
# depths SDL reads (1, 4, 8, 16 with bit fields, 24, 32 bits), an 8-bit stereo effect, a small
# module (three looped samples, two patterns with notes and effects), and every module of the
# game cut down to its first pattern and the first 64 bytes of each sample (a whole module takes
# libmikmod a hundred times longer to load, for the same code), so that the fuzzer starts from
# every branch of the checks with units it can mutate quickly.
#
# The game's smaller pictures and every effect go in as they are (the large sheets and the
# backgrounds go through the same code of SDL at their depth, only slower).
#
#   seeds.py SEEDS_DIR GAME_DIR     (writes SEEDS_DIR/bmp, SEEDS_DIR/wav, SEEDS_DIR/mod afresh)
import struct, sys
import glob, os, shutil
out, game = sys.argv[1], sys.argv[2]
shutil.rmtree(out, ignore_errors=True)
for kind in ("bmp", "wav", "mod"):
    os.makedirs(f"{out}/{kind}")
for name in ("ravodiduz_16x16", "atom", "logo", "text", "icon"):
    shutil.copy(f"{game}/gfx/{name}.bmp", f"{out}/bmp/")
for path in glob.glob(f"{game}/sound/*.wav"):
    shutil.copy(path, f"{out}/wav/")
def bmp(bits, comp=0, masks=b"", colours=0):
    w = h = 32
    row = (w * bits + 31) // 32 * 4
    palette = b"".join(struct.pack("<BBBB", i * 17 % 256, i * 5 % 256, 255 - i, 0) for i in range(colours))
    off = 54 + len(masks) + len(palette)
    pixels = bytes((x * 7 + y) % 256 if bits > 8 else (x + y) % max(colours, 1) * (1 if bits == 8 else 0)
                   for y in range(h) for x in range(row))
    if bits < 8:
        pixels = bytes(((x + y) & ((1 << bits) - 1)) * (0x11 if bits == 4 else 0xff) for y in range(h) for x in range(row))
    head = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", off + len(pixels), 0, 0, off, 40, w, h, 1, bits, comp,
                       len(pixels), 2835, 2835, colours, 0)
    return head + masks + palette + pixels
files = {
    "icon1.bmp": bmp(1, colours=2), "icon4.bmp": bmp(4, colours=16), "icon8.bmp": bmp(8, colours=16),
    "icon16.bmp": bmp(16, 3, struct.pack("<III", 0xF800, 0x07E0, 0x001F)), "icon24.bmp": bmp(24),
    "icon32.bmp": bmp(32),
}
for name, data in files.items():
    open(f"{out}/bmp/{name}", "wb").write(data)
samples = bytes(range(0, 256, 4)) * 8
wav = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 11025, 22050, 2, 8)
open(f"{out}/wav/stereo8.wav", "wb").write(wav + b"data" + struct.pack("<I", len(samples)) + samples)
mod = bytearray(b"seed".ljust(20, b"\0"))
for i in range(31):
    words, loop = (32, 8) if i < 3 else (0, 0)
    mod += f"s{i}".encode().ljust(22, b"\0") + struct.pack(">HBBHH", words, 0, 64, loop, max(words - loop, 1) if words else 1)
mod += bytes([3, 127]) + bytes([0, 1, 0]).ljust(128, b"\0") + b"M.K."
for p in range(2):
    for row in range(64):
        for ch in range(4):
            period = (428, 381, 339, 320)[(row + ch + p) % 4] if row % 4 == 0 else 0
            sample = (ch % 3) + 1 if period else 0
            effect = (0xC, 0x1, 0xA, 0xF)[ch] if row % 8 == 0 else 0
            mod += bytes([(sample & 0xF0) | period >> 8, period & 0xFF, (sample & 0x0F) << 4 | effect, 0x20])
for i in range(3):
    mod += bytes((j * (i + 3)) % 256 for j in range(64))
open(f"{out}/mod/small.mod", "wb").write(bytes(mod))
for path in sorted(glob.glob(game + "/sound/*.mod")):
    d = open(path, "rb").read()
    patterns = max(d[952:1080]) + 1
    at = 1084 + patterns * 1024
    head = bytearray(d[:1084])
    samples = b""
    for i in range(31):
        r = 20 + 30 * i
        words, start, loop = struct.unpack(">H", d[r + 22:r + 24])[0], *struct.unpack(">HH", d[r + 26:r + 30])
        short = min(words, 32)
        if loop > 1:
            start = min(start, max(short - 2, 0))
            loop = min(loop, short - start) if short - start > 1 else 1
        head[r + 22:r + 24] = struct.pack(">H", short)
        head[r + 26:r + 30] = struct.pack(">HH", start if loop > 1 else 0, loop)
        samples += d[at:at + 2 * short]
        at += 2 * words
    head[952:1080] = bytes(128)
    open(f"{out}/mod/{os.path.basename(path)}", "wb").write(bytes(head) + d[1084:2108] + samples)
