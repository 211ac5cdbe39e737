// harness.cpp — the whole-program test harness: a library preloaded into the real paxteron
// (LD_PRELOAD) that gives the game's thread a virtual clock, feeds it scripted events, saves
// screens, and records a per-frame trace and the mixer calls.
//
// It works by defining SDL, SDL_mixer and C library functions under their own names; the
// dynamic linker resolves the game's (and SDL's own internal) calls to them first, and each one
// forwards to the next definition (dlsym RTLD_NEXT). The display wrapper of the game looks up
// "SDL's own" SDL_Flip the same way, so the SDL_Flip here receives the REAL 400x240 screen with
// the game's picture already copied to (40, 0). In the desktop mode (PAXTERON_SCALE) the wrapper
// shows a frame either with that flip of the real screen or with SDL_UpdateRects of the parts
// that changed (none when nothing did); both are one frame shown here, with the whole real
// screen, which holds the whole picture either way. The update SDL's own flip makes inside is
// not another frame.
//
// Environment (all optional):
//   PAX_CLOCK=virtual|real   virtual (default): on the game's thread SDL_GetTicks returns
//                            virtual ms from 0 and SDL_Delay(ms) adds ms without sleeping.
//                            Other threads (SDL's audio thread) always get the real functions.
//                            real: the clock is SDL's own; script, trace and logs still work.
//   PAX_SCRIPT=file          lines "<when> <action> [arguments]"; '#' starts a comment.
//                            <when> is a virtual tick in ms, or fN = once N frames were shown.
//                            down KEY / up KEY   SDL_KEYDOWN / SDL_KEYUP with that keysym
//                            quit                SDL's quit event
//                            wait MS             sleep MS real ms on the game's thread (lets
//                                                the real-time audio thread play meanwhile)
//                            audio MS            hold the game's thread, sleeping, until SDL's
//                                                disk audio driver has written MS more ms of
//                                                sound into SDL_DISKAUDIOFILE (in the format the
//                                                game opened): a capture then holds that much
//                                                sound however fast the machine is
//                            shot FILE.bmp       save the real screen at the first flip at or
//                                                after <when> (a relative FILE is taken in
//                                                PAX_SHOT_DIR when that is set)
//                            hold FILE           once the first flip at or after <when> has
//                                                reached SDL, hold the game's thread, sleeping,
//                                                until FILE exists (taken in PAX_SHOT_DIR like
//                                                a shot's): another process can read the
//                                                screen of that frame, then let the game go on
//                            hat DIRS            SDL_JOYHATMOTION of pad 0's first hat: DIRS
//                                                is up, down, left, right joined by '+'
//                                                (up+left), centred, or SDL's hat value 0-15
//                            axis N VALUE        SDL_JOYAXISMOTION of pad 0's axis N (0-255)
//                                                to VALUE (-32768 to 32767)
//                            button N down|up    SDL_JOYBUTTONDOWN / UP of pad 0's button N
//                                                (0-255). Pushed pad events, like keys, pass
//                                                no SDL event filter.
//                            KEY is up, down, left, right, space, lctrl, rctrl, lshift, lalt,
//                            escape, return, tab, a single letter or digit, or an SDLK number.
//                            Events are pushed (SDL_PushEvent) when the game polls: every due
//                            entry, in script order, before the poll is forwarded; so a key down
//                            at tick T reaches the first GetInput at or after T.
//   PAX_SHOT_DIR=dir         folder for relative shot file names.
//   PAX_TRACE=file           one line per frame shown, "key=value" columns separated by blanks:
//                            frame tick rand xrand slept, then the game's globals GameState
//                            menu_index menu_shake level lives percent dispPercent numPixelFill
//                            stackPointer ActiveHench active_particles playerx playery bossx
//                            bossy ('-' when the program does not export one). rand counts rand()
//                            calls on the game's thread; xrand counts rand()/random() calls on
//                            other threads, which share the C library's generator and would
//                            disturb the game's sequence; slept is the ms the game's thread has
//                            really slept in SDL_Delay (0 with the virtual clock). Floats print
//                            with 9 significant digits.
//   PAX_TRACE_EXTRA="a b:f"  more globals for the trace: a name is an int, name:f a float.
//   PAX_SOUNDLOG=file        one line per mixer call: "tick=T call=NAME key=value...", for
//                            Mix_OpenAudio, Mix_CloseAudio, Mix_LoadWAV_RW, Mix_FreeChunk,
//                            Mix_PlayChannelTimed, Mix_LoadMUS, Mix_PlayMusic, Mix_HaltMusic and
//                            Mix_FreeMusic, with the file name of the effect or music (file=-
//                            for a null one). The game loads a music from the bytes it has read
//                            (Mix_LoadMUS_RW), logged as call=Mix_LoadMUS, the load of a music
//                            file; a load is named after the data file the game read last
//                            (its global dataFileRead). A call made by the mixer from inside
//                            another logged call (Mix_CloseAudio halting the music) carries
//                            nested=1.
//   PAX_MAX_TICKS=ms         virtual time limit (default 600000): beyond it one line goes to
//                            standard error and the process ends with _exit(124).
//   PAX_MAX_SECONDS=s        hang guard in real seconds (default 60 times PAX_GUARD_SCALE, 0
//                            for none): once passed, one line saying so (the frames and ticks
//                            reached) and _exit(125). It only stops a run that hangs; no
//                            result may depend on it.
//   PAX_GUARD_SCALE=n        the factor of every real-time guard (default 1); the console
//                            stage raises it for emulated runs.
//   PAX_FRAME_COST=ms        virtual ms added at every frame shown, the work of a frame
//                            (default 0). The trace's tick is read before it is added.
//   PAX_BOT=file.so          a bot (bot.h): paxBotFrame is called at every frame shown.
//   PAX_BOT_ARG=text         handed to the bot's paxBotInit and in every frame's PaxBotApi.
// A malformed setting or script line ends the process with one line and _exit(123).
// The harness never writes on standard output.

#include "bot.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Settings and state
// ---------------------------------------------------------------------------------------------

namespace {

enum Action { ACT_DOWN, ACT_UP, ACT_QUIT, ACT_WAIT, ACT_AUDIO, ACT_SHOT, ACT_HOLD, ACT_HAT, ACT_AXIS,
              ACT_BUTTON };

struct ScriptEntry {
    bool byFrame;        // when counts frames shown instead of virtual ms
    unsigned long when;
    Action action;
    int value;           // keysym, wait ms, the hat's or axis's value, or 1 for a button down
    int index;           // the axis or button number
    std::string file;    // shot or hold file
    bool done;
};

struct TraceVar {
    std::string name;
    bool isFloat;
    void *address;       // null: not exported by the program
};

pthread_t gameThread;
bool virtualClock = true;
Uint32 vnow;                        // the game thread's virtual clock
Uint32 maxTicks = 600000;
Uint32 frameCost;
unsigned maxSeconds = 60;
unsigned long frames;               // frames shown
unsigned long randGame;             // rand() calls on the game's thread
std::atomic<unsigned long> randOther;
unsigned long sleptGame;            // ms the game's thread asked SDL_Delay to really sleep
int videoModeDepth;                 // inside SDL_SetVideoMode: SDL's own clearing flips
std::string shotDir;

std::vector<ScriptEntry> script;
std::vector<SDL_Event> botQueue;
FILE *traceFile;                    // opened at the first frame (see openOutput)
bool tracing;
std::vector<TraceVar> traceVars;
bool traceVarsResolved;

FILE *soundLog;                     // opened at the first mixer call
bool soundLogging;
std::mutex soundMutex;
std::atomic<unsigned long> audioBytesPerSecond;  // of the device the game opened; 0 before
std::map<const void *, std::string> chunkNames;    // Mix_Chunk -> effect file
std::map<const void *, std::string> musicNames;    // Mix_Music -> music file
thread_local int mixerDepth;                       // logged mixer calls in progress

PaxBotFrameFn botFrame;
std::string botArg;

// Reports a harness failure on standard error and ends the process with the given status.
[[noreturn]] void die(int status, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("paxharness: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    if (traceFile)
        fflush(traceFile);
    if (soundLog)
        fflush(soundLog);
    _exit(status);
}

// True on the thread that loaded the harness, the game's own.
bool onGameThread()
{
    return pthread_equal(pthread_self(), gameThread);
}

// The next definition of a function after this library's, looked up once per call site.
template <typename Fn> Fn next(Fn &cache, const char *name)
{
    if (!cache)
        cache = (Fn)dlsym(RTLD_NEXT, name);
    if (!cache)
        die(123, "no next definition of %s", name);
    return cache;
}

// Reads an unsigned number from the environment; the fallback when unset.
unsigned long envNumber(const char *name, unsigned long fallback)
{
    const char *text = getenv(name);
    if (!text || !*text)
        return fallback;
    char *end;
    errno = 0;
    unsigned long value = strtoul(text, &end, 10);
    if (*end || errno || text[0] == '-')
        die(123, "%s=%s is not a number", name, text);
    return value;
}

// ---------------------------------------------------------------------------------------------
// Script
// ---------------------------------------------------------------------------------------------

// The SDL key for a name of the script, or -1.
int keyByName(const std::string &name)
{
    static const struct { const char *name; int sym; } names[] = {
        {"up", SDLK_UP},       {"down", SDLK_DOWN},     {"left", SDLK_LEFT},
        {"right", SDLK_RIGHT}, {"space", SDLK_SPACE},   {"lctrl", SDLK_LCTRL},
        {"rctrl", SDLK_RCTRL}, {"lshift", SDLK_LSHIFT}, {"lalt", SDLK_LALT},
        {"escape", SDLK_ESCAPE}, {"return", SDLK_RETURN}, {"tab", SDLK_TAB},
    };
    for (auto &n : names)
        if (name == n.name)
            return n.sym;
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];
    char *end;
    long sym = strtol(name.c_str(), &end, 10);
    if (!name.empty() && !*end && sym > 0 && sym < SDLK_LAST)
        return (int)sym;
    return -1;
}

// A whole number from low to high written in decimal, or false.
bool numberIn(const char *text, long low, long high, int &out)
{
    char *end;
    errno = 0;
    long n = strtol(text, &end, 10);
    if (!*text || *end || errno || n < low || n > high)
        return false;
    out = (int)n;
    return true;
}

// The SDL hat value of a script's DIRS: directions joined by '+', centred, or a number; -1 when
// it is none of them.
int hatByName(const std::string &dirs)
{
    int value;
    if (numberIn(dirs.c_str(), 0, 15, value))
        return value;
    if (dirs == "centred" || dirs == "centered")
        return SDL_HAT_CENTERED;
    static const struct { const char *name; int bit; } names[] = {
        {"up", SDL_HAT_UP}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT}, {"right", SDL_HAT_RIGHT}};
    value = 0;
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find('+', at);
        std::string word = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int bit = 0;
        for (auto &n : names)
            if (word == n.name)
                bit = n.bit;
        if (!bit)
            return -1;
        value |= bit;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return value;
}

// Reads the script file into entries, in file order.
void loadScript(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
        die(123, "cannot read PAX_SCRIPT %s", path);
    char line[4096];
    int number = 0;
    while (fgets(line, sizeof line, f)) {
        number++;
        if (char *hash = strchr(line, '#'))
            *hash = 0;
        char when[64] = "", action[64] = "", argument[4000] = "", second[64] = "", extra[8] = "";
        int n = sscanf(line, "%63s %63s %3999s %63s %7s", when, action, argument, second, extra);
        if (n <= 0)
            continue;
        ScriptEntry e{};
        char *end;
        const char *digits = when[0] == 'f' ? when + 1 : when;
        e.byFrame = when[0] == 'f';
        e.when = strtoul(digits, &end, 10);
        std::string a = action;
        bool twoArguments = a == "axis" || a == "button";
        if (!*digits || *end || digits[0] == '-' || n < 2 || n > (twoArguments ? 4 : 3))
            die(123, "script line %d: expected \"<tick|fN> <action> [arguments]\"", number);
        if (a == "hat" && n == 3) {
            e.action = ACT_HAT;
            e.value = hatByName(argument);
            if (e.value < 0)
                die(123, "script line %d: hat needs up, down, left, right joined by '+', centred or 0-15", number);
        } else if (a == "axis" && n == 4) {
            e.action = ACT_AXIS;
            if (!numberIn(argument, 0, 255, e.index) || !numberIn(second, -32768, 32767, e.value))
                die(123, "script line %d: axis needs an axis 0-255 and a value -32768 to 32767", number);
        } else if (a == "button" && n == 4) {
            e.action = ACT_BUTTON;
            e.value = !strcmp(second, "down");
            if (!numberIn(argument, 0, 255, e.index) || (!e.value && strcmp(second, "up")))
                die(123, "script line %d: button needs a button 0-255 and down or up", number);
        } else if (a == "down" || a == "up") {
            e.action = a == "down" ? ACT_DOWN : ACT_UP;
            e.value = n == 3 ? keyByName(argument) : -1;
            if (e.value < 0)
                die(123, "script line %d: unknown key \"%s\"", number, argument);
        } else if (a == "quit" && n == 2) {
            e.action = ACT_QUIT;
        } else if (a == "wait" && n == 3) {
            e.action = ACT_WAIT;
            e.value = (int)strtol(argument, &end, 10);
            if (*end || e.value < 0)
                die(123, "script line %d: wait needs real milliseconds", number);
        } else if (a == "audio" && n == 3) {
            e.action = ACT_AUDIO;
            e.value = (int)strtol(argument, &end, 10);
            if (*end || e.value < 0)
                die(123, "script line %d: audio needs milliseconds of sound", number);
        } else if ((a == "shot" || a == "hold") && n == 3) {
            e.action = a == "shot" ? ACT_SHOT : ACT_HOLD;
            e.file = argument;
            if (e.file[0] != '/' && !shotDir.empty())
                e.file = shotDir + "/" + e.file;
        } else {
            die(123, "script line %d: unknown action \"%s\"", number, action);
        }
        script.push_back(e);
    }
    fclose(f);
}

// Whether a script entry's moment has come: at a poll, or at a flip for shots.
bool isDue(const ScriptEntry &e, Uint32 now)
{
    return e.byFrame ? frames >= e.when : now >= e.when;
}

// A key event record as SDL delivers it.
SDL_Event keyEvent(int sym, bool down)
{
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = (SDLKey)sym;
    return event;
}

// A joystick event record of pad 0 as SDL delivers it: its first hat's motion, an axis's
// motion or a button.
SDL_Event padEvent(const ScriptEntry &e)
{
    SDL_Event event;
    memset(&event, 0, sizeof event);
    if (e.action == ACT_HAT) {
        event.type = event.jhat.type = SDL_JOYHATMOTION;
        event.jhat.value = (Uint8)e.value;
    } else if (e.action == ACT_AXIS) {
        event.type = event.jaxis.type = SDL_JOYAXISMOTION;
        event.jaxis.axis = (Uint8)e.index;
        event.jaxis.value = (Sint16)e.value;
    } else {
        event.type = event.jbutton.type = e.value ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.button = (Uint8)e.index;
        event.jbutton.state = e.value ? SDL_PRESSED : SDL_RELEASED;
    }
    return event;
}

// SDL's quit event record.
SDL_Event quitEvent()
{
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    event.quit.type = SDL_QUIT;
    return event;
}

// Pushes an event into SDL's queue; a full queue would silently lose a scripted key.
void push(SDL_Event event)
{
    if (SDL_PushEvent(&event) != 0)
        die(123, "SDL's event queue refused a scripted event (%s)", SDL_GetError());
}

// ---------------------------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------------------------

Uint32 (*realGetTicks)(void);
void (*realDelay)(Uint32);

// Moves the virtual clock on, ending the run once it passes the limit.
void advance(Uint32 ms)
{
    vnow += ms;
    if (vnow > maxTicks)
        die(124, "virtual time limit of %u ms passed (PAX_MAX_TICKS), frame %lu", (unsigned)maxTicks,
            frames);
}

// The game thread's time: virtual, or SDL's own in the real-clock mode.
Uint32 gameNow()
{
    return virtualClock ? vnow : next(realGetTicks, "SDL_GetTicks")();
}

// Sleeps ms milliseconds of real time, whatever signals arrive.
void sleepReal(unsigned ms)
{
#ifdef __EMSCRIPTEN__
    // A web page has one thread, on which nanosleep spins: nothing of the page (its events, its
    // paint, its sound) would run meanwhile, and a hold would wait for ever. SDL's own delay
    // gives the browser the time.
    next(realDelay, "SDL_Delay")(ms);
    return;
#endif
    struct timespec left = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The size of a file in bytes; 0 while it does not exist.
long fileSize(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fclose(f);
    return size < 0 ? 0 : size;
}

// Sleeps until the disk audio driver's file has grown by ms of sound. The watchdog ends a hold
// whose sound never comes.
void holdForAudio(unsigned ms)
{
    const char *path = getenv("SDL_DISKAUDIOFILE");
    if (!path || !*path || !audioBytesPerSecond)
        die(123, "script: audio needs SDL's disk audio driver with SDL_DISKAUDIOFILE and an open device");
    long want = fileSize(path) + (long)(audioBytesPerSecond * ms / 1000);
    while (fileSize(path) < want)
        sleepReal(2);
}

// Sleeps until a file exists. The watchdog ends a hold whose file never comes.
void holdForFile(const std::string &path)
{
    while (access(path.c_str(), F_OK) != 0)
        sleepReal(2);
}

// Ends the run after PAX_MAX_SECONDS of real time, whatever the game is doing. This is a hang
// guard: the line says so, so that a slow machine is never taken for a wrong result.
void *watchdog(void *)
{
    sleepReal(maxSeconds * 1000);
    die(125, "hang guard: stopped after %u s of real time (PAX_MAX_SECONDS), at frame %lu, virtual "
        "tick %u; the game hung or this machine is far slower than the guard allows", maxSeconds,
        frames, (unsigned)vnow);
}

// ---------------------------------------------------------------------------------------------
// Trace
// ---------------------------------------------------------------------------------------------

struct ProgramRange {
    uintptr_t low, high;
};
std::vector<ProgramRange> programRanges;

// Collects the address ranges of the program itself (the first object the linker reports).
int collectProgram(struct dl_phdr_info *info, size_t, void *)
{
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD)
            programRanges.push_back({info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz});
    }
    return 1;
}

// The address of a global exported by the program itself (not by a library), or null.
void *programGlobal(const char *name)
{
    if (programRanges.empty())
        dl_iterate_phdr(collectProgram, nullptr);
    void *address = dlsym(RTLD_DEFAULT, name);
    for (const ProgramRange &r : programRanges)
        if ((uintptr_t)address >= r.low && (uintptr_t)address < r.high)
            return address;
    return nullptr;
}

// Builds the list of traced globals: the fixed set and PAX_TRACE_EXTRA.
void setUpTraceVars()
{
    static const char *const ints[] = {"GameState", "menu_index", "menu_shake", "level", "lives",
        "percent", "dispPercent", "numPixelFill", "stackPointer", "ActiveHench", "active_particles"};
    static const char *const floats[] = {"playerx", "playery", "bossx", "bossy"};
    for (const char *n : ints)
        traceVars.push_back({n, false, nullptr});
    for (const char *n : floats)
        traceVars.push_back({n, true, nullptr});
    if (const char *extra = getenv("PAX_TRACE_EXTRA")) {
        std::string all = extra;
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find_first_of(" ,", at);
            std::string word = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? all.size() : end + 1;
            if (word.empty())
                continue;
            bool isFloat = word.size() > 2 && word.compare(word.size() - 2, 2, ":f") == 0;
            if (isFloat)
                word.resize(word.size() - 2);
            else if (word.find(':') != std::string::npos)
                die(123, "PAX_TRACE_EXTRA: \"%s\" is neither NAME nor NAME:f", word.c_str());
            traceVars.push_back({word, isFloat, nullptr});
        }
    }
}

// Writes the trace line of the frame being shown.
void traceFrame(Uint32 tick)
{
    if (!traceVarsResolved) {
        for (TraceVar &v : traceVars)
            v.address = programGlobal(v.name.c_str());
        traceVarsResolved = true;
    }
    fprintf(traceFile, "frame=%lu tick=%u rand=%lu xrand=%lu slept=%lu", frames, (unsigned)tick,
        randGame, randOther.load(), sleptGame);
    for (const TraceVar &v : traceVars) {
        if (!v.address)
            fprintf(traceFile, " %s=-", v.name.c_str());
        else if (v.isFloat)
            fprintf(traceFile, " %s=%.9g", v.name.c_str(), (double)*(const float *)v.address);
        else
            fprintf(traceFile, " %s=%d", v.name.c_str(), *(const int *)v.address);
    }
    fputc('\n', traceFile);
}

// ---------------------------------------------------------------------------------------------
// Sound log
// ---------------------------------------------------------------------------------------------

// The name recorded for a chunk, music or stream pointer, "-" for null, "?" for unknown.
std::string nameOf(const std::map<const void *, std::string> &names, const void *p)
{
    if (!p)
        return "-";
    auto it = names.find(p);
    return it == names.end() ? "?" : it->second;
}

FILE *openOutput(const char *variable);

// Writes one line of the sound log; the caller holds soundMutex.
void logSound(const char *call, const char *format, ...)
{
    if (!soundLogging)
        return;
    if (!soundLog)
        soundLog = openOutput("PAX_SOUNDLOG");
    fprintf(soundLog, "tick=%u call=%s", (unsigned)(onGameThread() ? gameNow() : vnow), call);
    if (format && *format) {
        fputc(' ', soundLog);
        va_list args;
        va_start(args, format);
        vfprintf(soundLog, format, args);
        va_end(args);
    }
    if (mixerDepth > 1)
        fputs(" nested=1", soundLog);
    fputc('\n', soundLog);
}

// Counts a logged mixer call in progress, so that calls made from inside it are marked.
struct MixerCall {
    MixerCall() { mixerDepth++; }
    ~MixerCall() { mixerDepth--; }
};

// ---------------------------------------------------------------------------------------------
// Bot
// ---------------------------------------------------------------------------------------------

// Bot service: the address of a global of the program.
void *botGlobal(const char *name) { return programGlobal(name); }

// Bot service: reads an int global; 0 when the program does not export it.
int botReadInt(const char *name, int *out)
{
    const int *p = (const int *)programGlobal(name);
    if (!p)
        return 0;
    *out = *p;
    return 1;
}

// Bot service: reads a float global; 0 when the program does not export it.
int botReadFloat(const char *name, float *out)
{
    const float *p = (const float *)programGlobal(name);
    if (!p)
        return 0;
    *out = *p;
    return 1;
}

// Bot service: queues a key press or release for the next poll.
void botKey(int sym, int down) { botQueue.push_back(keyEvent(sym, down != 0)); }

// Bot service: queues SDL's quit event for the next poll.
void botQuit() { botQueue.push_back(quitEvent()); }

// Loads the bot named by PAX_BOT and runs its optional initialisation.
void loadBot(const char *path)
{
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        die(123, "cannot load PAX_BOT %s: %s", path, dlerror());
    botFrame = (PaxBotFrameFn)dlsym(handle, PAX_BOT_FRAME_SYMBOL);
    if (!botFrame)
        die(123, "PAX_BOT %s has no %s", path, PAX_BOT_FRAME_SYMBOL);
    if (PaxBotInitFn init = (PaxBotInitFn)dlsym(handle, PAX_BOT_INIT_SYMBOL))
        init(botArg.c_str());
}

// Calls the bot for the frame being shown.
void runBot(SDL_Surface *screen, Uint32 tick)
{
    PaxBotApi api;
    api.version = PAX_BOT_API_VERSION;
    api.tick = tick;
    api.frame = frames;
    api.randCalls = randGame;
    api.screen = screen;
    api.arg = botArg.c_str();
    api.global = botGlobal;
    api.readInt = botReadInt;
    api.readFloat = botReadFloat;
    api.key = botKey;
    api.quit = botQuit;
    botFrame(&api);
}

// ---------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------

// Opens an output file of the harness, line-buffered so that a crash keeps what was written.
// Each is opened when it is first written: the preload also reaches the processes a launcher
// runs beside the game (its shell, tee), which must not empty the game's files.
FILE *openOutput(const char *variable)
{
    const char *path = getenv(variable);
    if (!path || !*path)
        return nullptr;
    FILE *f = fopen(path, "w");
    if (!f)
        die(123, "cannot write %s %s", variable, path);
    setvbuf(f, nullptr, _IOLBF, 0);
    return f;
}

// Reads the settings; runs on the game's thread before main.
void harnessStart()
{
    gameThread = pthread_self();
    if (const char *clock = getenv("PAX_CLOCK")) {
        if (!strcmp(clock, "real"))
            virtualClock = false;
        else if (strcmp(clock, "virtual") && *clock)
            die(123, "PAX_CLOCK=%s: expected virtual or real", clock);
    }
    maxTicks = (Uint32)envNumber("PAX_MAX_TICKS", 600000);
    maxSeconds = (unsigned)envNumber("PAX_MAX_SECONDS", 60 * envNumber("PAX_GUARD_SCALE", 1));
    frameCost = (Uint32)envNumber("PAX_FRAME_COST", 0);
    if (const char *dir = getenv("PAX_SHOT_DIR"))
        shotDir = dir;
    if (const char *path = getenv("PAX_SCRIPT"); path && *path)
        loadScript(path);
    const char *trace = getenv("PAX_TRACE"), *sounds = getenv("PAX_SOUNDLOG");
    tracing = trace && *trace;
    if (tracing)
        setUpTraceVars();
    soundLogging = sounds && *sounds;
    if (const char *arg = getenv("PAX_BOT_ARG"))
        botArg = arg;
    if (const char *bot = getenv("PAX_BOT"); bot && *bot)
        loadBot(bot);
    if (maxSeconds) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, watchdog, nullptr) == 0)
            pthread_detach(thread);
    }
}

// Runs harnessStart while this library is initialised. Defined after every global of the file,
// so that their constructors have run first (a constructor attribute would run before them).
struct Starter {
    Starter() { harnessStart(); }
} starter;

} // namespace

// ---------------------------------------------------------------------------------------------
// Clock: SDL_GetTicks and SDL_Delay
// ---------------------------------------------------------------------------------------------

// The game thread reads the virtual clock; every other thread SDL's own.
extern "C" Uint32 SDL_GetTicks(void)
{
    if (onGameThread() && virtualClock)
        return vnow;
    return next(realGetTicks, "SDL_GetTicks")();
}

// On the game thread a delay only moves the virtual clock; elsewhere it really sleeps.
extern "C" void SDL_Delay(Uint32 ms)
{
    if (onGameThread() && virtualClock) {
        advance(ms);
        return;
    }
    if (onGameThread())
        sleptGame += ms;
    next(realDelay, "SDL_Delay")(ms);
}

// ---------------------------------------------------------------------------------------------
// Events: SDL_PollEvent
// ---------------------------------------------------------------------------------------------

// Pushes the bot's queued events and every due scripted event, then polls SDL's queue.
extern "C" int SDL_PollEvent(SDL_Event *event)
{
    static int (*real)(SDL_Event *);
    if (onGameThread()) {
        for (const SDL_Event &e : botQueue)
            push(e);
        botQueue.clear();
        Uint32 now = gameNow();
        for (ScriptEntry &e : script) {
            if (e.done || e.action == ACT_SHOT || e.action == ACT_HOLD || !isDue(e, now))
                continue;
            e.done = true;
            if (e.action == ACT_DOWN || e.action == ACT_UP)
                push(keyEvent(e.value, e.action == ACT_DOWN));
            else if (e.action == ACT_QUIT)
                push(quitEvent());
            else if (e.action == ACT_HAT || e.action == ACT_AXIS || e.action == ACT_BUTTON)
                push(padEvent(e));
            else if (e.action == ACT_WAIT)
                sleepReal(e.value);
            else if (e.action == ACT_AUDIO)
                holdForAudio(e.value);
        }
    }
    return next(real, "SDL_PollEvent")(event);
}

// ---------------------------------------------------------------------------------------------
// Display: SDL_SetVideoMode and SDL_Flip
// ---------------------------------------------------------------------------------------------

// Passes the mode through; SDL clears a new screen with flips of its own, which are no frames.
extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static SDL_Surface *(*real)(int, int, int, Uint32);
    videoModeDepth++;
    SDL_Surface *screen = next(real, "SDL_SetVideoMode")(width, height, bpp, flags);
    videoModeDepth--;
    return screen;
}

namespace {

int flipDepth;   // inside SDL's own SDL_Flip, whose update of the screen is no frame of its own

// One frame shown on the real screen: due shots, the trace line, the bot, the frame's cost.
void frameShown(SDL_Surface *screen)
{
    frames++;
    Uint32 tick = gameNow();
    for (ScriptEntry &e : script) {
        if (e.done || e.action != ACT_SHOT || !isDue(e, tick))
            continue;
        e.done = true;
        SDL_RWops *out = SDL_RWFromFile(e.file.c_str(), "wb");
        if (!out || SDL_SaveBMP_RW(screen, out, 1) != 0)
            die(123, "cannot save shot %s: %s", e.file.c_str(), SDL_GetError());
    }
    if (tracing) {
        if (!traceFile)
            traceFile = openOutput("PAX_TRACE");
        traceFrame(tick);
    }
    if (botFrame)
        runBot(screen, tick);
    if (virtualClock)
        advance(frameCost);
}

// Holds the game after a frame has reached SDL, for every due hold.
void holdsAfterFrame()
{
    Uint32 tick = gameNow();
    for (ScriptEntry &e : script) {
        if (e.done || e.action != ACT_HOLD || !isDue(e, tick))
            continue;
        e.done = true;
        holdForFile(e.file);
    }
}

// Whether a call that shows the screen is one of the game's frames: on its thread, not one of
// the flips SDL makes while it sets a mode, and not inside a flip already counted.
bool isGameFrame()
{
    return onGameThread() && videoModeDepth == 0 && flipDepth == 0;
}

} // namespace

// One frame shown with the whole screen; then SDL's own flip.
extern "C" int SDL_Flip(SDL_Surface *screen)
{
    static int (*real)(SDL_Surface *);
    if (!isGameFrame())
        return next(real, "SDL_Flip")(screen);
    frameShown(screen);
    flipDepth++;
    int result = next(real, "SDL_Flip")(screen);
    flipDepth--;
    holdsAfterFrame();
    return result;
}

// One frame shown with the parts that changed (the desktop mode's flip); then SDL's own update.
extern "C" void SDL_UpdateRects(SDL_Surface *screen, int numrects, SDL_Rect *rects)
{
    static void (*real)(SDL_Surface *, int, SDL_Rect *);
    if (!isGameFrame()) {
        next(real, "SDL_UpdateRects")(screen, numrects, rects);
        return;
    }
    frameShown(screen);
    next(real, "SDL_UpdateRects")(screen, numrects, rects);
    holdsAfterFrame();
}

// ---------------------------------------------------------------------------------------------
// Random numbers: rand and random
// ---------------------------------------------------------------------------------------------

// Counts the game's draws; draws on other threads are counted apart, as they disturb it.
extern "C" int rand(void)
{
    static int (*real)(void);
    if (onGameThread())
        randGame++;
    else
        randOther++;
    return next(real, "rand")();
}

// random() shares rand()'s state in the C library; the game never calls it, libraries may.
extern "C" long random(void)
{
    static long (*real)(void);
    if (!onGameThread())
        randOther++;
    return next(real, "random")();
}

// ---------------------------------------------------------------------------------------------
// Sound: file streams and the mixer calls
// ---------------------------------------------------------------------------------------------

namespace {

const char *const *dataFileRead;   // the game's global, looked up at the first load
bool dataFileReadLooked;

// The data file the game read last, the one a load is made from ("-" before any).
std::string dataFileName()
{
    if (!dataFileReadLooked) {
        dataFileRead = (const char *const *)programGlobal("dataFileRead");
        dataFileReadLooked = true;
    }
    return dataFileRead && *dataFileRead ? *dataFileRead : "-";
}

} // namespace

// Logs the opening of the audio device with the format asked for and the result.
extern "C" int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    static int (*real)(int, Uint16, int, int);
    MixerCall call;
    int result = next(real, "Mix_OpenAudio")(frequency, format, channels, chunksize);
    if (result == 0)
        audioBytesPerSecond = (unsigned long)frequency * channels * ((format & 0xFF) / 8);
    std::lock_guard<std::mutex> lock(soundMutex);
    logSound("Mix_OpenAudio", "frequency=%d format=0x%04x channels=%d chunksize=%d result=%d",
        frequency, (unsigned)format, channels, chunksize, result);
    return result;
}

// Logs the closing of the audio device; mixer calls made from inside it carry nested=1.
extern "C" void Mix_CloseAudio(void)
{
    static void (*real)(void);
    MixerCall call;
    {
        std::lock_guard<std::mutex> lock(soundMutex);
        logSound("Mix_CloseAudio", nullptr);
    }
    next(real, "Mix_CloseAudio")();
}

// Loads an effect and names the chunk after the data file it was read from.
extern "C" Mix_Chunk *Mix_LoadWAV_RW(SDL_RWops *src, int freesrc)
{
    static Mix_Chunk *(*real)(SDL_RWops *, int);
    MixerCall call;
    std::string name = dataFileName();
    Mix_Chunk *chunk = next(real, "Mix_LoadWAV_RW")(src, freesrc);
    std::lock_guard<std::mutex> lock(soundMutex);
    if (chunk)
        chunkNames[chunk] = name;
    logSound("Mix_LoadWAV_RW", "file=%s result=%s", name.c_str(), chunk ? "ok" : "null");
    return chunk;
}

// Logs the freeing of an effect and forgets its name.
extern "C" void Mix_FreeChunk(Mix_Chunk *chunk)
{
    static void (*real)(Mix_Chunk *);
    MixerCall call;
    {
        std::lock_guard<std::mutex> lock(soundMutex);
        logSound("Mix_FreeChunk", "file=%s", nameOf(chunkNames, chunk).c_str());
        chunkNames.erase(chunk);
    }
    next(real, "Mix_FreeChunk")(chunk);
}

// Logs an effect started, by file name, with the channel the mixer chose.
extern "C" int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks)
{
    static int (*real)(int, Mix_Chunk *, int, int);
    MixerCall call;
    int result = next(real, "Mix_PlayChannelTimed")(channel, chunk, loops, ticks);
    std::lock_guard<std::mutex> lock(soundMutex);
    logSound("Mix_PlayChannelTimed", "file=%s channel=%d loops=%d ticks=%d result=%d",
        nameOf(chunkNames, chunk).c_str(), channel, loops, ticks, result);
    return result;
}

// Loads a music from memory and names it after the data file it was read from; logged as the
// load of that file, a failed load as null.
extern "C" Mix_Music *Mix_LoadMUS_RW(SDL_RWops *src)
{
    static Mix_Music *(*real)(SDL_RWops *);
    MixerCall call;
    std::string name = dataFileName();
    Mix_Music *music = next(real, "Mix_LoadMUS_RW")(src);
    std::lock_guard<std::mutex> lock(soundMutex);
    if (music)
        musicNames[music] = name;
    logSound("Mix_LoadMUS", "file=%s result=%s", name.c_str(), music ? "ok" : "null");
    return music;
}

// Logs a music started, by file name (file=- for a null music).
extern "C" int Mix_PlayMusic(Mix_Music *music, int loops)
{
    static int (*real)(Mix_Music *, int);
    MixerCall call;
    int result = next(real, "Mix_PlayMusic")(music, loops);
    std::lock_guard<std::mutex> lock(soundMutex);
    logSound("Mix_PlayMusic", "file=%s loops=%d result=%d", nameOf(musicNames, music).c_str(), loops,
        result);
    return result;
}

// Logs the halting of the music.
extern "C" int Mix_HaltMusic(void)
{
    static int (*real)(void);
    MixerCall call;
    {
        std::lock_guard<std::mutex> lock(soundMutex);
        logSound("Mix_HaltMusic", nullptr);
    }
    return next(real, "Mix_HaltMusic")();
}

// Logs the freeing of a music and forgets its name.
extern "C" void Mix_FreeMusic(Mix_Music *music)
{
    static void (*real)(Mix_Music *);
    MixerCall call;
    {
        std::lock_guard<std::mutex> lock(soundMutex);
        logSound("Mix_FreeMusic", "file=%s", nameOf(musicNames, music).c_str());
        musicNames.erase(music);
    }
    next(real, "Mix_FreeMusic")(music);
}
