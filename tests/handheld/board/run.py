#!/usr/bin/env python3
# run.py — one boot of the emulated handheld (cmake/handheld.cmake built its parts):
# the card, a job disk made from a folder, the keys and screendumps sent through the qemu
# monitor while the job runs, and what the init sent on the data line, unpacked.
#
#   run.py --handheld DIR --job JOBDIR --out OUT [--video MODE] [--timeout S] [--memory MIB]
#          [--shift N]
#
# JOBDIR holds job.txt (init.c beside this file says its commands) and whatever the job reads
# (scripts for the harness); it becomes the ext2 disk the init mounts on /job. JOBDIR/keys.txt,
# when there, drives the runs, one step a line: "RUN ACTION ARGS", where RUN is the number of
# the job's run (from 1) the step waits for (its start line on the console), and ACTION is
#   console TEXT    waits until TEXT shows on the console after that run's start (or after
#                   the previous console step's TEXT): the game's own lines, the init's
#                   "pax-init: run N at S s" (init.c's mark) or the state bot's
#   sleep MS        waits MS ms
#   key KEY MS      the monitor's sendkey KEY, held MS ms of guest time (qemu's key names:
#                   ret, esc, up...); qemu waits the hold once more after the release
#   press KEY       KEY goes down (QMP's input-send-event, the same key names) and stays
#                   down, through other steps, until
#   release KEY     KEY goes up. Both reach the guest at once: what lies between them is
#                   the steps between them, best guest-driven (console, state)
#   state FIELD DELTA   waits until FIELD of the last "pax-state" line on the console
#                   (tests/bots/state_bot.cpp) has moved by DELTA from its value when the step
#                   began (DELTA negative: down by that much, positive: up)
#   until KEY MS TEXT TRIES   presses KEY (held MS ms) until the last "pax-state" line of the
#                   console holds TEXT; at most TRIES presses
# A step that waits on the guest gives up as soon as its run has ended (the init's "pax-init:
# run N exit" or "signal"): nothing more can come from that game. The steps stop there and the
# board goes on with the job to its power-off.
#   dump FILE       the monitor's screendump into OUT/FILE (a PPM picture)
# A run whose state bot said "pax-lockstep on" (its "ack=" setting, on the third serial port)
# waits after each of its "pax-state" lines for the host's answer there. The steps that wait on
# the guest (console, state, until) answer each line that does not end their wait; the line
# that does stays unanswered through the press and release (and dump) steps after it, so the
# game's next frames come only once those keys are in. key, sleep, an until's presses and the
# time after the last step answer every line as it comes (key and until first, then sendkey:
# its hold is guest time, which the game must spend drawing frames to see the press).
# PAX_HANDHELD_HOST_DELAY=S makes the host slow on purpose: S seconds before every answer and
# every key event.
# OUT gets console.log (the first serial port), data.bin (the second), sound.wav (the ES1370's
# output), runs.txt (a line "run N exit STATUS maxrss KIB" per run), files/NAME for every file
# the job sent, and the dumps. The exit status is 0 when the board powered off by itself with
# every file complete, 1 otherwise (2 when a step's wait or the whole run passed its guard, or
# the game ended before a step's wait was over). --shift N is qemu's -icount shift: 2**N ns of
# guest time per instruction (2, the default: 250 M instructions a second).
import json
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import time


def guard(seconds):
    return seconds * float(os.environ.get("PAX_GUARD_SCALE", "1") or "1")


def connect_unix(path, deadline):
    """A connection to qemu's unix socket at `path`, tried until qemu has made it or `deadline`
    (time.time()) has passed; its reads time out after guard(60) s."""
    while True:
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.connect(path)
            sock.settimeout(guard(60))
            return sock
        except OSError:
            sock.close()
            if time.time() > deadline:
                raise
            time.sleep(0.05)


class Monitor:
    def __init__(self, path, deadline):
        self.sock = connect_unix(path, deadline)
        self.read_prompt()

    def read_prompt(self):
        text = b""
        while not text.endswith(b"(qemu) "):
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            text += chunk
        return text

    def command(self, line):
        self.sock.sendall(line.encode() + b"\n")
        return self.read_prompt()


def console_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""


class Qmp:
    """qemu's machine protocol on a socket: the key events the human monitor cannot send."""

    def __init__(self, path, deadline):
        self.sock = connect_unix(path, deadline)
        self.buffer = b""
        self.reply()
        self.execute("qmp_capabilities")

    def reply(self):
        """The next message that is not an event."""
        while True:
            while b"\n" not in self.buffer:
                chunk = self.sock.recv(4096)
                if not chunk:
                    raise OSError("the machine protocol's socket closed")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\n", 1)
            message = json.loads(line)
            if "event" not in message:
                return message

    def execute(self, command, **arguments):
        self.sock.sendall(json.dumps({"execute": command, "arguments": arguments}).encode() + b"\n")
        answer = self.reply()
        if "error" in answer:
            raise OSError("%s: %s" % (command, answer["error"].get("desc")))
        return answer.get("return")

    def key(self, name, down):
        host_delay()
        self.execute("input-send-event", events=[
            {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": name}}}])


def last_state(path, start, text=None):
    """The last whole "pax-state" line on the console (or `text`) after offset `start`, or ""."""
    text = (console_text(path) if text is None else text)[start:]
    lines = re.findall(r"(?m)^pax-state [^\n]*(?=\n)", text)
    return lines[-1] if lines else ""


def host_delay():
    """Sleeps PAX_HANDHELD_HOST_DELAY seconds (unset: none), a slow host made on purpose."""
    delay = float(os.environ.get("PAX_HANDHELD_HOST_DELAY", "0") or "0")
    if delay > 0:
        time.sleep(delay)


class Lockstep:
    """The host's side of the state bot's lock-step (its "ack=" setting): a byte on the third
    serial port answers each "pax-state" line of the run that said "pax-lockstep on". Until it
    comes the game's frames wait, so a line is answered only once the host has looked at it
    and sent the keys it makes due. Without such a run nothing is ever sent."""

    def __init__(self, path):
        self.path = path
        self.sock, self.run_at, self.sent, self.lost = None, -1, 0, False

    def answer(self, text):
        """Answers the whole "pax-state" lines of `text` (the console as the caller read it and
        judged it) that are not answered yet."""
        at = text.rfind("\npax-lockstep on ")
        if at < 0 or self.lost:
            return
        if at != self.run_at:
            self.run_at, self.sent = at, 0
        lines = len(re.findall(r"(?m)^pax-state [^\n]*\n", text[at:]))
        try:
            if lines > self.sent and self.sock is None:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(self.path)
            while self.sent < lines:
                host_delay()
                self.sock.sendall(b"+")
                self.sent += 1
        except OSError as e:
            # qemu went away: nothing more to answer. The game's own guard (the state bot's)
            # covers a line left unanswered.
            if not self.lost:
                print("handheld-run: the lock-step's line: %s" % e, file=sys.stderr)
            self.lost = True

    def free(self, seconds, path, qemu=None):
        """Lets the game run for `seconds` (or until qemu ends), answering every line."""
        end = time.time() + seconds
        while True:
            self.answer(console_text(path))
            if time.time() >= end or (qemu is not None and qemu.poll() is not None):
                return
            time.sleep(0.02)


def state_field(line, name):
    """FIELD's number in a "pax-state" line, or None."""
    m = re.search(r"\b%s=(-?\d+)" % re.escape(name), line)
    return int(m.group(1)) if m else None


def run_ended(text, run, start):
    """True when the init has said that run `run` ended, after offset `start`."""
    return re.search(r"pax-init: run %d (exit|signal) " % run, text[start:]) is not None


def wait_console(path, pattern, start, deadline, qemu, run, lockstep):
    """Waits until `pattern` shows in the console after offset `start`; its end offset, or -1
    when the time is up, qemu ended or the run ended first. The lines before it are answered,
    the one that holds it is not."""
    while True:
        text = console_text(path)
        at = text.find(pattern, start)
        if at >= 0:
            return at + len(pattern)
        lockstep.answer(text)
        if qemu.poll() is not None or time.time() > deadline or run_ended(text, run, start):
            return -1
        time.sleep(0.05)


def unpack_data(data, out):
    """Splits the data line into files and run lines; True when it ended properly."""
    files = os.path.join(out, "files")
    os.makedirs(files, exist_ok=True)
    runs = []
    pos = 0
    complete = True
    while pos < len(data):
        end = data.find(b"\n", pos)
        if end < 0:
            complete = False
            break
        header = data[pos:end].decode("latin-1")
        pos = end + 1
        if header == "PAXEND":
            break
        if header.startswith("PAXRUN "):
            runs.append(header[7:])
            continue
        m = re.fullmatch(r"PAXFILE (\S+) (-?\d+)", header)
        if not m:
            complete = False
            break
        size = int(m.group(2))
        if size < 0:
            continue
        body = data[pos:pos + size]
        if len(body) != size:
            complete = False
        with open(os.path.join(files, m.group(1)), "wb") as f:
            f.write(body)
        pos += size
    else:
        complete = False
    with open(os.path.join(out, "runs.txt"), "w") as f:
        for line in runs:
            f.write(line + "\n")
    return complete and data.endswith(b"PAXEND\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--handheld", required=True)
    ap.add_argument("--job", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--video", default="400x240M-16@60")
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--memory", default="32", help="the board's RAM in MiB (the consoles': 32)")
    ap.add_argument("--shift", type=int, default=2, help="qemu's -icount shift (2: 250 M instructions a second)")
    args = ap.parse_args()
    hh, out = os.path.abspath(args.handheld), os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    for name in ("console.log", "data.bin", "sound.wav", "runs.txt", "mon.sock", "qmp.sock", "ack.sock"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    shutil.rmtree(os.path.join(out, "files"), ignore_errors=True)

    job_img = os.path.join(out, "job.img")
    size_kib = 4096 + sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(args.job) for f in fs) // 1024 * 2
    if os.path.exists(job_img):
        os.remove(job_img)
    subprocess.run(["mke2fs", "-q", "-t", "ext2", "-F", "-d", args.job, "-E", "root_owner=0:0",
                    job_img, "%dk" % size_kib], check=True)

    steps = []
    keys = os.path.join(args.job, "keys.txt")
    if os.path.exists(keys):
        for line in open(keys):
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                run, action, rest = (line.split(" ", 2) + [""])[:3]
                steps.append((int(run), action, rest))

    console, data = os.path.join(out, "console.log"), os.path.join(out, "data.bin")
    sock, qmp_sock = os.path.join(out, "mon.sock"), os.path.join(out, "qmp.sock")
    ack_sock = os.path.join(out, "ack.sock")
    cmdline = ("console=ttyS0 root=/dev/sda rw rootfstype=ext2 init=/init loglevel=3 "
               "video=cirrusfb:" + args.video)
    qemu_cmd = [os.path.join(hh, "qemu", "bin", "qemu-system-mipsel"),
                "-M", "malta", "-cpu", "4KEcR1", "-m", args.memory, "-icount", "shift=%d" % args.shift, "-rtc", "clock=vm",
                "-nodefaults", "-display", "none", "-no-reboot",
                "-kernel", os.path.join(hh, "kernel", "vmlinux"), "-append", cmdline,
                "-device", "cirrus-vga,romfile=",
                "-drive", "file=%s,format=raw,if=ide,index=0,snapshot=on" % os.path.join(hh, "card.img"),
                "-drive", "file=%s,format=raw,if=ide,index=1" % job_img,
                "-serial", "file:" + console, "-serial", "file:" + data,
                "-serial", "unix:%s,server=on,wait=off" % ack_sock,
                "-monitor", "unix:%s,server=on,wait=off" % sock,
                "-qmp", "unix:%s,server=on,wait=off" % qmp_sock,
                "-audiodev", "wav,id=snd,path=" + os.path.join(out, "sound.wav"),
                "-device", "ES1370,audiodev=snd"]
    start_time = time.time()
    deadline = start_time + guard(args.timeout)
    qemu = subprocess.Popen(qemu_cmd, stdout=open(os.path.join(out, "qemu.log"), "wb"),
                            stderr=subprocess.STDOUT)
    status = 0

    def ended(run):
        return " (the run ended first)" if run_ended(console_text(console), run, 0) else ""

    try:
        monitor = Monitor(sock, deadline)
        qmp = Qmp(qmp_sock, deadline)
        lockstep = Lockstep(ack_sock)
        offsets = {}
        for run, action, rest in steps:
            try:
                if run not in offsets:
                    at = wait_console(console, "pax-init: run %d start" % run, 0, deadline, qemu, run, lockstep)
                    if at < 0:
                        print("handheld-run: run %d never started" % run, file=sys.stderr)
                        status = 2
                        break
                    offsets[run] = at
                if action == "console":
                    at = wait_console(console, rest, offsets[run], deadline, qemu, run, lockstep)
                    if at < 0:
                        print("handheld-run: run %d: no '%s' on the console%s" % (run, rest, ended(run)), file=sys.stderr)
                        status = 2
                        break
                    offsets[run] = at
                elif action == "until":
                    # Presses KEY for HOLD ms until the last "pax-state" line on the console
                    # (tests/bots/state_bot.cpp) holds TEXT, at most TRIES times.
                    key, hold, text, tries = rest.split()
                    for _ in range(int(tries)):
                        if text in last_state(console, offsets[run]):
                            time.sleep(0.3)
                            if text in last_state(console, offsets[run]):
                                break
                        if run_ended(console_text(console), run, offsets[run]):
                            break
                        lockstep.answer(console_text(console))
                        host_delay()
                        monitor.command("sendkey %s %s" % (key, hold))
                        lockstep.free(0.6, console)
                    else:
                        print("handheld-run: run %d: '%s' never reached with %s" % (run, text, key), file=sys.stderr)
                        status = 2
                        break
                    if run_ended(console_text(console), run, offsets[run]):
                        print("handheld-run: run %d: '%s' never reached with %s%s" % (run, text, key, ended(run)), file=sys.stderr)
                        status = 2
                        break
                elif action == "state":
                    name, delta = rest.split()
                    delta = int(delta)
                    begin = state_field(last_state(console, offsets[run]), name)
                    while True:
                        text = console_text(console)
                        value = state_field(last_state(console, offsets[run], text), name)
                        if begin is None:
                            begin = value
                        elif value is not None and (value - begin) * (1 if delta >= 0 else -1) >= abs(delta):
                            break
                        lockstep.answer(text)
                        if qemu.poll() is not None or time.time() > deadline or \
                                run_ended(console_text(console), run, offsets[run]):
                            value = None
                            break
                        time.sleep(0.02)
                    if value is None:
                        print("handheld-run: run %d: %s never moved by %d (from %s)%s" % (run, name, delta, begin, ended(run)), file=sys.stderr)
                        status = 2
                        break
                elif action in ("press", "release"):
                    qmp.key(rest, action == "press")
                elif action == "sleep":
                    lockstep.free(int(rest) / 1000.0, console)
                elif action == "key":
                    key, hold = rest.split()
                    # sendkey's hold is guest time: a game held on a line through it would
                    # read the press and the release in one poll, and miss the key.
                    lockstep.answer(console_text(console))
                    host_delay()
                    monitor.command("sendkey %s %s" % (key, hold))
                    lockstep.free(int(hold) / 1000.0, console)
                elif action == "dump":
                    monitor.command("screendump " + os.path.join(out, rest))
                else:
                    print("handheld-run: unknown step %s" % action, file=sys.stderr)
                    status = 2
                    break
            except OSError as e:
                # The board went off (or qemu ended) before the steps were through.
                print("handheld-run: run %d: step %s %s: %s" % (run, action, rest, e), file=sys.stderr)
                status = 2
                break
        # A run that ended before its steps were through leaves the board to go on with the
        # job and power off; any other failed step ends it here.
        if status and not ended(run).strip():
            qemu.kill()
        # The steps are through: the rest of a lock-stepped run is answered as it comes.
        lockstep.free(max(0.0, deadline - time.time()), console, qemu)
        try:
            qemu.wait(timeout=5)
        except subprocess.TimeoutExpired:
            print("handheld-run: the board did not power off within %.0f s" % guard(args.timeout), file=sys.stderr)
            qemu.kill()
            qemu.wait()
            status = 2
    finally:
        if qemu.poll() is None:
            qemu.kill()
            qemu.wait()
    elapsed = time.time() - start_time
    with open(data, "rb") as f:
        complete = unpack_data(f.read(), out)
    if "pax-init: power off" not in console_text(console):
        print("handheld-run: no power-off on the console (qemu: %s)" % qemu.returncode, file=sys.stderr)
        status = status or 1
    if not complete:
        print("handheld-run: the data line ended early", file=sys.stderr)
        status = status or 1
    print("handheld-run: %.1f s on the host, qemu status %s" % (elapsed, qemu.returncode))
    return status


if __name__ == "__main__":
    sys.exit(main())
