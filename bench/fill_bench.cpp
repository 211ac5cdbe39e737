// fill_bench.cpp — the cost of the flood fill and of the area claim on the half-field: a track
// border and a track line down column 160, hidden elsewhere, so that the left side holds 37842
// hidden pixels and the right side 37604.
//
//   HalfFieldFill      one floodFillScanlineStack of the left side; iterations alternate
//                      between revealing it and hiding it again, so each one is one fill
//   OpenCvFloodFill    cv::floodFill (4-connected) of the same region on the same field,
//                      converted once to an 8-bit image, alternating the same way
//   WorstClaim         Fill(160, 100, 0, 1): both sides measured by a fill each, the right one
//                      kept, the left one turned back from the fills' record; the field is
//                      restored between iterations outside the timing
//   PlainPass          a compare-and-write of all 76800 pixels, the memory-bound reference
//
// After the table a summary prints the time per fill, the ratio to OpenCV (the goal is at most
// 0.8), the worst claim's share of a 60 Hz frame and the cost per pixel beside the plain pass.
// Without OpenCV the comparison is left out.

#include "game.h"

#include <benchmark/benchmark.h>

#ifdef PAX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

static const int LEFT_SIDE = 37842;  // columns 1..159, rows 1..238
static const int RIGHT_SIDE = 37604; // columns 161..318, rows 1..238
static std::vector<Uint16> halfField;

// Makes the playfield surface and the half-field once, and paints the playfield with it.
static void resetField()
{
    if (!Surf_Reveal) {
        Surf_Reveal = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0, 0, 0, 0);
        Init_Game();
        halfField.resize(76800);
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                bool track = x == 0 || x == 319 || x == 160 || y == 0 || y == 239;
                halfField[y * 320 + x] = track ? colour_track : colour_hide;
            }
    }
    memcpy(Surf_Reveal->pixels, halfField.data(), 76800 * sizeof(Uint16));
    pixels = (Uint16 *)Surf_Reveal->pixels;
    stackPointer = 0;
}

// One fill per iteration: reveal the left side, then hide it again in the next iteration.
static void HalfFieldFill(benchmark::State &state)
{
    resetField();
    long n = 0, wrong = 0;
    for (auto _ : state) {
        int count = (n++ & 1) ? floodFillScanlineStack(80, 120, colour_hide, colour_reveal)
                              : floodFillScanlineStack(80, 120, colour_reveal, colour_hide);
        wrong += count != LEFT_SIDE;
    }
    if (wrong)
        state.SkipWithError("floodFillScanlineStack painted a wrong count");
    state.counters["pixels/s"] = benchmark::Counter(LEFT_SIDE, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(HalfFieldFill)->Unit(benchmark::kMicrosecond);

#ifdef PAX_HAVE_OPENCV
// The same fills with OpenCV on an 8-bit copy of the half-field: 0 hidden, 128 revealed, 255 track.
static void OpenCvFloodFill(benchmark::State &state)
{
    resetField();
    cv::Mat image(240, 320, CV_8UC1);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            image.at<uchar>(y, x) = halfField[y * 320 + x] == colour_track ? 255 : 0;
    long n = 0, wrong = 0;
    for (auto _ : state) {
        int count = cv::floodFill(image, cv::Point(80, 120), cv::Scalar((n++ & 1) ? 0 : 128), nullptr,
                                  cv::Scalar(), cv::Scalar(), 4);
        wrong += count != LEFT_SIDE;
    }
    if (wrong)
        state.SkipWithError("cv::floodFill painted a wrong count");
    state.counters["pixels/s"] = benchmark::Counter(LEFT_SIDE, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(OpenCvFloodFill)->Unit(benchmark::kMicrosecond);
#endif

// The claim that fills the most: two fills over 75446 pixels, each repainted once.
static void WorstClaim(benchmark::State &state)
{
    long wrong = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetField();
        numPixelFill = 0;
        state.ResumeTiming();
        Fill(160, 100, 0, 1);
        wrong += numPixelFill != RIGHT_SIDE;
    }
    if (wrong)
        state.SkipWithError("Fill kept a wrong side");
    state.counters["pixels/s"] = benchmark::Counter(2 * LEFT_SIDE + RIGHT_SIDE,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(WorstClaim)->Unit(benchmark::kMicrosecond);

// Every pixel read, compared and written once: what a pass over the field costs at the least.
static void PlainPass(benchmark::State &state)
{
    resetField();
    long n = 0;
    for (auto _ : state) {
        Uint16 from = (n & 1) ? colour_reveal : colour_hide, to = (n & 1) ? colour_hide : colour_reveal;
        n++;
        Uint16 *p = pixels;
        for (int i = 0; i < 76800; i++)
            p[i] = p[i] == from ? to : p[i];
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(76800, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PlainPass)->Unit(benchmark::kMicrosecond);

// The console table as usual, and for the summary the real time per iteration of each
// benchmark: the median when repetitions are asked for, otherwise the single run's.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds, medians;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration)
                nanoseconds[run.run_name.function_name] = ns;
            else if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = ns;
        }
    }

    // Prints the figures the goals are stated in.
    void printSummary() const
    {
        auto get = [this](const char *name) {
            auto it = medians.find(name);
            if (it != medians.end())
                return it->second;
            it = nanoseconds.find(name);
            return it == nanoseconds.end() ? 0.0 : it->second;
        };
        double fill = get("HalfFieldFill"), cv = get("OpenCvFloodFill"), claim = get("WorstClaim"),
               pass = get("PlainPass");
        printf("\nSummary\n");
        if (fill > 0)
            printf("  floodFillScanlineStack, half field: %.1f us per fill, %.2f ns per pixel\n", fill / 1e3,
                   fill / LEFT_SIDE);
        if (fill > 0 && cv > 0)
            printf("  cv::floodFill, same region:         %.1f us per fill; ratio %.2f (goal <= 0.80)\n",
                   cv / 1e3, fill / cv);
        else if (fill > 0)
            printf("  cv::floodFill: not measured (built without OpenCV)\n");
        if (claim > 0)
            printf("  worst claim, Fill(160, 100, 0, 1):  %.1f us, %.2f %% of a 16.7 ms frame\n", claim / 1e3,
                   claim / 16.7e6 * 100);
        if (fill > 0 && pass > 0)
            printf("  plain pass over 76800 pixels:       %.1f us, %.2f ns per pixel; fill per pixel %.2fx\n",
                   pass / 1e3, pass / 76800, (fill / LEFT_SIDE) / (pass / 76800));
    }
};

// Runs the benchmarks with the summary reporter.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
