// scripted_rand.cpp — a rand() of the test binaries' own, which the game code linked into them
// calls instead of the C library's: it can be fed chosen values and counts every call.

#include "scripted_rand.h"

#include <cstddef>
#include <cstdint>
#include <deque>

static std::deque<int> scripted;
static long calls;
// 32 bits wide on every CPU, so the sequence is the same on the console as here.
static uint32_t state = 1;

// Queues values that the next calls return, in order; after them the sequence goes on.
void scriptRand(std::initializer_list<int> values)
{
    scripted.insert(scripted.end(), values.begin(), values.end());
}

// Forgets queued values, zeroes the call count and restarts the fallback sequence.
void resetRand()
{
    scripted.clear();
    calls = 0;
    state = 1;
}

long randCalls()
{
    return calls;
}

extern "C" int rand()
{
    calls++;
    if (!scripted.empty()) {
        int v = scripted.front();
        scripted.pop_front();
        return v;
    }
    // A small deterministic generator for the unscripted calls.
    state = state * 1103515245u + 12345u;
    return (int)((state >> 16) & 0x7fff);
}
