// player.cpp — the test player's decisions: planning cuts, following them, dodging henchmen.
//
// The playfield is read as hidden, track and revealed pixels. A cut is a rectangle bump: from a
// track pixel S it runs d pixels out into the hidden area, L pixels along the track, and d back
// onto the track, enclosing (d - 1) x (L - 1) hidden pixels. The game credits the 2d + L trail
// entries and keeps the smaller of the two regions beside the trail's last pixel, so a bump pays
// only while its inside is smaller than what stays hidden outside it. Candidates are counted with
// run lengths and region sizes, the chosen one is checked by replaying the claim on a copy of the
// playfield, exactly as the game decides it.
//
// The aim, unless told to play plain: get the claimed count to 80 % without reaching 81 % (the
// displayed percentage then stops at 80), and finish with one cut worth at least 90 %, so that the
// level-over sequence counts on to 90 % and gives a bonus life.

#include "player.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int W = 320, H = 240, N = W * H;
// Directions: up, down, left, right; d ^ 1 is the opposite one.
const int DX[4] = {0, 0, -1, 1}, DY[4] = {-1, 1, 0, 0};
const int DKEY[4] = {BOT_UP, BOT_DOWN, BOT_LEFT, BOT_RIGHT};

enum Cell : unsigned char { HIDDEN, TRACK, REVEALED, OTHER, FILLED };

// Claimed counts at the percentages the plan aims at: 768 pixels are one percent.
const int COUNT80 = 81 * 768 - 1;  // the most that still shows 80 %
const int COUNT80LOW = 80 * 768;
const int COUNT90 = 90 * 768;

enum Phase { IDLE, TRAVEL, CUT, EVADE, RETREAT };

enum Goal { GOAL_BONUS, GOAL_APPROACH, GOAL_ANY, GOALS };

// One bump: start S, outward direction n, along direction t, depth d, length L.
struct Candidate {
    int s, n, t, d, L;
    long score;
    int frames;
};

const int KEEP = 8;

// The best few candidates of one goal, highest score first.
struct Shortlist {
    Candidate c[KEEP];
    int size = 0;

    void offer(const Candidate &x)
    {
        if (size == KEEP && x.score <= c[KEEP - 1].score)
            return;
        int i = size < KEEP ? size++ : KEEP - 1;
        while (i > 0 && c[i - 1].score < x.score) {
            c[i] = c[i - 1];
            i--;
        }
        c[i] = x;
    }
};

// The bot's own log (PAX_BOT_LOG=file): what it planned and why it changed course.
FILE *logFile()
{
    static FILE *f = nullptr;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const char *path = getenv("PAX_BOT_LOG");
        if (path && *path)
            f = fopen(path, "w");
    }
    return f;
}

#define BOTLOG(...)                                                                               \
    do {                                                                                          \
        if (FILE *f_ = logFile()) {                                                               \
            fprintf(f_, __VA_ARGS__);                                                             \
            fflush(f_);                                                                           \
        }                                                                                         \
    } while (0)

// A pixel index's column and row, and whether a position lies on the playfield.
inline int px(int p) { return p % W; }
inline int py(int p) { return p / W; }
inline bool inside(int x, int y) { return x >= 0 && x < W && y >= 0 && y < H; }

// The direction of a one-pixel step between neighbouring pixels.
int stepDir(int from, int to)
{
    int dx = px(to) - px(from), dy = py(to) - py(from);
    for (int d = 0; d < 4; d++)
        if (DX[d] == dx && DY[d] == dy)
            return d;
    return -1;
}

} // namespace

struct Bot {
    BotConfig cfg;
    BotStats st;

    // Planning scratch, all N pixels.
    std::vector<unsigned char> cls, sim;
    std::vector<short> hiddenRun[4], trackRun[4];
    std::vector<int> label, compSize, dist, parent, work, order;
    std::vector<int> stamp;
    int stampNow = 0;
    std::vector<int> onPath;  // index of a pixel on the current trail, or -1

    Phase phase = IDLE;
    std::vector<int> route;   // track pixels to walk to the start of the cut
    size_t routeAt = 0;
    std::vector<int> path;    // the cut: path[0] on track, path.back() the closing pixel
    int k = 0;                // the marker stands on path[k]
    int waitFrames = 0;
    int calm = 0;
    int planCooldown = 0;

    long ceiling = COUNT80;   // the most a cut aiming below 81 % may bring the count to
    bool losing = false;      // playing to lose: no dodging, no goals but the ceiling

    int lastState = -1, lastLevel = -1, menuFrames = 0;
    Uint32 now = 0;
    int invinsibleUntil = 0;
};

namespace {

// True while the player is still safe from contacts for a few frames.
bool protectedNow(const Bot *b)
{
    return b->invinsibleUntil != 0 && (Sint32)(b->invinsibleUntil - b->now) > 150;
}

// The pixel a henchman stands on, or -1 when it is off the field.
int henchPixel(const Henchman &h)
{
    int x = (int)h.x, y = (int)h.y;
    return inside(x, y) ? y * W + x : -1;
}

// Reads the live playfield into cells.
void classify(Bot *b, const BotView &v)
{
    for (int i = 0; i < N; i++) {
        Uint16 c = v.pixels[i];
        b->cls[i] = c == v.hide ? HIDDEN : c == v.track ? TRACK : c == v.reveal ? REVEALED : OTHER;
    }
}

// Whether a pixel of the live playfield is track, or hidden.
bool isTrack(const BotView &v, int x, int y) { return inside(x, y) && v.pixels[y * W + x] == v.track; }
bool isHidden(const BotView &v, int x, int y) { return inside(x, y) && v.pixels[y * W + x] == v.hide; }

// Run lengths of hidden and of track pixels from every pixel in every direction.
void computeRuns(Bot *b)
{
    for (int d = 0; d < 4; d++) {
        std::vector<short> &hr = b->hiddenRun[d], &tr = b->trackRun[d];
        // Walk against the direction so that the neighbour's run is known first.
        int x0 = DX[d] > 0 ? W - 1 : 0, x1 = DX[d] > 0 ? -1 : W, sx = DX[d] > 0 ? -1 : 1;
        int y0 = DY[d] > 0 ? H - 1 : 0, y1 = DY[d] > 0 ? -1 : H, sy = DY[d] > 0 ? -1 : 1;
        for (int y = y0; y != y1; y += sy)
            for (int x = x0; x != x1; x += sx) {
                int p = y * W + x, nx = x + DX[d], ny = y + DY[d];
                bool next = inside(nx, ny);
                int q = ny * W + nx;
                hr[p] = b->cls[p] == HIDDEN ? (short)(1 + (next ? hr[q] : 0)) : 0;
                tr[p] = b->cls[p] == TRACK ? (short)(1 + (next ? tr[q] : 0)) : 0;
            }
    }
}

// Labels the 4-connected hidden regions and counts their pixels.
void labelRegions(Bot *b)
{
    std::fill(b->label.begin(), b->label.end(), -1);
    b->compSize.clear();
    for (int s = 0; s < N; s++) {
        if (b->cls[s] != HIDDEN || b->label[s] >= 0)
            continue;
        int id = (int)b->compSize.size(), count = 0;
        b->work.clear();
        b->work.push_back(s);
        b->label[s] = id;
        while (!b->work.empty()) {
            int p = b->work.back();
            b->work.pop_back();
            count++;
            int x = px(p), y = py(p);
            for (int d = 0; d < 4; d++) {
                int nx = x + DX[d], ny = y + DY[d];
                if (!inside(nx, ny))
                    continue;
                int q = ny * W + nx;
                if (b->cls[q] == HIDDEN && b->label[q] < 0) {
                    b->label[q] = id;
                    b->work.push_back(q);
                }
            }
        }
        b->compSize.push_back(count);
    }
}

// Track distances from pos (breadth first), with parents for the way back and the visiting order.
void trackDistances(Bot *b, int pos)
{
    std::fill(b->dist.begin(), b->dist.end(), -1);
    b->order.clear();
    if (b->cls[pos] != TRACK)
        return;
    b->dist[pos] = 0;
    b->parent[pos] = -1;
    b->order.push_back(pos);
    for (size_t i = 0; i < b->order.size(); i++) {
        int p = b->order[i], x = px(p), y = py(p);
        for (int d = 0; d < 4; d++) {
            int nx = x + DX[d], ny = y + DY[d];
            if (!inside(nx, ny))
                continue;
            int q = ny * W + nx;
            if (b->cls[q] == TRACK && b->dist[q] < 0) {
                b->dist[q] = b->dist[p] + 1;
                b->parent[q] = p;
                b->order.push_back(q);
            }
        }
    }
}

// The pixels of a bump's trail, from S to the closing pixel.
void bumpPath(const Candidate &c, std::vector<int> &out)
{
    out.clear();
    int x = px(c.s), y = py(c.s);
    out.push_back(c.s);
    for (int i = 0; i < c.d; i++)
        x += DX[c.n], y += DY[c.n], out.push_back(y * W + x);
    for (int i = 0; i < c.L; i++)
        x += DX[c.t], y += DY[c.t], out.push_back(y * W + x);
    for (int i = 0; i < c.d; i++)
        x -= DX[c.n], y -= DY[c.n], out.push_back(y * W + x);
}

// Flood-fills the hidden region of the simulated field around p, returning its size.
int simFill(Bot *b, int p)
{
    int count = 0;
    b->work.clear();
    b->work.push_back(p);
    b->sim[p] = FILLED;
    while (!b->work.empty()) {
        int q = b->work.back();
        b->work.pop_back();
        count++;
        int x = px(q), y = py(q);
        for (int d = 0; d < 4; d++) {
            int nx = x + DX[d], ny = y + DY[d];
            if (!inside(nx, ny))
                continue;
            int r = ny * W + nx;
            if (b->sim[r] == HIDDEN) {
                b->sim[r] = FILLED;
                b->work.push_back(r);
            }
        }
    }
    return count;
}

// The claim of a closing step from `last` onto the track pixel `closing`, on the simulated field
// in which the trail is already painted: the game keeps the smaller of the two hidden regions
// beside the last trail pixel, and nothing when they are one region.
long simulateClaim(Bot *b, int last, int closing)
{
    int dx = px(closing) - px(last), dy = py(closing) - py(last);
    int x = px(closing), y = py(closing);
    int ax = x - dx - dy, ay = y - dy - dx, bx = x - dx + dy, by = y - dy + dx;
    int countA = 0;
    if (inside(ax, ay) && b->sim[ay * W + ax] == HIDDEN)
        countA = simFill(b, ay * W + ax);
    if (!inside(bx, by) || b->sim[by * W + bx] != HIDDEN)
        return 0;
    int countB = simFill(b, by * W + bx);
    return countA < countB ? countA : countB;
}

// Replays a cut on a copy of the field the way the game closes it: the trail entries are
// credited, then the claim. Returns the growth of the claimed count, or -1 when the trail cannot
// be cut as planned.
long simulateCut(Bot *b, const std::vector<int> &p)
{
    size_t m = p.size() - 1;
    if (m < 3 || b->cls[p[0]] != TRACK || b->cls[p[m]] != TRACK)
        return -1;
    b->sim = b->cls;
    for (size_t i = 1; i < m; i++) {
        if (b->sim[p[i]] != HIDDEN)
            return -1;
        b->sim[p[i]] = TRACK;
    }
    return (long)m + simulateClaim(b, p[m - 1], p[m]);
}

// Whether the exact growth of a cut meets the goal it was chosen for.
bool meetsGoal(int goal, long count, long gain, size_t steps, long ceiling)
{
    if (gain <= (long)steps)
        return false;  // nothing claimed beyond the trail
    if (goal == GOAL_BONUS)
        return count + gain >= COUNT90;
    if (goal == GOAL_APPROACH)
        return count + gain <= ceiling;
    return true;
}

// Rates every bump from the reachable track (or from `only` when it is not -1) for the three
// goals; fills the shortlists.
void rateBumps(Bot *b, long count, int only, long ceiling, Shortlist lists[GOALS])
{
    for (int s : b->order) {
        if (only >= 0 && s != only)
            continue;
        int sx = px(s), sy = py(s);
        for (int n = 0; n < 4; n++) {
            int nx = sx + DX[n], ny = sy + DY[n];
            if (!inside(nx, ny) || b->cls[ny * W + nx] != HIDDEN)
                continue;
            int region = b->compSize[b->label[ny * W + nx]];
            // The far leg keeps one hidden pixel beyond it, so that the hidden area stays one
            // region around the claims: the last claims need a large region on their far side.
            int dmax = b->hiddenRun[n][ny * W + nx] - 1;
            for (int t = n < 2 ? 2 : 0; t < (n < 2 ? 4 : 2); t++) {
                int base = b->trackRun[t][s] - 1;  // the farthest closing pixel along the track
                if (base < 2)
                    continue;
                int width = 1 << 30, seedRun = 0;
                for (int d = 1; d <= dmax; d++) {
                    int r = (sy + d * DY[n]) * W + sx + d * DX[n];
                    int run = b->hiddenRun[t][r];
                    if (d == 1)
                        seedRun = run;
                    width = std::min(width, run - 1);
                    if (width < 2)
                        break;
                    if (d < 2)
                        continue;
                    // Inside hidden, the outer seed (L + 1, 1) hidden, the inside smaller than the
                    // rest: (d - 1)(L - 1) < region - (2d + L - 1) - (d - 1)(L - 1).
                    int lmax = std::min(std::min(base, width), seedRun - 2);
                    lmax = std::min(lmax, (region - 2) / (2 * d - 1));
                    if (lmax < 2)
                        continue;
                    int travel = b->dist[s];
                    Candidate c = {s, n, t, d, 0, 0, 0};
                    // Finish at 90 % or more: the shortest such cut.
                    long need = COUNT90 - count;
                    long l1 = std::max(2L, (need - 1 + d - 1) / d - 1);
                    if (count <= COUNT80 && l1 <= lmax) {
                        c.L = (int)l1;
                        c.frames = travel + 2 * d + l1;
                        c.score = -c.frames;
                        lists[GOAL_BONUS].offer(c);
                    }
                    // Approach 80 % from below without reaching 81 %.
                    long room = ceiling - count;
                    if (room > 0) {
                        long l2 = std::min((long)lmax, (room - 1) / d - 1);
                        if (l2 >= 2) {
                            c.L = (int)l2;
                            c.frames = travel + 2 * d + c.L;
                            c.score = (long)d * (c.L + 1) + 1 - 4L * c.frames;
                            lists[GOAL_APPROACH].offer(c);
                        }
                    }
                    // Anything: the most for the time it takes.
                    c.L = lmax;
                    c.frames = travel + 2 * d + lmax;
                    c.score = (long)d * (lmax + 1) + 1 - 4L * c.frames;
                    lists[GOAL_ANY].offer(c);
                }
            }
        }
    }
}

// Hooks for a field without any straight bump (a solid 2x2 start): out d, along L, back d,
// then back along until the track is met. Each is replayed exactly; returns the best.
bool bestHook(Bot *b, long count, std::vector<int> &best)
{
    static const int depths[] = {3, 6, 10, 16}, lengths[] = {3, 6, 10, 16, 24};
    const long none = LONG_MIN;
    long bestScore = none;
    int tried = 0;
    std::vector<int> p;
    for (int s : b->order) {
        if (tried > 96)
            break;
        int sx = px(s), sy = py(s);
        for (int n = 0; n < 4; n++) {
            if (!inside(sx + DX[n], sy + DY[n]) || b->cls[(sy + DY[n]) * W + sx + DX[n]] != HIDDEN)
                continue;
            for (int t = n < 2 ? 2 : 0; t < (n < 2 ? 4 : 2); t++)
                for (int d : depths)
                    for (int L : lengths) {
                        p.clear();
                        int x = sx, y = sy;
                        bool ok = true, closed = false;
                        p.push_back(s);
                        auto step = [&](int dir) {
                            x += DX[dir], y += DY[dir];
                            if (!inside(x, y)) {
                                ok = false;
                                return;
                            }
                            p.push_back(y * W + x);
                        };
                        for (int i = 0; i < d && ok; i++)
                            step(n);
                        for (int i = 0; i < L && ok; i++)
                            step(t);
                        for (int i = 0; i < d && ok; i++)
                            step(n ^ 1);
                        for (int i = 0; i < L + 2 && ok && !closed; i++) {
                            step(t ^ 1);
                            if (ok && b->cls[p.back()] == TRACK)
                                closed = true;
                        }
                        if (!ok || !closed)
                            continue;
                        tried++;
                        long gain = simulateCut(b, p);
                        if (gain <= (long)p.size() - 1)
                            continue;
                        long score = gain - 4L * (b->dist[s] + (long)p.size());
                        if (count + gain > COUNT80 && count <= COUNT80 && count + gain < COUNT90)
                            score -= 1L << 20;  // would end the level without the bonus
                        if (score > bestScore) {
                            bestScore = score;
                            best = p;
                        }
                    }
        }
    }
    return bestScore > none;
}

// The track route from the player to pixel s, from the parents of the last breadth-first walk.
void routeTo(Bot *b, int s)
{
    b->route.clear();
    for (int p = s; p >= 0; p = b->parent[p])
        b->route.push_back(p);
    std::reverse(b->route.begin(), b->route.end());
    b->routeAt = 0;
}

// Plans the next cut from the live field; only from `only` when it is not -1. True when a cut
// was found (path and route are set).
bool plan(Bot *b, const BotView &v, int pos, int only)
{
    classify(b, v);
    if (b->cls[pos] != TRACK)
        return false;
    computeRuns(b);
    labelRegions(b);
    trackDistances(b, pos);
    Shortlist lists[GOALS];
    long count = v.numPixelFill;
    rateBumps(b, count, only, b->ceiling, lists);

    int goals[3], ng = 0;
    if (b->losing) {
        goals[ng++] = GOAL_APPROACH;
    } else {
        if (b->cfg.bonus) {
            if (count <= COUNT80)
                goals[ng++] = GOAL_BONUS;
            if (count < COUNT80LOW)
                goals[ng++] = GOAL_APPROACH;
        }
        goals[ng++] = GOAL_ANY;
    }
    for (int g = 0; g < ng; g++) {
        const Shortlist &l = lists[goals[g]];
        for (int i = 0; i < l.size; i++) {
            bumpPath(l.c[i], b->path);
            long gain = simulateCut(b, b->path);
            if (gain >= 0 && meetsGoal(goals[g], count, gain, b->path.size() - 1, b->ceiling)) {
                const Candidate &c = l.c[i];
                BOTLOG("t=%u plan goal=%d count=%ld gain=%ld S=(%d,%d) n=%d t=%d d=%d L=%d travel=%d\n",
                       (unsigned)b->now, goals[g], count, gain, px(c.s), py(c.s), c.n, c.t, c.d, c.L,
                       b->dist[c.s]);
                routeTo(b, l.c[i].s);
                b->st.plans++;
                return true;
            }
        }
    }
    if (only < 0 && !b->losing && bestHook(b, count, b->path)) {
        routeTo(b, b->path[0]);
        b->st.plans++;
        return true;
    }
    b->path.clear();
    return false;
}

// Marks the trail pixels of the current path with their index, or clears them.
void markPath(Bot *b, bool on)
{
    for (size_t i = 0; i < b->path.size(); i++)
        b->onPath[b->path[i]] = on ? (int)i : -1;
}

// Starts following the planned cut from its first pixel.
int beginCut(Bot *b, Phase phase)
{
    b->phase = phase;
    b->k = 0;
    b->waitFrames = 0;
    b->calm = 0;
    markPath(b, true);
    return BOT_FIRE | DKEY[stepDir(b->path[0], b->path[1])];
}

// Ends the current cut's bookkeeping.
void endCut(Bot *b, Phase next)
{
    markPath(b, false);
    b->path.clear();
    b->phase = next;
}

// A henchman that could touch the player soon: within `radius` track steps of pos, or within
// two pixels of it whatever lies between.
bool henchmanNear(Bot *b, const BotView &v, int pos, int radius)
{
    if (protectedNow(b) || v.activeHench <= 0)
        return false;
    int x = px(pos), y = py(pos);
    for (int i = 0; i < v.activeHench; i++) {
        int hx = (int)v.henchmen[i].x, hy = (int)v.henchmen[i].y;
        if (abs(hx - x) + abs(hy - y) <= 2)
            return true;
    }
    // A small breadth-first walk along the track around pos.
    b->stampNow++;
    std::vector<int> &q = b->work;
    q.clear();
    if (!isTrack(v, x, y))
        return false;
    q.push_back(pos);
    b->stamp[pos] = b->stampNow;
    b->dist[pos] = 0;
    for (size_t i = 0; i < q.size(); i++) {
        int p = q[i];
        for (int h = 0; h < v.activeHench; h++)
            if (henchPixel(v.henchmen[h]) == p)
                return true;
        if (b->dist[p] >= radius)
            continue;
        for (int d = 0; d < 4; d++) {
            int nx = px(p) + DX[d], ny = py(p) + DY[d];
            if (!isTrack(v, nx, ny))
                continue;
            int r = ny * W + nx;
            if (b->stamp[r] != b->stampNow) {
                b->stamp[r] = b->stampNow;
                b->dist[r] = b->dist[p] + 1;
                q.push_back(r);
            }
        }
    }
    return false;
}

// The smallest distance from pixel p to a henchman, in pixels (Manhattan).
int henchmanDistance(const BotView &v, int p)
{
    int best = 1 << 20;
    for (int i = 0; i < v.activeHench; i++)
        best = std::min(best, abs((int)v.henchmen[i].x - px(p)) + abs((int)v.henchmen[i].y - py(p)));
    return best;
}

// Steps off the track into the hidden area, away from the henchmen, to wait there; 0 when there
// is no room to do so.
int evade(Bot *b, const BotView &v, int pos)
{
    const int depth = 6;
    int bestDir = -1, bestDistance = -1;
    for (int n = 0; n < 4; n++) {
        int x = px(pos), y = py(pos);
        bool room = true;
        for (int i = 1; i <= depth + 1 && room; i++)
            room = isHidden(v, x + i * DX[n], y + i * DY[n]);
        if (!room)
            continue;
        int end = (y + depth * DY[n]) * W + x + depth * DX[n];
        int dd = henchmanDistance(v, end);
        if (dd > bestDistance) {
            bestDistance = dd;
            bestDir = n;
        }
    }
    if (bestDir < 0)
        return 0;
    b->path.clear();
    for (int i = 0; i <= depth; i++)
        b->path.push_back((py(pos) + i * DY[bestDir]) * W + px(pos) + i * DX[bestDir]);
    b->st.evasions++;
    BOTLOG("t=%u evade at (%d,%d) dir %d\n", (unsigned)b->now, px(pos), py(pos), bestDir);
    return beginCut(b, EVADE);
}

// Moves along the track to the neighbour farthest from the henchmen.
int flee(const BotView &v, int pos)
{
    int best = 0, bestDistance = henchmanDistance(v, pos);
    for (int d = 0; d < 4; d++) {
        int nx = px(pos) + DX[d], ny = py(pos) + DY[d];
        if (!isTrack(v, nx, ny))
            continue;
        int dd = henchmanDistance(v, ny * W + nx);
        if (dd > bestDistance) {
            bestDistance = dd;
            best = DKEY[d];
        }
    }
    return best;
}

// Whether a henchman on the trail (its first pixel included) would reach the marker before the
// trail closes. A henchman j pixels behind along the trail runs two pixels a frame to the
// marker's one and touches it in the (j + 1)th frame; the closing step comes first in its frame,
// so a trail that closes within j + 1 frames is safe. A wait off the track never closes.
// Returns the frames within which the trail has to close, or -1 when there is no threat.
int trailThreat(Bot *b, const BotView &v, bool closes)
{
    if (protectedNow(b))
        return -1;
    int remain = (int)b->path.size() - 1 - b->k, allowed = -1;
    for (int i = 0; i < v.activeHench; i++) {
        int p = henchPixel(v.henchmen[i]);
        if (p < 0)
            continue;
        int j = b->onPath[p];
        if (j < 0 || j > b->k)
            continue;
        int frames = b->k - j + 1;
        if ((!closes || remain > frames - 1) && (allowed < 0 || frames - 1 < allowed))
            allowed = std::max(1, frames - 1);
    }
    return allowed;
}

// Closes the trail at once: of the straight lines from the marker that meet the track (its own
// trail counts) within `allowed` steps, the one whose claim is largest. One step back onto the
// trail always qualifies. The rest of the plan is replaced by that line.
int closeNow(Bot *b, const BotView &v, int pos, int allowed)
{
    classify(b, v);
    int bestDir = -1, bestSteps = 0;
    long bestGain = -1;
    for (int d = 0; d < 4; d++) {
        int x = px(pos), y = py(pos), s = 0;
        while (s < allowed) {
            x += DX[d], y += DY[d], s++;
            if (!inside(x, y) || b->cls[y * W + x] != HIDDEN)
                break;
        }
        if (!inside(x, y) || b->cls[y * W + x] != TRACK)
            continue;
        b->sim = b->cls;
        for (int i = 1; i < s; i++)
            b->sim[(py(pos) + i * DY[d]) * W + px(pos) + i * DX[d]] = TRACK;
        int last = s == 1 ? pos : (py(pos) + (s - 1) * DY[d]) * W + px(pos) + (s - 1) * DX[d];
        long gain = b->k + s + simulateClaim(b, last, y * W + x);
        if (gain > bestGain) {
            bestGain = gain;
            bestDir = d;
            bestSteps = s;
        }
    }
    if (bestDir < 0)
        bestDir = stepDir(b->path[b->k], b->path[b->k - 1]), bestSteps = 1;
    BOTLOG("t=%u close early k=%d of %d at (%d,%d): %d steps dir %d, gain %ld\n", (unsigned)b->now,
           b->k, (int)b->path.size() - 1, px(pos), py(pos), bestSteps, bestDir, bestGain);
    for (size_t i = b->k + 1; i < b->path.size(); i++)
        b->onPath[b->path[i]] = -1;
    b->path.resize(b->k + 1);
    for (int i = 1; i <= bestSteps; i++) {
        int q = (py(pos) + i * DY[bestDir]) * W + px(pos) + i * DX[bestDir];
        if (b->onPath[q] < 0)
            b->onPath[q] = (int)b->path.size();
        b->path.push_back(q);
    }
    b->phase = CUT;
    return BOT_FIRE | DKEY[bestDir];
}

// One frame of a cut or of a wait off the track.
int followCut(Bot *b, const BotView &v, int pos, bool &replan)
{
    size_t m = b->path.size() - 1;
    if (v.stackPointer == 0) {
        if (b->phase == CUT && pos == b->path[m])
            b->st.closed++;
        BOTLOG("t=%u trail ended at (%d,%d) k=%d of %d, count now %d lives %d\n", (unsigned)b->now,
               px(pos), py(pos), b->k, (int)m, v.numPixelFill, v.lives);
        endCut(b, IDLE);
        replan = true;
        return 0;
    }
    if (b->k + 1 <= (int)m && b->path[b->k + 1] == pos)
        b->k++;
    else if (b->path[b->k] != pos) {
        int j = b->onPath[pos];
        if (j < 0) {
            b->st.aborted++;
            BOTLOG("t=%u lost the path at (%d,%d), k=%d\n", (unsigned)b->now, px(pos), py(pos), b->k);
            endCut(b, RETREAT);
            return 0;
        }
        b->k = j;
    }
    int allowed = b->losing ? -1 : trailThreat(b, v, b->phase == CUT);
    if (allowed >= 0 && b->k >= 2) {
        // Close the trail within the frames left before the henchman arrives; every henchman on
        // it goes.
        b->st.reverseCloses++;
        return closeNow(b, v, pos, allowed);
    }
    if (b->phase == EVADE) {
        if (b->k < (int)m)
            return BOT_FIRE | DKEY[stepDir(b->path[b->k], b->path[b->k + 1])];
        b->calm = protectedNow(b) || henchmanDistance(v, b->path[0]) > 28 ? b->calm + 1 : 0;
        if (b->calm >= 8) {
            endCut(b, RETREAT);
            return 0;
        }
        return BOT_FIRE;
    }
    // Wait before the closing step while a henchman passes the closing pixel.
    if (b->k == (int)m - 1 && b->waitFrames < 40 && !protectedNow(b) && !b->losing &&
        henchmanDistance(v, b->path[m]) <= 5) {
        b->waitFrames++;
        return BOT_FIRE;
    }
    return BOT_FIRE | DKEY[stepDir(b->path[b->k], b->path[b->k + 1])];
}

// Play to win: plan, walk, cut, dodge.
int playToWin(Bot *b, const BotView &v, int pos)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        bool replan = false;
        switch (b->phase) {
        case CUT:
        case EVADE: {
            int keys = followCut(b, v, pos, replan);
            if (!replan)
                return keys;
            break;
        }
        case RETREAT:
            if (v.stackPointer > 0)
                return 0;
            b->phase = IDLE;
            break;
        case IDLE:
        case TRAVEL:
            break;
        }
        if (v.stackPointer > 0) {
            // A trail the bot did not make (the soak's noise): walk it back.
            b->phase = RETREAT;
            return 0;
        }
        if (!isTrack(v, px(pos), py(pos)))
            return 0;
        if (!b->losing && henchmanNear(b, v, pos, 12)) {
            if (plan(b, v, pos, pos))
                return beginCut(b, CUT);
            if (int keys = evade(b, v, pos))
                return keys;
            b->phase = IDLE;
            return flee(v, pos);
        }
        if (b->phase == IDLE) {
            if (b->planCooldown > 0) {
                b->planCooldown--;
                b->st.noPlan++;
                return 0;
            }
            if (!plan(b, v, pos, -1)) {
                b->planCooldown = 30;
                b->st.noPlan++;
                return 0;
            }
            b->phase = TRAVEL;
        }
        // TRAVEL: along the route to the cut's start.
        if (pos == b->path[0])
            return beginCut(b, CUT);
        if (b->routeAt < b->route.size() && b->route[b->routeAt] != pos) {
            auto it = std::find(b->route.begin(), b->route.end(), pos);
            if (it == b->route.end()) {
                b->phase = IDLE;
                continue;
            }
            b->routeAt = (size_t)(it - b->route.begin());
        }
        if (b->routeAt + 1 >= b->route.size()) {
            b->phase = IDLE;
            continue;
        }
        int d = stepDir(pos, b->route[b->routeAt + 1]);
        if (d < 0 || !isTrack(v, px(b->route[b->routeAt + 1]), py(b->route[b->routeAt + 1]))) {
            b->phase = IDLE;
            continue;
        }
        return DKEY[d];
    }
    return 0;
}

// Play to lose: henchmen only come where the boss crosses track, so first cut some (up to 40 %,
// far from a win), then walk along the track towards the nearest henchman and wait in its way.
int playToLose(Bot *b, const BotView &v, int pos)
{
    b->losing = true;
    b->ceiling = 40 * 768;
    if (v.activeHench <= 0 || b->phase == CUT || b->phase == EVADE || b->phase == TRAVEL) {
        if (v.activeHench <= 0 || b->phase == CUT || b->phase == EVADE)
            return playToWin(b, v, pos);
        b->phase = IDLE;
    }
    if (v.stackPointer > 0)
        return 0;
    classify(b, v);
    trackDistances(b, pos);
    int best = -1;
    for (int i = 0; i < v.activeHench; i++) {
        int p = henchPixel(v.henchmen[i]);
        if (p >= 0 && b->dist[p] >= 0 && (best < 0 || b->dist[p] < b->dist[best]))
            best = p;
    }
    if (best < 0 || b->dist[best] <= 6)
        return 0;
    int p = best;
    while (b->parent[p] != pos && b->parent[p] >= 0)
        p = b->parent[p];
    int d = stepDir(pos, p);
    return d < 0 ? 0 : DKEY[d];
}

// The title: start a game on the first line; after a game (or the levels asked for), leave.
int playMenu(Bot *b, const BotView &v)
{
    if (++b->menuFrames < b->cfg.menuWait)
        return 0;
    bool done = b->st.gameOvers > 0 || (b->cfg.quitAfter >= 0 && b->st.levelsWon >= b->cfg.quitAfter);
    if (done)
        return BOT_ESCAPE;
    return v.menuIndex == 0 ? BOT_FIRE : BOT_UP;
}

} // namespace

// Reads the blank-separated settings words into a configuration.
BotConfig botConfigure(const char *text)
{
    BotConfig c;
    std::string all = text ? text : "";
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find_first_of(" \t,", at);
        std::string word = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? all.size() : end + 1;
        if (word.empty())
            continue;
        int n;
        if (sscanf(word.c_str(), "lose-after=%d", &n) == 1)
            c.loseAfter = n;
        else if (sscanf(word.c_str(), "quit-after=%d", &n) == 1)
            c.quitAfter = n;
        else if (sscanf(word.c_str(), "menu-wait=%d", &n) == 1)
            c.menuWait = n;
        else if (word == "plain")
            c.bonus = false;
        else if (word == "no-menu")
            c.menu = false;
        else
            fprintf(stderr, "bot: unknown setting \"%s\"\n", word.c_str());
    }
    return c;
}

// A player with its planning scratch for the whole playfield.
Bot *botCreate(const BotConfig &config)
{
    Bot *b = new Bot;
    b->cfg = config;
    b->cls.resize(N);
    b->sim.resize(N);
    for (int d = 0; d < 4; d++) {
        b->hiddenRun[d].resize(N);
        b->trackRun[d].resize(N);
    }
    b->label.resize(N);
    b->dist.resize(N);
    b->parent.resize(N);
    b->stamp.assign(N, 0);
    b->onPath.assign(N, -1);
    return b;
}

// Frees a player.
void botDestroy(Bot *bot) { delete bot; }

// What the player has done so far.
const BotStats &botStats(const Bot *bot) { return bot->st; }

// Drops the current cut and walks no route; the next frame plans afresh.
void botForgetPlan(Bot *b)
{
    if (b->phase == CUT || b->phase == EVADE)
        endCut(b, IDLE);
    b->phase = IDLE;
    b->planCooldown = 0;
}

// One frame's decision: counts won levels and game overs, then plays the state on screen.
int botDecide(Bot *b, const BotView &v)
{
    b->now = v.now;
    b->invinsibleUntil = v.invinsibleUntil;
    if (b->lastState == GS_PLAYING && v.gameState == GS_LEVEL_COMPLETE)
        b->st.levelsWon++;
    if (b->lastState == GS_PLAYING && (v.gameState == GS_GAME_OVER || v.gameState == GS_GAME_OVER_SCREEN))
        b->st.gameOvers++;
    b->lastState = v.gameState;
    if (v.gameState != GS_MENU)
        b->menuFrames = 0;

    if (v.gameState == GS_MENU)
        return b->cfg.menu ? playMenu(b, v) : 0;
    if (v.gameState != GS_PLAYING || v.level != b->lastLevel) {
        botForgetPlan(b);
        b->lastLevel = v.level;
        if (v.gameState != GS_PLAYING)
            return 0;
    }
    if (b->cfg.quitAfter >= 0 && b->st.levelsWon >= b->cfg.quitAfter)
        return BOT_ESCAPE;
    int x = (int)v.playerx, y = (int)v.playery;
    if (!inside(x, y))
        return 0;
    int pos = y * W + x;
    if (b->cfg.loseAfter >= 0 && b->st.levelsWon >= b->cfg.loseAfter)
        return playToLose(b, v, pos);
    return playToWin(b, v, pos);
}

// Sends the key events that bring the game's flags to the keys wanted.
void botSendKeys(int keys, const int flags[6], void (*send)(int sym, int down))
{
    static const struct {
        int bit, flag, sym;
    } map[] = {
        {BOT_UP, 0, SDLK_UP},       {BOT_DOWN, 1, SDLK_DOWN},    {BOT_LEFT, 2, SDLK_LEFT},
        {BOT_RIGHT, 3, SDLK_RIGHT}, {BOT_FIRE, 4, SDLK_SPACE},   {BOT_ESCAPE, 5, SDLK_ESCAPE},
    };
    // Releases first, so that a change of direction never holds two keys at once.
    for (const auto &k : map)
        if (!(keys & k.bit) && flags[k.flag])
            send(k.sym, 0);
    for (const auto &k : map)
        if ((keys & k.bit) && !flags[k.flag])
            send(k.sym, 1);
}
