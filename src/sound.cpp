// sound.cpp — effects and music through SDL_mixer.
//
// Seven WAV effects are loaded once at start-up, each with a trigger of its own. One tracker
// module at a time plays as music in an endless loop; every caller stops the current music
// before it starts another.

#include "game.h"
#include "datacheck.h"
#include "nosound.h"

#include <cstdio>
#include <cstdlib>

const char *const soundFiles[NUM_EFFECTS] = {
    "sound/blip1.wav",    "sound/fill.wav",       "sound/pop.wav",         "sound/whirly.wav",
    "sound/excellnt.wav", "sound/evil_laugh.wav", "sound/playerdeath.wav",
};

const char *const musicFiles[NUM_MUSIC] = {
    "sound/dov_-_no-mercy.mod", "sound/beyond_music.mod", "sound/spacedeb.mod",
    "sound/enigma.mod",         "sound/stardstm.mod",     "sound/elysium.mod",
    "sound/2unlimit.mod",       "sound/cream_of_the_earth.mod", "sound/aurora.mod",
    "sound/annamull.mod",
};

Mix_Chunk *soundEffects[NUM_EFFECTS];
Mix_Music *Music;

// The checks of the effects and the music (datacheck.cpp) as data checks.
static int wavCheck(const Uint8 *data, size_t size, const void *, char *reason)
{
    return checkWav(data, size, reason);
}
static int modCheck(const Uint8 *data, size_t size, const void *, char *reason)
{
    return checkMod(data, size, reason);
}

// Loads an effect from the bytes its check passed; a refused file is silent, like a missing
// one, and one the mixer refuses is named with the mixer's reason.
static Mix_Chunk *loadEffect(const char *path)
{
    DataFile file;
    if (readDataFile(path, wavCheck, nullptr, false, &file) == DATA_REFUSED)
        return nullptr;
    // A missing file still goes to SDL_mixer, as a stream that failed to open, and fails there
    // as it always has.
    Mix_Chunk *chunk = Mix_LoadWAV_RW(dataStream(&file), 1);
    if (!chunk && file.bytes)
        reportLibraryRefusal(path, Mix_GetError());
    freeDataFile(&file);
    return chunk;
}

// Loads a music module from the bytes its check passed; a refused file plays nothing, like a
// missing one, and leaves its reason as SDL's error text. libmikmod has read the whole module,
// samples and all, by the time the load returns, so the bytes go with the stream.
static Mix_Music *loadMusic(const char *path)
{
    DataFile file;
    if (readDataFile(path, modCheck, nullptr, false, &file) == DATA_REFUSED)
        return nullptr;
    SDL_RWops *stream = dataStream(&file);
    Mix_Music *music = Mix_LoadMUS_RW(stream);
    if (stream)
        SDL_RWclose(stream);
    if (!file.bytes)
        Mix_SetError("Couldn't open '%s'", path);   // the words of SDL_mixer's own open
    else if (!music)
        reportLibraryRefusal(path, Mix_GetError());
    freeDataFile(&file);
    return music;
}

// Opens the audio device and loads the effects; without a device the process ends with 1,
// unless PAXTERON_NOSOUND_FALLBACK=1 has the game play on silently (nosound.cpp).
int InitSound()
{
    SDL_Init(SDL_INIT_AUDIO);
    if (Mix_OpenAudio(22050, AUDIO_S16, 2, 1024) != 0) {
        puts("Unable to open audio!");
        if (!openAudioWithoutDevice(22050, AUDIO_S16, 2, 1024))
            exit(1);
    }
    for (int i = 0; i < NUM_EFFECTS; i++)
        soundEffects[i] = loadEffect(soundFiles[i]);
    return 1;
}

// Closes the device first, then frees the effects.
void CleanUpSound()
{
    Mix_CloseAudio();
    for (int i = 0; i < NUM_EFFECTS; i++)
        Mix_FreeChunk(soundEffects[i]);
}

// Plays one effect once on the first free channel; a missing effect is simply not heard.
static void playEffect(int index)
{
    Mix_PlayChannelTimed(-1, soundEffects[index], 0, -1);
}

// One trigger per effect, in the order of soundFiles.
void playBlip() { playEffect(0); }
void playFill() { playEffect(1); }
void playPop() { playEffect(2); }
void playWhirly() { playEffect(3); }
void playLevelComplete() { playEffect(4); }
void playGameOver() { playEffect(5); }
void playPlayerDeath() { playEffect(6); }

// Loads the title music and loops it; a missing or refused module is reported and plays nothing.
void PlayIntroMusic()
{
    Music = loadMusic(musicFiles[0]);
    if (!Music) {
        puts("Couldn't load intro music");
        printf("%s", SDL_GetError());
    }
    Mix_PlayMusic(Music, -1);
}

// Loads one of the eight level musics at random and loops it.
void PlayGameMusic()
{
    int pick = rand() % 8;
    // The picks step over index 5, the music of the game over and the level complete, so a
    // level never plays that song (and index 0 is the title's).
    int index = pick < 4 ? 1 + pick : 2 + pick;
    Music = loadMusic(musicFiles[index]);
    Mix_PlayMusic(Music, -1);
}

// Loads the music shared by the game over and a completed level, and loops it.
void PlayGameOverMusic()
{
    Music = loadMusic(musicFiles[5]);
    Mix_PlayMusic(Music, -1);
}

// Stops the music and frees it.
void StopMusic()
{
    Mix_HaltMusic();
    Mix_FreeMusic(Music);
    Music = nullptr;
}
