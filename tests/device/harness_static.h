// harness_static.h — the generated table of the game's globals, for harness_static.cpp.
#ifndef PAX_HARNESS_STATIC_H
#define PAX_HARNESS_STATIC_H

struct PaxProgramGlobal {
    const char *name;
    void *address;
};

extern const PaxProgramGlobal paxProgramGlobals[];
extern const int paxProgramGlobalCount;

#endif
