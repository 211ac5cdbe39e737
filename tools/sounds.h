// sounds.h — the sound half of the generator: the seven effects and the ten modules.

#ifndef PAXGEN_SOUNDS_H
#define PAXGEN_SOUNDS_H

#include "mod.h"

#include <cstdint>
#include <vector>

// The effects are mono at the rate the game's mixer runs at.
enum { EFFECT_RATE = 22050 };

// Each effect's finished samples: faded in and out, peak just under full scale.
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
