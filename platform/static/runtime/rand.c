/* rand.c — the C library's random numbers as the desktop's C library draws them.
 *
 * The game's levels, henchmen and explosions come from rand(), and its traces count those
 * calls: the console must draw the very same sequence as the desktop, or it plays other
 * levels. The desktop's C library (glibc) draws rand() and random() from one additive
 * feedback generator over 31 words, r[i] = r[i-3] + r[i-31] (mod 2^32), handing out r[i] >> 1;
 * srand() and srandom() seed it with 16807 * r[i-1] mod (2^31 - 1) and throw the first 310
 * results away. An unseeded program draws as if seeded with 1. musl's own rand() is another
 * generator, so the device runtime replaces rand, srand, random and srandom with this one.
 *
 * One state serves all threads, behind a lock, as in the desktop's library.
 *
 * PAX_RAND_NAME lets a test build these under other names beside the build machine's own.
 */
#include <pthread.h>
#include <stdint.h>

#ifndef PAX_RAND_NAME
#define PAX_RAND_NAME(name) name
#endif

#define DEGREE 31
#define SEPARATION 3

static int32_t state[DEGREE];
static int front, rear;        /* r[i-3] and r[i-31] are state[front] and state[rear] */
static int seeded;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* One step: the sum of the two taps replaces the front one; the result drops its low bit. */
static int32_t step(void)
{
    uint32_t sum = (uint32_t)state[front] + (uint32_t)state[rear];
    state[front] = (int32_t)sum;
    front = front + 1 == DEGREE ? 0 : front + 1;
    rear = rear + 1 == DEGREE ? 0 : rear + 1;
    return (int32_t)(sum >> 1);
}

/* Fills the state from seed (0 counts as 1) and runs past the first 310 results. */
static void seed(unsigned int value)
{
    int32_t word = value == 0 ? 1 : (int32_t)value;
    state[0] = word;
    for (int i = 1; i < DEGREE; i++) {
        /* 16807 * word mod (2^31 - 1) without overflow (Schrage's method). */
        int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        state[i] = word;
    }
    front = SEPARATION;
    rear = 0;
    for (int i = 0; i < DEGREE * 10; i++)
        step();
    seeded = 1;
}

/* Seeds the generator that rand() and random() share. */
void PAX_RAND_NAME(srandom)(unsigned int value)
{
    pthread_mutex_lock(&lock);
    seed(value);
    pthread_mutex_unlock(&lock);
}

/* The next number, 0 to 2^31 - 1. */
long PAX_RAND_NAME(random)(void)
{
    pthread_mutex_lock(&lock);
    if (!seeded)
        seed(1);
    long result = step();
    pthread_mutex_unlock(&lock);
    return result;
}

/* srand is srandom. */
void PAX_RAND_NAME(srand)(unsigned int value)
{
    PAX_RAND_NAME(srandom)(value);
}

/* rand is random. */
int PAX_RAND_NAME(rand)(void)
{
    return (int)PAX_RAND_NAME(random)();
}
