// libm_check.cpp — prints sin and cos as bit patterns, for comparing the device's C library with
// the build machine's (the device stage runs it on both and wants the same output).
//
// First the particles' step factors, computed with the very expressions of particle.cpp, the
// only trigonometry the game does; then a sweep over [-50, 50) in steps of 1/1024 and a few
// arguments up to 1e22, which need the large-argument reduction.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The bits of a double.
static unsigned long long bits(double d)
{
    uint64_t u;
    memcpy(&u, &d, sizeof u);
    return (unsigned long long)u;
}

int main()
{
    static const double k = 0.01745329252;
    for (int angle = 0; angle < 360; angle++)
        printf("step %d %016llx %016llx\n", angle, bits(cos(angle * k)), bits(sin(angle * -k)));
    for (int i = -50 * 1024; i < 50 * 1024; i++) {
        double x = i / 1024.0 + 1.0 / 3.0;
        printf("sweep %016llx %016llx %016llx\n", bits(x), bits(sin(x)), bits(cos(x)));
    }
    for (double x = 1e3; x < 1e23; x *= 7.3)
        printf("large %016llx %016llx %016llx\n", bits(x), bits(sin(x)), bits(cos(x)));
    return 0;
}
