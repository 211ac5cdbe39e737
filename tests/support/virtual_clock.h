// virtual_clock.h — a clock of the test binaries' own: SDL_GetTicks and SDL_Delay of the game
// code linked into a test binary read and advance this instead of real time.
//
// Link tests/support/virtual_clock.cpp into a test binary to use it. Sleeps are recorded so
// that tests can check the frame pacer.

#ifndef PAX_VIRTUAL_CLOCK_H
#define PAX_VIRTUAL_CLOCK_H

#include <SDL.h>
#include <vector>

// Sets the virtual time in milliseconds and forgets the recorded sleeps.
void setTicks(Uint32 ms);
// Moves the virtual time on by ms.
void advanceTicks(Uint32 ms);
// The SDL_Delay calls made since the last setTicks, in order.
const std::vector<Uint32> &recordedDelays();

#endif
