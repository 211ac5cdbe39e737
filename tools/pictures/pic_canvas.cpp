// pic_canvas.cpp — the painting toolkit of the pictures: canvases, blending, hashing, value
// noise and distances. Everything is deterministic: randomness comes from integer hashes.

#include "pictures/pictures.h"

#include <atomic>
#include <thread>

// A canvas of one colour, every pixel opaque.
Canvas makeCanvas(int w, int h, Col c)
{
    Canvas cv;
    cv.w = w;
    cv.h = h;
    cv.px.assign(size_t(w) * size_t(h), c);
    cv.on.assign(size_t(w) * size_t(h), 1);
    return cv;
}

// Coverage blend; see pictures.h for how transparent pixels are treated.
void blend(Canvas &cv, int x, int y, Col c, float a)
{
    if (x < 0 || y < 0 || x >= cv.w || y >= cv.h || a <= 0)
        return;
    size_t i = size_t(y) * size_t(cv.w) + size_t(x);
    if (!cv.on[i]) {
        // Nothing beneath a transparent pixel: a keyed picture has no half-covered pixels, so
        // the colour stands alone where it covers at least half, and edges do not darken.
        if (a < 0.5f)
            return;
        cv.px[i] = c;
        cv.on[i] = 1;
        return;
    }
    cv.px[i] = mix(cv.px[i], c, clamp01(a));
}

// Block copy of colours and opacity, clipped to the destination.
void paste(Canvas &dst, int dx, int dy, const Canvas &src, int sx, int sy, int w, int h)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int tx = dx + x, ty = dy + y;
            if (tx < 0 || ty < 0 || tx >= dst.w || ty >= dst.h)
                continue;
            size_t s = size_t(sy + y) * size_t(src.w) + size_t(sx + x);
            size_t d = size_t(ty) * size_t(dst.w) + size_t(tx);
            dst.px[d] = src.px[s];
            dst.on[d] = src.on[s];
        }
}

// An integer mixer with good avalanche, so neighbouring inputs give unrelated outputs.
uint32_t hash32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Lattice value for the noise and for scattering: 24 bits of the hash as a float.
float hash2(int x, int y, uint32_t seed)
{
    uint32_t h = hash32(uint32_t(x) * 0x9E3779B1U ^ hash32(uint32_t(y) + seed * 0x85EBCA77U));
    return float(h >> 8) * (1.0f / 16777216.0f);
}

// A linear congruential step, hashed so that the low bits are as good as the high ones.
float PicRng::next()
{
    s = s * 1664525U + 1013904223U;
    return float(hash32(s) >> 8) * (1.0f / 16777216.0f);
}

// Bilinear value noise with smoothstep weights on the hashed lattice.
float noise2(float x, float y, uint32_t seed, int period)
{
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    int x1 = ix + 1, y1 = iy + 1;
    if (period > 0) {
        ix = ((ix % period) + period) % period;
        iy = ((iy % period) + period) % period;
        x1 = (ix + 1) % period;
        y1 = (iy + 1) % period;
    }
    float a = hash2(ix, iy, seed), b = hash2(x1, iy, seed);
    float c = hash2(ix, y1, seed), d = hash2(x1, y1, seed);
    float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    return lerp(lerp(a, b, ux), lerp(c, d, ux), uy);
}

// Octaves at doubling frequency and halving amplitude; periods double with the frequency.
float fbm(float x, float y, int octaves, uint32_t seed, int period)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += amp * noise2(x, y, seed + uint32_t(o) * 101U, period);
        norm += amp;
        x *= 2;
        y *= 2;
        if (period > 0)
            period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Distance to the nearest point of the segment (a point when both ends coincide).
float segDist(float px, float py, float ax, float ay, float bx, float by)
{
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    float len2 = vx * vx + vy * vy;
    float t = len2 > 0 ? clamp01((wx * vx + wy * vy) / len2) : 0;
    float dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

// Capsule by distance to its segment, evaluated over its bounding box only.
void drawCapsule(Canvas &cv, float ax, float ay, float bx, float by, float r, Col c, float alpha)
{
    int x0 = int(std::floor(std::min(ax, bx) - r - 1)), x1 = int(std::ceil(std::max(ax, bx) + r + 1));
    int y0 = int(std::floor(std::min(ay, by) - r - 1)), y1 = int(std::ceil(std::max(ay, by) + r + 1));
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, cv.w - 1);
    y1 = std::min(y1, cv.h - 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float d = segDist(x + 0.5f, y + 0.5f, ax, ay, bx, by);
            float a = clamp01(r - d + 0.5f);
            if (a > 0)
                blend(cv, x, y, c, a * alpha);
        }
}

// Convex polygon by the smallest signed distance to its edges, either winding.
void fillConvex(Canvas &cv, const float *pts, int n, Col c, float alpha)
{
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f, area = 0;
    for (int i = 0; i < n; i++) {
        minx = std::min(minx, pts[2 * i]);
        maxx = std::max(maxx, pts[2 * i]);
        miny = std::min(miny, pts[2 * i + 1]);
        maxy = std::max(maxy, pts[2 * i + 1]);
        int j = (i + 1) % n;
        area += pts[2 * i] * pts[2 * j + 1] - pts[2 * j] * pts[2 * i + 1];
    }
    float sign = area < 0 ? -1.f : 1.f;
    int x0 = std::max(0, int(minx) - 1), x1 = std::min(cv.w - 1, int(maxx) + 1);
    int y0 = std::max(0, int(miny) - 1), y1 = std::min(cv.h - 1, int(maxy) + 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float px = x + 0.5f, py = y + 0.5f, inside = 1e9f;
            for (int i = 0; i < n; i++) {
                int j = (i + 1) % n;
                float ex = pts[2 * j] - pts[2 * i], ey = pts[2 * j + 1] - pts[2 * i + 1];
                float len = std::sqrt(ex * ex + ey * ey);
                if (len <= 0)
                    continue;
                // Signed distance to the edge's line, positive inside.
                float d = sign * (ex * (py - pts[2 * i + 1]) - ey * (px - pts[2 * i])) / len;
                inside = std::min(inside, d);
            }
            float a = clamp01(inside + 0.5f);
            if (a > 0)
                blend(cv, x, y, c, a * alpha);
        }
}

// Hands out indices from a shared counter to at most eight threads.
void parallelFor(int n, const std::function<void(int)> &work)
{
    int threads = int(std::thread::hardware_concurrency());
    threads = std::max(1, std::min(threads, 8));
    std::atomic<int> next(0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&]() {
            for (int i = next++; i < n; i = next++)
                work(i);
        });
    for (std::thread &t : pool)
        t.join();
}
