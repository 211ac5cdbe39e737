// harness_static.cpp — the whole-program harness linked into the static device program.
//
// On the desktop the harness is preloaded: its SDL, SDL_mixer and C library functions come
// first, dlsym(RTLD_NEXT) finds the real ones, dlsym(RTLD_DEFAULT) the game's globals and
// dlopen the bots. A static program has no dynamic linker, so the test variant is linked like
// this (tests/device/CMakeLists.txt):
//   - harness.cpp is compiled as it is; objcopy renames its definitions (harness.syms) to
//     __wrap_<name>, and the linker's --wrap binds every call of the game, SDL and SDL_mixer
//     to them, with the real function as __real_<name>. Its SDL_SetVideoMode and SDL_Flip
//     become paxharness_<name>, the next definitions after the game's display wrapper
//     (device/static_symbols.cpp), as on the desktop. Its SDL_UpdateRects, which counts a
//     desktop window's updates as frames, becomes paxharness_SDL_UpdateRects too, out of the
//     way of SDL's own: a static program has no desktop window, and nothing calls it.
//   - its dlsym, dlopen and dlerror are renamed to the paxharness_ functions here, which
//     answer from three tables: the real functions, the game's globals (generated from the
//     game's objects by program_globals.sh) and the bots linked in, by their file names.
//   - harness.cpp, the bots and this file use a little of the C++ library that the game does
//     not: the few pieces of it are at the end of this file.

#include "harness_static.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

extern "C" {
void __real_SDL_GetTicks();
void __real_SDL_Delay();
void __real_SDL_PollEvent();
void __real_SDL_SetVideoMode();
void __real_SDL_Flip();
void __real_rand();
void __real_random();
void __real_Mix_OpenAudio();
void __real_Mix_CloseAudio();
void __real_Mix_LoadWAV_RW();
void __real_Mix_FreeChunk();
void __real_Mix_PlayChannelTimed();
void __real_Mix_LoadMUS_RW();
void __real_Mix_PlayMusic();
void __real_Mix_HaltMusic();
void __real_Mix_FreeMusic();

// The bots, compiled with their entry points renamed (tests/device/CMakeLists.txt).
void tracebot_paxBotInit();
void tracebot_paxBotFrame();
void wholegamebot_paxBotInit();
void wholegamebot_paxBotFrame();
void memorybot_paxBotInit();
void memorybot_paxBotFrame();
void frametimerbot_paxBotInit();
void frametimerbot_paxBotFrame();
void statebot_paxBotInit();
void statebot_paxBotFrame();
}

namespace {

struct Symbol {
    const char *name;
    void (*address)();
};

// What follows the harness: SDL's, SDL_mixer's and the C library's own functions.
const Symbol realFunctions[] = {
    {"SDL_GetTicks", __real_SDL_GetTicks},
    {"SDL_Delay", __real_SDL_Delay},
    {"SDL_PollEvent", __real_SDL_PollEvent},
    {"SDL_SetVideoMode", __real_SDL_SetVideoMode},
    {"SDL_Flip", __real_SDL_Flip},
    {"rand", __real_rand},
    {"random", __real_random},
    {"Mix_OpenAudio", __real_Mix_OpenAudio},
    {"Mix_CloseAudio", __real_Mix_CloseAudio},
    {"Mix_LoadWAV_RW", __real_Mix_LoadWAV_RW},
    {"Mix_FreeChunk", __real_Mix_FreeChunk},
    {"Mix_PlayChannelTimed", __real_Mix_PlayChannelTimed},
    {"Mix_LoadMUS_RW", __real_Mix_LoadMUS_RW},
    {"Mix_PlayMusic", __real_Mix_PlayMusic},
    {"Mix_HaltMusic", __real_Mix_HaltMusic},
    {"Mix_FreeMusic", __real_Mix_FreeMusic},
};

struct Module {
    const char *file;    // the shared object's file name on the desktop
    Symbol symbols[2];
};

const Module modules[] = {
    {"libpaxtracebot.so", {{"paxBotInit", tracebot_paxBotInit}, {"paxBotFrame", tracebot_paxBotFrame}}},
    {"libpaxwholegamebot.so",
     {{"paxBotInit", wholegamebot_paxBotInit}, {"paxBotFrame", wholegamebot_paxBotFrame}}},
    {"libmemory_bot.so", {{"paxBotInit", memorybot_paxBotInit}, {"paxBotFrame", memorybot_paxBotFrame}}},
    {"libpaxframetimer.so",
     {{"paxBotInit", frametimerbot_paxBotInit}, {"paxBotFrame", frametimerbot_paxBotFrame}}},
    {"libpaxstatebot.so", {{"paxBotInit", statebot_paxBotInit}, {"paxBotFrame", statebot_paxBotFrame}}},
};

// musl's handles for the next and the default definitions.
void *const nextHandle = (void *)-1;
void *const defaultHandle = (void *)0;

char errorText[512];
bool errorPending;

// Remembers the failure that paxharness_dlerror reports next.
void setError(const char *what, const char *name)
{
    snprintf(errorText, sizeof errorText, "%s: %s (static test program)", what, name ? name : "(null)");
    errorPending = true;
}

} // namespace

// "Loads" a bot: the one linked in under that file name, whatever folder the path names.
extern "C" void *paxharness_dlopen(const char *path, int)
{
    const char *base = path ? strrchr(path, '/') : nullptr;
    base = base ? base + 1 : path;
    for (const Module &m : modules)
        if (base && strcmp(base, m.file) == 0)
            return (void *)&m;
    setError("no such bot linked in", path);
    return nullptr;
}

// The next definition of a function the harness replaces, a global of the game, or a bot's
// entry point.
extern "C" void *paxharness_dlsym(void *handle, const char *name)
{
    if (!name) {
        setError("symbol not found", name);
        return nullptr;
    }
    if (handle == nextHandle) {
        for (const Symbol &s : realFunctions)
            if (strcmp(s.name, name) == 0)
                return (void *)s.address;
    } else if (handle == defaultHandle) {
        for (int i = 0; i < paxProgramGlobalCount; i++)
            if (strcmp(paxProgramGlobals[i].name, name) == 0)
                return paxProgramGlobals[i].address;
    } else {
        for (const Module &m : modules)
            if (handle == (const void *)&m)
                for (const Symbol &s : m.symbols)
                    if (strcmp(s.name, name) == 0)
                        return (void *)s.address;
    }
    setError("symbol not found", name);
    return nullptr;
}

// The last failure, once.
extern "C" char *paxharness_dlerror()
{
    if (!errorPending)
        return nullptr;
    errorPending = false;
    return errorText;
}

// ---------------------------------------------------------------------------------------------
// The C++ library's pieces that the harness and the bots use (compiled without exceptions,
// where the library would throw it ends the program, as the library itself does then).
// ---------------------------------------------------------------------------------------------

namespace {

// Ends the test program with the C++ library's complaint.
[[noreturn]] void cxxFailure(const char *what, const char *detail)
{
    fprintf(stderr, "paxharness: C++ library: %s: %s\n", what, detail ? detail : "");
    abort();
}

} // namespace

namespace std {
[[noreturn]] void __throw_length_error(const char *what) { cxxFailure("length_error", what); }
[[noreturn]] void __throw_logic_error(const char *what) { cxxFailure("logic_error", what); }
[[noreturn]] void __throw_out_of_range(const char *what) { cxxFailure("out_of_range", what); }
[[noreturn]] void __throw_out_of_range_fmt(const char *what, ...) { cxxFailure("out_of_range", what); }
[[noreturn]] void __throw_invalid_argument(const char *what) { cxxFailure("invalid_argument", what); }
[[noreturn]] void __throw_bad_alloc() { cxxFailure("bad_alloc", nullptr); }
[[noreturn]] void __throw_bad_array_new_length() { cxxFailure("bad_array_new_length", nullptr); }
[[noreturn]] void __throw_system_error(int code) { cxxFailure("system_error", strerror(code)); }
} // namespace std

// Destructors of thread_local objects: run when their thread ends, through a key of its own.
namespace {

struct ThreadExit {
    void (*destructor)(void *);
    void *object;
    ThreadExit *next;
};

pthread_key_t threadExitKey;
pthread_once_t threadExitOnce = PTHREAD_ONCE_INIT;

// Runs a finished thread's destructors, the last registered first.
void runThreadExits(void *list)
{
    for (ThreadExit *e = (ThreadExit *)list; e;) {
        ThreadExit *next = e->next;
        e->destructor(e->object);
        free(e);
        e = next;
    }
}

// Creates the key once.
void makeThreadExitKey() { pthread_key_create(&threadExitKey, runThreadExits); }

} // namespace

extern "C" int __cxa_thread_atexit(void (*destructor)(void *), void *object, void *)
{
    pthread_once(&threadExitOnce, makeThreadExitKey);
    ThreadExit *e = (ThreadExit *)malloc(sizeof *e);
    if (!e)
        return -1;
    *e = {destructor, object, (ThreadExit *)pthread_getspecific(threadExitKey)};
    pthread_setspecific(threadExitKey, e);
    return 0;
}
