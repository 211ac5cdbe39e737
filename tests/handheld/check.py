#!/usr/bin/env python3
# check.py — the comparisons of tests/handheld/handheld_test.sh, one per subcommand:
#
#   check.py picture FB_COPY X Y SHOT      the 320x240 picture at (X, Y) of the guest's
#                                          framebuffer copy (init.c's "fb W H BPP LINE" file)
#                                          against the native harness's shot (a BMP of the
#                                          400x240 screen, the picture at (40, 0)), pixel for
#                                          pixel in the game's 5-6-5 colours
#   check.py level GUEST.wav NATIVE.raw S  the sound level (RMS, dBFS) of S seconds from the
#                                          first sound on: qemu's WAV capture against SDL's
#                                          disk-driver capture (22050 Hz, 16 bits, stereo)
#   check.py ppm FILE                      a screendump's size and how many colours it has
#   check.py clipped FILE                  how many samples of a capture (a WAV, or SDL's raw
#                                          16-bit disk-driver file) stand at full scale, and
#                                          the peak
# Each prints one line of figures; the exit status is 0 when the comparison holds.
import math
import struct
import sys


def read_fb(path):
    data = open(path, "rb").read()
    end = data.index(b"\n")
    kind, w, h, bpp, line = data[:end].split()
    assert kind == b"fb"
    return int(w), int(h), int(bpp), int(line), data[end + 1:]


def read_bmp(path):
    """A 24- or 32-bit BMP as rows of (r, g, b), top row first."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    bpp, = struct.unpack_from("<H", data, 28)
    step = bpp // 8
    pitch = (w * step + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y
        base = offset + src * pitch
        rows.append([(data[base + x * step + 2], data[base + x * step + 1], data[base + x * step])
                     for x in range(w)])
    return w, abs(h), rows


def picture(fb_path, x0, y0, shot_path):
    w, h, bpp, line, pixels = read_fb(fb_path)
    if bpp != 16:
        print("framebuffer %dx%d at %d bits, not 16" % (w, h, bpp))
        return 1
    sw, sh, rows = read_bmp(shot_path)
    left = (sw - 320) // 2
    differ = 0
    first = None
    colours = set()
    for y in range(240):
        for x in range(320):
            v, = struct.unpack_from("<H", pixels, (y0 + y) * line + (x0 + x) * 2)
            r, g, b = rows[y][left + x]
            want = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
            colours.add(v)
            if v != want:
                differ += 1
                if first is None:
                    first = (x, y, v, want)
    print("framebuffer %dx%d; the picture at (%d, %d): %d of 76800 pixels differ from the native frame, "
          "%d colours%s" % (w, h, x0, y0, differ, len(colours),
                            "" if first is None else "; first at (%d, %d): 0x%04x, not 0x%04x" % first))
    return 0 if differ == 0 and len(colours) > 1 else 1


def samples_wav(path):
    data = open(path, "rb").read()
    pos = 12
    rate = channels = bits = 0
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if tag == b"fmt ":
            _, channels, rate = struct.unpack_from("<HHI", data, pos + 8)
            bits, = struct.unpack_from("<H", data, pos + 22)
        elif tag == b"data":
            body = data[pos + 8:]  # qemu writes the size at the end; take everything there is
            assert bits == 16
            n = len(body) // 2
            return rate, channels, struct.unpack("<%dh" % n, body[:n * 2])
        pos += 8 + size
    raise ValueError("no data in " + path)


def level_db(rate, channels, samples, seconds):
    start = next((i for i, s in enumerate(samples) if s != 0), None)
    if start is None:
        return None, 0
    start -= start % channels
    window = samples[start:start + int(seconds * rate) * channels]
    if len(window) < int(seconds * rate) * channels:
        return None, len(window) / channels / rate
    rms = math.sqrt(sum(s * s for s in window) / len(window))
    return (20 * math.log10(rms / 32768.0) if rms > 0 else -200.0), start / channels / rate


def level(guest_path, native_path, seconds):
    rate, channels, guest = samples_wav(guest_path)
    raw = open(native_path, "rb").read()
    native = struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2])
    g, g_at = level_db(rate, channels, guest, seconds)
    n, n_at = level_db(22050, 2, native, seconds)
    if g is None or n is None:
        print("not %s s of sound: the guest's capture %s, the native %s" % (seconds, g, n))
        return 1
    print("sound level over %s s from the first sound: guest %.2f dBFS (%d Hz, from %.2f s of the capture), "
          "native %.2f dBFS: %+.2f dB" % (seconds, g, rate, g_at, n, g - n))
    return 0 if abs(g - n) <= 3.0 else 1


def ppm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    body = parts[4]
    colours = len(set(body[i:i + 3] for i in range(0, len(body), 3)))
    print("%d %d %d" % (w, h, colours))
    return 0


def clipped(path):
    if path.endswith(".wav"):
        _, _, samples = samples_wav(path)
    else:
        raw = open(path, "rb").read()
        samples = struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2])
    at_full = sum(1 for s in samples if s >= 32767 or s <= -32768)
    peak = max((abs(s) for s in samples), default=0)
    print("%d of %d samples at full scale; peak %d (%.2f dBFS)" % (
        at_full, len(samples), peak, 20 * math.log10(peak / 32768.0) if peak else -200.0))
    return 0 if at_full == 0 else 1


def main():
    cmd = sys.argv[1]
    if cmd == "picture":
        return picture(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    if cmd == "level":
        return level(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    if cmd == "ppm":
        return ppm(sys.argv[2])
    if cmd == "clipped":
        return clipped(sys.argv[2])
    print("unknown check " + cmd)
    return 2


if __name__ == "__main__":
    sys.exit(main())
