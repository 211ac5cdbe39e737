// frame_instructions.cpp — the typical or the worst play frame, or the playfield's blit alone,
// run a few times for callgrind.
//
//   frame_instructions typical|worst|playfield [COUNT]
//
// Sets the scene up once (display, pictures, level 4's background) and runs one uncounted frame,
// then COUNT times (default 10) puts the scene back and runs, inside countedWork(), one frame of
// play (typical, worst) or the one blit of the playfield over the picture that Render makes
// (playfield, on the typical scene). Only countedWork is meant to be counted: bench/callgrind.sh
// runs this under
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect=countedWork*
// and splits the count into SDL's blits and fills and the rest. Natively it checks that every
// frame did what its scene is for, which the count would be meaningless without.

#include "frame_scene.h"

#include "game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The playfield over the picture, as the play screen blits it: whole, at (0, 0).
static void blitPlayfield()
{
    SDL_Rect to = {0, 0, 0, 0};
    SDL_BlitSurface(Surf_Reveal, nullptr, Surf_Display, &to);
}

// The measured work: callgrind counts what runs inside this function.
__attribute__((noinline)) static void countedWork(void (*work)())
{
    work();
    // Keeps the call from becoming a tail jump, which would leave this function before the work.
    __asm__ volatile("" ::: "memory");
}

// Runs the frames and reports whether each one did what its scene is for.
int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    bool playfield = !strcmp(mode, "playfield");
    if (strcmp(mode, "typical") && strcmp(mode, "worst") && !playfield) {
        fputs("usage: frame_instructions typical|worst|playfield [COUNT]\n", stderr);
        return 2;
    }
    SceneKind kind = strcmp(mode, "worst") ? SCENE_TYPICAL : SCENE_WORST;
    int count = argc > 2 ? atoi(argv[2]) : 10;
    if (count < 1 || !prepareScene(kind))
        return 2;
    // One frame first, not counted: it makes what the game makes once on first use (the
    // particles' step table) and binds the library calls, as every frame but a game's first finds.
    restoreScene();
    playFrame();
    bool ok = sceneFrameAsExpected(kind);
    for (int i = 0; i < count; i++) {
        restoreScene();
        countedWork(playfield ? blitPlayfield : playFrame);
        if (!playfield)
            ok = sceneFrameAsExpected(kind) && ok;
    }
    printf("%d %s %s: %s\n", count, mode, playfield ? "blits" : "frames",
           ok ? "as expected" : "WRONG");
    CleanUp();
    return ok ? 0 : 1;
}
