// swap_open.cpp — a preloaded open() that wins, every time, the race of a data file exchanged
// behind the game's back: the moment the game has opened one of the files named in PAX_SWAP,
// PATH and PATH.swap (another file, a FIFO) are exchanged, before anything is read; they are
// exchanged back when the game opens the next file. A game that opened the path a second time
// to decode what it had checked would get the replacement. Each exchange of a file for its
// replacement is noted in PAX_SWAP_LOG, "PATH" on a line.
//
//   PAX_SWAP="sound/blip1.wav sound/enigma.mod ..."   paths exactly as the game opens them

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sstream>
#include <string>

namespace {

std::string swappedPath;   // the file whose replacement stands in its place, if any

// Exchanges a path and its replacement.
bool exchange(const std::string &path)
{
    return renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (path + ".swap").c_str(), RENAME_EXCHANGE) == 0;
}

// Puts back the file exchanged last, then exchanges a path named in PAX_SWAP.
void swapAfterOpen(const char *path)
{
    const char *list = getenv("PAX_SWAP");
    if (!list || !path)
        return;
    if (!swappedPath.empty() && exchange(swappedPath))
        swappedPath.clear();
    std::istringstream words(list);
    std::string word;
    while (words >> word) {
        if (word != path || !exchange(word))
            continue;
        swappedPath = word;
        if (const char *log = getenv("PAX_SWAP_LOG"))
            if (FILE *f = fopen(log, "a")) {
                fprintf(f, "%s\n", path);
                fclose(f);
            }
        return;
    }
}

template <typename Fn> int openAndSwap(Fn &real, const char *name, const char *path, int flags, va_list args)
{
    if (!real)
        real = (Fn)dlsym(RTLD_NEXT, name);
    mode_t mode = (flags & O_CREAT) ? (mode_t)va_arg(args, int) : 0;
    int fd = real(path, flags, mode);
    if (fd >= 0)
        swapAfterOpen(path);
    return fd;
}

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
    static int (*real)(const char *, int, ...);
    va_list args;
    va_start(args, flags);
    int fd = openAndSwap(real, "open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char *path, int flags, ...)
{
    static int (*real)(const char *, int, ...);
    va_list args;
    va_start(args, flags);
    int fd = openAndSwap(real, "open64", path, flags, args);
    va_end(args);
    return fd;
}
