// runner.h — running the real paxteron from a test: under the preloaded harness, in its own
// scratch folder, with a script, and reading back what it did (exit status, standard output and
// error, the per-frame trace, the mixer calls, saved frames).
//
// A whole-program test, for example:
//     RunOptions o;
//     o.script = "f1 shot wait.bmp\n300 down escape\n";     // first frame saved, escape at 300 ms
//     GameRun run = runGame(o);
//     ASSERT_EQ(run.status, 0) << run.summary();
//     EXPECT_TRUE(showsText(run.shot("wait.bmp"), gamePicture("gfx/ravodiduz_16x16.bmp"), 48, 112,
//                           "PLEASE WAIT..."));
//     EXPECT_EQ(num(run.frames.back(), "GameState"), 8);

#ifndef PAX_HARNESS_RUNNER_H
#define PAX_HARNESS_RUNNER_H

#include "screen.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One line of the trace or of the sound log: its key=value columns.
typedef std::map<std::string, std::string> Record;

// A column as a number; LONG_MIN when the column is missing or '-'.
long num(const Record &record, const std::string &key);

struct RunOptions {
    std::string dataDir;            // working directory; empty: the ready folder
    std::string script;             // the text of PAX_SCRIPT; relative shots land in the run's folder
    std::vector<std::string> env;   // applied last: "NAME=value" sets, "NAME" alone unsets
    bool harness = true;            // false: the plain binary, no preload (no trace or log)
    unsigned frameCost = 0;         // PAX_FRAME_COST
    unsigned maxTicks = 0;          // PAX_MAX_TICKS; 0: the harness's default
    // The hang guard: real seconds after which the runner kills the game, times guardScale().
    // It only stops a run that hangs; size it from the work with a wide margin.
    unsigned guardSeconds = 30;
};

// The factor of every real-time guard: PAX_GUARD_SCALE (default 1), which the console stage
// raises for runs under emulation.
unsigned guardScale();

struct GameRun {
    bool exited = false;            // ended by exit, not by a signal or the runner's hang guard
    int status = -1;                // exit status 0..255 when exited
    int signal = 0;                 // the signal that ended it, if any
    bool timedOut = false;          // stopped by the hang guard
    double seconds = 0;             // real time the run took
    unsigned guard = 0;             // the hang guard it ran under, in real seconds
    std::string out, err;           // standard output and standard error, byte for byte
    std::vector<Record> frames;     // the trace: one record per frame shown
    std::vector<Record> sounds;     // the sound log: one record per mixer call
    std::string dir;                // the run's scratch folder (shots, script, logs)
    std::shared_ptr<void> cleanup;  // removes dir with the last copy (kept with PAX_KEEP_RUNS=1)

    // A saved frame of the run, by the name the script gave it.
    Picture shot(const std::string &name) const;
    // The mixer calls of one kind, in order ("Mix_PlayChannelTimed", ...).
    std::vector<Record> soundCalls(const std::string &call) const;
    // Status, the end of standard error and the last trace line, for failure messages.
    std::string summary() const;
};

// Runs the game to its end (or the hang guard) and collects what it did.
GameRun runGame(const RunOptions &options);

// The ready folder of the build, and a picture from it loaded once per path.
std::string readyFolder();
const Picture &gamePicture(const std::string &relativePath);

// A scratch copy of a data folder made of symbolic links to its files, in which single files
// can be removed or replaced without touching the original. Removed when destroyed.
class DataCopy {
public:
    explicit DataCopy(const std::string &from = readyFolder());
    ~DataCopy();
    DataCopy(const DataCopy &) = delete;
    DataCopy &operator=(const DataCopy &) = delete;

    void remove(const std::string &relativePath);
    void write(const std::string &relativePath, const std::string &bytes);
    const std::string &path() const { return root; }

private:
    std::string root;
};

// A fresh scratch folder of the tests (under TMPDIR or /tmp); empty on failure.
std::string makeScratchFolder(const char *prefix);

// A scratch folder removed with everything in it when destroyed.
class ScratchFolder {
public:
    explicit ScratchFolder(const char *prefix) : root(makeScratchFolder(prefix)) {}
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return root; }

private:
    std::string root;
};

#endif
