// particle_candidate.cpp — a cheaper particle update for soft-float CPUs, measured against the
// game's UpdateParticles (src/particle.cpp) by frame_guest's "particles" mode; not in the game.
//
// The game's update computes, per particle and frame, cos(angle) * speed * 10.0 and the sine's
// product again, four double multiplications that give the same bits every frame, and compares
// the float position with four float constants. On a CPU without FPU each of those is a call
// into the software floating point. Here the two products are kept per particle (computed once,
// with the very same expression, so the same bits), the additions stay as they are
// (a + b == b + a in IEEE arithmetic), and the comparisons are made on the floats' bits: for a
// finite float, x < 0.0f is "negative and not -0.0", and for x >= 0 the bit patterns order as
// the values do. The result must be bit for bit the game's, record by record.

#include "game.h"

#include <cmath>
#include <cstring>

static double stepX[MAX_PARTICLES], stepY[MAX_PARTICLES];

// The products of the game's update for every live particle: cos(angle * k) * speed * 10.0 and
// sin(angle * -k) * speed * 10.0, as particle.cpp's table and expression make them.
void candidatePrepare()
{
    static const double k = 0.01745329252;
    for (int i = 0; i < active_particles; i++) {
        const ParticleRecord &p = particles[i];
        stepX[i] = cos(p.angle * k) * p.speed * 10.0;
        stepY[i] = sin(p.angle * -k) * p.speed * 10.0;
    }
}

static inline Sint32 bitsOf(float f)
{
    Sint32 b;
    memcpy(&b, &f, sizeof b);
    return b;
}

// x < 0.0f for a finite float: negative, and not -0.0.
static inline bool belowZero(Sint32 b) { return b < 0 && b != (Sint32)0x80000000; }

// x >= limit for a finite float and a positive limit.
static inline bool atLeast(Sint32 b, Sint32 limit) { return b >= limit; }

void candidateUpdate()
{
    int n = active_particles;
    const Sint32 right = bitsOf(320.0f), bottom = bitsOf(240.0f);
    for (int i = 0; i < n;) {
        ParticleRecord &p = particles[i];
        p.x = (float)(stepX[i] + (double)p.x);
        p.y = (float)(stepY[i] + (double)p.y);
        if (p.r)
            p.r--;
        if (p.g)
            p.g--;
        if (p.b)
            p.b--;
        Sint32 bx = bitsOf(p.x), by = bitsOf(p.y);
        bool dies = atLeast(bx, right) || belowZero(by) || atLeast(by, bottom) || belowZero(bx) ||
                    p.r + p.g + p.b == 0;
        if (dies) {
            p = particles[n - 1];
            stepX[i] = stepX[n - 1];
            stepY[i] = stepY[n - 1];
            n--;
        } else {
            i++;
        }
    }
    active_particles = n;
}
