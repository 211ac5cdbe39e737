// softfp_check.cpp — prints the results of floating-point operations as bit patterns, for
// comparing the device's software floating point with the build machine's hardware
// (the device stage runs it on both and wants the same output).
//
// Operands are drawn from the bit patterns of a fixed generator, so that they cover every
// exponent, subnormals, zeros, infinities and NaNs, plus ordinary values of the game's range.
// A NaN result prints as "nan": the machines encode NaNs differently (MIPS's quiet bit is the
// x86's signalling one), and no value of the game is ever a NaN.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

uint64_t state = 0x9e3779b97f4a7c15ull;

// The next 64 random bits (xorshift64*).
uint64_t next()
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1dull;
}

// A double from raw bits, or every fourth one from the game's ordinary range.
double randomDouble()
{
    uint64_t r = next();
    if (r % 4 == 0)
        return (double)(int64_t)(next() % 2000001) / 1000.0 - 1000.0;
    double d;
    memcpy(&d, &r, sizeof d);
    return d;
}

// A float from raw bits, or every fourth one from the game's ordinary range.
float randomFloat()
{
    uint64_t r = next();
    if (r % 4 == 0)
        return (float)(int)(next() % 64001) / 100.0f - 320.0f;
    uint32_t u = (uint32_t)r;
    float f;
    memcpy(&f, &u, sizeof f);
    return f;
}

// Prints a double's bits, or "nan".
void put(double d)
{
    if (std::isnan(d)) {
        printf(" nan");
        return;
    }
    uint64_t u;
    memcpy(&u, &d, sizeof u);
    printf(" %016llx", (unsigned long long)u);
}

// Prints a float's bits, or "nan".
void putf(float f)
{
    if (std::isnan(f)) {
        printf(" nan");
        return;
    }
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    printf(" %08x", (unsigned)u);
}

// A double converted to int where that is defined (C leaves the rest undefined).
long long toInt(double d)
{
    return d > -2147483648.0 && d < 2147483648.0 ? (long long)(int)d : 0;
}

} // namespace

int main()
{
    for (int i = 0; i < 200000; i++) {
        volatile double a = randomDouble(), b = randomDouble();
        volatile float x = randomFloat(), y = randomFloat();
        volatile int n = (int)next();
        printf("d");
        put(a + b), put(a - b), put(a * b), put(a / b), put((double)(float)a);
        printf(" %d%d%d", a < b, a == b, a <= b);
        printf(" %lld", toInt(a));
        printf(" f");
        putf(x + y), putf(x - y), putf(x * y), putf(x / y), put((double)x);
        printf(" %d%d", x < y, x == y);
        printf(" i");
        put((double)n), putf((float)n), put((double)(unsigned)n), put((double)((long long)n << 20));
        printf("\n");
    }
    return 0;
}
