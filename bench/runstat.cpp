// runstat.cpp — runs a program and measures it from outside: its CPU time over a window of
// real time (all threads, and its main thread alone), and its peak resident memory and whole CPU
// time when it has ended.
//
//   runstat [--window START END] [--term-after SECONDS] [--report FILE] -- PROGRAM ARGUMENTS...
//
// The window is START to END seconds after the program was started: the user and system time
// of all its threads (/proc/PID/stat) at both ends give its CPU use in that window, as a share
// of one core. The peak resident memory is the kernel's high-water mark of the ended process
// (wait4's ru_maxrss, the same as VmHWM). The figures go to FILE (standard error by default) as
// key=value lines. --term-after sends the program SIGTERM that many seconds after its start
// (after the window, when there is one). The exit status is the program's (128 + the signal when it was killed), or
// 2 for a usage error or when the program ended before the window was over.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Seconds on the monotonic clock.
static double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Sleeps until the monotonic clock reads `until` seconds.
static void sleepUntil(double until)
{
    for (double left = until - now(); left > 0; left = until - now()) {
        timespec t = {(time_t)left, (long)((left - (double)(time_t)left) * 1e9)};
        nanosleep(&t, nullptr);
    }
}

// The user plus system time so far, in seconds, of every thread of pid (tid 0) or of its thread
// tid alone; -1 when it is gone.
static double cpuSeconds(pid_t pid, pid_t tid = 0)
{
    char path[64];
    if (tid)
        snprintf(path, sizeof path, "/proc/%d/task/%d/stat", (int)pid, (int)tid);
    else
        snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    char line[4096];
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    // The command name in parentheses may hold blanks: the fields are counted after its end.
    char *p = strrchr(line, ')');
    if (!p)
        return -1;
    unsigned long utime = 0, stime = 0;
    // After ")": state (field 3) ... utime is field 14, stime field 15.
    if (sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    char state = 0;
    sscanf(p + 1, " %c", &state);
    if (state == 'Z')
        return -1;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// Prints the usage and returns the usage status.
static int usage()
{
    fputs("usage: runstat [--window START END] [--term-after SECONDS] [--report FILE] -- PROGRAM "
          "ARGUMENTS...\n",
          stderr);
    return 2;
}

// Runs the program, measures it and reports.
int main(int argc, char **argv)
{
    double start = -1, end = -1, termAfter = -1;
    const char *reportPath = nullptr;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--"); i++) {
        if (!strcmp(argv[i], "--window") && i + 2 < argc) {
            start = atof(argv[++i]);
            end = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--term-after") && i + 1 < argc) {
            termAfter = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--report") && i + 1 < argc) {
            reportPath = argv[++i];
        } else {
            return usage();
        }
    }
    if (i + 1 >= argc || (start >= 0 && !(end > start)))
        return usage();
    char **command = argv + i + 1;

    double launched = now();
    pid_t pid = fork();
    if (pid < 0) {
        perror("runstat: fork");
        return 2;
    }
    if (pid == 0) {
        execvp(command[0], command);
        fprintf(stderr, "runstat: cannot run %s: %s\n", command[0], strerror(errno));
        _exit(127);
    }

    bool windowOk = true;
    double windowCpu = 0, windowMain = 0, windowSeconds = 0;
    if (start >= 0) {
        sleepUntil(launched + start);
        double cpu0 = cpuSeconds(pid), main0 = cpuSeconds(pid, pid), t0 = now();
        sleepUntil(launched + end);
        double cpu1 = cpuSeconds(pid), main1 = cpuSeconds(pid, pid), t1 = now();
        windowOk = cpu0 >= 0 && cpu1 >= 0 && main0 >= 0 && main1 >= 0;
        windowCpu = cpu1 - cpu0;
        windowMain = main1 - main0;
        windowSeconds = t1 - t0;
    }

    if (termAfter >= 0) {
        sleepUntil(launched + termAfter);
        kill(pid, SIGTERM);
    }

    int status = 0;
    rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) {
        perror("runstat: wait4");
        return 2;
    }
    double ran = now() - launched;

    FILE *report = reportPath ? fopen(reportPath, "w") : stderr;
    if (!report) {
        perror("runstat: report");
        return 2;
    }
    double cpu = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 +
                 (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6;
    fprintf(report, "seconds=%.2f\n", ran);
    fprintf(report, "cpu_seconds=%.3f\n", cpu);
    fprintf(report, "peak_rss_kib=%ld\n", usage.ru_maxrss);
    if (start >= 0) {
        if (windowOk) {
            fprintf(report, "window_seconds=%.3f\n", windowSeconds);
            fprintf(report, "window_cpu_seconds=%.3f\n", windowCpu);
            fprintf(report, "window_cpu_percent=%.2f\n", windowCpu / windowSeconds * 100.0);
            // The program's first thread, the one that runs main; the others (an audio thread)
            // make up the rest.
            fprintf(report, "window_main_thread_cpu_percent=%.2f\n", windowMain / windowSeconds * 100.0);
        } else {
            fprintf(report, "window=incomplete (the program ended before %g s)\n", end);
        }
    }
    if (WIFEXITED(status))
        fprintf(report, "exit_status=%d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        fprintf(report, "signal=%d\n", WTERMSIG(status));
    if (report != stderr)
        fclose(report);
    if (!windowOk)
        return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
