// particle_bench.cpp — the cost of the particles in one frame: a full pool of 10000 live
// particles moved, faded, culled (UpdateParticles) and plotted (DrawParticles) on a 320x240
// 16-bit surface, reported as a share of a 16 ms frame (the frame_% counter; goal: at most 2).
//
// Every iteration starts from the same pool, made once by explosions as play makes them, so
// that all 10000 are alive in every measured frame. Restoring the pool is not timed: the
// benchmarks time their own work with a steady clock. The explosions' centres keep more than
// one step (20 pixels) from the edges, so nothing leaves the screen in the measured frame.

#include "game.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

static ParticleRecord snapshot[MAX_PARTICLES];
static SDL_Surface *screen;

// Makes the screen surface and the full pool once: 100 explosions of 100 at points spread over
// the screen, in the colours and speeds of the game's spawn and death explosions.
static void prepare()
{
    if (screen)
        return;
    screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    active_particles = 0;
    for (int e = 0; e < 100; e++) {
        int x = 21 + rand() % 278, y = 21 + rand() % 198;
        if (e % 2)
            CreateParticleExplosion(x, y, 200, 50, 50, 1, 100);
        else
            CreateParticleExplosion(x, y, 200, 200, 200, 2, 100);
    }
    memcpy(snapshot, particles, sizeof snapshot);
}

// Puts the full pool back.
static void restore()
{
    memcpy(particles, snapshot, sizeof snapshot);
    active_particles = MAX_PARTICLES;
}

typedef std::chrono::steady_clock Clock;

// Records one iteration's measured time and adds it to the running total.
static void record(benchmark::State &state, Clock::time_point start, double &total)
{
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
}

// Reports the mean time of an iteration as a percentage of a 16 ms frame.
static void reportFrameShare(benchmark::State &state, double total)
{
    state.counters["frame_%"] =
        benchmark::Counter(total / 0.016 * 100.0, benchmark::Counter::kAvgIterations);
}

// One frame's particle work, as play does it: the update, then the plot.
static void BM_ParticleFrame(benchmark::State &state)
{
    prepare();
    double total = 0;
    bool allAlive = true;
    for (auto _ : state) {
        restore();
        Clock::time_point start = Clock::now();
        UpdateParticles();
        DrawParticles(screen, 0, 0);
        benchmark::ClobberMemory();
        record(state, start, total);
        allAlive = allAlive && active_particles == MAX_PARTICLES;
    }
    if (!allAlive)
        state.SkipWithError("particles died in the measured frame");
    reportFrameShare(state, total);
}
BENCHMARK(BM_ParticleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The update alone.
static void BM_UpdateParticles(benchmark::State &state)
{
    prepare();
    double total = 0;
    for (auto _ : state) {
        restore();
        Clock::time_point start = Clock::now();
        UpdateParticles();
        benchmark::ClobberMemory();
        record(state, start, total);
    }
    reportFrameShare(state, total);
}
BENCHMARK(BM_UpdateParticles)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The plot alone, of the full pool as it stands after one update.
static void BM_DrawParticles(benchmark::State &state)
{
    prepare();
    restore();
    UpdateParticles();
    double total = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        DrawParticles(screen, 0, 0);
        benchmark::ClobberMemory();
        record(state, start, total);
    }
    reportFrameShare(state, total);
}
BENCHMARK(BM_DrawParticles)->UseManualTime()->Unit(benchmark::kMicrosecond);

// For comparison only: the movement with cos and sin called for every particle instead of read
// from the step table — what the table saves, and more so on a CPU without floating point.
static void BM_MovementWithDirectTrig(benchmark::State &state)
{
    const double k = 0.01745329252;
    prepare();
    double total = 0;
    for (auto _ : state) {
        restore();
        Clock::time_point start = Clock::now();
        for (int i = 0; i < MAX_PARTICLES; i++) {
            ParticleRecord &p = particles[i];
            p.x = (float)((cos(p.angle * k) * p.speed * 10.0) + (double)p.x);
            p.y = (float)((sin(p.angle * -k) * p.speed * 10.0) + (double)p.y);
        }
        benchmark::ClobberMemory();
        record(state, start, total);
    }
    reportFrameShare(state, total);
}
BENCHMARK(BM_MovementWithDirectTrig)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
