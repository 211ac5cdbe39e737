// particle.cpp — explosions of single-pixel particles: created, moved and faded, plotted.
//
// The pool is one fixed array; the live particles are entries 0..active_particles-1. A particle
// flies straight out at its angle and speed, loses one step of each colour component per update
// and dies when it is black or leaves the 320x240 screen; the last record fills its hole.

#include "game.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

ParticleRecord particles[MAX_PARTICLES];
int active_particles;

// Degrees to radians, as the movement has always used it.
static const double k = 0.01745329252;

// Adds count particles at (x, y). Two numbers are drawn per requested particle, also when the
// pool is full and the particle is dropped.
void CreateParticleExplosion(int x, int y, int r, int g, int b, int speed, int count)
{
    if (count <= 0)
        return;
    float fx = (float)x, fy = (float)y;
    for (int i = 0; i < count; i++) {
        int a = rand();
        int s = rand();
        if (active_particles >= MAX_PARTICLES)
            continue;
        ParticleRecord &p = particles[active_particles];
        p.r = (Uint8)r;
        p.g = (Uint8)g;
        p.b = (Uint8)b;
        p.speed = (double)(s % (1000 * speed)) * 0.001;
        p.angle = a % 360;
        p.x = fx;
        p.y = fy;
        active_particles++;
    }
}

// The step factors cos(angle * k) and sin(angle * -k) of every angle, computed once with the
// very expressions of the movement, so that a table look-up gives the same bits as the call.
struct StepTable {
    double cosine[360], sine[360];
};

static const StepTable &stepTable()
{
    static StepTable table;
    static bool ready = false;
    if (!ready) {
        for (int angle = 0; angle < 360; angle++) {
            table.cosine[angle] = cos(angle * k);
            table.sine[angle] = sin(angle * -k);
        }
        ready = true;
    }
    return table;
}

// The two steps of a particle, cos(angle * k) * speed * 10.0 and sin(angle * -k) * speed * 10.0,
// kept for each slot of the pool with the angle (plus one, so that 0 marks a slot never made)
// and the speed's bits they were made of. Without a floating-point unit every multiplication is
// a call of the software floating point, and a particle's steps are the same bits every frame;
// a record whose angle or speed is not what its slot's steps were made of (a new explosion, a
// record moved into a hole, one written elsewhere) gets them made afresh, with the very same
// expression, so the positions come out bit for bit as if they were made every frame.
struct ParticleSteps {
    double x, y;
    Uint64 speedBits;
    int anglePlusOne;
};
static ParticleSteps steps[MAX_PARTICLES];

// The steps of particle i, made afresh when its record is not the one they were made of.
static inline const ParticleSteps &stepsOf(int i, const ParticleRecord &p, const StepTable &t)
{
    ParticleSteps &s = steps[i];
    Uint64 speedBits;
    memcpy(&speedBits, &p.speed, sizeof speedBits);
    if (s.anglePlusOne != p.angle + 1 || s.speedBits != speedBits) {
        s.x = t.cosine[p.angle] * p.speed * 10.0;
        s.y = t.sine[p.angle] * p.speed * 10.0;
        s.speedBits = speedBits;
        s.anglePlusOne = p.angle + 1;
    }
    return s;
}

// The bits of a float, for comparisons that need no floating point: for finite values x < 0.0f
// is "sign set and not -0.0", and at or above 0 the bit patterns order as the values do.
static inline Sint32 floatBits(float f)
{
    Sint32 b;
    memcpy(&b, &f, sizeof b);
    return b;
}

// Moves, fades and culls every live particle once.
void UpdateParticles()
{
    int n = active_particles;
    if (n <= 0)
        return;
    const StepTable &t = stepTable();
    const Sint32 right = floatBits(320.0f), bottom = floatBits(240.0f), minusZero = (Sint32)0x80000000;
    for (int i = 0; i < n;) {
        ParticleRecord &p = particles[i];
        const ParticleSteps &s = stepsOf(i, p, t);
        // The sums in the order of the movement's expression: the step plus the old position.
        p.x = (float)(s.x + (double)p.x);
        p.y = (float)(s.y + (double)p.y);
        if (p.r)
            p.r--;
        if (p.g)
            p.g--;
        if (p.b)
            p.b--;
        // x >= 320, y < 0, y >= 240, x < 0, on the positions' bits (they are always finite).
        const Sint32 bx = floatBits(p.x), by = floatBits(p.y);
        bool dies = bx >= right || (by < 0 && by != minusZero) || by >= bottom || (bx < 0 && bx != minusZero) ||
                    p.r + p.g + p.b == 0;
        if (dies) {
            // The last record moves into the hole and is updated now, in this same call.
            p = particles[n - 1];
            steps[i] = steps[n - 1];
            n--;
        } else {
            i++;
        }
    }
    active_particles = n;
}

// Plots every live particle as one 16-bit pixel of dest, offset by (ox, oy). The bounds are
// the 320x240 screen's; nothing is drawn when the surface cannot be locked.
void DrawParticles(SDL_Surface *dest, int ox, int oy)
{
    if (SDL_LockSurface(dest) != 0)
        return;
    float fox = (float)ox, foy = (float)oy;
    Uint16 *base = (Uint16 *)dest->pixels;
    int stride = dest->pitch / 2;
    for (int i = 0; i < active_particles; i++) {
        const ParticleRecord &p = particles[i];
        int column = (int)(p.x - fox);
        int row = (int)(p.y - foy);
        if (column >= 0 && column < 320 && row >= 0 && row < 240)
            base[row * stride + column] = (Uint16)SDL_MapRGB(dest->format, p.r, p.g, p.b);
    }
    SDL_UnlockSurface(dest);
}
