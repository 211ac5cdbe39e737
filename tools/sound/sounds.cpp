// sounds.cpp — lists every effect and module under sound/ with the function that writes it.

#include "datafile.h"
#include "sound/sounds.h"
#include "formats/wav.h"

// The effects in the game's index order, each with the function that computes it.
static const struct {
    const char *path;
    std::vector<int16_t> (*compute)();
} EFFECTS[] = {
    {"sound/blip1.wav", effectBlip},
    {"sound/fill.wav", effectFill},
    {"sound/pop.wav", effectPop},
    {"sound/whirly.wav", effectWhirly},
    {"sound/excellnt.wav", effectExcellent},
    {"sound/evil_laugh.wav", effectEvilLaugh},
    {"sound/playerdeath.wav", effectPlayerDeath},
};

// The modules in the game's index order; songModule(i) composes entry i.
static const char *const SONG_FILES[SONG_COUNT] = {
    "sound/dov_-_no-mercy.mod", "sound/beyond_music.mod", "sound/spacedeb.mod",
    "sound/enigma.mod",         "sound/stardstm.mod",     "sound/elysium.mod",
    "sound/2unlimit.mod",       "sound/cream_of_the_earth.mod", "sound/aurora.mod",
    "sound/annamull.mod",
};

// Adds the seven effects and the ten modules.
void listSounds(std::vector<DataFile> &files)
{
    for (const auto &e : EFFECTS) {
        auto compute = e.compute;
        files.push_back({e.path, [compute](const std::string &full) {
                             return writeWav(full, compute(), EFFECT_RATE, 1);
                         }});
    }
    for (int i = 0; i < SONG_COUNT; i++)
        files.push_back({SONG_FILES[i], [i](const std::string &full) {
                             return writeMod(full, songModule(i));
                         }});
}
