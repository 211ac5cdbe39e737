// particle.cpp — explosions of single-pixel particles: created, moved and faded, plotted.
//
// The pool is one fixed array; the live particles are entries 0..active_particles-1. A particle
// flies straight out at its angle and speed, loses one step of each colour component per update
// and dies when it is black or leaves the 320x240 screen; the last record fills its hole.

#include "game.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

ParticleRecord particles[MAX_PARTICLES];
int active_particles;

#if defined(__mips_soft_float) || defined(__SOFTFP__) || defined(__riscv_float_abi_soft)
bool particlesOnBits = true;
#else
bool particlesOnBits = false;
#endif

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

static StepTable makeStepTable()
{
    StepTable table;
    for (int angle = 0; angle < 360; angle++) {
        table.cosine[angle] = cos(angle * k);
        table.sine[angle] = sin(angle * -k);
    }
    return table;
}

// Made when the program starts, not in the frame of the first explosion: where floating point
// is done in software, the 720 calls of cos and sin take about as long as a whole play frame.
static const StepTable stepFactors = makeStepTable();

// A step on a float's bits. Within one binade [2^e, 2^(e+1)) the positive floats are the
// multiples of one ulp u, and their bit patterns count those multiples; the doubles there are the
// multiples of g = u / 2^29. A position f of the binade sits on both grids, an even number of g
// from 0. So when the exact sum f + step lies in the binade too, rounding it to double gives f
// plus the step rounded to g, and rounding that to float moves f by a whole number of ulps that
// depends only on the step, the binade and, for a tie, whether f's last mantissa bit is odd: an
// integer addition on the bits. A sum that leaves the binade for the one above or below is the
// same with that binade's grids (2g and 2u, or g/2 and u/2): a count of its ulps made from f's
// mantissa and the step rounded to them. Each result says by its own range whether the exact sum
// lay where its grids hold: a result inside its binade, above the binade's lowest float, can
// only come from such a sum, so every other result is made again the long way.
//
// The step is kept as a fixed-point number of 2^-54 pixels (its floor, and whether anything lay
// below that), from which the counts of a binade are made, once per binade the position enters.
// With the counts come two ranges of the positions' bits, one whose steps stay within the
// binade and one whose steps cross its edge and show it, both cut where a result would leave
// the screen: the update's common case tests a position against them and needs no bounds test.
// The long way is integer arithmetic too where it fits: the position widened to the same units,
// the exact sum rounded to the double grid of its binade and then to the float grid, each to
// nearest with ties to even, as the two conversions of the expression round. Binades from 1 to
// 512 and sums of 1 or more fit; elsewhere (the screen's first pixel, a step of 32 pixels or
// more, a record written elsewhere) the expression itself is evaluated.
struct BitStep {
    Uint32 fastFrom;   // the positions' bits b with b - fastFrom < fastSpan step by fastDelta ulps,
    Uint32 fastSpan;   // stay inside the binade above its lowest float and on the screen; 0 for none
    Sint32 fastDelta;
    Sint32 delta[2];   // within the binade: the step in ulps for an even and an odd last bit
    Sint32 across;     // a step up (fixed >= 0), to the binade above: the step rounded to its
                       // doubles, in ulps, floored; a step down, to the binade below: the step
                       // rounded to its doubles, then to its ulps
    Uint32 low;        // the bits of the lowest float of the binade these hold for; 0 for none
    Uint32 crossFrom;  // the positions' bits b with b - crossFrom < crossSpan step across the
    Uint32 crossSpan;  // binade's edge with a result that shows it, on the screen; 0 for none
    Uint8 sticky;      // 1 when step * 2^54 is not a whole number
    Uint8 usable;      // 1 when fixed and sticky hold the step (under 32 pixels in size)
    Uint8 upExact;     // 1 when `across` is the step up rounded to the doubles above with no fraction
    Uint8 vertical;    // 1 for the step of y, whose results stay below 240, else of x (320)
    Sint64 fixed;      // floor(step * 2^54)
};

// The two steps of a particle, cos(angle * k) * speed * 10.0 and sin(angle * -k) * speed * 10.0,
// kept for each slot of the pool with the angle and the speed's bits they were made of, and
// the bit steps made from them. Without a
// floating-point unit every multiplication and addition is a call of the software floating
// point, and a particle's steps are the same bits every frame; a record whose angle or speed is
// not what its slot's steps were made of (a new explosion, a record moved into a hole, one
// written elsewhere) gets them made afresh, with the very same expression, and forgets its bit
// steps, so the positions come out bit for bit as if they were made every frame.
struct ParticleSteps {
    double x, y;
    Uint64 speedBits;
    int angle;
    BitStep onX, onY;
};
static ParticleSteps steps[MAX_PARTICLES];

// The slots below this one have been made or marked as never made, with an angle of -1 that no
// record of the table's angles has: a zeroed slot would pass for the steps of angle 0 and speed
// 0.0, which they are not (the vertical one is -0.0). Marked as the pool first grows into them,
// so the slots that are never used are never touched.
static int stepsMarked;

static void markSteps(int n)
{
    for (; stepsMarked < n; stepsMarked++)
        steps[stepsMarked].angle = -1;
}

// A double's bits.
static inline Uint64 doubleBits(double d)
{
    Uint64 b;
    memcpy(&b, &d, sizeof b);
    return b;
}

// A fresh bit step for step: its fixed-point form where the step is under 32 pixels in size,
// no binade's counts yet.
static void makeBitStep(double step, bool vertical, BitStep &s)
{
    s.vertical = vertical;
    // No binade's counts yet: a low of 0 with steps that leave any binade.
    s.low = 0;
    s.delta[0] = s.delta[1] = 0x40000000;
    s.fastFrom = s.fastSpan = 0;
    s.fastDelta = 0;
    s.crossFrom = s.crossSpan = 0;
    s.usable = 0;
    const Uint64 b = doubleBits(step);
    const int exponent = (int)(b >> 52 & 0x7FF);
    Uint64 mantissa = b & 0xFFFFFFFFFFFFFull, magnitude;
    int sticky;
    if (exponent >= 1023 + 5)      // 32 or more, infinities, NaNs
        return;
    if (exponent == 0) {           // zeros and denormals: below one unit
        magnitude = 0;
        sticky = mantissa != 0;
    } else {
        mantissa |= 1ull << 52;
        const int shift = exponent - 1075 + 54;   // step * 2^54 = mantissa * 2^shift
        if (shift >= 0) {
            magnitude = mantissa << shift;
            sticky = 0;
        } else if (shift > -64) {
            magnitude = mantissa >> -shift;
            sticky = (mantissa & ((1ull << -shift) - 1)) != 0;
        } else {
            magnitude = 0;
            sticky = 1;
        }
    }
    s.fixed = b >> 63 ? -(Sint64)magnitude - sticky : (Sint64)magnitude;
    s.sticky = (Uint8)sticky;
    s.usable = 1;
}

// The bits of 320.0f and 240.0f, the screen's bounds: below them as unsigned numbers lie the
// floats from +0 up to the bound.
static const Uint32 rightBits = 0x43A00000, bottomBits = 0x43700000;

// A slot's steps made of its record, with the very expressions of the movement. Out of line:
// a particle needs it once.
static __attribute__((noinline)) void makeSteps(ParticleSteps &s, const ParticleRecord &p)
{
    s.x = stepFactors.cosine[p.angle] * p.speed * 10.0;
    s.y = stepFactors.sine[p.angle] * p.speed * 10.0;
    s.speedBits = doubleBits(p.speed);
    s.angle = p.angle;
    makeBitStep(s.x, false, s.onX);
    makeBitStep(s.y, true, s.onY);
}

// Whether a slot's steps were made of this record: one test of all three words, where a
// difference in any of them leaves a bit set.
static inline bool stepsAreOf(const ParticleSteps &s, const ParticleRecord &p)
{
    const Uint64 speed = doubleBits(p.speed);
    const Uint32 differ = ((Uint32)s.angle ^ (Uint32)p.angle) |
                          ((Uint32)s.speedBits ^ (Uint32)speed) |
                          ((Uint32)(s.speedBits >> 32) ^ (Uint32)(speed >> 32));
    return differ == 0;
}

// A slot's steps, made afresh when its record is not the one they were made of.
static inline void stepsOf(ParticleSteps &s, const ParticleRecord &p)
{
    if (!stepsAreOf(s, p))
        makeSteps(s, p);
}

// The bits of a float, and the float of some bits.
static inline Uint32 floatBits(float f)
{
    Uint32 b;
    memcpy(&b, &f, sizeof b);
    return b;
}

static inline float bitsFloat(Uint32 b)
{
    float f;
    memcpy(&f, &b, sizeof f);
    return f;
}

// value + a sticky part below its last unit, rounded to a multiple of 2^k units (k >= 1), to
// nearest with ties to even, as a count of those multiples. Signed values round on their floor.
template <typename Number> static inline Number roundedTo(Number value, int k, bool sticky)
{
    const Number count = value >> k, rest = value & (((Number)1 << k) - 1), half = (Number)1 << (k - 1);
    return count + (rest > half || (rest == half && (sticky || (count & 1))));
}

// The same for 1 <= k <= 31, the rest compared in 32 bits: the counts of a binade round by
// 1 to 11 bits, and 64-bit comparisons are several instructions each on a 32-bit machine.
static inline Sint64 roundedBySmall(Sint64 value, int k, bool sticky)
{
    const Sint64 count = value >> k;
    const Uint32 rest = (Uint32)value & ((1u << k) - 1), half = 1u << (k - 1);
    return count + (rest > half || (rest == half && (sticky || (count & 1))));
}

// The bits of (float)(step + (double)position), with position's bits b, in fixed point; false
// where the position is not from 1 up to 480, the step not usable or the sum below 1.
static inline bool fixedSum(Uint32 b, const BitStep &s, Uint32 &result)
{
    if (!s.usable || b < 0x3F800000 || b >= 0x43F00000)
        return false;
    const int exponent = (int)(b >> 23) - 127;   // 0..8
    const Sint64 position = (Sint64)((b & 0x7FFFFF) | 0x800000) << (exponent + 31);
    const Sint64 sum = position + s.fixed;        // below 2^63: 480 + 32 pixels at most
    if (sum < (Sint64)1 << 54)
        return false;
    const Uint64 exact = (Uint64)sum;
    const int top = 63 - __builtin_clzll(exact);  // the sum lies in [2^top, 2^(top+1)) units
    // To the double grid, 2^(top-52) units, then to the float grid, 2^(top-23) units; a sum
    // rounded up to 2^(top+1) stays there.
    const Uint64 rounded = roundedTo(exact, top - 52, s.sticky) << (top - 52);
    const Uint64 single = roundedTo(rounded, top - 23, false) << (top - 23);
    const int binade = single >> (top + 1) ? top + 1 : top;
    result = (Uint32)(binade - 54 + 127) << 23 | ((Uint32)(single >> (binade - 23)) & 0x7FFFFF);
    return true;
}

// The positions of the binade of s's counts (its low, its deltas and `across` made) whose step
// crosses the binade's edge, as one range of bits: those where the long way's step within the
// binade fails, its step across gives a result that shows the exact sum lay there (crossed),
// and that result is on the screen. With m the mantissa and its leading bit (b = low + m - 2^23),
// a step up makes the count (m + across + 1) >> 1 of ulps above (where `across` has a fraction:
// no tie), the result low + count; a step down the count 2m + across of ulps below, the result
// low - 2^24 + 2m + across. Both grow with m, so each condition is a bound on m.
static void crossingOfBinade(Sint32 bound, BitStep &s)
{
    // 32-bit numbers suffice: `across` is below 2^29 in size, the rest below 2^27.
    s.crossFrom = s.crossSpan = 0;
    const Sint32 a = s.across, fromLow = bound - (Sint32)s.low, one = 1 << 23;
    Sint32 from = one, to = 2 * one - 1;   // the mantissas, both included
    auto atLeast = [&](Sint32 m) { from = m > from ? m : from; };
    auto atMost = [&](Sint32 m) { to = m < to ? m : to; };
    if (s.fixed >= 0) {
        if (s.upExact)
            return;
        // The step within fails where m - 2^23 + delta reaches 2^23 for either delta.
        atLeast(2 * one - (s.delta[0] < s.delta[1] ? s.delta[0] : s.delta[1]));
        atLeast(2 * one + 1 - a);        // a count above 2^23
        atMost(4 * one - 2 - a);         // and below 2^24
        atMost(2 * fromLow - 2 - a);     // a result below the bound
    } else {
        // The step within fails where m - 2^23 + delta stays at 0 or below for either delta.
        atMost(one - (s.delta[0] < s.delta[1] ? s.delta[1] : s.delta[0]));
        atLeast((one + 2 - a) >> 1);                // a count above 2^23
        atMost((2 * one - 1 - a) >> 1);             // and below 2^24
        atMost((fromLow - 1 + 2 * one - a) >> 1);   // a result below the bound
    }
    if (from <= to) {
        s.crossFrom = s.low + (Uint32)(from - one);
        s.crossSpan = (Uint32)(to - from + 1);
    }
}

// The counts of the binade whose lowest float has the exponent field `field` (127..135, the
// binades from 1 to 512): its ulp is 2^(field-96) units, its double grid 2^(field-125).
static void countsOfBinade(Uint32 field, BitStep &s)
{
    const int g = (int)field - 125;
    const Uint32 half = 1u << 28, below = (1u << 29) - 1;
    // Within: the step in doubles of the binade, then in its ulps; a tie goes to an even result.
    // The counts in ulps are below 2^31 in size (a step under 32 pixels), the rests 29 bits.
    const Sint64 inG = roundedBySmall(s.fixed, g, s.sticky);
    const Sint32 m = (Sint32)(inG >> 29);
    const Uint32 rest = (Uint32)inG & below;
    if (rest != half) {
        s.delta[0] = s.delta[1] = (Sint32)(m + (rest > half));
    } else {
        s.delta[0] = (Sint32)(m + (m & 1));
        s.delta[1] = (Sint32)(m + 1 - (m & 1));
    }
    if (s.fixed >= 0) {
        // Above: the step in the doubles there (2g), in this binade's ulps with the fraction apart.
        const Sint64 in2G = roundedBySmall(s.fixed, g + 1, s.sticky);
        s.across = (Sint32)(in2G >> 28);
        s.upExact = ((Uint32)in2G & (half - 1)) == 0;
    } else {
        // Below: the step in the doubles there (g/2), then in that binade's ulps (u/2).
        const Sint64 inHalfG = roundedBySmall(s.fixed, g - 1, s.sticky);
        const Sint32 e = (Sint32)(inHalfG >> 29);
        const Uint32 restBelow = (Uint32)inHalfG & below;
        s.across = (Sint32)(e + (restBelow > half || (restBelow == half && (e & 1))));
        s.upExact = 0;
    }
    s.low = field << 23;
    const Uint32 bound = s.vertical ? bottomBits : rightBits;
    // The positions whose step stays inside the binade, above its lowest float, as one range of
    // bits: with delta d, b from low + max(0, 1 - d) up to low + 2^23 - max(0, d). A step that
    // ties (two deltas) has no range and goes the long way, where the last bit picks its delta.
    s.fastFrom = s.fastSpan = 0;
    s.fastDelta = s.delta[0];
    const Sint32 d = s.delta[0];
    if (s.delta[0] == s.delta[1] && d > -0x800000 && d < 0x800000) {
        s.fastFrom = s.low + (Uint32)(d < 1 ? 1 - d : 0);
        s.fastSpan = (Uint32)(0x800000 - (d < 1 ? 1 - d : d));
        // The range ends where its results would reach the screen's bound, so that a position
        // in it is known to stay on the screen; the positions past that go the long way. In
        // 32-bit numbers: the range ends below 2^31 (the binades up to 512).
        const Sint32 over = (Sint32)(s.fastFrom + s.fastSpan) + d - (Sint32)bound;
        if (over > 0)
            s.fastSpan = (Uint32)over >= s.fastSpan ? 0 : s.fastSpan - (Uint32)over;
    }
    crossingOfBinade((Sint32)bound, s);
}

// The bits of the step's result from the position with bits b, b in the binade of s's counts,
// where the result leaves that binade for the one above or below; false where the result does
// not show that the exact sum lay there.
static inline bool crossed(Uint32 b, const BitStep &s, Uint32 &result)
{
    const Sint32 mantissa = (Sint32)((b & 0x7FFFFF) | 0x800000);
    Sint32 count;
    Uint32 field = b >> 23;
    if (s.fixed >= 0) {
        // In ulps of the binade above: half of mantissa + up, the fraction and a tie deciding.
        const Sint32 n = mantissa + s.across;
        count = n >> 1;
        if ((n & 1) && (!s.upExact || (count & 1)))
            count++;
        field++;
    } else {
        // In ulps of the binade below: twice the mantissa, plus the step there.
        count = 2 * mantissa + s.across;
        field--;
    }
    if (count <= 0x800000 || count >= 0x1000000)
        return false;
    result = field << 23 | ((Uint32)count & 0x7FFFFF);
    return true;
}

// The long way of a step from the position with bits b: the counts of its binade made first
// where they are missing, then the step across a binade's edge, else a fixed-point sum where it
// fits, else the expression itself. Out of line: the step within a binade is the common case,
// and this keeps it small.
static __attribute__((noinline)) float movedTheLongerWay(Uint32 b, const double &step, BitStep &s)
{
    Uint32 next;
    if (s.usable && b - 0x3F800000 < 0x04800000) {   // 1 <= f < 512
        if (b - s.low >= 0x800000)
            countsOfBinade(b >> 23, s);
        // Within the binade, above its lowest float: the delta of the last bit (a tie lands here).
        next = b + (Uint32)s.delta[b & 1];
        if (next - s.low - 1 < 0x7FFFFF)
            return bitsFloat(next);
        if (crossed(b, s, next) || fixedSum(b, s, next))
            return bitsFloat(next);
    }
    return (float)(step + (double)bitsFloat(b));
}

// The first part of the long way, for a position in the binade of the counts (the step of a
// tie, or one across the binade's edge): no calls, so it saves no registers; everything else
// goes on to the rest of the long way, with the same result as if it had gone there at once.
static __attribute__((noinline)) float movedTheLongWay(Uint32 b, const double &step, BitStep &s)
{
    Uint32 next;
    // A low that is not 0 says the counts of its binade are made (1 to 512, a usable step).
    if (s.low != 0 && b - s.low < 0x800000) {
        next = b + (Uint32)s.delta[b & 1];
        if (next - s.low - 1 < 0x7FFFFF || crossed(b, s, next))
            return bitsFloat(next);
    }
    return movedTheLongerWay(b, step, s);
}

// The bits of the step's result from the position with bits b where b lies in one of the
// ranges of s (within the binade or across its edge), as the long way would make them; false
// where it lies in neither.
static inline bool steppedOnRanges(Uint32 b, const BitStep &s, Uint32 &next)
{
    if (__builtin_expect(b - s.fastFrom < s.fastSpan, 1)) {
        next = b + (Uint32)s.fastDelta;
        return true;
    }
    if (b - s.crossFrom < s.crossSpan) {
        // low + count, with low = b - m and m the mantissa without its leading bit.
        const Uint32 m = b & 0x7FFFFF;
        next = s.fixed >= 0 ? b - m + ((m + (Uint32)s.across + 0x800001) >> 1) : b + m + (Uint32)s.across;
        return true;
    }
    return false;
}

// (float)(step + (double)position): within the binade of the slot's counts by one integer
// addition on the bits, else the long way.
static inline float moved(float position, const double &step, BitStep &s)
{
    // The position in the range whose results stay inside the binade of the counts: one
    // subtraction, one comparison and one addition.
    const Uint32 b = floatBits(position);
    if (b - s.fastFrom < s.fastSpan)
        return bitsFloat(b + (Uint32)s.fastDelta);
    return movedTheLongWay(b, step, s);
}

// The record's colour, its three components and the padding byte after them, as one word: the
// components are its bytes in memory order, whatever the machine's byte order.
static_assert(offsetof(ParticleRecord, g) == offsetof(ParticleRecord, r) + 1 &&
                  offsetof(ParticleRecord, b) == offsetof(ParticleRecord, r) + 2 &&
                  offsetof(ParticleRecord, r) + 4 <= sizeof(ParticleRecord),
              "the colour and one byte after it lie in the record");
static const Uint32 colourBytes = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0x00FFFFFFu : 0xFFFFFF00u;

static inline Uint32 colourWord(const ParticleRecord &p)
{
    Uint32 w;
    memcpy(&w, reinterpret_cast<const unsigned char *>(&p) + offsetof(ParticleRecord, r), sizeof w);
    return w;
}

// The colour bytes of a colour word, the padding byte shifted out rather than masked: one
// instruction and no constant. The byte left 0 tells it from 0xFFFFFFFF.
static inline Uint32 colourOnly(Uint32 w)
{
    return SDL_BYTEORDER == SDL_LIL_ENDIAN ? w << 8 : w >> 8;
}

// Fades a moved particle, each component that is not 0 down by 1, and tells whether a
// component is left. The three components go down in one word, each by the top bit of its
// "not 0" test shifted down, so no borrow crosses from one to the next and the padding byte
// keeps its value.
static inline bool fadesAndHasColour(ParticleRecord &p)
{
    const Uint32 low7 = colourBytes & 0x7F7F7F7Fu, top = colourBytes & 0x80808080u;
    Uint32 w = colourWord(p);
    w -= ((((w & low7) + low7) | w) & top) >> 7;
    memcpy(reinterpret_cast<unsigned char *>(&p) + offsetof(ParticleRecord, r), &w, sizeof w);
    return colourOnly(w) != 0;
}

// Fades a moved particle and tells whether it lives: a component left, 0 <= x < 320 and
// 0 <= y < 240. The bounds are compared on the positions' bits (they are always finite): below
// the bound's bits as an unsigned number, or -0.
static inline bool fadesAndLives(ParticleRecord &p)
{
    const Uint32 bx = floatBits(p.x), by = floatBits(p.y), minusZero = 0x80000000;
    return fadesAndHasColour(p) && (bx < rightBits || bx == minusZero) && (by < bottomBits || by == minusZero);
}

// The update's loop, compiled once for each way of moving, so that neither pays for the other.
template <bool OnBits> static void updateAll(int n)
{
    // end is one past the last record; the loop compares for equality, one instruction.
    ParticleRecord *p = particles, *end = particles + n;
    ParticleSteps *s = steps;
    while (p != end) {
        bool lives;
        if constexpr (OnBits) {
            // The common case: the slot's steps are the record's, and both positions lie in
            // the ranges of their counts (within the binade or across its edge), whose results
            // stay on the screen; only the colour is left to test.
            const Uint32 bx = floatBits(p->x), by = floatBits(p->y);
            Uint32 nextX, nextY;
            if (__builtin_expect(stepsAreOf(*s, *p) && steppedOnRanges(bx, s->onX, nextX) &&
                                     steppedOnRanges(by, s->onY, nextY), 1)) {
                p->x = bitsFloat(nextX);
                p->y = bitsFloat(nextY);
                lives = fadesAndHasColour(*p);
            } else {
                // The sums in the order of the movement's expression: the step plus the old
                // position. The step is passed by reference: only the long way reads it.
                stepsOf(*s, *p);
                p->x = moved(p->x, s->x, s->onX);
                p->y = moved(p->y, s->y, s->onY);
                lives = fadesAndLives(*p);
            }
        } else {
            stepsOf(*s, *p);
            p->x = (float)(s->x + (double)p->x);
            p->y = (float)(s->y + (double)p->y);
            lives = fadesAndLives(*p);
        }
        if (lives) {
            p++;
            s++;
        } else {
            // The last record moves into the hole and is updated now, in this same call.
            end--;
            *p = *end;
            *s = steps[end - particles];
        }
    }
    active_particles = (int)(end - particles);
}

// Moves, fades and culls every live particle once.
void UpdateParticles()
{
    const int n = active_particles;
    if (n <= 0)
        return;
    if (n > stepsMarked)
        markSteps(n);
    if (particlesOnBits)
        updateAll<true>(n);
    else
        updateAll<false>(n);
}

// Plotting with no offset: the column and the row of a position from its bits. From 1 up to
// 512 a float's ulp is at least 2^-15, so its truncation is a function of the bits above its
// 15 lowest, and below 256 of those above its 16 lowest; the floats from 1 up to a screen's
// bound (320.0f and 240.0f have those low bits 0) are one range of such cells, and a table
// gives each cell's pixel as a byte offset: 2 bytes a column, a row's pitch a row. The rest
// (below 1, the off-screen positions) is rare and told apart by comparisons.
static const Uint32 oneBits = 0x3F800000;
static const int columnShift = 15, rowShift = 16;
static const Uint32 columnCells = (rightBits - oneBits) >> columnShift;   // 2112
static const Uint32 rowCells = (bottomBits - oneBits) >> rowShift;        // 1008

// (int)f of the float with bits b, 1 <= f < 512: the significand shifted right by 150 - e.
static inline int truncated(Uint32 b)
{
    return (int)(((b & 0x7FFFFF) | 0x800000) >> (150 - (b >> 23)));
}

struct ColumnOffsets {
    Uint16 of[columnCells];
};

static ColumnOffsets makeColumnOffsets()
{
    ColumnOffsets t;
    for (Uint32 cell = 0; cell < columnCells; cell++)
        t.of[cell] = (Uint16)(2 * truncated(oneBits + (cell << columnShift)));
    return t;
}

static const ColumnOffsets columnOffsets = makeColumnOffsets();   // 4 224 bytes

// The rows' first bytes on one surface's pixels, made again when another surface (or the same
// at another address or pitch) is drawn on.
static unsigned char *rowStarts[rowCells];   // 4 032 bytes (8 064 with 64-bit pointers)
static unsigned char *rowStartsPixels;
static int rowStartsPitch;

static void makeRowStarts(unsigned char *pixels, int pitch)
{
    for (Uint32 cell = 0; cell < rowCells; cell++)
        rowStarts[cell] = pixels + truncated(oneBits + (cell << rowShift)) * pitch;
    rowStartsPixels = pixels;
    rowStartsPitch = pitch;
}

// The cell of a position with bits b among `cells` cells of 2^shift bits from 1.0f; a number
// of `cells` or more where it lies below 1 or at the bound or beyond.
static inline Uint32 cellOf(Uint32 b, int shift)
{
    return (b >> shift) - (oneBits >> shift);
}

// Whether a position with bits b outside the cells' range is still on the screen: -1 < f < 1,
// where it truncates to 0. Off the screen are the rest, NaNs too.
static inline bool truncatesToZero(Uint32 b)
{
    return b < oneBits || b - 0x80000000 < oneBits;
}

// The particle's colour mapped to dest's format as a 16-bit pixel. The particles of one
// explosion share their colour, so the last colour's mapped value is kept for the next
// particle; SDL_MapRGB gives the same value for the same colour.
// Out of line: a colour changes once per explosion, and the plotting loop keeps its registers.
static __attribute__((noinline)) Uint16 mappedAfresh(const ParticleRecord &p, SDL_PixelFormat *format)
{
    return (Uint16)SDL_MapRGB(format, p.r, p.g, p.b);
}

static inline Uint16 mapped(const ParticleRecord &p, SDL_PixelFormat *format, Uint32 &lastColour, Uint16 &lastPixel)
{
    const Uint32 colour = colourOnly(colourWord(p));
    if (colour != lastColour) {
        lastPixel = mappedAfresh(p, format);
        lastColour = colour;
    }
    return lastPixel;
}

// Plots every live particle as one 16-bit pixel of dest, offset by (ox, oy). The bounds are
// the 320x240 screen's; nothing is drawn when the surface cannot be locked.
void DrawParticles(SDL_Surface *dest, int ox, int oy)
{
    if (SDL_LockSurface(dest) != 0)
        return;
    Uint16 *base = (Uint16 *)dest->pixels;
    const int stride = dest->pitch / 2;
    Uint32 lastColour = 0xFFFFFFFF;   // no colour's: colourOnly leaves one byte 0
    Uint16 lastPixel = 0;
    const ParticleRecord *p = particles, *end = particles + active_particles;
    if (particlesOnBits && ox == 0 && oy == 0) {
        // With no offset, x - 0.0f is x itself, and its truncation comes from its bits: no
        // software floating point per particle on a machine without a floating-point unit.
        unsigned char *bytes = (unsigned char *)base;
        if (rowStartsPixels != bytes || rowStartsPitch != 2 * stride)
            makeRowStarts(bytes, 2 * stride);
        for (; p != end; p++) {
            const Uint32 bx = floatBits(p->x), by = floatBits(p->y);
            const Uint32 columnCell = cellOf(bx, columnShift), rowCell = cellOf(by, rowShift);
            Uint32 column;
            if (columnCell < columnCells)
                column = columnOffsets.of[columnCell];
            else if (truncatesToZero(bx))
                column = 0;
            else
                continue;
            unsigned char *row;
            if (rowCell < rowCells)
                row = rowStarts[rowCell];
            else if (truncatesToZero(by))
                row = bytes;
            else
                continue;
            *(Uint16 *)(row + column) = mapped(*p, dest->format, lastColour, lastPixel);
        }
    } else {
        const float fox = (float)ox, foy = (float)oy;
        for (; p < end; p++) {
            const int column = (int)(p->x - fox), row = (int)(p->y - foy);
            if (column < 0 || column >= 320 || row < 0 || row >= 240)
                continue;
            base[row * stride + column] = mapped(*p, dest->format, lastColour, lastPixel);
        }
    }
    SDL_UnlockSurface(dest);
}
