// static_symbols.cpp — the game's run-time symbol look-ups in a static program: the device's,
// and the web page's (whose C library is musl too).
//
// The display wrapper asks dlsym(RTLD_NEXT, ...) for SDL's own SDL_SetVideoMode, SDL_Flip,
// SDL_FreeSurface, SDL_DisplayFormat and SDL_UpperBlit. Linked static with --wrap
// (cmake/static-wrap.cmake), SDL's functions are __real_<name>; this dlsym hands those out. A
// test build links the whole-program harness in between, as preloading puts it between the
// program and SDL on the desktop: its hooks, when present, are the next definitions instead. The
// shipped program has none; the weak references then stay empty.

#include <cstring>

extern "C" {
void __real_SDL_SetVideoMode();
void __real_SDL_Flip();
void __real_SDL_FreeSurface();
void __real_SDL_DisplayFormat();
void __real_SDL_UpperBlit();
__attribute__((weak)) void paxharness_SDL_SetVideoMode();
__attribute__((weak)) void paxharness_SDL_Flip();
}

namespace {

struct NextDefinition {
    const char *name;
    void (*interposed)();   // the harness's hook in a test build, else null
    void (*own)();          // SDL's function
};

const NextDefinition nextDefinitions[] = {
    {"SDL_SetVideoMode", paxharness_SDL_SetVideoMode, __real_SDL_SetVideoMode},
    {"SDL_Flip", paxharness_SDL_Flip, __real_SDL_Flip},
    {"SDL_FreeSurface", nullptr, __real_SDL_FreeSurface},
    {"SDL_DisplayFormat", nullptr, __real_SDL_DisplayFormat},
    {"SDL_UpperBlit", nullptr, __real_SDL_UpperBlit},
};

} // namespace

// musl's RTLD_NEXT. Its headers are not included: on 32-bit machines they route dlsym to
// __dlsym_time64, and both names are defined here.
static void *const nextHandle = (void *)-1;

// The next definition of one of the wrapped functions; null for any other look-up, as a
// static program has no other symbols to offer.
extern "C" void *__dlsym_time64(void *handle, const char *name)
{
    if (handle != nextHandle || !name)
        return nullptr;
    for (const NextDefinition &d : nextDefinitions)
        if (strcmp(d.name, name) == 0)
            return (void *)(d.interposed ? d.interposed : d.own);
    return nullptr;
}

// The plain name, for code compiled without musl's routing.
extern "C" void *dlsym(void *handle, const char *name)
{
    return __dlsym_time64(handle, name);
}
