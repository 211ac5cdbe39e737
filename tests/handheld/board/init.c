/* init.c — the first and only process of the emulated handheld (cmake/handheld.cmake): mounts
 * what the game needs, carries out the job the host wrote on the second disk, and powers off.
 *
 * Built static with the device runtime, like the game: the board's CPU runs release 1 code
 * only, and there is no other userland besides the shell the launchers need.
 *
 * The job is /job/job.txt on the second disk (/dev/sdb, ext2, mounted on /job with what
 * the host put there for the run), one command a line:
 *   env NAME=VALUE        sets NAME for every later run, the value being the rest of the line
 *                         (env -NAME removes it)
 *   cd DIR                the working folder of later runs
 *   watch FILE OUT        during the next run: once FILE exists, copies the framebuffer's
 *                         visible picture to OUT ("fb W H BPP LINE_LENGTH\n", then the rows)
 *   mark SECONDS          during the next run: says "pax-init: run N at SECONDS s" once it
 *                         has run that long (guest time; the host times its keys by it)
 *   loop IMAGE DIR        attaches IMAGE to a free loop device and mounts it read-only as
 *                         squashfs on DIR, as the handheld menus do with an OPK
 *   run PROGRAM ARGS...   runs PROGRAM and waits for it
 *   send FILE NAME        writes FILE to the data line (the second serial port):
 *                         "PAXFILE NAME SIZE\n" and the bytes
 *   fbinfo                says the framebuffer's mode
 * Each run is announced on the console, "pax-init: run N start PROGRAM", and its end,
 * "pax-init: run N exit STATUS maxrss KIB" (the peak resident memory the kernel counted for
 * it); the same end line goes to the data line. Words are separated by single blanks; there is
 * no quoting (but for env). Then "pax-init: power off".
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/loop.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define MAX_ENV 64
#define MAX_ARGS 32

static char *environment[MAX_ENV + 1];
static int data_fd = -1;
static char watch_file[256], watch_out[256];
static int mark_seconds[8], marks;
static int runs;

static void say(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    printf("pax-init: ");
    vprintf(format, ap);
    printf("\n");
    fflush(stdout);
    va_end(ap);
}

static void data_write(const void *bytes, size_t size)
{
    const char *p = bytes;
    while (size > 0 && data_fd >= 0) {
        ssize_t n = write(data_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= (size_t)n;
    }
}

static void set_env(const char *setting)
{
    const char *eq = strchr(setting, '=');
    size_t name_len = eq ? (size_t)(eq - setting) : strlen(setting);
    const char *name = setting[0] == '-' ? setting + 1 : setting;
    if (setting[0] == '-')
        name_len = strlen(name);
    int i;
    for (i = 0; environment[i]; i++) {
        if (strncmp(environment[i], name, name_len) == 0 && environment[i][name_len] == '=')
            break;
    }
    if (setting[0] == '-') {
        if (environment[i]) {
            free(environment[i]);
            for (; environment[i]; i++)
                environment[i] = environment[i + 1];
        }
        return;
    }
    if (!environment[i] && i >= MAX_ENV) {
        say("too many settings: %s", setting);
        return;
    }
    free(environment[i]);
    environment[i] = strdup(setting);
}

/* The framebuffer's mode, and its visible picture copied to `out`. */
static int fb_mode(int fd, struct fb_var_screeninfo *var, struct fb_fix_screeninfo *fix)
{
    return ioctl(fd, FBIOGET_VSCREENINFO, var) == 0 && ioctl(fd, FBIOGET_FSCREENINFO, fix) == 0;
}

static void fb_info(void)
{
    struct fb_var_screeninfo var;
    struct fb_fix_screeninfo fix;
    int fd = open("/dev/fb0", O_RDONLY);
    if (fd < 0 || !fb_mode(fd, &var, &fix)) {
        say("fb: none (%s)", strerror(errno));
    } else {
        say("fb: %s %ux%u %u bits, line %u bytes", fix.id, var.xres, var.yres, var.bits_per_pixel,
            fix.line_length);
    }
    if (fd >= 0)
        close(fd);
}

static void fb_copy(const char *out)
{
    struct fb_var_screeninfo var;
    struct fb_fix_screeninfo fix;
    int fd = open("/dev/fb0", O_RDONLY);
    if (fd < 0 || !fb_mode(fd, &var, &fix)) {
        say("fb: cannot read (%s)", strerror(errno));
        if (fd >= 0)
            close(fd);
        return;
    }
    size_t size = (size_t)fix.line_length * var.yres;
    size_t offset = (size_t)fix.line_length * var.yoffset + var.xoffset * (var.bits_per_pixel / 8);
    unsigned char *picture = malloc(size);
    ssize_t got = picture ? pread(fd, picture, size, (off_t)offset) : -1;
    close(fd);
    FILE *f = fopen(out, "wb");
    if (!f || got != (ssize_t)size) {
        say("fb: copy to %s failed", out);
    } else {
        fprintf(f, "fb %u %u %u %u\n", var.xres, var.yres, var.bits_per_pixel, fix.line_length);
        fwrite(picture, 1, size, f);
        say("fb: %ux%u copied to %s", var.xres, var.yres, out);
    }
    if (f)
        fclose(f);
    free(picture);
}

static double now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void sleep_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

static void run(char **argv)
{
    int n = ++runs;
    say("run %d start %s", n, argv[0]);
    pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv, environment);
        fprintf(stderr, "pax-init: cannot start %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    double started = now_seconds();
    int next_mark = 0;
    for (;;) {
        bool polling = watch_file[0] || next_mark < marks;
        pid_t done = wait4(pid, &status, polling ? WNOHANG : 0, &usage);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        struct stat st;
        if (next_mark < marks && now_seconds() - started >= mark_seconds[next_mark])
            say("run %d at %d s", n, mark_seconds[next_mark++]);
        if (watch_file[0] && stat(watch_file, &st) == 0) {
            /* The file is written whole at one flip; the picture stays while the game holds. */
            sleep_ms(100);
            fb_copy(watch_out);
            watch_file[0] = 0;
        } else if (polling) {
            sleep_ms(10);
        }
    }
    watch_file[0] = 0;
    marks = 0;
    char line[128];
    if (WIFEXITED(status))
        snprintf(line, sizeof line, "run %d exit %d maxrss %ld", n, WEXITSTATUS(status), usage.ru_maxrss);
    else
        snprintf(line, sizeof line, "run %d signal %d maxrss %ld", n, WTERMSIG(status), usage.ru_maxrss);
    say("%s", line);
    char record[160];
    int len = snprintf(record, sizeof record, "PAXRUN %s\n", line);
    data_write(record, (size_t)len);
}

static void send_file(const char *path, const char *name)
{
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) < 0) {
        say("send: no %s", path);
        char record[300];
        int len = snprintf(record, sizeof record, "PAXFILE %s -1\n", name);
        data_write(record, (size_t)len);
        if (fd >= 0)
            close(fd);
        return;
    }
    char record[300];
    int len = snprintf(record, sizeof record, "PAXFILE %s %lld\n", name, (long long)st.st_size);
    data_write(record, (size_t)len);
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        data_write(buffer, (size_t)got);
    close(fd);
    say("sent %s (%lld bytes)", name, (long long)st.st_size);
}

static void loop_mount(const char *image, const char *dir)
{
    int control = open("/dev/loop-control", O_RDWR);
    int number = control >= 0 ? ioctl(control, LOOP_CTL_GET_FREE) : -1;
    if (control >= 0)
        close(control);
    char device[32];
    snprintf(device, sizeof device, "/dev/loop%d", number);
    int file = open(image, O_RDONLY);
    int loop = number >= 0 ? open(device, O_RDONLY) : -1;
    if (file < 0 || loop < 0 || ioctl(loop, LOOP_SET_FD, file) < 0) {
        say("loop: cannot attach %s to %s (%s)", image, device, strerror(errno));
    } else {
        mkdir(dir, 0755);
        if (mount(device, dir, "squashfs", MS_RDONLY, NULL) < 0)
            say("loop: cannot mount %s on %s (%s)", device, dir, strerror(errno));
        else
            say("loop: %s on %s from %s, read-only", device, dir, image);
    }
    if (file >= 0)
        close(file);
    if (loop >= 0)
        close(loop);
}

static void do_line(char *line)
{
    /* A setting's value is the rest of the line, blanks and all. */
    if (strncmp(line, "env ", 4) == 0) {
        set_env(line + 4);
        return;
    }
    char *words[MAX_ARGS + 1];
    int n = 0;
    for (char *w = strtok(line, " "); w && n < MAX_ARGS; w = strtok(NULL, " "))
        words[n++] = w;
    words[n] = NULL;
    if (n == 0 || words[0][0] == '#')
        return;
    if (strcmp(words[0], "cd") == 0 && n == 2) {
        if (chdir(words[1]) < 0)
            say("cd %s: %s", words[1], strerror(errno));
    } else if (strcmp(words[0], "watch") == 0 && n == 3) {
        snprintf(watch_file, sizeof watch_file, "%s", words[1]);
        snprintf(watch_out, sizeof watch_out, "%s", words[2]);
    } else if (strcmp(words[0], "mark") == 0 && n == 2 && marks < 8)
        mark_seconds[marks++] = atoi(words[1]);
    else if (strcmp(words[0], "loop") == 0 && n == 3)
        loop_mount(words[1], words[2]);
    else if (strcmp(words[0], "run") == 0 && n >= 2)
        run(words + 1);
    else if (strcmp(words[0], "send") == 0 && n == 3)
        send_file(words[1], words[2]);
    else if (strcmp(words[0], "fbinfo") == 0)
        fb_info();
    else
        say("unknown job line: %s", words[0]);
}

int main(void)
{
    mkdir("/dev", 0755);
    mount("devtmpfs", "/dev", "devtmpfs", 0, NULL);
    mkdir("/proc", 0755);
    mount("proc", "/proc", "proc", 0, NULL);
    int console = open("/dev/console", O_RDWR);
    if (console >= 0) {
        dup2(console, 0);
        dup2(console, 1);
        dup2(console, 2);
        if (console > 2)
            close(console);
    }
    setsid();
    ioctl(0, TIOCSCTTY, 1);
    set_env("PATH=/bin");
    set_env("HOME=/");
    data_fd = open("/dev/ttyS1", O_WRONLY | O_NOCTTY);
    if (data_fd >= 0) {
        struct termios raw;
        if (tcgetattr(data_fd, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(data_fd, TCSANOW, &raw);
        }
    }
    say("started");
    FILE *meminfo = fopen("/proc/meminfo", "r");
    char text[128];
    for (int i = 0; meminfo && i < 2 && fgets(text, sizeof text, meminfo); i++)
        printf("pax-init: %s", text);
    if (meminfo)
        fclose(meminfo);

    static char job[65536];
    mkdir("/job", 0755);
    /* The disks are probed one after the other: the second may come after the root. */
    int tries = 0;
    while (mount("/dev/sdb", "/job", "ext2", 0, NULL) < 0) {
        if (++tries == 100) {
            say("cannot mount the job disk /dev/sdb (%s)", strerror(errno));
            break;
        }
        sleep_ms(100);
    }
    int fd = open("/job/job.txt", O_RDONLY);
    ssize_t got = fd >= 0 ? read(fd, job, sizeof job - 1) : -1;
    if (fd >= 0)
        close(fd);
    if (got <= 0) {
        say("no job in /job/job.txt");
    } else {
        job[got] = 0;
        char *next = job;
        while (next && *next) {
            char *end = strchr(next, '\n');
            if (end)
                *end++ = 0;
            do_line(next);
            next = end;
        }
    }

    if (data_fd >= 0) {
        data_write("PAXEND\n", 7);
        tcdrain(data_fd);
        close(data_fd);
    }
    sync();
    umount("/job");
    say("power off");
    mount(NULL, "/", NULL, MS_REMOUNT | MS_RDONLY, NULL);
    reboot(RB_POWER_OFF);
    return 0;
}
