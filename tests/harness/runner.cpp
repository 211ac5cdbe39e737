// runner.cpp — running the real paxteron under the harness and reading back what it did.

#include "runner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

#ifndef PAX_GAME_DIR
#error "PAX_GAME_DIR must name the ready folder"
#endif
#ifndef PAX_GAME_BINARY
#error "PAX_GAME_BINARY must name the game binary"
#endif
#ifndef PAX_HARNESS_LIB
#error "PAX_HARNESS_LIB must name the harness library"
#endif
#ifndef PAX_LSAN_SUPPRESSIONS
#error "PAX_LSAN_SUPPRESSIONS must name the leak suppressions of sanitized runs"
#endif

// A trace or log column as a number; LONG_MIN when missing, '-' or not a number.
long num(const Record &record, const std::string &key)
{
    auto it = record.find(key);
    if (it == record.end() || it->second.empty() || it->second == "-")
        return LONG_MIN;
    char *end;
    long value = strtol(it->second.c_str(), &end, 10);
    return *end ? LONG_MIN : value;
}

// PAX_GUARD_SCALE as a whole number of at least 1; anything else counts as 1.
unsigned guardScale()
{
    const char *text = getenv("PAX_GUARD_SCALE");
    long value = text ? strtol(text, nullptr, 10) : 1;
    return value >= 1 && value <= 1000 ? (unsigned)value : 1;
}

// The build's ready folder: the binary beside gfx/, gfx/b/ and sound/.
std::string readyFolder() { return PAX_GAME_DIR; }

// Pictures of the ready folder are read once per test binary.
const Picture &gamePicture(const std::string &relativePath)
{
    static std::map<std::string, Picture> loaded;
    auto it = loaded.find(relativePath);
    if (it == loaded.end())
        it = loaded.emplace(relativePath, loadPicture(readyFolder() + "/" + relativePath)).first;
    return it->second;
}

// Makes a fresh folder PREFIX-XXXXXX under TMPDIR or /tmp; empty on failure.
std::string makeScratchFolder(const char *prefix)
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data()))
        return "";
    return buffer.data();
}

// Removes the folder and everything in it.
ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    if (!root.empty())
        fs::remove_all(root, ignored);
}

// Reads a whole file; empty when it is missing.
static std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Splits a "key=value key=value" log into records, one per line.
static std::vector<Record> readRecords(const std::string &path)
{
    std::vector<Record> records;
    std::istringstream lines(readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        Record r;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            size_t eq = word.find('=');
            if (eq != std::string::npos)
                r[word.substr(0, eq)] = word.substr(eq + 1);
        }
        if (!r.empty())
            records.push_back(r);
    }
    return records;
}

// Removes a scratch folder when the last copy of its run goes, unless runs are to be kept.
static std::shared_ptr<void> removeLater(const std::string &dir)
{
    const char *keep = getenv("PAX_KEEP_RUNS");
    if (keep && *keep && strcmp(keep, "0")) {
        fprintf(stderr, "paxrun: keeping %s\n", dir.c_str());
        return nullptr;
    }
    return std::shared_ptr<void>(nullptr, [dir](void *) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    });
}

// Sets NAME=value in an environment list, replacing an earlier value; "NAME" alone removes it.
static void setEnv(std::vector<std::string> &env, const std::string &assignment)
{
    size_t eq = assignment.find('=');
    std::string name = assignment.substr(0, eq);
    for (size_t i = 0; i < env.size();) {
        if (env[i].compare(0, name.size() + 1, name + "=") == 0)
            env.erase(env.begin() + (long)i);
        else
            i++;
    }
    if (eq != std::string::npos)
        env.push_back(assignment);
}

// The child's environment: the test's own, without anything that would steer the game, then
// the dummy drivers, the harness, and the options' own settings.
static std::vector<std::string> childEnvironment(const RunOptions &o, const std::string &dir)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string s = *e;
        if (s.compare(0, 4, "PAX_") == 0 || s.compare(0, 4, "SDL_") == 0 ||
            s.compare(0, 9, "PAXTERON_") == 0 || s.compare(0, 11, "LD_PRELOAD=") == 0)
            continue;
        env.push_back(s);
    }
    setEnv(env, "SDL_VIDEODRIVER=dummy");
    setEnv(env, "SDL_AUDIODRIVER=dummy");
    if (o.harness) {
        setEnv(env, std::string("LD_PRELOAD=") + PAX_HARNESS_LIB);
        // A sanitized build checks that its runtime comes first; the harness goes before it.
        const char *asan = getenv("ASAN_OPTIONS");
        setEnv(env, std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0");
        const char *lsan = getenv("LSAN_OPTIONS");
        setEnv(env, std::string("LSAN_OPTIONS=") + (lsan && *lsan ? std::string(lsan) + ":" : "") +
            "suppressions=" + PAX_LSAN_SUPPRESSIONS + ":print_suppressions=0");
        setEnv(env, "PAX_TRACE=" + dir + "/trace.txt");
        setEnv(env, "PAX_SOUNDLOG=" + dir + "/sound.txt");
        setEnv(env, "PAX_SHOT_DIR=" + dir);
        if (!o.script.empty())
            setEnv(env, "PAX_SCRIPT=" + dir + "/script.txt");
        if (o.frameCost)
            setEnv(env, "PAX_FRAME_COST=" + std::to_string(o.frameCost));
        if (o.maxTicks)
            setEnv(env, "PAX_MAX_TICKS=" + std::to_string(o.maxTicks));
        // The harness's own guard lies behind the runner's, so that the runner's plain report
        // comes first; it still stops a run that nobody waits for.
        setEnv(env, "PAX_MAX_SECONDS=" + std::to_string((o.guardSeconds + 5) * guardScale()));
    }
    for (const std::string &e : o.env)
        setEnv(env, e);
    return env;
}

// Runs the binary in its working directory with the harness, waits for it (killing it when
// its hang guard passes), and reads back its output, trace and sound log.
GameRun runGame(const RunOptions &o)
{
    GameRun run;
    run.dir = makeScratchFolder("paxrun");
    if (run.dir.empty()) {
        run.err = "paxrun: no scratch folder";
        return run;
    }
    run.cleanup = removeLater(run.dir);
    if (!o.script.empty())
        std::ofstream(run.dir + "/script.txt") << o.script;
    std::vector<std::string> env = childEnvironment(o, run.dir);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string cwd = o.dataDir.empty() ? readyFolder() : o.dataDir;
    std::string outPath = run.dir + "/stdout.txt", errPath = run.dir + "/stderr.txt";
    const char *binary = PAX_GAME_BINARY;

    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        char *argv[] = {const_cast<char *>(binary), nullptr};
        execve(binary, argv, envp.data());
        _exit(127);
    }
    if (pid < 0) {
        run.err = std::string("paxrun: fork failed: ") + strerror(errno);
        return run;
    }

    int wstatus = 0;
    run.guard = o.guardSeconds * guardScale();
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        clock_gettime(CLOCK_MONOTONIC, &now);
        run.seconds = (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (done == pid)
            break;
        if (run.seconds >= run.guard) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            run.timedOut = true;
            break;
        }
        usleep(2000);
    }
    run.exited = WIFEXITED(wstatus) && !run.timedOut;
    run.status = run.exited ? WEXITSTATUS(wstatus) : -1;
    run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    run.frames = readRecords(run.dir + "/trace.txt");
    run.sounds = readRecords(run.dir + "/sound.txt");
    // A run that needs much of its guard on a normal machine leaves too little room for a slow
    // one: say so where the test's output shows it, without changing any verdict.
    if (run.timedOut)
        fprintf(stderr, "paxrun: %s\n", run.summary().c_str());
    else if (run.seconds * 5 > run.guard)
        fprintf(stderr, "paxrun: note: the run took %.1f s, more than a fifth of its %u s hang guard\n",
                run.seconds, run.guard);
    return run;
}

// A frame the script saved, by the file name it gave (in the run's folder).
Picture GameRun::shot(const std::string &name) const { return loadPicture(dir + "/" + name); }

// The sound log's records of one mixer function, in order.
std::vector<Record> GameRun::soundCalls(const std::string &call) const
{
    std::vector<Record> found;
    for (const Record &r : sounds)
        if (r.count("call") && r.at("call") == call)
            found.push_back(r);
    return found;
}

// How the run ended, the end of its standard error and its last frame, for test messages.
std::string GameRun::summary() const
{
    std::ostringstream s;
    if (timedOut) {
        std::string tick = frames.empty() ? "-" : frames.back().count("tick") ? frames.back().at("tick") : "-";
        s << "HANG GUARD: the runner stopped the game after " << guard << " s of real time, at frame "
          << frames.size() << ", virtual tick " << tick << ". This is no verdict on the game: it hung, "
          << "or this machine is far slower than the guard allows (PAX_GUARD_SCALE raises every guard)";
    } else if (exited)
        s << "exit status " << status;
    else
        s << "killed by signal " << signal;
    s << ", " << frames.size() << " frames";
    std::string tail = err.size() > 600 ? "..." + err.substr(err.size() - 600) : err;
    if (!tail.empty())
        s << "\nstderr: " << tail;
    if (!frames.empty()) {
        s << "\nlast frame:";
        for (auto &kv : frames.back())
            s << " " << kv.first << "=" << kv.second;
    }
    s << "\nrun folder: " << dir;
    return s.str();
}

// Mirrors the folder tree with real folders and a symbolic link for every file.
DataCopy::DataCopy(const std::string &from)
{
    root = makeScratchFolder("paxdata");
    fs::path source = fs::absolute(from);
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        fs::path target = fs::path(root) / fs::relative(it->path(), source);
        if (it->is_directory())
            fs::create_directories(target);
        else
            fs::create_symlink(it->path(), target);
    }
}

// Removes the copy: its folders and links, never the files they point to.
DataCopy::~DataCopy()
{
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// Removes one file (its link) from the copy.
void DataCopy::remove(const std::string &relativePath)
{
    fs::remove(fs::path(root) / relativePath);
}

// Replaces one file of the copy by a real file holding the given bytes.
void DataCopy::write(const std::string &relativePath, const std::string &bytes)
{
    fs::path target = fs::path(root) / relativePath;
    fs::remove(target);
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << bytes;
}
