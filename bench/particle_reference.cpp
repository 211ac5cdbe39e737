// particle_reference.cpp — the particles' movement made the plain way, every product and
// comparison in floating point every frame, for frame_guest's "particles" mode: the game's
// UpdateParticles (src/particle.cpp), which keeps each particle's two steps and compares the
// positions on their bits, must give the very same records, bit for bit.

#include "game.h"

#include <cmath>

// Moves, fades and culls every live particle once, as the movement is written.
void referenceUpdate()
{
    static const double k = 0.01745329252;
    int n = active_particles;
    for (int i = 0; i < n;) {
        ParticleRecord &p = particles[i];
        p.x = (float)(cos(p.angle * k) * p.speed * 10.0 + (double)p.x);
        p.y = (float)(sin(p.angle * -k) * p.speed * 10.0 + (double)p.y);
        if (p.r)
            p.r--;
        if (p.g)
            p.g--;
        if (p.b)
            p.b--;
        bool dies = p.x >= 320.0f || p.y < 0.0f || p.y >= 240.0f || p.x < 0.0f || p.r + p.g + p.b == 0;
        if (dies) {
            p = particles[n - 1];
            n--;
        } else {
            i++;
        }
    }
    active_particles = n;
}
