// datafiles.h — every data file of the game by its path in the ready folder: the one list the
// generator writes (pictures/pictures.cpp, sound/sounds.cpp) and the tests look for.

#ifndef PAX_DATAFILES_H
#define PAX_DATAFILES_H

// The pictures the game loads when it starts, in the order it loads them.
static const char *const DATA_PICTURES[] = {"gfx/ravodiduz_16x16.bmp", "gfx/atom.bmp", "gfx/logo.bmp",
                                            "gfx/text.bmp", "gfx/boss.bmp", "gfx/fire.bmp", "gfx/farmgirl.bmp"};
// The window's icon.
static const char DATA_ICON[] = "gfx/icon.bmp";
// The levels' backgrounds, level 1's first.
static const char *const DATA_BACKGROUNDS[] = {
    "gfx/b/background1.bmp", "gfx/b/background2.bmp", "gfx/b/background3.bmp", "gfx/b/background4.bmp",
    "gfx/b/background5.bmp", "gfx/b/background6.bmp", "gfx/b/background7.bmp", "gfx/b/background8.bmp",
    "gfx/b/background9.bmp", "gfx/b/background10.bmp"};
// The effects, in the game's index order.
static const char *const DATA_EFFECTS[] = {"sound/blip1.wav",    "sound/fill.wav",       "sound/pop.wav",
                                           "sound/whirly.wav",   "sound/excellnt.wav",   "sound/evil_laugh.wav",
                                           "sound/playerdeath.wav"};
// The modules, in the game's index order: the title's first, the game over's sixth.
static const char *const DATA_MODULES[] = {"sound/dov_-_no-mercy.mod", "sound/beyond_music.mod", "sound/spacedeb.mod",
                                           "sound/enigma.mod",         "sound/stardstm.mod",     "sound/elysium.mod",
                                           "sound/2unlimit.mod",       "sound/cream_of_the_earth.mod",
                                           "sound/aurora.mod",         "sound/annamull.mod"};

// The number of entries of one of the lists.
#define DATA_COUNT(list) (sizeof(list) / sizeof((list)[0]))

#endif
