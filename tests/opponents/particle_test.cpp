// particle_test.cpp — the particle pool: explosions from the random sequence, the movement and
// its table of step factors, fading and culling, removal by the last record, and plotting.

#include "fixture.h"
#include "scripted_rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <random>
#include <vector>

// PAX_TEST_PARTICLES_ON_BITS=1 runs every case with the movement and plotting on the floats'
// bits (the console's way) where the build machine would use its floating point.
static const bool onBits = [] {
    const char *asked = getenv("PAX_TEST_PARTICLES_ON_BITS");
    if (asked && !strcmp(asked, "1"))
        particlesOnBits = true;
    return particlesOnBits;
}();

// ---------------------------------------------------------------------------------------------
// Lock control: the test binary's SDL_LockSurface and SDL_UnlockSurface count the calls and can
// make a lock fail; otherwise they hand over to SDL's own.
// ---------------------------------------------------------------------------------------------

static bool failLocks;
static int lockCalls, unlockCalls;

extern "C" int SDL_LockSurface(SDL_Surface *surface)
{
    typedef int (*LockFn)(SDL_Surface *);
    static LockFn real = (LockFn)dlsym(RTLD_NEXT, "SDL_LockSurface");
    lockCalls++;
    if (failLocks)
        return -1;
    return real(surface);
}

extern "C" void SDL_UnlockSurface(SDL_Surface *surface)
{
    typedef void (*UnlockFn)(SDL_Surface *);
    static UnlockFn real = (UnlockFn)dlsym(RTLD_NEXT, "SDL_UnlockSurface");
    unlockCalls++;
    real(surface);
}

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------

// The movement's degrees-to-radians factor, written out here on purpose.
static const double kDeg = 0.01745329252;

// The movement of one coordinate as the game defines it: products left to right in double,
// the sum rounded to float.
static float movedX(float x, int angle, double speed)
{
    return (float)((cos(angle * kDeg) * speed * 10.0) + (double)x);
}

// The same for the vertical coordinate, where angles 1..179 move up.
static float movedY(float y, int angle, double speed)
{
    return (float)((sin(angle * -kDeg) * speed * 10.0) + (double)y);
}

// An empty pool and a fresh random sequence.
static void clearPool()
{
    active_particles = 0;
    resetRand();
    failLocks = false;
    lockCalls = unlockCalls = 0;
}

// Appends one particle to the pool as it stands.
static void addParticle(float x, float y, int angle, double speed, int r, int g, int b)
{
    ParticleRecord &p = particles[active_particles++];
    p.x = x;
    p.y = y;
    p.angle = angle;
    p.speed = speed;
    p.r = (Uint8)r;
    p.g = (Uint8)g;
    p.b = (Uint8)b;
}

// A 16-bit RGB565 surface filled with a background value that no test colour maps to (a dim
// colour may map to 0); wider than the screen when asked, so that its pitch differs from the
// 320 pixels of the particle bounds.
struct Canvas {
    static const Uint16 background = 0xA5A5;
    SDL_Surface *s;
    explicit Canvas(int w = 320, int h = 240)
    {
        setUpPlayfield();
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
        clear();
    }
    ~Canvas() { SDL_FreeSurface(s); }
    void clear() { SDL_FillRect(s, nullptr, background); }
    Uint16 at(int x, int y) const { return ((Uint16 *)s->pixels)[y * (s->pitch / 2) + x]; }
    void unplot(int x, int y) { ((Uint16 *)s->pixels)[y * (s->pitch / 2) + x] = background; }
    Uint16 rgb(int r, int g, int b) const { return (Uint16)SDL_MapRGB(s->format, r, g, b); }
    // Number of pixels written since the last clear.
    int lit() const
    {
        int n = 0;
        for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++)
                n += at(x, y) != background;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// Explosions
// ---------------------------------------------------------------------------------------------

TEST(Explosion, TakesTheAngleFromTheFirstNumberAndTheSpeedFromTheSecond)
{
    // Speeds 9 and 13 thousandths are where m * 0.001 and m / 1000.0 differ in the last bit.
    struct {
        int speedArg, a, s, angle, m;
    } cases[] = {
        {1, 725, 9, 5, 9},
        {1, 359, 1013, 359, 13},
        {2, 360, 1647, 0, 1647},
        {2, 2147483647, 2147483647, 127, 1647},
        {1, 2147483647, 2147483647, 127, 647},
        {2, 0, 4000, 0, 0},
        {2, 719, 3999, 359, 1999},
    };
    for (auto c : cases) {
        clearPool();
        scriptRand({c.a, c.s});
        CreateParticleExplosion(40, 30, 200, 50, 50, c.speedArg, 1);
        ASSERT_EQ(active_particles, 1);
        EXPECT_EQ(randCalls(), 2);
        EXPECT_EQ(particles[0].angle, c.angle) << c.a;
        EXPECT_EQ(particles[0].speed, (double)c.m * 0.001) << c.s;
    }
}

TEST(Explosion, StartsEveryParticleAtTheCentreWithTheLowBitsOfTheColour)
{
    clearPool();
    addParticle(1, 2, 0, 0.0, 9, 9, 9);
    CreateParticleExplosion(123, 45, 256 + 10, 200, 511, 2, 50);
    ASSERT_EQ(active_particles, 51);
    EXPECT_EQ(randCalls(), 100);
    EXPECT_EQ(particles[0].x, 1.0f) << "the explosion appends, it does not overwrite";
    for (int i = 1; i < 51; i++) {
        const ParticleRecord &p = particles[i];
        EXPECT_EQ(p.x, 123.0f);
        EXPECT_EQ(p.y, 45.0f);
        EXPECT_EQ(p.r, 10);
        EXPECT_EQ(p.g, 200);
        EXPECT_EQ(p.b, 255);
        EXPECT_GE(p.angle, 0);
        EXPECT_LT(p.angle, 360);
        EXPECT_GE(p.speed, 0.0);
        EXPECT_LT(p.speed, 2.0);
    }
}

TEST(Explosion, DrawsTwoNumbersPerRequestedParticleEvenWhenThePoolIsFull)
{
    struct {
        int before, count, after;
        long calls;
    } cases[] = {
        {MAX_PARTICLES, 100, MAX_PARTICLES, 200},
        {MAX_PARTICLES - 10, 100, MAX_PARTICLES, 200},
        {0, 0, 0, 0},
        {0, -5, 0, 0},
    };
    for (auto c : cases) {
        clearPool();
        for (int i = 0; i < c.before; i++)
            addParticle(7, 7, 0, 0.0, 1, 1, 1);
        CreateParticleExplosion(100, 100, 200, 50, 50, 1, c.count);
        EXPECT_EQ(active_particles, c.after) << c.before << " + " << c.count;
        EXPECT_EQ(randCalls(), c.calls) << c.before << " + " << c.count;
    }
    // The ten that fitted were the first ten requested: their numbers are the first twenty.
    clearPool();
    for (int i = 0; i < MAX_PARTICLES - 1; i++)
        addParticle(7, 7, 0, 0.0, 1, 1, 1);
    scriptRand({90, 500, 180, 700});
    CreateParticleExplosion(100, 100, 200, 50, 50, 1, 2);
    EXPECT_EQ(active_particles, MAX_PARTICLES);
    EXPECT_EQ(particles[MAX_PARTICLES - 1].angle, 90);
    EXPECT_EQ(particles[MAX_PARTICLES - 1].speed, 500 * 0.001);
    EXPECT_EQ(randCalls(), 4);
}

// ---------------------------------------------------------------------------------------------
// Movement
// ---------------------------------------------------------------------------------------------

TEST(Movement, FliesTenTimesTheSpeedAlongTheAngleWithUpForNinety)
{
    struct {
        int angle;
        double speed;
        float x, y;
    } cases[] = {
        {0, 1.0, 110.0f, 100.0f},
        {90, 0.5, 100.0f, 95.0f},
        {180, 2.0, 80.0f, 100.0f},
        {270, 1.0, 100.0f, 110.0f},
        {45, 1.0, 107.0711f, 92.9289f},
    };
    for (auto c : cases) {
        clearPool();
        addParticle(100, 100, c.angle, c.speed, 200, 50, 50);
        UpdateParticles();
        ASSERT_EQ(active_particles, 1);
        EXPECT_NEAR(particles[0].x, c.x, 1e-4) << c.angle;
        EXPECT_NEAR(particles[0].y, c.y, 1e-4) << c.angle;
    }
}

TEST(Movement, GivesTheSameBitsAsTheDirectExpressionsForEveryAngle)
{
    // Speeds as explosions make them (m * 0.001 below 1 and 2) and positions with fractions
    // that a float keeps only approximately; every particle stays well inside the screen.
    std::vector<double> speeds;
    for (int m : {0, 1, 9, 13, 250, 333, 500, 647, 999, 1000, 1001, 1234, 1647, 1999})
        speeds.push_back(m * 0.001);
    const float xs[] = {30.0f, 100.0f, 159.37f, 200.1f, 289.99f};
    const float ys[] = {30.0f, 77.7f, 120.0f, 209.99f};

    struct Case {
        float x, y;
        int angle;
        double speed;
    };
    std::vector<Case> all;
    for (int angle = 0; angle < 360; angle++)
        for (double speed : speeds)
            for (float x : xs)
                for (float y : ys)
                    all.push_back({x, y, angle, speed});

    long compared = 0;
    for (size_t start = 0; start < all.size(); start += MAX_PARTICLES) {
        clearPool();
        size_t end = std::min(all.size(), start + MAX_PARTICLES);
        for (size_t i = start; i < end; i++)
            addParticle(all[i].x, all[i].y, all[i].angle, all[i].speed, 200, 200, 200);
        UpdateParticles();
        ASSERT_EQ(active_particles, (int)(end - start)) << "none of these may leave the screen";
        for (size_t i = start; i < end; i++) {
            const Case &c = all[i];
            const ParticleRecord &p = particles[i - start];
            float x = movedX(c.x, c.angle, c.speed), y = movedY(c.y, c.angle, c.speed);
            // Compared bit for bit: the float equality of two NaNs or of 0 and -0 is no proof.
            ASSERT_EQ(memcmp(&p.x, &x, sizeof x), 0)
                << "angle " << c.angle << " speed " << c.speed << " x " << c.x;
            ASSERT_EQ(memcmp(&p.y, &y, sizeof y), 0)
                << "angle " << c.angle << " speed " << c.speed << " y " << c.y;
            compared++;
        }
    }
    EXPECT_EQ(compared, 360L * 14 * 5 * 4);
}

// A start position x > 0 at which the step p1 and the step p2, one double rounding apart, give
// sums that round to different floats; 0 when there is none near the step's own float.
static float roundingWitness(double p1, double p2)
{
    double lo = std::min(p1, p2);
    float f = (float)lo;
    for (float below : {nextafterf(f, 0.0f), f, nextafterf(f, 1e9f)}) {
        double mid = ((double)below + (double)nextafterf(below, 1e9f)) / 2;
        if (mid <= lo)
            continue;
        float x0 = (float)(mid - lo);
        for (float x : {x0, nextafterf(x0, 0.0f), nextafterf(x0, 1.0f)})
            if (x > 0 && (float)(p1 + (double)x) != (float)(p2 + (double)x))
                return x;
    }
    return 0;
}

TEST(Movement, TakesTheProductsLeftToRight)
{
    // Near 0 a float start position is fine enough to show the last bit of the double step:
    // at these positions (factor x speed) x 10 and factor x (speed x 10) round apart.
    struct Case {
        bool vertical;
        int angle;
        double speed;
        float start;
    };
    std::vector<Case> cases;
    for (int angle : {1, 7, 30, 300, 359, 181, 200, 269}) {
        int found = 0;
        for (int m = 1; m < 2000 && found < 15; m++) {
            bool vertical = angle > 180;
            double factor = vertical ? sin(angle * -kDeg) : cos(angle * kDeg), speed = m * 0.001;
            float start = roundingWitness(factor * speed * 10.0, factor * (speed * 10.0));
            if (start > 0) {
                cases.push_back({vertical, angle, speed, start});
                found++;
            }
        }
    }
    ASSERT_GE(cases.size(), 100u);

    clearPool();
    for (const Case &c : cases)
        addParticle(c.vertical ? 100.0f : c.start, c.vertical ? c.start : 100.0f, c.angle, c.speed, 9, 9, 9);
    UpdateParticles();
    ASSERT_EQ(active_particles, (int)cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        float moved = c.vertical ? particles[i].y : particles[i].x;
        float expected = c.vertical ? movedY(c.start, c.angle, c.speed) : movedX(c.start, c.angle, c.speed);
        EXPECT_EQ(moved, expected) << "angle " << c.angle << " speed " << c.speed << " from " << c.start;
    }
}

// One update of a copy of the pool, as the movement is written: every product, sum and
// comparison in floating point.
static void plainUpdate(std::vector<ParticleRecord> &pool)
{
    size_t n = pool.size();
    for (size_t i = 0; i < n;) {
        ParticleRecord &p = pool[i];
        p.x = movedX(p.x, p.angle, p.speed);
        p.y = movedY(p.y, p.angle, p.speed);
        if (p.r)
            p.r--;
        if (p.g)
            p.g--;
        if (p.b)
            p.b--;
        if (p.x >= 320.0f || p.y < 0.0f || p.y >= 240.0f || p.x < 0.0f || p.r + p.g + p.b == 0) {
            p = pool[n - 1];
            n--;
        } else {
            i++;
        }
    }
    pool.resize(n);
}

// A speed whose horizontal step at angle 0, 1.0 * speed * 10.0, is exactly `step`.
static double speedForStep(double step)
{
    double speed = step / 10.0;
    for (int tries = 0; tries < 8 && 1.0 * speed * 10.0 != step; tries++)
        speed = nextafter(speed, 1.0 * speed * 10.0 < step ? 1.0 : 0.0);
    return speed;
}

TEST(Movement, GivesTheSameBitsAsTheDirectExpressionsForStepsOfEveryKind)
{
    // One update of many particles, against the plain movement: positions anywhere on and near
    // the screen, steps of every size up to and beyond 32 pixels, and steps that are odd
    // multiples of half a float step or of half a double step in the position's binade, whose
    // sums are ties of the one rounding or the other (at the angles whose factor is exactly 1
    // or -1: 0 and 180 across, 90 and 270 down).
    std::mt19937_64 random(20261220);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto position = [&]() -> float {
        switch (random() % 4) {
        case 0: return (float)uniform(0.0, 320.0);
        case 1: return (float)ldexp(uniform(1.0, 2.0), (int)(random() % 9));   // 1 .. 512
        case 2: return (float)uniform(0.0, 2.0);
        default: return (float)(1 << (random() % 9)) + (float)((int)(random() % 5) - 2) * 0x1p-15f;
        }
    };
    auto speed = [&]() -> double {
        int exponent = (int)(random() % 9);   // the binade whose grid the tie is made for
        double halfFloatStep = ldexp(1.0, exponent - 24), halfDoubleStep = ldexp(1.0, exponent - 53);
        double odd = (double)(2 * (random() % 512) + 1);
        // Half a double step above (or below) the midway point between two floats: a tie of the
        // rounding to double, which decides the rounding to float; then the same with a bit
        // below the last fixed-point unit, 2^-60, that breaks the tie.
        double nearMidway = (double)(random() % 64) * 2 * halfFloatStep + halfFloatStep +
                            (random() % 2 ? halfDoubleStep : -halfDoubleStep);
        switch (random() % 10) {
        case 0: return speedForStep(odd * halfFloatStep);
        case 1: return speedForStep(odd * halfDoubleStep);
        case 2: return speedForStep(nearMidway);
        case 3: return speedForStep(nearMidway + (random() % 2 ? 0x1p-60 : -0x1p-60));
        case 4: return uniform(0.0, 3.5);                     // steps up to 35 pixels
        case 5: return ldexp(uniform(1.0, 2.0), -(int)(random() % 80));
        case 6: return random() % 2 ? 0.0 : 5e-324;
        case 7: return -uniform(0.0, 2.0);
        default: return (double)(random() % 2000) * 0.001;
        }
    };
    SCOPED_TRACE(onBits ? "moving on the floats' bits" : "moving in floating point");
    long compared = 0;
    for (int batch = 0; batch < 60; batch++) {
        clearPool();
        for (int i = 0; i < MAX_PARTICLES; i++)
            addParticle(position(), position(), random() % 2 ? (int)(random() % 360) : 90 * (int)(random() % 4), speed(),
                        200, 200, 200);
        // Twice from the same records: the second update finds each slot's steps made, and
        // its counts for the binade where the position starts.
        const std::vector<ParticleRecord> start(particles, particles + active_particles);
        for (int pass = 0; pass < 2; pass++) {
            std::copy(start.begin(), start.end(), particles);
            active_particles = (int)start.size();
            std::vector<ParticleRecord> plain = start;
            UpdateParticles();
            plainUpdate(plain);
            ASSERT_EQ(active_particles, (int)plain.size());
            for (int i = 0; i < active_particles; i++, compared++) {
                const ParticleRecord &p = particles[i], &q = plain[i];
                ASSERT_EQ(memcmp(&p.x, &q.x, sizeof p.x), 0) << "pass " << pass << " slot " << i << " angle " << q.angle
                                                              << " speed " << q.speed << ": " << p.x << " against " << q.x;
                ASSERT_EQ(memcmp(&p.y, &q.y, sizeof p.y), 0) << "pass " << pass << " slot " << i << " angle " << q.angle
                                                              << " speed " << q.speed << ": " << p.y << " against " << q.y;
            }
        }
    }
    EXPECT_GT(compared, 400000);
}

TEST(Movement, GivesTheSameBitsAsTheDirectExpressionsOverWholeLives)
{
    // Explosions at the screen's corners and edges, on powers of two (where a position's float
    // grid changes) and in the middle; steps of half and one and a half float steps at 1.0,
    // whose sums are ties that an odd and an even last bit break in different directions; and,
    // part-way through, records whose angle or speed is written anew.
    const double ulp = ldexp(1.0, -23);
    const double tieSpeeds[] = {speedForStep(0.5 * ulp), speedForStep(1.5 * ulp), speedForStep(2.5 * ulp)};
    for (double speed : tieSpeeds)
        ASSERT_NE(speed, 0.0);
    clearPool();
    static const int centres[][2] = {{0, 0},     {1, 1},    {2, 239}, {4, 128}, {319, 0}, {319, 239},
                                     {256, 64},  {128, 32}, {64, 16}, {160, 120}, {8, 200}, {300, 2}};
    for (int e = 0; e < 4; e++)
        for (auto c : centres)
            CreateParticleExplosion(c[0], c[1], 200, e % 2 ? 50 : 200, 50, e < 2 ? 1 : 2, 100);
    for (double speed : tieSpeeds)
        for (int angle : {0, 180})
            for (int last = 0; last < 4; last++) {
                float x = 1.0f + (float)(last * ulp);
                addParticle(x, 100.0f, angle, speed, 250, 0, 0);
                addParticle(x + 1.0f, 1.0f + (float)(last * ulp), angle, speed, 250, 0, 0);
            }
    // Steps of 4.3 float steps towards a power of two from 8 steps above it: the first step
    // lands 4 steps lower, the second just below the power of two, where the floats are twice
    // as fine and the sum rounds to the float below it, not to the power of two.
    for (float base : {2.0f, 64.0f, 256.0f}) {
        double step = ldexp((double)base, -23);
        addParticle(base + (float)(8 * step), 100.0f, 180, 4.3 * step / 10.0, 250, 0, 0);
        addParticle(100.0f, (base < 240 ? base : 128.0f) + (float)(8 * step), 90, 4.3 * step / 10.0, 250, 0, 0);
    }
    std::vector<ParticleRecord> plain(particles, particles + active_particles);
    ASSERT_GT(active_particles, 4800);

    SCOPED_TRACE(onBits ? "moving on the floats' bits" : "moving in floating point");
    long compared = 0;
    for (int update = 0; update < 300 && active_particles > 0; update++) {
        if (update == 5) {
            for (int i = 0; i < active_particles; i += 7)
                plain[i].angle = particles[i].angle = (particles[i].angle + 97) % 360;
            for (int i = 3; i < active_particles; i += 11)
                plain[i].speed = particles[i].speed = particles[i].speed * 0.5 + 0.001;
        }
        UpdateParticles();
        plainUpdate(plain);
        ASSERT_EQ(active_particles, (int)plain.size()) << "after update " << update;
        for (int i = 0; i < active_particles; i++, compared++) {
            const ParticleRecord &p = particles[i], &q = plain[i];
            ASSERT_EQ(memcmp(&p.x, &q.x, sizeof p.x), 0) << "update " << update << " slot " << i << ": " << p.x
                                                          << " against " << q.x;
            ASSERT_EQ(memcmp(&p.y, &q.y, sizeof p.y), 0) << "update " << update << " slot " << i << ": " << p.y
                                                          << " against " << q.y;
            ASSERT_EQ(p.angle, q.angle);
            ASSERT_EQ(p.r + 256 * p.g + 65536 * p.b, q.r + 256 * q.g + 65536 * q.b);
        }
    }
    EXPECT_EQ(active_particles, 0) << "every particle fades within 250 updates";
    EXPECT_GT(compared, 100000);
}

// ---------------------------------------------------------------------------------------------
// Fading, culling and removal
// ---------------------------------------------------------------------------------------------

TEST(Fade, LivesOneUpdateLessThanItsBrightestComponent)
{
    struct {
        int r, g, b;
        int draws;
    } cases[] = {
        {3, 0, 0, 2}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 2, 1}, {0, 7, 3, 6}, {200, 50, 50, 199},
    };
    Canvas canvas;
    for (auto c : cases) {
        clearPool();
        addParticle(50, 60, 0, 0.0, c.r, c.g, c.b);
        int draws = 0, updates = 0;
        while (active_particles > 0 && updates < 1000) {
            UpdateParticles();
            updates++;
            canvas.clear();
            DrawParticles(canvas.s, 0, 0);
            draws += canvas.lit();
        }
        EXPECT_EQ(draws, c.draws) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(updates, c.draws + 1) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Fade, TakesOneStepOffEveryComponentThatIsNotYetZero)
{
    clearPool();
    addParticle(50, 60, 0, 0.0, 200, 50, 1);
    UpdateParticles();
    EXPECT_EQ(particles[0].r, 199);
    EXPECT_EQ(particles[0].g, 49);
    EXPECT_EQ(particles[0].b, 0);
    for (int i = 0; i < 60; i++)
        UpdateParticles();
    ASSERT_EQ(active_particles, 1) << "red alone keeps it alive";
    EXPECT_EQ(particles[0].r, 139);
    EXPECT_EQ(particles[0].g, 0);
    EXPECT_EQ(particles[0].b, 0);
}

TEST(Cull, RemovesAParticleInTheUpdateThatTakesItOffTheScreen)
{
    // Each record is written back and updated again, as a benchmark restores its scene: the
    // later updates find the slot's steps made and their counts for the starting binade.
    struct {
        float x, y;
        int angle;
        double speed;
        bool lives;
    } cases[] = {
        {315.0f, 100.0f, 0, 0.5, false},    // x = 320.0
        {310.0f, 100.0f, 0, 0.999, true},   // x = 319.99
        {100.0f, 4.0f, 90, 0.5, false},     // y = -1.0
        {100.0f, 5.0f, 90, 0.5, true},      // y = 0.0
        {100.0f, 4.99f, 90, 0.5, false},    // y just below 0
        {100.0f, 235.0f, 270, 0.5, false},  // y = 240.0
        {100.0f, 234.0f, 270, 0.5, true},   // y = 239.0
        {4.0f, 100.0f, 180, 0.5, false},    // x = -1.0
        {5.0f, 100.0f, 180, 0.5, true},     // x = 0.0
        // From off the screen: it lives only where it lands on the screen.
        {100.0f, 260.0f, 90, 1.2, false},   // y = 248, across 256
        {100.0f, 257.0f, 90, 1.75, true},   // y = 239.5
        {100.0f, 250.0f, 90, 0.2, false},   // y = 248, within the binade
        {100.0f, 235.0f, 270, 2.2, false},  // y = 257, across 256
        {330.0f, 100.0f, 180, 1.5, true},   // x = 315
        {260.0f, 100.0f, 0, 6.1, false},    // x = 321
    };
    Canvas canvas;
    for (auto c : cases) {
        for (int update = 0; update < 3; update++) {
            clearPool();
            addParticle(c.x, c.y, c.angle, c.speed, 200, 200, 200);
            UpdateParticles();
            ASSERT_EQ(active_particles, c.lives ? 1 : 0)
                << c.x << "," << c.y << " angle " << c.angle << " update " << update;
            if (c.lives) {
                EXPECT_EQ(particles[0].x, movedX(c.x, c.angle, c.speed)) << c.x << "," << c.y;
                EXPECT_EQ(particles[0].y, movedY(c.y, c.angle, c.speed)) << c.x << "," << c.y;
            }
            canvas.clear();
            DrawParticles(canvas.s, 0, 0);
            EXPECT_EQ(canvas.lit(), c.lives ? 1 : 0) << c.x << "," << c.y << " angle " << c.angle;
        }
    }
}

TEST(Removal, MovesTheLastRecordInAndUpdatesItInTheSameCall)
{
    // Three particles 0, 1, 2 at x = 10, 20, 30; a colour of (1, 0, 0) dies in this update.
    // Every survivor must have moved exactly once (x + 10) and faded exactly once.
    struct {
        bool dies[3];
        std::vector<int> survivors;  // original indices, in pool order afterwards
    } cases[] = {
        {{true, false, false}, {2, 1}},
        {{false, true, false}, {0, 2}},
        {{false, false, true}, {0, 1}},
        {{true, false, true}, {1}},
        {{true, true, false}, {2}},
        {{true, true, true}, {}},
        {{false, false, false}, {0, 1, 2}},
    };
    for (auto &c : cases) {
        clearPool();
        for (int i = 0; i < 3; i++)
            addParticle(10.0f * (i + 1), 100, 0, 1.0, c.dies[i] ? 1 : 100 + i, 0, 0);
        UpdateParticles();
        ASSERT_EQ(active_particles, (int)c.survivors.size());
        for (size_t j = 0; j < c.survivors.size(); j++) {
            int original = c.survivors[j];
            EXPECT_EQ(particles[j].x, 10.0f * (original + 1) + 10.0f) << "slot " << j;
            EXPECT_EQ(particles[j].r, 100 + original - 1) << "slot " << j;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Plotting
// ---------------------------------------------------------------------------------------------

TEST(Draw, PlotsAtThePositionMinusTheOffsetTruncatedTowardZero)
{
    struct {
        float x, y;
        int ox, oy;
        bool plotted;
        int column, row;
    } cases[] = {
        {5.0f, 100.0f, 10, 0, false, 0, 0},   // column -5
        {15.0f, 100.0f, 10, 0, true, 5, 100},
        {9.5f, 100.0f, 10, 0, true, 0, 100},  // -0.5 truncates to column 0
        {100.0f, 0.5f, 0, 1, true, 100, 0},   // -0.5 truncates to row 0
        {100.0f, 0.5f, 0, 2, false, 0, 0},    // row -1
        {319.9f, 239.9f, 0, 0, true, 319, 239},
        {100.0f, 3.0f, 0, -236, true, 100, 239},
        {100.0f, 4.0f, 0, -236, false, 0, 0}, // row 240
        {330.0f, 10.0f, 0, 0, false, 0, 0},   // the bounds are the screen's, not the surface's
        {330.0f, 10.0f, 20, 0, true, 310, 10},
        // No offset: the truncation of the position itself.
        {-0.5f, 100.0f, 0, 0, true, 0, 100},
        {-0.0f, 7.0f, 0, 0, true, 0, 7},
        {1e-40f, 5.0f, 0, 0, true, 0, 5},      // a denormal
        {-1.0f, 100.0f, 0, 0, false, 0, 0},
        {100.0f, -0.99f, 0, 0, true, 100, 0},
        {100.0f, -1.5f, 0, 0, false, 0, 0},
        {1.0f, 2.0f, 0, 0, true, 1, 2},
        {319.99998f, 239.99998f, 0, 0, true, 319, 239},
        {320.0f, 5.0f, 0, 0, false, 0, 0},
        {5.0f, 240.0f, 0, 0, false, 0, 0},
        {255.99998f, 128.5f, 0, 0, true, 255, 128},
        {1e10f, 5.0f, 0, 0, false, 0, 0},
        {5.0f, INFINITY, 0, 0, false, 0, 0},
        {-INFINITY, 5.0f, 0, 0, false, 0, 0},
    };
    Canvas canvas(400, 250);
    for (auto c : cases) {
        clearPool();
        addParticle(c.x, c.y, 0, 0.0, 200, 100, 50);
        canvas.clear();
        DrawParticles(canvas.s, c.ox, c.oy);
        EXPECT_EQ(canvas.lit(), c.plotted ? 1 : 0) << c.x << "," << c.y << " - " << c.ox << "," << c.oy;
        if (c.plotted) {
            EXPECT_EQ(canvas.at(c.column, c.row), canvas.rgb(200, 100, 50))
                << c.x << "," << c.y << " - " << c.ox << "," << c.oy;
        }
    }
}

// The truncation of positions from the bits, binade by binade: the lowest, a middle and the
// highest float of every binade below 320 (and the floats below 1) land on (int)x.
TEST(Draw, PlotsEveryBinadeAtTheTruncationOfItsPosition)
{
    Canvas canvas(400, 250);
    for (Uint32 field = 0; field <= 135; field++) {
        for (Uint32 mantissa : {0u, 1u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
            Uint32 bits = field << 23 | mantissa;
            float x;
            memcpy(&x, &bits, sizeof x);
            if (!(x < 320.0f))
                continue;
            clearPool();
            addParticle(x, 7.0f, 0, 0.0, 200, 100, 50);
            canvas.clear();
            DrawParticles(canvas.s, 0, 0);
            ASSERT_EQ(canvas.lit(), 1) << x;
            EXPECT_EQ(canvas.at((int)x, 7), canvas.rgb(200, 100, 50)) << x;
        }
    }
}

// The floats from 1 up to a bound that share their bits above the 15 lowest (above the 16
// lowest for rows) share their truncation: the first and the last of every such run, on two
// surfaces of different pitches drawn on one after the other.
TEST(Draw, PlotsTheEndsOfEveryRunOfFloatsAtTheirTruncation)
{
    auto floatOf = [](Uint32 bits) {
        float f;
        memcpy(&f, &bits, sizeof f);
        return f;
    };
    for (int width : {400, 320}) {
        Canvas canvas(width, 240);
        auto plot = [&](float x, float y) {
            clearPool();
            addParticle(x, y, 0, 0.0, 200, 100, 50);
            DrawParticles(canvas.s, 0, 0);
            EXPECT_EQ(canvas.at((int)x, (int)y), canvas.rgb(200, 100, 50)) << x << "," << y << " width " << width;
            canvas.unplot((int)x, (int)y);
        };
        for (Uint32 bits = 0x3F800000; bits < 0x43A00000; bits += 0x8000) {   // 1.0f up to 320.0f
            plot(floatOf(bits), 7.5f);
            plot(floatOf(bits + 0x7FFF), 239.5f);
        }
        for (Uint32 bits = 0x3F800000; bits < 0x43700000; bits += 0x10000) {  // 1.0f up to 240.0f
            plot(0.5f, floatOf(bits));
            plot(319.5f, floatOf(bits + 0xFFFF));
        }
        EXPECT_EQ(canvas.lit(), 0) << "a pixel plotted elsewhere, width " << width;
    }
}

TEST(Draw, WritesTheMappedColourAndTheLaterParticleWinsAPixel)
{
    Canvas canvas;
    clearPool();
    addParticle(40, 50, 0, 0.0, 255, 0, 0);
    addParticle(40.7f, 50.2f, 0, 0.0, 0, 255, 0);
    addParticle(41, 50, 0, 0.0, 16, 32, 200);
    addParticle(42, 50, 0, 0.0, 0, 255, 0);     // a colour again after another
    addParticle(43, 50, 0, 0.0, 0, 255, 0);
    addParticle(44, 50, 0, 0.0, 0, 255, 1);     // one component apart
    DrawParticles(canvas.s, 0, 0);
    EXPECT_EQ(canvas.at(40, 50), canvas.rgb(0, 255, 0));
    EXPECT_EQ(canvas.at(41, 50), canvas.rgb(16, 32, 200));
    EXPECT_EQ(canvas.at(42, 50), canvas.rgb(0, 255, 0));
    EXPECT_EQ(canvas.at(43, 50), canvas.rgb(0, 255, 0));
    EXPECT_EQ(canvas.at(44, 50), canvas.rgb(0, 255, 1));
    EXPECT_EQ(canvas.lit(), 5);
    EXPECT_EQ(lockCalls, 1) << "one lock for the whole pool";
    EXPECT_EQ(unlockCalls, 1);
}

TEST(Draw, DrawsNothingWhenTheSurfaceCannotBeLocked)
{
    Canvas canvas;
    clearPool();
    addParticle(40, 50, 0, 0.0, 255, 255, 255);
    failLocks = true;
    DrawParticles(canvas.s, 0, 0);
    failLocks = false;
    EXPECT_EQ(lockCalls, 1);
    EXPECT_EQ(unlockCalls, 0) << "a lock that failed is not undone";
    EXPECT_EQ(canvas.lit(), 0);
    EXPECT_EQ(active_particles, 1);
}
