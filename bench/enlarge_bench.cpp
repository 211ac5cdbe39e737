// enlarge_bench.cpp — the desktop window's converter: microseconds per flip for the game's
// 320x240 16-bit picture enlarged into a 16-, 24- or 32-bit screen at scales 1, 3 and 4.
//
//   WholePicture/BPP/SCALE  every pixel converted: the first flip, and every flip while the
//                           whole picture moves (the level-over pan, the title's scroller row
//                           and girl aside)
//   PlayFlip/BPP/SCALE      what a flip in play converts: only the changed span of each row
//                           between two consecutive frames of the typical play scene (level 4,
//                           8 henchmen, 500 particles; bench/frame_scene.h)
//
// Destination formats: 16 bits 5-6-5 (the game's own: pixels copied), 24 bits and 32 bits
// R-G-B (an X display of depth 24). The screen is a plain software surface, so the figures are
// the converter's part of a flip, without SDL's own flip to the display.

#include "frame_scene.h"

#include "desktop.h"
#include "game.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// The two consecutive play frames, as the game's surface held them.
static SDL_Surface *frameA, *frameB;

// A copy of the game's surface as it is now.
static SDL_Surface *copyOfDisplay()
{
    SDL_Surface *copy = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0, 0, 0, 0);
    SDL_BlitSurface(Surf_Display, nullptr, copy, nullptr);
    return copy;
}

// Builds the typical scene once and keeps two consecutive frames of it.
static bool prepareFrames()
{
    if (frameA)
        return true;
    if (!prepareScene(SCENE_TYPICAL))
        return false;
    restoreScene();
    playFrame();
    frameA = copyOfDisplay();
    playFrame();
    frameB = copyOfDisplay();
    return true;
}

// A screen of the depth for the picture at `scale`.
static SDL_Surface *screenFor(int bpp, int scale)
{
    if (bpp == 16)
        return SDL_CreateRGBSurface(SDL_SWSURFACE, 320 * scale, 240 * scale, 16, 0xF800, 0x07E0, 0x001F, 0);
    return SDL_CreateRGBSurface(SDL_SWSURFACE, 320 * scale, 240 * scale, bpp, 0xFF0000, 0xFF00, 0xFF, 0);
}

// Every pixel of a play frame enlarged, flip after flip.
static void WholePicture(benchmark::State &state)
{
    if (!prepareFrames()) {
        state.SkipWithError("the scene could not be set up");
        return;
    }
    int bpp = (int)state.range(0), scale = (int)state.range(1);
    SDL_Surface *screen = screenFor(bpp, scale);
    for (auto _ : state) {
        enlargePicture(frameA, screen, 0, 0, scale);
        benchmark::ClobberMemory();
    }
    state.counters["changed_px"] = 76800;
    SDL_FreeSurface(screen);
}
BENCHMARK(WholePicture)->ArgsProduct({{16, 24, 32}, {1, 3, 4}})->Unit(benchmark::kMicrosecond);

// Flips in play: the frames alternate, so every flip converts what differs between the two.
static void PlayFlip(benchmark::State &state)
{
    if (!prepareFrames()) {
        state.SkipWithError("the scene could not be set up");
        return;
    }
    int bpp = (int)state.range(0), scale = (int)state.range(1);
    SDL_Surface *screen = screenFor(bpp, scale);
    std::vector<Uint16> shown(320 * 240);
    memcpy(shown.data(), frameA->pixels, shown.size() * 2);
    enlargePicture(frameA, screen, 0, 0, scale);
    bool toB = true;
    for (auto _ : state) {
        enlargeChanges(toB ? frameB : frameA, screen, 0, 0, scale, shown.data());
        toB = !toB;
        benchmark::ClobberMemory();
    }
    int changed = 0;
    for (int i = 0; i < 320 * 240; i++)
        changed += ((Uint16 *)frameA->pixels)[i] != ((Uint16 *)frameB->pixels)[i];
    state.counters["changed_px"] = changed;
    SDL_FreeSurface(screen);
}
BENCHMARK(PlayFlip)->ArgsProduct({{16, 24, 32}, {1, 3, 4}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
