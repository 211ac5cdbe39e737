// state_bot.cpp — a harness bot (tests/harness/bot.h) that plays nothing: it says on standard
// output, one line "pax-state state=S menu=M x=X y=Y fill=F percent=P" at the first frame and
// whenever one of them changes: the game's state, the title's selection, the marker's place
// (whole pixels), the claimed count and its percentage. On the emulated handheld that is the
// console, where the host reads it to time its keys by what the game shows rather than by its
// own clock (tests/handheld/board/run.py's "console", "state" and "until" steps).
//
// At each change of the game's state it says also what memory the kernel has available, a
// line "pax-memory state=S available=KIB" (MemAvailable of /proc/meminfo; -1 without it).
//
// PAX_BOT_ARG holds settings apart by spaces:
//   pace=MS    (1 to 999) makes every frame last at least MS ms of real time: on the harness's
//              virtual clock the game draws the same frames, in the same order, as fast as the
//              CPU goes; paced, keys sent from outside meet it at a player's speed.
//   ack=PATH   the lock-step: after each "pax-state" line the frame waits until one byte comes
//              from PATH (a serial port the host writes), the host's word that it has read the
//              line and sent the keys it makes due; the pace then counts from the answer. The
//              bot says "pax-lockstep on PATH" before the first frame. A host that stays
//              silent for the guard (120 s, times PAX_GUARD_SCALE when set) ends the
//              lock-step: "pax-lockstep off" and the frames run free from there, so that a
//              lost host never holds the game for good.

#include "bot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

static long paceMs;
static int ackFd = -1;
static int ackGuardMs;

// Opens the host's answer line: raw (no echo back to the host), its modem lines ignored, and
// whatever was sent before this run thrown away.
static void openAck(const std::string &path)
{
    ackFd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios tio;
    if (ackFd < 0 || tcgetattr(ackFd, &tio) != 0) {
        printf("pax-lockstep: %s: %s\n", path.c_str(), strerror(errno));
        fflush(stdout);
        if (ackFd >= 0)
            close(ackFd);
        ackFd = -1;
        return;
    }
    tcflush(ackFd, TCIFLUSH);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(ackFd, TCSANOW, &tio);
    const char *scale = getenv("PAX_GUARD_SCALE");
    double factor = scale && *scale ? strtod(scale, nullptr) : 1.0;
    ackGuardMs = (int)(120000 * (factor >= 1.0 && factor <= 100.0 ? factor : 1.0));
    printf("pax-lockstep on %s\n", path.c_str());
    fflush(stdout);
}

extern "C" void paxBotInit(const char *arg)
{
    const char *at = arg ? arg : "";
    while (*at) {
        size_t len = strcspn(at, " ");
        std::string setting(at, len);
        if (setting.compare(0, 5, "pace=") == 0)
            paceMs = strtol(setting.c_str() + 5, nullptr, 10);
        else if (setting.compare(0, 4, "ack=") == 0 && setting.size() > 4)
            openAck(setting.substr(4));
        at += len;
        at += strspn(at, " ");
    }
    if (paceMs < 0 || paceMs > 999)
        paceMs = 0;
}

// Waits for the host's byte that answers the line just printed; past the guard the lock-step
// ends for the rest of the run.
static void waitAck()
{
    for (;;) {
        pollfd p = {ackFd, POLLIN, 0};
        int n = poll(&p, 1, ackGuardMs);
        if (n < 0 && errno == EINTR)
            continue;
        char byte;
        if (n > 0) {
            ssize_t got = read(ackFd, &byte, 1);
            if (got == 1)
                return;
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        printf("pax-lockstep off: no answer from the host in %d s\n", ackGuardMs / 1000);
        fflush(stdout);
        close(ackFd);
        ackFd = -1;
        return;
    }
}

// MemAvailable of /proc/meminfo in KiB, or -1.
static long availableKib()
{
    long kib = -1;
    if (FILE *f = fopen("/proc/meminfo", "r")) {
        char line[128];
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "MemAvailable: %ld", &kib) == 1)
                break;
        fclose(f);
    }
    return kib;
}

static timespec paceLast;

// Sleeps until MS ms of the monotonic clock have passed since the previous frame (or since
// the host's answer, when one came).
static void pace(long ms)
{
    timespec &last = paceLast;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (last.tv_sec || last.tv_nsec) {
        long elapsed = (now.tv_sec - last.tv_sec) * 1000L + (now.tv_nsec - last.tv_nsec) / 1000000L;
        if (elapsed < ms) {
            timespec rest = {0, (ms - elapsed) * 1000000L};
            nanosleep(&rest, nullptr);
            clock_gettime(CLOCK_MONOTONIC, &now);
        }
    }
    last = now;
}

extern "C" void paxBotFrame(const PaxBotApi *api)
{
    static int last[6] = {-1, -1, -1, -1, -1, -1};
    int now[6] = {-1, -1, -1, -1, -1, -1};
    float x = -1, y = -1;
    api->readInt("GameState", &now[0]);
    api->readInt("menu_index", &now[1]);
    api->readFloat("playerx", &x);
    api->readFloat("playery", &y);
    now[2] = (int)x;
    now[3] = (int)y;
    api->readInt("numPixelFill", &now[4]);
    api->readInt("percent", &now[5]);
    if (now[0] != last[0]) {
        printf("pax-memory state=%d available=%ld\n", now[0], availableKib());
        fflush(stdout);
    }
    if (memcmp(now, last, sizeof now) != 0) {
        printf("pax-state state=%d menu=%d x=%d y=%d fill=%d percent=%d\n", now[0], now[1], now[2], now[3],
               now[4], now[5]);
        fflush(stdout);
        memcpy(last, now, sizeof now);
        if (ackFd >= 0) {
            waitAck();
            // The pace counts from the answer, so that the keys the host sent before it have a
            // frame's time to pass the kernel's deferred input (the tty's flip buffer) before
            // the game's next poll.
            clock_gettime(CLOCK_MONOTONIC, &paceLast);
        }
    }
    if (paceMs > 0)
        pace(paceMs);
}
