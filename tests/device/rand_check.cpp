// rand_check.cpp — prints the C library's rand() and random() sequences, for comparing the
// device program's (libpaxrt's, linked ahead of musl's) with the build machine's glibc (the
// device stage runs it on both and wants the same output).
//
// First the unseeded sequence, the one the game draws its levels from, then the sequences of
// seeds at the edges of the generator's seeding arithmetic.

#include <cstdio>
#include <cstdlib>

namespace {

const int UNSEEDED_DRAWS = 20000;
const int SEEDED_DRAWS = 1000;

// Prints COUNT draws of rand() as lines "LABEL INDEX VALUE".
void printRand(const char *label, int count)
{
    for (int i = 0; i < count; i++)
        printf("%s %d %d\n", label, i, rand());
}

// Prints COUNT draws of random() as lines "LABEL INDEX VALUE".
void printRandom(const char *label, int count)
{
    for (int i = 0; i < count; i++)
        printf("%s %d %ld\n", label, i, random());
}

} // namespace

int main()
{
    printRand("unseeded", UNSEEDED_DRAWS);
    const unsigned seeds[] = {0, 1, 2, 42, 16807, 127773, 0x7fffffffu, 0x80000000u, 0xffffffffu, 123456789u};
    for (unsigned seed : seeds) {
        char label[32];
        srand(seed);
        snprintf(label, sizeof label, "srand(%u)", seed);
        printRand(label, SEEDED_DRAWS);
        srandom(seed);
        snprintf(label, sizeof label, "srandom(%u)", seed);
        printRandom(label, SEEDED_DRAWS);
    }
    return 0;
}
