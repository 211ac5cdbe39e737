/* emulated-exec.c — lets an emulated target program start other target programs.
 *
 * Under user-mode emulation a target program that calls execve() on another target program
 * fails with "Exec format error": the build machine's kernel knows no MIPS binaries unless a
 * binfmt handler is registered, which is machine-wide state that a build must not touch. The
 * test programs do exactly that: GoogleTest's thread-safe death tests start the test binary
 * again, and the whole-program tests start the game. Preloaded into every emulated test
 * process, this library puts the emulator in front of such calls:
 *     execve("game", argv, envp)  ->  execve(EMULATOR, {EMULATOR, "-0", argv[0], "game",
 *                                                       argv[1], ...}, envp)
 * Programs of the build machine (the shell, the data generator) start unchanged. The new
 * process gets envp as given, so the emulator settings that travel in the environment
 * (QEMU_LD_PREFIX, LD_LIBRARY_PATH) and the caller's own LD_PRELOAD reach it; a static
 * emulator ignores LD_PRELOAD itself and hands it to the target program.
 *
 * The library takes itself out of LD_PRELOAD at load time: the build machine's programs that
 * the test starts (system() runs /bin/sh) would otherwise each print that a MIPS library cannot
 * be preloaded. A target program started with no LD_PRELOAD of its own gets the library again
 * through the emulator's -E, so a test started anew by GoogleTest can start programs too.
 *
 * PAX_EXEC_EMULATOR names the emulator; it is read once at load time, so a caller that drops
 * it from a child's environment still gets its exec calls wrapped.
 *
 * Nothing here allocates: GoogleTest calls execv() in a cloned child of a threaded process.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*execve_fn)(const char *, char *const[], char *const[]);

static execve_fn real_execve;
static char emulator[4096];
static char preloadSelf[4096 + 16];   /* "LD_PRELOAD=<this library>" */

/* Looks up the real execve, remembers the emulator and leaves LD_PRELOAD, before anything can
 * fork. */
__attribute__((constructor)) static void load(void)
{
    real_execve = (execve_fn)dlsym(RTLD_NEXT, "execve");
    const char *e = getenv("PAX_EXEC_EMULATOR");
    if (e && strlen(e) < sizeof emulator)
        strcpy(emulator, e);
    Dl_info self;
    const char *preload = getenv("LD_PRELOAD");
    if (dladdr((void *)load, &self) && self.dli_fname && strlen(self.dli_fname) < 4096) {
        strcpy(preloadSelf, "LD_PRELOAD=");
        strcat(preloadSelf, self.dli_fname);
        if (preload && strcmp(preload, self.dli_fname) == 0)
            unsetenv("LD_PRELOAD");
    }
}

/* True when the environment sets LD_PRELOAD. */
static int has_preload(char *const envp[])
{
    for (; envp && *envp; envp++)
        if (strncmp(*envp, "LD_PRELOAD=", 11) == 0)
            return 1;
    return 0;
}

#if !defined(__mips__)
#error "emulated-exec.c knows the MIPS target only"
#endif

/* True when path is an ELF program for the emulated machine: 32-bit MIPS. */
static int is_target_program(const char *path)
{
    unsigned char h[EI_NIDENT + 4];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ssize_t n = read(fd, h, sizeof h);
    close(fd);
    if (n != (ssize_t)sizeof h || memcmp(h, ELFMAG, SELFMAG) != 0 || h[EI_CLASS] != ELFCLASS32)
        return 0;
    unsigned machine = h[EI_DATA] == ELFDATA2MSB ? (unsigned)(h[18] << 8 | h[19])
                                                 : (unsigned)(h[18] | h[19] << 8);
    return machine == EM_MIPS;
}

/* Runs path directly, or through the emulator when it is a target program. */
int execve(const char *path, char *const argv[], char *const envp[])
{
    if (!real_execve) {
        errno = ENOSYS;
        return -1;
    }
    if (!emulator[0] || !is_target_program(path))
        return real_execve(path, argv, envp);
    int argc = 0;
    while (argv[argc])
        argc++;
    char *args[argc + 7];
    int i = 0;
    args[i++] = emulator;
    args[i++] = (char *)"-0";
    args[i++] = argc ? argv[0] : (char *)path;
    if (preloadSelf[0] && !has_preload(envp)) {
        args[i++] = (char *)"-E";
        args[i++] = preloadSelf;
    }
    args[i++] = (char *)path;
    for (int a = 1; a < argc; a++)
        args[i++] = argv[a];
    args[i] = NULL;
    return real_execve(emulator, args, envp);
}

extern char **environ;

/* execv with the caller's environment, through the wrapper above. */
int execv(const char *path, char *const argv[])
{
    return execve(path, argv, environ);
}

/* execvpe: a name with a slash is a path; names are searched on PATH like the C library does. */
int execvpe(const char *file, char *const argv[], char *const envp[])
{
    if (strchr(file, '/'))
        return execve(file, argv, envp);
    const char *path = getenv("PATH");
    if (!path)
        path = "/bin:/usr/bin";
    size_t flen = strlen(file);
    int denied = 0;
    for (const char *p = path;; p++) {
        const char *end = strchrnul(p, ':');
        size_t dlen = (size_t)(end - p);
        char full[dlen + flen + 2];
        memcpy(full, p, dlen);
        full[dlen] = '/';
        memcpy(full + dlen + 1, file, flen + 1);
        /* An empty entry is the current folder. */
        execve(dlen ? full : file, argv, envp);
        if (errno == EACCES)
            denied = 1;
        else if (errno != ENOENT && errno != ENOTDIR)
            return -1;
        if (!*end)
            break;
        p = end;
    }
    if (denied)
        errno = EACCES;
    return -1;
}

/* execvp with the caller's environment. */
int execvp(const char *file, char *const argv[])
{
    return execvpe(file, argv, environ);
}
