// sound.cpp — effects and music through SDL_mixer.
//
// Seven WAV effects are loaded once at start-up, each with a trigger of its own. One tracker
// module at a time plays as music in an endless loop; every caller stops the current music
// before it starts another.

#include "game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// ---------------------------------------------------------------------------------------------
// The checks of the sound files: an effect or a module is read by the game first, and handed to
// SDL_mixer only when its header holds what the library will trust.
// ---------------------------------------------------------------------------------------------

// Fields of a file: little-endian in WAV files, big-endian words in modules.
static Uint32 le32(const Uint8 *p)
{
    return (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16 | (Uint32)p[3] << 24;
}
static unsigned le16(const Uint8 *p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}
static size_t be16(const Uint8 *p)
{
    return (size_t)p[0] << 8 | p[1];
}

// Accepts a RIFF WAVE file as SDL reads it: after the 12-byte RIFF header, chunks one after the
// other without pad bytes; "fact" and "LIST" chunks may come before the format chunk, any
// chunks between it and the data chunk. The format must be PCM, 1 or 2 channels of 8 or 16
// bits at 4000 to 96000 Hz, and every chunk up to the data must lie inside the file.
int checkWav(const Uint8 *d, size_t size, char *reason)
{
    if (size < 12 || memcmp(d, "RIFF", 4) || memcmp(d + 8, "WAVE", 4))
        return refuseData(reason, "not a RIFF WAVE file");
    size_t at = 12;
    bool format = false;
    for (;;) {
        // A chunk that runs past the end would have SDL read or allocate beyond the file.
        if (size - at < 8)
            return refuseData(reason, format ? "no data chunk" : "no format chunk");
        size_t start = at;
        Uint32 length = le32(d + at + 4);
        if (length > size - at - 8)
            return refuseData(reason, "chunk at byte %zu runs %zu bytes past the end of the file", start,
                              (size_t)length - (size - at - 8));
        const Uint8 *magic = d + at;
        const Uint8 *body = d + at + 8;
        at += 8 + (size_t)length;
        if (format) {
            if (!memcmp(magic, "data", 4))
                return 1;
            continue;
        }
        if (!memcmp(magic, "fact", 4) || !memcmp(magic, "LIST", 4))
            continue;
        if (memcmp(magic, "fmt ", 4))
            return refuseData(reason, "no format chunk before the chunk at byte %zu", start);
        // SDL reads 16 bytes of format whatever the chunk's length.
        if (length < 16)
            return refuseData(reason, "format chunk of %u bytes (expected 16 or more)", (unsigned)length);
        unsigned encoding = le16(body), channels = le16(body + 2), bits = le16(body + 14);
        Uint32 rate = le32(body + 4);
        if (encoding != 1)
            return refuseData(reason, "encoding %u (expected 1, PCM)", encoding);
        // No channels, or a rate so far from 22050 Hz that SDL's converter runs out of its ten
        // steps, would crash the conversion to the mixer's format.
        if (channels != 1 && channels != 2)
            return refuseData(reason, "%u channels (expected 1 or 2)", channels);
        if (bits != 8 && bits != 16)
            return refuseData(reason, "%u bits per sample (expected 8 or 16)", bits);
        if (rate < 4000 || rate > 96000)
            return refuseData(reason, "sample rate %u Hz (expected 4000 to 96000)", (unsigned)rate);
        format = true;
    }
}

// The number of channels a module's signature (bytes 1080 to 1083) stands for; 0 for none.
static int modChannels(const Uint8 *sig)
{
    static const struct {
        char sig[5];
        int channels;
    } known[] = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6},
                 {"8CHN", 8}, {"FLT8", 8}, {"OKTA", 8}, {"CD81", 8}};
    for (const auto &k : known)
        if (!memcmp(sig, k.sig, 4))
            return k.channels;
    // "10CH" to "32CH": an even number of channels.
    if (sig[0] >= '1' && sig[0] <= '3' && sig[1] >= '0' && sig[1] <= '9' && sig[2] == 'C' && sig[3] == 'H') {
        int n = (sig[0] - '0') * 10 + (sig[1] - '0');
        if (n >= 10 && n <= 32 && n % 2 == 0)
            return n;
    }
    return 0;
}

// The marks by which SDL_mixer, or a loader of libmikmod tried before the module one, takes a
// file for another format whatever it holds at byte 1080.
static const struct {
    size_t at;
    const char *mark;
    size_t length;
    const char *format;
} otherFormats[] = {
    {0, "RIFF", 4, "RIFF"}, {0, "FORM", 4, "AIFF"}, {0, "OggS", 4, "Ogg"}, {0, "fLaC", 4, "FLAC"},
    {0, "MThd", 4, "MIDI"}, {0, "ID3", 3, "MP3"}, {0, "if", 2, "669"}, {0, "JN", 2, "669"},
    {0, "AMF", 3, "AMF"}, {0, "ASYLUM Music Format", 19, "ASYLUM"}, {0, "FAR\xfe", 4, "Farandole"},
    {0, "GDM\xfe", 4, "GDM"}, {0, "IMPM", 4, "Impulse Tracker"}, {60, "IM10", 4, "Imago Orpheus"},
};

// Accepts a 31-sample tracker module: the 1084-byte header with a known signature and no mark
// of another format, a song of 1 to 128 positions, every sample's loop inside the sample, and all the samples and every
// pattern the order table names (its unused entries too, which the loader also reads) inside
// the file.
int checkMod(const Uint8 *d, size_t size, char *reason)
{
    if (size < 1084)
        return refuseData(reason, "%zu bytes, shorter than the 1084 bytes of a module's header", size);
    // The signature gives the channels and so the size of every pattern; a file without one
    // would be taken for an older format or guessed at by the loaders.
    int channels = modChannels(d + 1080);
    if (!channels)
        return refuseData(reason, "no module signature at byte 1080");
    // A file marked as another format goes to another reader, which the header checks here do not
    // vouch for (found by fuzzing: libmikmod's ASYLUM reader reads past a table of its own).
    for (const auto &o : otherFormats)
        if (!memcmp(d + o.at, o.mark, o.length))
            return refuseData(reason, "marked as %s at byte %zu", o.format, o.at);
    if (d[0] == 0xff && (d[1] & 0xfe) == 0xfa)
        return refuseData(reason, "marked as MP3 at byte 0");
    int positions = d[950];
    if (positions < 1 || positions > 128)
        return refuseData(reason, "song of %d positions (expected 1 to 128)", positions);
    size_t sampleBytes = 0;
    for (int i = 0; i < 31; i++) {
        const Uint8 *s = d + 20 + 30 * i;
        size_t length = 2 * be16(s + 22), loopStart = 2 * be16(s + 26), loopLength = 2 * be16(s + 28);
        // A loop past the sample's end would have the player read past the sample.
        if (loopLength > 2 && loopStart + loopLength > length)
            return refuseData(reason, "sample %d: loop of %zu bytes from %zu past its %zu bytes", i + 1, loopLength,
                              loopStart, length);
        sampleBytes += length;
    }
    // Samples that the file does not hold would be read from past its end.
    if (sampleBytes > size - 1084)
        return refuseData(reason, "samples of %zu bytes, the file has %zu after its header", sampleBytes,
                          size - 1084);
    size_t patternBytes = 64 * 4 * (size_t)channels;
    size_t held = (size - 1084 - sampleBytes) / patternBytes;
    // The loader reads as many patterns as the highest one the order table names, and the
    // samples after them: a pattern the file does not hold moves every sample past its end.
    for (int i = 0; i < 128; i++)
        if (d[952 + i] >= held)
            return refuseData(reason, "position %d plays pattern %d, the file holds %zu", i, d[952 + i], held);
    return 1;
}

// The checks as data checks.
static int wavCheck(const Uint8 *data, size_t size, const void *, char *reason)
{
    return checkWav(data, size, reason);
}
static int modCheck(const Uint8 *data, size_t size, const void *, char *reason)
{
    return checkMod(data, size, reason);
}

// Loads an effect; a refused file is silent, like a missing one.
static Mix_Chunk *loadEffect(const char *path)
{
    // A missing file still goes to SDL_mixer, which fails on it as it always has.
    if (checkDataFile(path, wavCheck, nullptr, false) == DATA_REFUSED)
        return nullptr;
    return Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
}

// Loads a music module; a refused file plays nothing, like a missing one, and leaves its reason
// as SDL's error text.
static Mix_Music *loadMusic(const char *path)
{
    if (checkDataFile(path, modCheck, nullptr, false) == DATA_REFUSED)
        return nullptr;
    return Mix_LoadMUS(path);
}

// Opens the audio device and loads the effects; without a device the process ends with 1.
int InitSound()
{
    SDL_Init(SDL_INIT_AUDIO);
    if (Mix_OpenAudio(22050, AUDIO_S16, 2, 1024) != 0) {
        puts("Unable to open audio!");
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
