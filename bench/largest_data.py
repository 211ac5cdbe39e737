#!/usr/bin/env python3
# largest_data.py — the largest sounds the game's checks accept, over a copy of the ready
# folder: every effect 5 s of 16-bit stereo at 96 000 Hz (what SDL_mixer keeps of an effect
# peaks there: 1.92 MB), every module 32 channels of 256 patterns full of notes and 31 samples
# of 65 535 words read as 16-bit (8 MB of samples, a 10 MB file).
#
#   largest_data.py GAME_DIR OUT_DIR     (OUT_DIR: a fresh copy of GAME_DIR with these sounds)
import os, shutil, struct, sys
game, out = sys.argv[1], sys.argv[2]
shutil.rmtree(out, ignore_errors=True)
shutil.copytree(game, out, symlinks=True)
frames = 5 * 96000
wav = b"RIFF" + struct.pack("<I", 36 + 4 * frames) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 96000, 384000, 4, 16)
wav += b"data" + struct.pack("<I", 4 * frames) + bytes((i * 37) & 0xff for i in range(4 * frames))
header = bytearray(1084)
for i in range(31):
    record = 20 + 30 * i
    header[record:record + 22] = b"sample %-15d" % i
    header[record + 22:record + 30] = struct.pack(">HBBHH", 0xFFFF, 0, 0x80 | 64, 0, 1)
header[950] = 128
header[952:1080] = bytes(range(128))
header[1080:1084] = b"32CH"
# Notes with instruments on every cell, no effects: the player's tracks hold something everywhere.
cell = lambda p, r, c: struct.pack(">BBBB", 0x10 * ((c + r) % 2) | 1, 0xAC - (r + c) % 64, ((p + c) % 15 + 1) << 4, 0)
patterns = b"".join(cell(p, r, c) for p in range(256) for r in range(64) for c in range(32))
header[952 + 127] = 255   # an unused entry names the last pattern, so the file holds 256
samples = bytes((i * 13) & 0xff for i in range(31 * 0xFFFF * 4))
module = bytes(header) + patterns + samples
for name in os.listdir(f"{out}/sound"):
    path = f"{out}/sound/{name}"
    os.remove(path)
    with open(path, "wb") as f:
        f.write(wav if name.endswith(".wav") else module)
