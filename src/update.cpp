// update.cpp — the game logic: title menu, playfield, opponents, levels and the rules of play.
//
// Everything here runs on the game thread, once per frame, and works on the file-scope globals
// declared in game.h. Sections follow the order in which the game was built.

#include "game.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Title menu: the selection moves with up and down, fire starts a game or ends the program.
// ---------------------------------------------------------------------------------------------

int menu_index;
int menu_shake;

// One title frame's logic: quit, fire on a line, the selection every 100 ms, a new jitter.
int UpdateMenu()
{
    static Uint32 keydelay = 0;
    if (CQUIT) {
        GameState = GS_QUIT;
        return 0;
    }
    if (CFIRE) {
        if (menu_index == 0) {
            playBlip();
            GameState = GS_NEW_GAME;
            return 0;
        }
        if (menu_index == 2) {
            playBlip();
            GameState = GS_QUIT;
            return 0;
        }
    }
    Uint32 now = SDL_GetTicks();
    if (keydelay < now) {
        if (CDOWN) {
            menu_index++;
            playBlip();
        } else if (CUP) {
            menu_index--;
            playBlip();
        }
        menu_index = (menu_index + 3) % 3;
        // Re-armed whether or not the selection moved: the keys are sampled every 100 ms.
        keydelay = SDL_GetTicks() + 100;
    }
    menu_shake = rand() % 6 - 3;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Playfield: the 320x240 map of hidden, revealed and track pixels, and the claimed count.
// ---------------------------------------------------------------------------------------------

Uint16 *pixels;
Uint16 colour_hide, colour_reveal, colour_track;
int numPixelFill;
int percent;

// New-game set-up: three lives, level 0, the playfield colours and its pixel memory.
void Init_Game()
{
    lives = 3;
    level = 0;
    colour_hide = (Uint16)SDL_MapRGB(Surf_Reveal->format, 0, 0, 0);
    colour_reveal = (Uint16)SDL_MapRGB(Surf_Reveal->format, 255, 255, 255);
    colour_track = (Uint16)SDL_MapRGB(Surf_Reveal->format, 255, 0, 0);
    pixels = (Uint16 *)Surf_Reveal->pixels;
}

// Writes a pixel of the playfield; the caller passes a pixel inside it.
void put_pixel16(int x, int y, Uint16 colour)
{
    pixels[y * 320 + x] = colour;
}

// Reads a pixel of the playfield; the caller passes a pixel inside it.
Uint16 get_pixel16(int x, int y)
{
    return pixels[y * 320 + x];
}

// 1 when the pixel is track.
int connected(int x, int y)
{
    return get_pixel16(x, y) == colour_track;
}

// Bounded colour test: 1 when (x, y) lies on the playfield and holds `colour`.
// Off the playfield nothing is read.
int colourCheck(int x, int y, Uint16 colour)
{
    if (y < 0 || y > 239)
        return 0;
    if (x < 0 || x > 319)
        return 0;
    return get_pixel16(x, y) == colour;
}

// Credits n pixels and recomputes the claimed percentage; 768 pixels are one percent.
void IncPercent(int n)
{
    numPixelFill += n;
    percent = numPixelFill / 768;
}

// ---------------------------------------------------------------------------------------------
// Trail stack: the player's trail while cutting, the flood fill's work stack during a claim.
// ---------------------------------------------------------------------------------------------

int stack[STACK_SIZE];
int stackPointer;

// Stores (x, y) packed as x * 240 + y; 0 when the stack is full (199999 entries).
int push(int x, int y)
{
    if (stackPointer >= STACK_SIZE - 1)
        return 0;
    stack[++stackPointer] = x * 240 + y;
    return 1;
}

// Takes the top entry into x and y; 0, with x and y untouched, when the stack is empty.
int pop(int &x, int &y)
{
    if (stackPointer <= 0)
        return 0;
    int v = stack[stackPointer--];
    x = v / 240;
    y = v % 240;
    return 1;
}

// Discards every entry.
void emptyStack()
{
    int x, y;
    while (pop(x, y)) {
    }
}

// ---------------------------------------------------------------------------------------------
// Flood fill: repaints one 4-connected region, column by column.
// ---------------------------------------------------------------------------------------------

// The four pixels from p on as one 64-bit word, read with memcpy so that nothing is assumed
// about alignment. Only ever compared for equality, so the byte order does not matter.
static inline Uint64 fourPixels(const Uint16 *p)
{
    Uint64 v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Whether the fill reads the pixels around a run as two aligned 32-bit words, the cheaper way on
// a 32-bit machine (the console), where an unaligned 64-bit word costs four loads; a 64-bit
// machine, and WebAssembly with its 64-bit loads, read one unaligned 64-bit word faster. The
// painted pixels are the same either way.
#if UINTPTR_MAX > 0xFFFFFFFFu || defined(__wasm__)
bool fillInAlignedWords = false;
#else
bool fillInAlignedWords = true;
#endif

// The two pixels from p on as one 32-bit word, p on a 4-byte boundary.
static inline Uint32 twoAlignedPixels(const Uint16 *p)
{
    Uint32 v;
    memcpy(&v, __builtin_assume_aligned(p, 4), sizeof v);
    return v;
}

// Paints the region of oldColour around (x, y) with newColour and returns its size. The fill
// works column by column: for each popped entry it finds the top of the vertical run, paints the
// run downward, and pushes the topmost pixel of every stretch of oldColour beside it. Returns 0
// when the colours are equal or a push is refused.
//
// A claim that turns a side back may fill most of the playfield once more, so the run is walked
// with an index that counts up to 0 at row 240 (one add and one sign test per row), and
// in columns 1 to 317 four pixels around the run's (its left and right neighbours among them)
// are read as two aligned words: while they are the same as in the row where the neighbours
// were last examined, the neighbours hold the same colours, no flag changes and nothing is
// pushed, so the row costs a store, an add, a test and two compares. Columns 0, 318 and 319,
// where the four would reach past the pixel memory, take the plain per-pixel tests.

// Paints down a run from p while the four pixels from p - From (two aligned words) stay as they
// are beside p, and at most to `last`, the column's pixel on row 239; returns the last pixel
// painted. A pointer walk two rows a turn, so that a row costs a store and two loads and
// compares, and the pair one add and one compare with its end.
template <long From> static inline Uint16 *paintRunInWords(Uint16 *p, Uint16 *last, Uint16 newColour)
{
    const Uint32 aroundLeft = twoAlignedPixels(p - From), aroundRight = twoAlignedPixels(p - From + 2);
    auto same = [&](const Uint16 *q) {
        return twoAlignedPixels(q - From) == aroundLeft && twoAlignedPixels(q - From + 2) == aroundRight;
    };
    *p = newColour;
    Uint16 *const pairsEnd = p + 640 * ((last - p) / 640);
    while (p != pairsEnd) {
        if (!same(p + 320))
            return p;
        p[320] = newColour;
        if (!same(p + 640))
            return p + 320;
        p[640] = newColour;
        p += 640;
    }
    if (p != last && same(p + 320)) {
        p += 320;
        *p = newColour;
    }
    return p;
}

template <bool AlignedWords> __attribute__((noinline)) static int fillFromStack(Uint16 newColour, Uint16 oldColour);

int floodFillScanlineStack(int x, int y, Uint16 newColour, Uint16 oldColour)
{
    if (newColour == oldColour)
        return 0;
    emptyStack();
    pixels = (Uint16 *)Surf_Reveal->pixels;
    if (!push(x, y))
        return 0;
    // Rows are 640 bytes, so a column's pixels share their place within a 4-byte word.
    const bool aligned = fillInAlignedWords && ((uintptr_t)pixels & 3) == 0;
    return aligned ? fillFromStack<true>(newColour, oldColour) : fillFromStack<false>(newColour, oldColour);
}

// The fill's loop from the seed on the stack, compiled once for each way of reading a run's
// neighbours, so that neither loop pays for the other's work.
template <bool AlignedWords> static int fillFromStack(Uint16 newColour, Uint16 oldColour)
{
    // The hot loop keeps everything in locals: the field, the colours and the stack top.
    // `end` is one past the last pixel; a pixel index i is used as k = i - 76800, negative inside.
    Uint16 *const end = pixels + 240 * 320;
    const Uint16 oldc = oldColour, newc = newColour;
    int *const st = stack;
    int sp = stackPointer;
    int count = 0;

    while (sp > 0) {
        const unsigned v = (unsigned)st[sp--];
        const int cx = (int)(v / 240u), cy = (int)(v % 240u);
        long k = (long)cy * 320 + cx - 240 * 320;
        if (end[k] == oldc) {
            // Up to the top of the run; row -1 is never read.
            while (k >= 320 - 240 * 320 && end[k - 320] == oldc)
                k -= 320;
        } else {
            // The run starts below an entry whose own pixel is no longer oldColour.
            k += 320;
            if (k >= 0 || end[k] != oldc)
                continue;
        }
        const long first = k;
        const int leftBase = (cx - 1) * 240, rightBase = (cx + 1) * 240;
        bool left = false, right = false;

        if (cx >= 1 && cx <= 317) {
            for (;;) {
                // The neighbours changed colour (or this is the run's first pixel): test them.
                const Uint16 *p = end + k;
                const bool l = p[-1] == oldc, r = p[1] == oldc;
                if ((l && !left) || (r && !right)) {
                    const int row = (int)((k + 240 * 320) / 320);
                    // A neighbouring stretch gets one entry, for its topmost pixel beside the run.
                    if (l && !left) {
                        if (sp >= STACK_SIZE - 1)
                            goto full;
                        st[++sp] = leftBase + row;
                    }
                    if (r && !right) {
                        if (sp >= STACK_SIZE - 1)
                            goto full;
                        st[++sp] = rightBase + row;
                    }
                }
                left = l;
                right = r;
                if constexpr (AlignedWords) {
                    // The four pixels read start on a 4-byte boundary: from the left neighbour,
                    // or from the pixel left of it where the left neighbour is not on one.
                    // Either window holds both neighbours and the run's pixel.
                    // Each window has its own loop, so that its words are read at fixed offsets
                    // from the pointer.
                    Uint16 *const last = end - 320 + cx;
                    k = (((uintptr_t)(p - 1) & 2) ? paintRunInWords<2>(end + k, last, newc)
                                                  : paintRunInWords<1>(end + k, last, newc)) - end + 320;
                } else {
                    const Uint64 around = fourPixels(p - 1);
                    do {
                        end[k] = newc;
                        k += 320;
                    } while (k < 0 && fourPixels(end + k - 1) == around);
                }
                if (k >= 0 || end[k] != oldc)
                    break;
            }
        } else {
            const bool hasLeft = cx > 0, hasRight = cx < 319;
            do {
                end[k] = newc;
                const int row = (int)((k + 240 * 320) / 320);
                if (hasLeft) {
                    const bool old = end[k - 1] == oldc;
                    if (old && !left) {
                        if (sp >= STACK_SIZE - 1)
                            goto full;
                        st[++sp] = leftBase + row;
                    }
                    left = old;
                }
                if (hasRight) {
                    const bool old = end[k + 1] == oldc;
                    if (old && !right) {
                        if (sp >= STACK_SIZE - 1)
                            goto full;
                        st[++sp] = rightBase + row;
                    }
                    right = old;
                }
                k += 320;
            } while (k < 0 && end[k] == oldc);
        }
        count += (int)((k - first) / 320);
        continue;

    full:
        // A push was refused: the pixel in hand is painted (the edge columns have painted it
        // already), the stack keeps what it holds, and the fill reports 0.
        // A claim's fills never get here: each starts on an emptied stack, and a pixel is
        // pushed at most once from each of its two neighbouring columns' runs, so a fill needs
        // at most 1 + 2 x 76800 entries.
        end[k] = newc;
        stackPointer = sp;
        return 0;
    }
    stackPointer = sp;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Area claim: a closed trail keeps the smaller of the two regions beside its last pixel.
// ---------------------------------------------------------------------------------------------

// A claim measures its two sides with a fill of its own, row by row, that reads each pixel of an
// open area about once: the region is the same 4-connected one the column fill paints, so the
// painted pixels and the count are too. Its work stack holds segments, each a run just painted
// (parent row, x1, x2) with the direction dy of the row still to be explored beside it. A popped
// segment's neighbouring row is read from x1 to x2: every stretch of oldColour met there is
// extended left and right as far as it goes and painted, pushed on as a segment in the same
// direction, and, where it reaches past the parent's ends, pushed back toward the parent row for
// those parts alone (the rest of the parent row is the parent itself). Runs are painted two
// pixels a 32-bit word where their pixels pair up on a word boundary.
//
// It also writes down every run it paints, for the claim to repaint later without a search, and
// notes whether any pixel beside the region holds `revealColour`: every pixel next to a painted
// run is read on the way, as a run's end, as a pixel of a segment's row that was not oldColour,
// or as part of a run.
struct FillRecord {
    Uint32 *runs;        // one entry a run: its first pixel's index * 512 + its length - 1
    int numRuns;
    bool touchesReveal;  // a pixel of revealColour borders the painted region
    Uint16 revealColour;
};

// Two pixels stored from p on as one word, p on a 4-byte boundary.
static inline void storeTwoAligned(Uint16 *p, Uint32 v)
{
    memcpy(__builtin_assume_aligned(p, 4), &v, sizeof v);
}

// Whether p is the first pixel of a 32-bit word.
static inline bool startsWord(const Uint16 *p)
{
    return ((uintptr_t)p & 2) == 0;
}

// Paints row's pixels from x rightward while they hold oldc; returns the first x not painted
// (a pixel of another colour, or 320).
static inline int paintRight(Uint16 *row, int x, Uint16 oldc, Uint16 newc)
{
    if (x < 320 && !startsWord(row + x)) {
        if (row[x] != oldc)
            return x;
        row[x++] = newc;
    }
    const Uint32 old2 = oldc * 0x10001u, new2 = newc * 0x10001u;
    Uint16 *p = row + x, *const end = row + 320;
    // Eight pixels a turn while all eight hold oldc, then a pair a turn.
    Uint16 *const eightsEnd = p + ((end - p) & ~7), *const pairsEnd = p + ((end - p) & ~1);
    while (p != eightsEnd && twoAlignedPixels(p) == old2 && twoAlignedPixels(p + 2) == old2 &&
           twoAlignedPixels(p + 4) == old2 && twoAlignedPixels(p + 6) == old2) {
        storeTwoAligned(p, new2);
        storeTwoAligned(p + 2, new2);
        storeTwoAligned(p + 4, new2);
        storeTwoAligned(p + 6, new2);
        p += 8;
    }
    while (p != pairsEnd && twoAlignedPixels(p) == old2) {
        storeTwoAligned(p, new2);
        p += 2;
    }
    // The pair that stopped the walk may start with one more pixel of oldc.
    if (p != end && *p == oldc)
        *p++ = newc;
    return (int)(p - row);
}

// Paints row's pixels from x leftward while they hold oldc; returns the first x not painted
// (a pixel of another colour, or -1).
static inline int paintLeft(Uint16 *row, int x, Uint16 oldc, Uint16 newc)
{
    if (x >= 0 && startsWord(row + x)) {
        if (row[x] != oldc)
            return x;
        row[x--] = newc;
    }
    const Uint32 old2 = oldc * 0x10001u, new2 = newc * 0x10001u;
    // x is now the second pixel of a word, or -1: pairs (x - 1, x) while both lie in the row.
    while (x >= 1 && twoAlignedPixels(row + x - 1) == old2) {
        storeTwoAligned(row + x - 1, new2);
        x -= 2;
    }
    if (x >= 0 && row[x] == oldc)
        row[x--] = newc;
    return x;
}

// A segment as one stack entry: parent row (0..239) and direction in 9 bits, x1 and x2 in 9 each.
static inline int segment(int y, int x1, int x2, int dy)
{
    return (y * 2 + (dy > 0)) << 18 | x1 << 9 | x2;
}

// A painted run is at most 320 pixels and runs of one row are apart by a pixel of another
// colour, so a fill paints at most 160 x 240 runs; each pushes at most three segments (its own
// and two toward its parent row), and the seed two. The stack always has room for them.
static_assert(STACK_SIZE - 1 >= 3 * 160 * 240 + 2, "a claim's measuring fill fits the stack");

// Paints the region of oldColour around (x, y) with newColour, records its runs into rec and
// returns its size; the stack is empty afterwards.
static int measureSide(int x, int y, Uint16 newColour, Uint16 oldColour, FillRecord *rec)
{
    emptyStack();
    pixels = (Uint16 *)Surf_Reveal->pixels;
    Uint16 *const field = pixels;
    const Uint16 oldc = oldColour, newc = newColour, revc = rec->revealColour;
    int *const st = stack;
    int sp = 0, count = 0, numRuns = 0;
    bool touches = false;
    auto pushSegment = [&](int py, int x1, int x2, int dy) {
        if ((unsigned)(py + dy) < 240u)
            st[++sp] = segment(py, x1, x2, dy);
    };
    // The seed's row first, as if below a parent (x, y + 1), and then the row below it.
    pushSegment(y, x, x, 1);
    pushSegment(y + 1, x, x, -1);
    while (sp > 0) {
        const int v = st[sp--];
        const int dy = (v >> 18 & 1) ? 1 : -1, ry = (v >> 19) + dy;
        const int x1 = v >> 9 & 511, x2 = v & 511;
        Uint16 *const row = field + ry * 320;
        int cx = paintLeft(row, x1, oldc, newc), l;
        if (cx >= 0)
            touches |= row[cx] == revc;
        if (cx == x1)
            goto skip;
        l = cx + 1;
        if (l < x1)
            pushSegment(ry, l, x1 - 1, -dy);
        cx = x1 + 1;
        do {
            cx = paintRight(row, cx, oldc, newc);
            if (cx < 320)
                touches |= row[cx] == revc;
            pushSegment(ry, l, cx - 1, dy);
            if (cx > x2 + 1)
                pushSegment(ry, x2 + 1, cx - 1, -dy);
            count += cx - l;
            rec->runs[numRuns++] = (Uint32)(ry * 320 + l) * 512 + (Uint32)(cx - l - 1);
        skip:
            for (cx++; cx <= x2 && row[cx] != oldc; cx++)
                touches |= row[cx] == revc;
            l = cx;
        } while (cx <= x2);
    }
    stackPointer = 0;
    rec->numRuns = numRuns;
    rec->touchesReveal = touches;
    return count;
}

// The runs of a claim's two sides: they paint disjoint pixels, so together at most one a pixel.
static Uint32 claimRuns[240 * 320];

// Paints every pixel of the recorded runs with colour, two a word where they pair up.
static void repaintRuns(const FillRecord &side, Uint16 colour)
{
    Uint16 *const field = pixels;
    const Uint32 colour2 = colour * 0x10001u;
    for (int i = 0; i < side.numRuns; i++) {
        const Uint32 run = side.runs[i];
        Uint16 *p = field + (run >> 9), *const end = p + (run & 511) + 1;
        if (!startsWord(p))
            *p++ = colour;
        Uint16 *const eightsEnd = p + ((end - p) & ~7), *const pairsEnd = p + ((end - p) & ~1);
        for (; p != eightsEnd; p += 8) {
            storeTwoAligned(p, colour2);
            storeTwoAligned(p + 2, colour2);
            storeTwoAligned(p + 4, colour2);
            storeTwoAligned(p + 6, colour2);
        }
        for (; p != pairsEnd; p += 2)
            storeTwoAligned(p, colour2);
        if (p != end)
            *p = colour;
    }
}

// Turns a measured side back to hidden, leaving what the plain second fill from its seed would.
// That fill repaints the revealed region 4-connected to the seed: the side itself, and beyond it
// only through a revealed pixel bordering the side (the other side never borders it, or the two
// would be one region). With no such pixel the recorded runs are the whole of it; with one, the
// side is revealed as the plain claim has it and the plain fill runs.
static void turnBack(const FillRecord &side, int x, int y)
{
    if (!side.touchesReveal) {
        repaintRuns(side, colour_hide);
        return;
    }
    repaintRuns(side, colour_reveal);
    floodFillScanlineStack(x, y, colour_hide, colour_reveal);
}

// Claims the smaller side across the closing step (dx, dy) that ended on (x, y). The seeds are
// the last trail pixel's neighbours across the step; a tie goes to side B.
//
// Plainly: side A is filled (hidden to revealed, counted), seed B is looked at only then (A's
// fill may just have revealed it), side B is filled, and the larger side is turned back by a
// second fill from its seed. Here both sides are first painted a marker, a colour that is none
// of the playfield's three, and their runs recorded: the fills stop at the same pixels (neither
// colour is hidden), seed B is hidden in the same cases, and a pixel still revealed beside a side
// is one the plain second fill could reach through. The kept side and a side turned back are
// then repainted from the record, and the plain fill runs only where that pixel was seen.
void Fill(int x, int y, int dx, int dy)
{
    int ax = x - dx - dy, ay = y - dy - dx;
    int bx = x - dx + dy, by = y - dy + dx;

    if (colour_hide == colour_reveal) {
        // Then every fill is refused (its colours are equal) and a claim only recounts.
        IncPercent(0);
        return;
    }
    Uint16 marker = 0;
    while (marker == colour_hide || marker == colour_reveal || marker == colour_track)
        marker++;

    FillRecord sideA = {claimRuns, 0, false, colour_reveal};
    int countA = 0;
    if (colourCheck(ax, ay, colour_hide))
        countA = measureSide(ax, ay, marker, colour_hide, &sideA);

    if (!colourCheck(bx, by, colour_hide)) {
        IncPercent(0);
        if (countA > 0)
            turnBack(sideA, ax, ay);
        return;
    }
    FillRecord sideB = {claimRuns + sideA.numRuns, 0, false, colour_reveal};
    int countB = measureSide(bx, by, marker, colour_hide, &sideB);

    if (countA < countB) {
        IncPercent(countA);
        repaintRuns(sideA, colour_reveal);
        turnBack(sideB, bx, by);
    } else {
        IncPercent(countB);
        repaintRuns(sideB, colour_reveal);
        if (countA > 0)
            turnBack(sideA, ax, ay);
    }
}

// ---------------------------------------------------------------------------------------------
// Henchman steering: the direction of a henchman's next step along track.
// ---------------------------------------------------------------------------------------------

// Chooses h's next step: side turns and straight on where track continues, never back unless
// at a dead end, onto the trail's first pixel when it is next to h, else at random.
void findDirection(Henchman *h)
{
    int cdx[5], cdy[5], n = 0;
    // A negative zero left by a reversal compares equal to 0 here, as it should.
    if (h->dy == 0) {
        int col = (int)h->x;
        if (colourCheck(col, (int)(h->y + 1.0), colour_track)) {
            cdx[n] = 0, cdy[n++] = 1;
        }
        if (colourCheck(col, (int)(h->y - 1.0), colour_track)) {
            cdx[n] = 0, cdy[n++] = -1;
        }
    }
    if (h->dx == 0) {
        int row = (int)h->y;
        if (colourCheck((int)(h->x + 1.0), row, colour_track)) {
            cdx[n] = 1, cdy[n++] = 0;
        }
        if (colourCheck((int)(h->x - 1.0), row, colour_track)) {
            cdx[n] = -1, cdy[n++] = 0;
        }
    }
    if (colourCheck((int)(h->x + h->dx), (int)(h->y + h->dy), colour_track)) {
        cdx[n] = (int)h->dx, cdy[n++] = (int)h->dy;
    }

    if (n == 0) {
        h->dx = -h->dx;
        h->dy = -h->dy;
        return;
    }

    if (stackPointer >= 2) {
        int v = stack[2];
        float tx = (float)(v / 240), ty = (float)(v % 240);
        for (int i = 0; i < n; i++) {
            if (h->x + cdx[i] == tx && h->y + cdy[i] == ty) {
                h->dx = (float)cdx[i];
                h->dy = (float)cdy[i];
                return;
            }
        }
    }

    int k = rand() % n;
    h->dx = (float)cdx[k];
    h->dy = (float)cdy[k];
}

// ---------------------------------------------------------------------------------------------
// Henchmen: spawned by the boss, two steps a frame, deadly on contact, destroyed on a trail.
// ---------------------------------------------------------------------------------------------

Henchman henchmen[MAX_HENCHMEN];
int ActiveHench;
int Lvlhenchmen;

// Spawns a standing henchman at (x, y) unless the level's limit is reached.
void addHenchman(int x, int y)
{
    if (ActiveHench >= Lvlhenchmen)
        return;
    Henchman h = {(float)x, (float)y, 0.0f, 0.0f};
    findDirection(&h);
    henchmen[ActiveHench++] = h;
    CreateParticleExplosion(x, y, 200, 50, 50, 1, 100);
    playWhirly();
}

// Removes henchman i by moving the last live record into its slot.
static void removeHenchman(int i)
{
    henchmen[i] = henchmen[ActiveHench - 1];
    ActiveHench--;
}

// Two passes over the henchmen: each is tested for contact with the player, then steps.
void updateHenchmen()
{
    if (ActiveHench <= 0)
        return;
    for (int pass = 0; pass < 2; pass++) {
        int i = 0;
        while (i < ActiveHench) {
            Henchman &h = henchmen[i];
            if (h.x == playerx && h.y == playery && invinsibleUntil == 0) {
                if (lives > 0) {
                    lives--;
                    invinsibleUntil = (int)(SDL_GetTicks() + 3000);
                    playPlayerDeath();
                }
                removeHenchman(i);
                playPop();
                CreateParticleExplosion((int)playerx, (int)playery, 200, 200, 200, 2, 100);
                // The record moved into slot i is tested next, in this same pass.
                continue;
            }
            findDirection(&h);
            h.x = h.x + h.dx;
            h.y = h.y + h.dy;
            i++;
        }
    }
}

// Whether a equals b as floats, b not a NaN, told by their bits: the same value has the same
// bits but for the two zeros, and a NaN has none of b's. No call of the console's software
// floating point.
static inline bool equalsFloat(float a, float b)
{
    Uint32 ba, bb;
    memcpy(&ba, &a, sizeof ba);
    memcpy(&bb, &b, sizeof bb);
    return ba == bb || ((ba | bb) << 1) == 0;
}

// A henchman's place as the number of a trail entry on the field, x * 240 + y, where it stands
// on a whole point of the field (-0 is 0 there); -1 elsewhere: between points, off the field, a
// NaN, where it can meet no entry of the field.
static int trailPointOf(const Henchman &h)
{
    if (!(h.x >= 0.0f && h.x < 320.0f && h.y >= 0.0f && h.y < 240.0f))
        return -1;
    const int x = (int)h.x, y = (int)h.y;
    return (float)x == h.x && (float)y == h.y ? x * 240 + y : -1;
}

// Destroys henchman i, which stands on the trail's point (px, py).
static void destroyOnTrail(int i, int px, int py)
{
    removeHenchman(i);
    playPop();
    CreateParticleExplosion(px, py, 200, 200, 200, 2, 100);
}

// Empties the trail stack, destroying every henchman that stands on one of its points.
// A point of the field is compared with each henchman's place as a number, made once for the
// call: comparing floats is a call of the software floating point on the console, and a trail
// of a few hundred points against eight henchmen made thousands of them in a claim's frame.
// Any other point (only a stack written by hand holds one) is compared as floats.
void emptyStackDestroy()
{
    // Also a filter of the places: bit p % 32 is set for each place p, so that a point whose bit
    // is clear is on none (a destroyed henchman's bit stays; it only lets a point be looked at).
    int place[MAX_HENCHMEN];
    Uint32 filter = 0;
    const bool byNumber = ActiveHench <= MAX_HENCHMEN;
    for (int i = 0; byNumber && i < ActiveHench; i++) {
        place[i] = trailPointOf(henchmen[i]);
        filter |= place[i] >= 0 ? 1u << (place[i] & 31) : 0;
    }
    int px, py;
    while (pop(px, py)) {
        int i = 0;
        if (byNumber && (unsigned)px < 320u && (unsigned)py < 240u) {
            const int point = px * 240 + py;
            if (!(filter >> (point & 31) & 1))
                continue;
            for (int n = ActiveHench; i < n;) {
                if (place[i] != point) {
                    i++;
                    continue;
                }
                destroyOnTrail(i, px, py);
                n = ActiveHench;
                place[i] = place[n];
            }
            continue;
        }
        while (i < ActiveHench) {
            if (equalsFloat(henchmen[i].x, (float)px) && equalsFloat(henchmen[i].y, (float)py)) {
                destroyOnTrail(i, px, py);
                if (byNumber)
                    place[i] = place[ActiveHench];
                continue;
            }
            i++;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Player movement and trail: along track, cutting with fire, walking back without it.
// ---------------------------------------------------------------------------------------------

float playerx, playery, playerdx, playerdy;
int playerAnimSpeed = 50;

// Ends a cut on track: credits the trail, clears it and the controls, and claims a side.
static void closeTrail(int stepx, int stepy)
{
    IncPercent(stackPointer);
    emptyStackDestroy();
    CFIRE = CDOWN = CUP = CLEFT = CRIGHT = 0;
    playFill();
    Fill((int)playerx, (int)playery, stepx, stepy);
}

// One frame of the marker: choose the step, then follow track, cut, or walk back.
void updatePlayer()
{
    int px = (int)playerx, py = (int)playery;
    // Left wins over right and up over down; at an edge the opposite key may apply.
    if (CLEFT && px > 0)
        playerdx = -1;
    else if (CRIGHT && px < 319)
        playerdx = 1;
    else
        playerdx = 0;
    if (CUP && py > 0)
        playerdy = -1;
    else if (CDOWN && py < 239)
        playerdy = 1;
    else
        playerdy = 0;

    if (!CFIRE) {
        playerAnimSpeed = 50;
        int bx, by;
        if (pop(bx, by)) {
            put_pixel16(px, py, colour_hide);
            playerx = (float)bx;
            playery = (float)by;
            return;
        }
        moveplayer();
        return;
    }

    playerAnimSpeed = 15;
    int nx = (int)(playerx + playerdx), ny = (int)(playery + playerdy);
    if (colourCheck(nx, ny, colour_track) && stackPointer < 2) {
        moveplayer();
        return;
    }
    bool horizontal = playerdx != 0;
    if (!horizontal && playerdy == 0)
        return;

    // A full stack refuses the entry and the step goes on without it.
    push(px, py);
    if (horizontal)
        playerx += playerdx;
    else
        playery += playerdy;
    if (get_pixel16((int)playerx, (int)playery) == colour_track && stackPointer >= 3) {
        if (horizontal)
            closeTrail((int)playerdx, 0);
        else
            closeTrail(0, (int)playerdy);
    }
    put_pixel16((int)playerx, (int)playery, colour_track);
}

// Moves the marker onto track with this frame's step, the horizontal part first.
void moveplayer()
{
    float x = playerx + playerdx;
    if (get_pixel16((int)x, (int)playery) == colour_track)
        playerx = x;
    float y = playery + playerdy;
    if (get_pixel16((int)playerx, (int)y) == colour_track)
        playery = y;
}

// ---------------------------------------------------------------------------------------------
// Starting area: a random revealed rectangle with a track border, the marker on its corner.
// ---------------------------------------------------------------------------------------------

// Repaints the whole playfield with a new random starting area.
void UpdateStart()
{
    // A width or height below 2 would leave no closed border around a revealed inside; such a
    // draw is raised to 2, a solid track rectangle, before the place is drawn, so the rest of
    // the draws are unchanged and the marker always stands on track.
    int w = rand() % 79;
    if (w < 2)
        w = 2;
    int h = rand() % 59;
    if (h < 2)
        h = 2;
    int x = rand() % (319 - w);
    int y = rand() % (239 - h);

    SDL_FillRect(Surf_Reveal, nullptr, colour_hide);
    SDL_Rect border = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_FillRect(Surf_Reveal, &border, colour_track);
    SDL_Rect inside = {(Sint16)(x + 1), (Sint16)(y + 1), (Uint16)(w - 2), (Uint16)(h - 2)};
    SDL_FillRect(Surf_Reveal, &inside, colour_reveal);
    numPixelFill = (w - 2) * (h - 2);
    playerx = (float)x;
    playery = (float)y;
}

// ---------------------------------------------------------------------------------------------
// Boss: bounces over the screen and spawns henchmen where it stands on track.
// ---------------------------------------------------------------------------------------------

float bossx, bossy, bossdx, bossdy;
int henchChance;

// One frame of the boss: the spawn test where it stands, then the bounce and the move.
void updateBoss()
{
    int col = (int)bossx, row = (int)bossy;
    // At column 320 or row 240 the boss is off the playfield and nothing is read.
    if (col >= 0 && col <= 319 && row >= 0 && row <= 239 && get_pixel16(col, row) == colour_track) {
        int r = rand();
        if (r % 100 < henchChance)
            addHenchman(col, row);
    }
    if (bossx + bossdx > 320.0f || bossx + bossdx < 0.0f)
        bossdx = -bossdx;
    if (bossy + bossdy > 240.0f || bossy + bossdy < 0.0f)
        bossdy = -bossdy;
    bossx = bossx + bossdx;
    bossy = bossy + bossdy;
}

// ---------------------------------------------------------------------------------------------
// Play rules: one frame of play, its loss, its win, the displayed percentage.
// ---------------------------------------------------------------------------------------------

int lives;
int invinsibleUntil;
int dispPercent;

// One frame of play: a quit, the movers in order, loss before win, then the count-up and the
// end of invincibility.
void update()
{
    static int quartersecTimer = 0;
    if (CQUIT) {
        GameState = GS_MENU;
        CQUIT = 0;
        StopMusic();
        PlayIntroMusic();
        return;
    }
    updatePlayer();
    updateBoss();
    updateHenchmen();
    UpdateParticles();
    if (lives == 0) {
        GameState = GS_GAME_OVER;
        return;
    }
    if (dispPercent >= 81) {
        GameState = GS_LEVEL_COMPLETE;
        return;
    }
    Uint32 now = SDL_GetTicks();
    if ((Uint32)quartersecTimer < now) {
        if (dispPercent < percent)
            dispPercent++;
        quartersecTimer = (int)(SDL_GetTicks() + 250);
    }
    if ((Uint32)invinsibleUntil < now)
        invinsibleUntil = 0;
}

// ---------------------------------------------------------------------------------------------
// Level table and level setup.
// ---------------------------------------------------------------------------------------------

int level;
char lvlName[30];

struct LevelRow {
    const char *name;
    int henchmen;
    int chance;
};

static const LevelRow levelTable[10] = {
    {"WHO AM I?", 1, 25},
    {"ONE WITHOUT SECOND", 2, 50},
    {"IMAGINED SEPERATION", 3, 25},
    {"UNBORN", 8, 10},
    {"NAMELESS", 5, 50},
    {"LOVE", 4, 25},
    {"NOBODY AND NO BODY", 5, 25},
    {"WHAT YOU ARE, I AM", 6, 25},
    {"KNOW WHAT YOU'RE NOT", 7, 50},
    {"WALK THE PATH", 8, 50},
};

// Goes on to the next level (10 wraps to 1): its picture, a clean slate, the boss, the name.
void Next_Level()
{
    level++;
    if (level >= 11)
        level = 1;

    char path[32];
    snprintf(path, sizeof path, "gfx/b/background%d.bmp", level);
    // The old picture is released before the new one is read, so two never coexist.
    SDL_FreeSurface(Surf_Background);
    Surf_Background = Load(path);
    // The level is then played over black; the screens and the pan cope with no picture.
    if (!Surf_Background)
        fprintf(stderr, "Couldn't load background picture %s\n", path);

    ActiveHench = 0;
    numPixelFill = 0;
    percent = 0;
    dispPercent = 0;
    emptyStack();

    invinsibleUntil = (int)(SDL_GetTicks() + 5000);

    bossx = bossy = 0.0f;
    bossdx = (float)((rand() % 20) / 10 + 0.5);
    bossdy = (float)((rand() % 20) / 10 + 0.5);

    backy = 0.0f;

    const LevelRow &row = levelTable[level - 1];
    memcpy(lvlName, row.name, strlen(row.name) + 1);
    Lvlhenchmen = row.henchmen;
    henchChance = row.chance;
}

// ---------------------------------------------------------------------------------------------
// Level-over sequence: the picture pans, the percentage counts on, bonus lives from 90 %.
// ---------------------------------------------------------------------------------------------

float backy;

// One frame of the level-over: the pan, a count step every second, the particles.
void updateLevelOver()
{
    static float backdy = 0.5f;
    static int timer = 0;

    // A background that failed to load would leave the pan reading a null picture's height.
    // Pan over the screen's own height instead, so the level-over still runs on black.
    float height = Surf_Background ? (float)Surf_Background->h : 240.0f;
    float next = backy + backdy;
    if (next < 0.0f || next + 240.0 > height)
        backdy = -backdy;
    backy = backy + backdy;

    if ((Uint32)timer < SDL_GetTicks()) {
        if (dispPercent < percent) {
            dispPercent++;
            if (dispPercent >= 90) {
                lives++;
                int r1 = rand();
                int r2 = rand();
                int r3 = rand();
                int r4 = rand();
                int r5 = rand();
                CreateParticleExplosion(r1 % 320, r2 % 240, r3 % 200 + 50, r4 % 200 + 50,
                                        r5 % 200 + 50, 1, 500);
            }
            playPlayerDeath();
        }
        timer = (int)(SDL_GetTicks() + 1000);
    }
    UpdateParticles();
}
