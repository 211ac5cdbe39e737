// main.cpp — the entry point: the game states, start-up, shut-down and the frame pacer.
//
// main is the only loop of the game. Each pass reads GameState once and runs that state's work:
// one frame of the title or of play, a one-off transition, or a timed sequence with a frame
// loop of its own. A state written during a pass takes effect with the next pass.

#include "game.h"
#include "gamepad.h"

#ifndef PAXTERON_MAIN
#define PAXTERON_MAIN main
#endif

int GameState = GS_INIT;
int FRAMES_PER_SECOND = 60;

// Video first (the pictures are converted to its format; its event queue takes the pads'
// events), then the pads when asked for, audio, and the pictures.
int Init()
{
    if (!InitVideo())
        return 0;
    startGamepads(readGamepadSettings());
    if (!InitSound())
        return 0;
    if (!InitGfx())
        return 0;
    return 1;
}

// Frees the surfaces, closes the audio and quits SDL.
void CleanUp()
{
    CleanUpVideo();
    CleanUpSound();
    SDL_Quit();
}

// Frame pacer: a frame may not start before 1000 / FRAMES_PER_SECOND ms after the previous one
// entered here. The next frame counts from the tick read before the sleep, not after it.
void waitframe()
{
    static Uint32 next_tick = 0;
    Uint32 now = SDL_GetTicks();
    if (now < next_tick)
        SDL_Delay(next_tick - now);
    next_tick = now + 1000 / FRAMES_PER_SECOND;
}

// The timed sequences' deadline test: an unsigned comparison made before each frame.
static bool before(Uint32 deadline)
{
    return SDL_GetTicks() < deadline;
}

int PAXTERON_MAIN(int, char **)
{
    for (;;) {
        Uint32 deadline;
        switch (GameState) {
        case GS_QUIT:
            CleanUp();
            return 0;
        case GS_INIT:
            if (!Init())
                return -1;
            PlayIntroMusic();
            GameState = GS_MENU;
            break;
        case GS_MENU:
            GetInput();
            UpdateMenu();
            RenderMenu();
            waitframe();
            break;
        case GS_NEW_GAME:
            Init_Game();
            GameState = GS_LEVEL_START;
            break;
        case GS_LEVEL_START:
            StopMusic();
            PlayGameMusic();
            Next_Level();
            deadline = SDL_GetTicks() + 1000;
            while (before(deadline)) {
                UpdateStart();
                RenderStart();
                waitframe();
            }
            GameState = GS_PLAYING;
            break;
        case GS_PLAYING:
            GetInput();
            update();
            Render();
            waitframe();
            break;
        case GS_LEVEL_COMPLETE:
            StopMusic();
            PlayGameOverMusic();
            playLevelComplete();
            deadline = SDL_GetTicks() + 10000;
            while (before(deadline)) {
                updateLevelOver();
                RenderLevelOver();
                waitframe();
            }
            GameState = GS_LEVEL_START;
            break;
        case GS_GAME_OVER:
            StopMusic();
            PlayGameOverMusic();
            playGameOver();
            GameState = GS_GAME_OVER_SCREEN;
            break;
        case GS_GAME_OVER_SCREEN:
            deadline = SDL_GetTicks() + 2000;
            while (before(deadline)) {
                RenderGameOver();
                waitframe();
            }
            GameState = GS_MENU;
            break;
        }
    }
}
