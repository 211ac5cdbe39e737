// sounds.h — the sound half of the generator: the seven effects and the ten modules.

#ifndef PAXGEN_SOUNDS_H
#define PAXGEN_SOUNDS_H

#include "formats/mod.h"

#include <cstdint>
#include <vector>

// One step of the sound half's deterministic generator (xorshift, 32 bits on every CPU).
inline uint32_t xorshift(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The generator's next value as noise in -1..1.
inline double noiseValue(uint32_t &state)
{
    return double(xorshift(state)) / 2147483648.0 - 1.0;
}

// The effects are mono at the rate the game's mixer runs at.
enum { EFFECT_RATE = 22050 };

// The game plays effects and music at the mixer's full volume, and the mixer adds what its
// channels play to the music, clipping the sum at full scale. Effects and the modules' samples
// are both scaled by this much below their own full scale, so that the music and the effects
// keep their balance: at 0.35 (-9.1 dB) the loudest song's peak and an effect's add up to
// under half of full scale, and the moments of a whole game where up to three effects sound
// over the music (a claim's fill, whirl and pop at once) peaked at -3.6 and -1.7 dBFS in two
// games by the test player; without it they clipped, 35 271 samples at full scale in a game.
const double MIX_HEADROOM = 0.35;

// Each effect's finished samples: faded in and out, peak at -1 dBFS times MIX_HEADROOM.
std::vector<int16_t> effectBlip();
std::vector<int16_t> effectFill();
std::vector<int16_t> effectPop();
std::vector<int16_t> effectWhirly();
std::vector<int16_t> effectExcellent();
std::vector<int16_t> effectEvilLaugh();
std::vector<int16_t> effectPlayerDeath();

// The number of modules and module number i (0: the title theme, 5: game over and level
// complete, the others level music), composed the same way on every run.
enum { SONG_COUNT = 10 };
Module songModule(int index);

#endif
