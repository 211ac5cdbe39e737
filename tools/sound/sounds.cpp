// sounds.cpp — lists every effect and module under sound/ with the function that writes it.

#include "datafile.h"
#include "datafiles.h"
#include "sound/sounds.h"
#include "formats/wav.h"

// The function that computes each of DATA_EFFECTS, in that list's order.
static std::vector<int16_t> (*const EFFECTS[])() = {effectBlip,      effectFill,      effectPop,        effectWhirly,
                                                     effectExcellent, effectEvilLaugh, effectPlayerDeath};
static_assert(DATA_COUNT(EFFECTS) == DATA_COUNT(DATA_EFFECTS), "one function per effect");
// songModule(i) composes DATA_MODULES[i].
static_assert(DATA_COUNT(DATA_MODULES) == SONG_COUNT, "one song per module");

// Adds the seven effects and the ten modules.
void listSounds(std::vector<DataFile> &files)
{
    for (size_t i = 0; i < DATA_COUNT(EFFECTS); i++) {
        auto compute = EFFECTS[i];
        files.push_back({DATA_EFFECTS[i], [compute](const std::string &full) {
                             return writeWav(full, compute(), EFFECT_RATE, 1);
                         }});
    }
    for (int i = 0; i < SONG_COUNT; i++)
        files.push_back({DATA_MODULES[i], [i](const std::string &full) {
                             return writeMod(full, songModule(i));
                         }});
}
