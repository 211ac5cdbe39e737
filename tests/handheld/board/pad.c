/* pad.c — a virtual gamepad on the emulated handheld (cmake/handheld.cmake): made with the
 * kernel's uinput, it reaches the game as a real pad does, through the event device that SDL's
 * Linux joystick driver opens, and plays a session on it.
 *
 *   pad SESSION DIR PROGRAM ARGS...
 *
 * Makes the pad (buttons BTN_SOUTH, BTN_EAST, BTN_SELECT, BTN_START; the stick ABS_X, ABS_Y
 * from -32768 to 32767; the hat ABS_HAT0X, ABS_HAT0Y from -1 to 1), waits for its event
 * device, starts PROGRAM with this environment and plays SESSION on the pad while it runs.
 * SESSION has one event a line, "FRAME INPUT VALUE" and anything after (a '#' line is a
 * comment): INPUT is south, east, select, start (VALUE 1 pressed, 0 released), x, y, hat0x or
 * hat0y (VALUE the axis's). The events of a frame are sent once the game has shown that
 * frame: the harness's shot of it, DIR/at-FRAME.bmp, says so, and its hold waits for
 * DIR/go-FRAME, which this program makes once the events are in the kernel's queue. The game
 * then reads them with its next input, as it reads keys the harness gives it at that frame.
 * Frames in increasing order; the lines of one frame are sent in their order.
 *
 * Says on standard output which device the pad is and each frame it played. The exit status is
 * PROGRAM's (128 + the signal that ended it), or 1 when the session could not be played to
 * its end (the program ended before one of its frames), 2 when the pad could not be made.
 *
 * Built static with the device runtime, like the init.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define PAD_NAME "Paxteron test pad"
#define MAX_EVENTS 256

struct input {
    const char *name;
    int type, code, min, max;
};

static const struct input inputs[] = {
    {"south", EV_KEY, BTN_SOUTH, 0, 1},   {"east", EV_KEY, BTN_EAST, 0, 1},
    {"select", EV_KEY, BTN_SELECT, 0, 1}, {"start", EV_KEY, BTN_START, 0, 1},
    {"x", EV_ABS, ABS_X, -32768, 32767},  {"y", EV_ABS, ABS_Y, -32768, 32767},
    {"hat0x", EV_ABS, ABS_HAT0X, -1, 1},  {"hat0y", EV_ABS, ABS_HAT0Y, -1, 1},
};
#define INPUTS (int)(sizeof inputs / sizeof inputs[0])

struct event {
    long frame;
    const struct input *input;
    int value;
};

static struct event session[MAX_EVENTS];
static int events;

static void say(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    printf("pax-pad: ");
    vprintf(format, ap);
    printf("\n");
    fflush(stdout);
    va_end(ap);
}

static void sleep_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

/* Reads SESSION into `session`; 0 with a line on a fault. */
static int read_session(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f) {
        say("cannot read %s: %s", path, strerror(errno));
        return 0;
    }
    char line[256];
    int number = 0;
    long last = -1;
    while (fgets(line, sizeof line, f)) {
        number++;
        char name[16];
        long frame;
        int value;
        const char *text = line + strspn(line, " \t\r\n");
        if (*text == '#' || *text == 0)
            continue;
        const struct input *in = NULL;
        if (sscanf(text, "%ld %15s %d", &frame, name, &value) == 3) {
            for (int i = 0; i < INPUTS; i++)
                if (strcmp(inputs[i].name, name) == 0)
                    in = &inputs[i];
        }
        if (!in || value < in->min || value > in->max || frame < last || events == MAX_EVENTS) {
            say("%s line %d: expected FRAME INPUT VALUE (frames in order, at most %d events)", path, number,
                MAX_EVENTS);
            fclose(f);
            return 0;
        }
        session[events++] = (struct event){frame, in, value};
        last = frame;
    }
    fclose(f);
    return 1;
}

static int send_event(int fd, int type, int code, int value)
{
    struct input_event e;
    memset(&e, 0, sizeof e);
    e.type = (unsigned short)type;
    e.code = (unsigned short)code;
    e.value = value;
    return write(fd, &e, sizeof e) == (ssize_t)sizeof e;
}

/* The pad, made with uinput; -1 with a line on a fault. */
static int make_pad(void)
{
    int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        say("cannot open /dev/uinput: %s", strerror(errno));
        return -1;
    }
    int ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0 &&
             ioctl(fd, UI_SET_EVBIT, EV_SYN) == 0;
    for (int i = 0; ok && i < INPUTS; i++) {
        if (inputs[i].type == EV_KEY) {
            ok = ioctl(fd, UI_SET_KEYBIT, inputs[i].code) == 0;
            continue;
        }
        struct uinput_abs_setup abs;
        memset(&abs, 0, sizeof abs);
        abs.code = (unsigned short)inputs[i].code;
        abs.absinfo.minimum = inputs[i].min;
        abs.absinfo.maximum = inputs[i].max;
        ok = ioctl(fd, UI_SET_ABSBIT, inputs[i].code) == 0 && ioctl(fd, UI_ABS_SETUP, &abs) == 0;
    }
    struct uinput_setup setup;
    memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x1209;
    setup.id.product = 0x0001;
    snprintf(setup.name, sizeof setup.name, "%s", PAD_NAME);
    if (!ok || ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0) {
        say("cannot make the pad: %s", strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

/* Waits until the pad's event device is there (devtmpfs makes the node); 0 when it never is. */
static int find_pad(void)
{
    for (int tries = 0; tries < 3000; tries++) {
        for (int i = 0; i < 32; i++) {
            char path[32], name[64] = "";
            snprintf(path, sizeof path, "/dev/input/event%d", i);
            int fd = open(path, O_RDONLY);
            if (fd < 0)
                continue;
            int got = ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
            close(fd);
            if (got > 0 && strcmp(name, PAD_NAME) == 0) {
                say("the pad is %s", path);
                return 1;
            }
        }
        sleep_ms(10);
    }
    say("no event device for the pad");
    return 0;
}

static int exit_status(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s SESSION DIR PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    const char *dir = argv[2];
    if (!read_session(argv[1]))
        return 2;
    int pad = make_pad();
    if (pad < 0 || !find_pad())
        return 2;

    pid_t child = fork();
    if (child == 0) {
        execv(argv[3], argv + 3);
        fprintf(stderr, "pax-pad: cannot start %s: %s\n", argv[3], strerror(errno));
        _exit(127);
    }
    int status = 0, ended = 0;
    for (int i = 0; i < events && !ended;) {
        char at[300], go[300];
        long frame = session[i].frame;
        snprintf(at, sizeof at, "%s/at-%ld.bmp", dir, frame);
        snprintf(go, sizeof go, "%s/go-%ld", dir, frame);
        while (access(at, F_OK) != 0 && !ended) {
            ended = waitpid(child, &status, WNOHANG) == child;
            sleep_ms(10);
        }
        if (ended) {
            say("%s ended before frame %ld", argv[3], frame);
            break;
        }
        /* The shot is only the game's word that it is there. */
        unlink(at);
        int sent = 0;
        for (; i < events && session[i].frame == frame; i++, sent++)
            if (!send_event(pad, session[i].input->type, session[i].input->code, session[i].value) ||
                !send_event(pad, EV_SYN, SYN_REPORT, 0))
                say("frame %ld: cannot send %s: %s", frame, session[i].input->name, strerror(errno));
        int fd = open(go, O_WRONLY | O_CREAT, 0644);
        if (fd >= 0)
            close(fd);
        say("frame %ld: %d event%s", frame, sent, sent == 1 ? "" : "s");
    }
    if (!ended)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    ioctl(pad, UI_DEV_DESTROY);
    close(pad);
    return ended ? 1 : exit_status(status);
}
