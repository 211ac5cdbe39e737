// frame_guest.cpp — frame_bench's two scenes (frame_scene.h) timed on the machine it runs on,
// without Google Benchmark: built for the device, bench/handheld.sh runs it on the emulated
// handheld.
//
//   frame_guest typical|worst|worst-split|particles [COUNT]
//
// Sets the scene up, runs one frame untimed (the first frame makes what the game makes once),
// then COUNT times (default 50) puts the scene back and times one frame of play on the monotonic
// clock. Prints the mean, the 99th percentile, the largest and how many were over 16 ms, and
// whether every frame did what its scene is for. worst-split times, on the worst scene after the
// same untimed frame, the two halves of its frame (update() and Render()) and the particles'
// share of each: their update (UpdateParticles) and their plotting (DrawParticles), each alone
// on the restored scene. particles runs, from the worst scene's
// 10 000 particles, COUNT frames of the game's UpdateParticles and of the plain movement of
// bench/particle_reference.cpp side by side, checks that every record comes out with the same
// bits, and times both.

#include "frame_scene.h"

#include "game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#ifdef PAX_DEVICE_NO_CXX_LIBRARY
// The device links no C++ library: the two failures its containers can raise end the program.
namespace std {
[[noreturn]] void __throw_length_error(const char *what)
{
    fprintf(stderr, "frame_guest: length_error: %s\n", what);
    abort();
}
[[noreturn]] void __throw_bad_array_new_length()
{
    fputs("frame_guest: bad_array_new_length\n", stderr);
    abort();
}
} // namespace std
#endif

void referenceUpdate();

static double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    bool split = !strcmp(mode, "worst-split"), plain = !strcmp(mode, "particles");
    if (strcmp(mode, "typical") && strcmp(mode, "worst") && !split && !plain) {
        fputs("usage: frame_guest typical|worst|worst-split|particles [COUNT]\n", stderr);
        return 2;
    }
    SceneKind kind = strcmp(mode, "typical") ? SCENE_WORST : SCENE_TYPICAL;
    int count = argc > 2 ? atoi(argv[2]) : 50;
    if (count < 1 || !prepareScene(kind))
        return 2;
    if (plain) {
        static ParticleRecord before[MAX_PARTICLES], game[MAX_PARTICLES];
        restoreScene();
        int first = active_particles;
        double gameMs = 0, plainMs = 0, gameFirst = 0, plainFirst = 0;
        long differ = 0, compared = 0;
        int frames = 0;
        for (; frames < count && active_particles > 0; frames++) {
            int n = active_particles;
            memcpy(before, particles, sizeof(ParticleRecord) * n);
            double start = nowMs();
            UpdateParticles();
            gameMs += nowMs() - start;
            int gameCount = active_particles;
            memcpy(game, particles, sizeof(ParticleRecord) * gameCount);
            memcpy(particles, before, sizeof(ParticleRecord) * n);
            active_particles = n;
            start = nowMs();
            referenceUpdate();
            plainMs += nowMs() - start;
            if (frames == 0) {
                gameFirst = gameMs;
                plainFirst = plainMs;
            }
            differ += active_particles != gameCount;
            for (int i = 0; i < gameCount && i < active_particles; i++, compared++) {
                const ParticleRecord &a = game[i], &b = particles[i];
                differ += memcmp(&a.x, &b.x, 4) || memcmp(&a.y, &b.y, 4) || a.angle != b.angle ||
                          memcmp(&a.speed, &b.speed, 8) || a.r != b.r || a.g != b.g || a.b != b.b;
            }
        }
        printf("particles: %d frames from %d particles (%ld records compared): UpdateParticles %.2f ms a "
               "frame (%.2f the first), the plain movement %.2f ms (%.2f the first); %ld differ\n", frames, first,
               compared, gameMs / frames, gameFirst, plainMs / frames, plainFirst, differ);
        CleanUp();
        return differ ? 1 : 0;
    }
    if (split) {
        // One untimed frame first, as for the scenes: the first frame makes what the game
        // makes once (a particle's steps among them).
        restoreScene();
        playFrame();
        double logic = 0, render = 0, move = 0, draw = 0;
        int particles = 0;
        for (int i = 0; i < count; i++) {
            restoreScene();
            particles = active_particles;
            double start = nowMs();
            update();
            logic += nowMs() - start;
            start = nowMs();
            Render();
            render += nowMs() - start;
            restoreScene();
            start = nowMs();
            UpdateParticles();
            move += nowMs() - start;
            restoreScene();
            start = nowMs();
            DrawParticles(Surf_Display, 0, 0);
            draw += nowMs() - start;
        }
        printf("worst-split: %d particles: update() %.2f ms, of it UpdateParticles %.2f ms; Render() %.2f ms, of it "
               "DrawParticles %.2f ms (means of %d)\n",
               particles, logic / count, move / count, render / count, draw / count, count);
        CleanUp();
        return 0;
    }
    restoreScene();
    playFrame();
    bool ok = sceneFrameAsExpected(kind);
    std::vector<double> ms;
    for (int i = 0; i < count; i++) {
        restoreScene();
        double start = nowMs();
        playFrame();
        ms.push_back(nowMs() - start);
        ok = sceneFrameAsExpected(kind) && ok;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    int over = 0;
    for (double m : ms) {
        sum += m;
        over += m > 16.0;
    }
    size_t p99 = (sorted.size() * 99 + 99) / 100 - 1;
    printf("%s: %d frames, mean %.2f ms, p99 %.2f ms, max %.2f ms, %d over 16 ms; %s\n", mode, count,
           sum / count, sorted[p99], sorted.back(), over, ok ? "as expected" : "WRONG");
    CleanUp();
    return ok ? 0 : 1;
}
