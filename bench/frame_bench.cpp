// frame_bench.cpp — the time of one play frame (update() and Render()) on the real surfaces and
// pictures, and how much of it is spent inside SDL's blits and fills.
//
//   TypicalFrame   8 henchmen, 500 particles, 60 % claimed (frame_scene.h)
//   WorstFrame     10000 particles, 8 henchmen and the worst claim
//
// Counters: frame_% is the frame's mean time as a share of a 16 ms frame, sdl_% the share of
// the frame spent in SDL_UpperBlit and SDL_FillRect (the playfield's colour-keyed blit above
// all), game_us the rest: the game's own work. The scene is put back before every frame,
// outside the timing. Instruction counts, which say more about a 336 MHz MIPS than the time on
// this machine, come from bench/callgrind.sh.

#include "frame_scene.h"

#include "game.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>

typedef std::chrono::steady_clock Clock;

// Seconds spent inside SDL's blits and fills since the last reset.
static double sdlSeconds;

// SDL_UpperBlit (behind SDL_BlitSurface), timed and passed on to SDL's own.
extern "C" int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect)
{
    typedef int (*BlitFn)(SDL_Surface *, SDL_Rect *, SDL_Surface *, SDL_Rect *);
    static BlitFn real = (BlitFn)dlsym(RTLD_NEXT, "SDL_UpperBlit");
    Clock::time_point start = Clock::now();
    int result = real(src, srcrect, dst, dstrect);
    sdlSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// SDL_FillRect, timed and passed on to SDL's own.
extern "C" int SDL_FillRect(SDL_Surface *dst, SDL_Rect *dstrect, Uint32 color)
{
    typedef int (*FillFn)(SDL_Surface *, SDL_Rect *, Uint32);
    static FillFn real = (FillFn)dlsym(RTLD_NEXT, "SDL_FillRect");
    Clock::time_point start = Clock::now();
    int result = real(dst, dstrect, color);
    sdlSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// Runs the scene's frame once per iteration and reports the counters.
static void runFrames(benchmark::State &state, SceneKind kind)
{
    // Google Benchmark calls this several times per benchmark; the scene is built when the
    // benchmark changes.
    static int current = -1;
    if (current != kind) {
        if (!prepareScene(kind)) {
            state.SkipWithError("the scene could not be set up");
            return;
        }
        current = kind;
    }
    double total = 0, sdl = 0;
    bool ok = true;
    for (auto _ : state) {
        restoreScene();
        sdlSeconds = 0;
        Clock::time_point start = Clock::now();
        playFrame();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        sdl += sdlSeconds;
        ok = ok && sceneFrameAsExpected(kind);
    }
    if (!ok)
        state.SkipWithError("a frame did not do what its scene is for");
    state.counters["frame_%"] =
        benchmark::Counter(total / 0.016 * 100.0, benchmark::Counter::kAvgIterations);
    state.counters["sdl_%"] = benchmark::Counter(total > 0 ? sdl / total * 100.0 : 0);
    state.counters["game_us"] =
        benchmark::Counter((total - sdl) * 1e6, benchmark::Counter::kAvgIterations);
}

// The typical frame of play.
static void TypicalFrame(benchmark::State &state)
{
    runFrames(state, SCENE_TYPICAL);
}
BENCHMARK(TypicalFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The worst frame of play.
static void WorstFrame(benchmark::State &state)
{
    runFrames(state, SCENE_WORST);
}
BENCHMARK(WorstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
