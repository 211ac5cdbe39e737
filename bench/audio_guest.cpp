// audio_guest.cpp — the game's sound mixed and timed on the machine it runs on, with no audio
// thread: built for the device, the handheld stage runs it on the emulated handheld.
//
//   audio_guest SECONDS [HASHES]
//
// Opens the mixer as the game does (InitSound: 22 050 Hz, signed 16-bit stereo, 1 024-frame
// chunks, the seven effects) on SDL's dummy audio driver, pauses the driver's thread for good
// and calls SDL_mixer's callback itself, one chunk at a time: for each of the ten songs, SECONDS
// of it looped as the game loops it, with the effects started over it on fixed chunks. Nothing
// depends on the machine's speed, so the output is the same wherever it runs. Prints per song
// the FNV-1a hash of its output and the time of one callback on the monotonic clock (mean,
// largest), then the whole run's; HASHES, when given, gets the hash lines alone. The data are
// read from PAX_DATA_DIR when it is set, else from the working folder.

#include "game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

// SDL_OpenAudio is bound here by the linker's --wrap: SDL_mixer's callback is noted on its way
// to SDL's own.
static void (*mixerCallback)(void *, Uint8 *, int);
static void *mixerData;

extern "C" int __real_SDL_OpenAudio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained);
extern "C" int __wrap_SDL_OpenAudio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained)
{
    mixerCallback = desired->callback;
    mixerData = desired->userdata;
    return __real_SDL_OpenAudio(desired, obtained);
}

static double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static const Uint64 FNV_BASIS = 14695981039346656037ull, FNV_PRIME = 1099511628211ull;

static Uint64 fnv1a(Uint64 hash, const Uint8 *bytes, size_t size)
{
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ bytes[i]) * FNV_PRIME;
    return hash;
}

// An effect starts every EFFECT_SPACING chunks (about half a second), each in turn, so that the
// longer ones overlap the next and several channels mix at once.
static const int EFFECT_SPACING = 12;

struct Timing {
    double totalMs = 0, maxMs = 0;
    long callbacks = 0;
    void add(double ms)
    {
        totalMs += ms;
        maxMs = ms > maxMs ? ms : maxMs;
        callbacks++;
    }
    void add(const Timing &other)
    {
        totalMs += other.totalMs;
        maxMs = other.maxMs > maxMs ? other.maxMs : maxMs;
        callbacks += other.callbacks;
    }
};

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 0;
    if (seconds < 1) {
        fputs("usage: audio_guest SECONDS [HASHES]\n", stderr);
        return 2;
    }
    const char *dir = getenv("PAX_DATA_DIR");
    if (dir && *dir && chdir(dir) != 0) {
        fprintf(stderr, "no ready folder %s\n", dir);
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    InitSound();
    if (!mixerCallback) {
        fputs("audio_guest: the mixer opened no audio device\n", stderr);
        return 1;
    }
    // Until here the driver's thread has mixed silence only: no music, no channel playing.
    // Paused, it calls the callback no more, and the first Mix_PlayMusic waits on the audio
    // lock for a call it may still be in.
    SDL_PauseAudio(1);
    for (int i = 0; i < NUM_EFFECTS; i++)
        if (!soundEffects[i]) {
            fprintf(stderr, "audio_guest: %s did not load\n", soundFiles[i]);
            return 1;
        }

    FILE *hashes = argc > 2 ? fopen(argv[2], "w") : nullptr;
    if (argc > 2 && !hashes) {
        perror(argv[2]);
        return 2;
    }
    static Uint8 chunk[1024 * 4];
    long chunks = 22050L * seconds / 1024;
    Uint64 all = FNV_BASIS;
    Timing whole;
    for (int song = 0; song < NUM_MUSIC; song++) {
        SDL_RWops *stream = SDL_RWFromFile(musicFiles[song], "rb");
        Mix_Music *music = stream ? Mix_LoadMUS_RW(stream) : nullptr;
        if (stream)
            SDL_RWclose(stream);
        if (!music || Mix_PlayMusic(music, -1) != 0) {
            fprintf(stderr, "audio_guest: %s: %s\n", musicFiles[song], Mix_GetError());
            return 1;
        }
        Uint64 hash = FNV_BASIS;
        Timing timing;
        for (long k = 0; k < chunks; k++) {
            if (k % EFFECT_SPACING == 0)
                Mix_PlayChannelTimed(-1, soundEffects[(k / EFFECT_SPACING + song) % NUM_EFFECTS], 0, -1);
            double start = nowMs();
            mixerCallback(mixerData, chunk, (int)sizeof chunk);
            timing.add(nowMs() - start);
            hash = fnv1a(hash, chunk, sizeof chunk);
        }
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        Mix_HaltChannel(-1);
        all = fnv1a(all, (const Uint8 *)&hash, sizeof hash);
        whole.add(timing);
        printf("audio: %s hash %016llx callback mean %.3f ms max %.3f ms\n", musicFiles[song],
               (unsigned long long)hash, timing.totalMs / timing.callbacks, timing.maxMs);
        if (hashes)
            fprintf(hashes, "%s %016llx\n", musicFiles[song], (unsigned long long)hash);
    }
    printf("audio: all %d songs, %ld callbacks of 1024 frames: hash %016llx callback mean %.3f ms max %.3f ms\n",
           NUM_MUSIC, whole.callbacks, (unsigned long long)all, whole.totalMs / whole.callbacks, whole.maxMs);
    if (hashes) {
        fprintf(hashes, "all %016llx\n", (unsigned long long)all);
        fclose(hashes);
    }
    CleanUpSound();
    return 0;
}
