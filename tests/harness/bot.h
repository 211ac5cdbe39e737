// bot.h — the harness's extension point for a program that plays: a shared object loaded by the
// preloaded harness (PAX_BOT=path/to/bot.so) and called once per frame shown.
//
// A bot reads the game's globals by name and the real screen, and queues key and quit events;
// queued events reach the game at its next poll, after the frame in which they were queued,
// exactly like scripted events. Everything happens on the game's own thread, in virtual time.

#ifndef PAX_HARNESS_BOT_H
#define PAX_HARNESS_BOT_H

#include <SDL.h>

#define PAX_BOT_API_VERSION 1

struct PaxBotApi {
    int version;                // PAX_BOT_API_VERSION
    Uint32 tick;                // the virtual tick of this frame (before PAX_FRAME_COST is added)
    unsigned long frame;        // frames shown so far, this one included (1 = the first flip)
    unsigned long randCalls;    // rand() calls made by the game's thread so far
    SDL_Surface *screen;        // the real screen of this flip (400x240 in the console's mode);
                                // read it, do not keep it
    const char *arg;            // PAX_BOT_ARG, or "" when unset

    // The address of a global of the game, or null when the program does not export it.
    void *(*global)(const char *name);
    // Reads an int or a float global; 1 when it exists, 0 (and *out untouched) when not.
    int (*readInt)(const char *name, int *out);
    int (*readFloat)(const char *name, float *out);
    // Queues a key event (sym is an SDLK_ value, down 1 for a press, 0 for a release).
    void (*key)(int sym, int down);
    // Queues SDL's quit event.
    void (*quit)(void);
};

// Optional: called once, before the first frame, with PAX_BOT_ARG (or "").
extern "C" typedef void (*PaxBotInitFn)(const char *arg);
// Required: called at every frame shown, after the shots and the trace line of that frame.
extern "C" typedef void (*PaxBotFrameFn)(const PaxBotApi *api);

#define PAX_BOT_INIT_SYMBOL "paxBotInit"
#define PAX_BOT_FRAME_SYMBOL "paxBotFrame"

#endif
