// sdl_baseline.cpp — what SDL and SDL_mixer hold in memory before the game allocates anything,
// for comparison with the game's peak: the libraries loaded and started, the console's 400x240
// 16-bit video mode set, the audio opened as the game opens it, and half a second of mixing.
//
// Run it under bench/runstat: the peak resident memory it reports is the platform's share of
// the game's peak on this machine.

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>

// Starts video and audio as the game does, lets the mixer run briefly, and ends.
int main(int, char **)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(400, 240, 16, SDL_HWSURFACE)) {
        fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Init(SDL_INIT_AUDIO);
    if (Mix_OpenAudio(22050, AUDIO_S16, 2, 1024) != 0) {
        fprintf(stderr, "no audio: %s\n", Mix_GetError());
        return 1;
    }
    SDL_Delay(500);
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
