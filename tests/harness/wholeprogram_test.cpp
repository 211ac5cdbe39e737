// wholeprogram_test.cpp — the real paxteron, run under the preloaded harness in virtual time:
// start-up and its failures, the title screen on the real 400x240 screen, the menu's timing and
// sounds, the ways the program ends, and the harness's own guarantees (script errors, limits,
// determinism, the bot hook).

#include "runner.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

const char kFont[] = "gfx/ravodiduz_16x16.bmp";
const char kWrapperLine[] = "Wrapper SDL_SetVideoMode!\n";
const char kBlip[] = "sound/blip1.wav";
const char kIntroMusic[] = "sound/dov_-_no-mercy.mod";
const Rgb kBlack = {0, 0, 0};

// Options for a run of the ready folder with a script.
RunOptions withScript(const std::string &script)
{
    RunOptions o;
    o.script = script;
    return o;
}

// The ticks at which the blip effect was started.
std::vector<long> blipTicks(const GameRun &run)
{
    std::vector<long> ticks;
    for (const Record &r : run.soundCalls("Mix_PlayChannelTimed"))
        if (r.at("file") == kBlip)
            ticks.push_back(num(r, "tick"));
    return ticks;
}

// The mixer log without the channel each effect got: that is the first channel SDL's real-time
// audio thread has finished playing, so it depends on how fast the machine runs, not on the run.
std::vector<Record> withoutChannels(std::vector<Record> sounds)
{
    for (Record &r : sounds)
        if (r.count("call") && r.at("call") == "Mix_PlayChannelTimed")
            r.erase("result");
    return sounds;
}

// The frames that show the title menu (GameState 1).
std::vector<Record> titleFrames(const GameRun &run)
{
    std::vector<Record> title;
    for (const Record &f : run.frames)
        if (num(f, "GameState") == 1)
            title.push_back(f);
    return title;
}

// Checks the title on a saved real screen: black bands, the logo at (0, 60) of the game's picture
// (x 40 of the screen), the three menu lines with only `selected` off its place by `shake`.
void expectTitle(const Picture &frame, int selected, int shake)
{
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame.w, 400);
    EXPECT_EQ(frame.h, 240);
    EXPECT_EQ(nonBlackPixels(frame, 0, 0, 39, 239), 0) << "left band";
    EXPECT_EQ(nonBlackPixels(frame, 360, 0, 399, 239), 0) << "right band";
    const Picture &logo = gamePicture("gfx/logo.bmp");
    EXPECT_EQ(pictureMismatches(frame, logo, 0, 0, logo.w, logo.h, 0, 60, kBlack), 0);
    // The same check one pixel off fails, so the place is exact.
    EXPECT_GT(pictureMismatches(frame, logo, 0, 0, logo.w, logo.h, 1, 60, kBlack), 0);
    const Picture &menu = gamePicture("gfx/text.bmp");
    for (int line = 0; line < 3; line++)
        EXPECT_EQ(menuLineShake(frame, menu, line), line == selected ? shake : 0) << "menu line " << line;
}

// ---------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------

TEST(StartUp, PrintsTheWrapperLineOnceShowsPleaseWaitAloneThenTheTitle)
{
    GameRun run = runGame(withScript("f1 shot wait.bmp\nf2 shot title.bmp\n300 down escape\n"));
    ASSERT_EQ(run.status, 0) << run.summary();
    EXPECT_EQ(run.out, kWrapperLine);
    ASSERT_GE(run.frames.size(), 2u);

    // The loading screen is the one frame shown while the game is still starting.
    EXPECT_EQ(num(run.frames[0], "GameState"), 0);
    Picture wait = run.shot("wait.bmp");
    ASSERT_TRUE(wait.ok());
    EXPECT_EQ(textMismatches(wait, gamePicture(kFont), 48, 112, "PLEASE WAIT..."), 0);
    int inText = nonBlackPixels(wait, 40 + 48, 112, 40 + 48 + 14 * 16 - 1, 127);
    EXPECT_GT(inText, 0);
    EXPECT_EQ(nonBlackPixels(wait, 0, 0, 399, 239), inText) << "something besides the text";

    // The first title frame: the selected line trembles by the shake the trace shows.
    EXPECT_EQ(num(run.frames[1], "GameState"), 1);
    expectTitle(run.shot("title.bmp"), 0, (int)num(run.frames[1], "menu_shake"));

    // Nothing but the game's own thread draws from the random sequence.
    EXPECT_EQ(num(run.frames.back(), "xrand"), 0);
}

// ---------------------------------------------------------------------------------------------
// Title menu
// ---------------------------------------------------------------------------------------------

TEST(TitleMenu, HeldKeyMovesTheSelectionAboutEvery100msAndWraps)
{
    struct {
        const char *key;
        int step;
    } cases[] = {{"down", +1}, {"up", -1}};
    const long press = 300, release = 1300;
    for (auto c : cases) {
        std::ostringstream script;
        script << press << " down " << c.key << "\n" << release << " up " << c.key << "\n"
               << "1700 down escape\n";
        GameRun run = runGame(withScript(script.str()));
        ASSERT_EQ(run.status, 0) << c.key << ": " << run.summary();

        std::vector<long> moves;
        long index = 0;
        for (const Record &f : titleFrames(run)) {
            long now = num(f, "menu_index");
            if (now == index)
                continue;
            EXPECT_EQ(now, (index + c.step + 3) % 3) << c.key << " at tick " << num(f, "tick");
            index = now;
            moves.push_back(num(f, "tick"));
        }
        ASSERT_GE(moves.size(), 8u) << c.key;
        EXPECT_LE(moves.size(), 9u) << c.key;
        // The first sample after the press comes within one delay plus one frame.
        EXPECT_GE(moves.front(), press) << c.key;
        EXPECT_LE(moves.front(), press + 116) << c.key;
        for (size_t i = 1; i < moves.size(); i++) {
            EXPECT_GT(moves[i] - moves[i - 1], 100) << c.key << " move " << i;
            EXPECT_LE(moves[i] - moves[i - 1], 116) << c.key << " move " << i;
        }
        EXPECT_LE(moves.back(), release + 116) << c.key;
        // Every move, and nothing else, sounds the blip, in the same frame.
        EXPECT_EQ(blipTicks(run), moves) << c.key;
    }
}

TEST(TitleMenu, EveryTitleFrameDrawsOneRandomNumberForTheShake)
{
    GameRun run = runGame(withScript("3000 down escape\n"));
    ASSERT_EQ(run.status, 0) << run.summary();
    std::vector<Record> title = titleFrames(run);
    ASSERT_GT(title.size(), 300u);
    int seen[6] = {};
    for (size_t i = 0; i < title.size(); i++) {
        long shake = num(title[i], "menu_shake");
        ASSERT_GE(shake, -3) << "frame " << title[i].at("frame");
        ASSERT_LE(shake, 2) << "frame " << title[i].at("frame");
        seen[shake + 3]++;
        if (i > 0) {
            EXPECT_EQ(num(title[i], "rand") - num(title[i - 1], "rand"), 1) << "frame " << title[i].at("frame");
        }
    }
    for (int s = 0; s < 6; s++)
        EXPECT_GT(seen[s], 0) << "shake " << s - 3 << " never drawn";
}

TEST(TitleMenu, FireOnTheSecondLineDoesNothing)
{
    GameRun run = runGame(withScript("100 down down\n140 up down\n400 down space\n900 up space\n"
                                     "1000 down escape\n"));
    ASSERT_EQ(run.status, 0) << run.summary();
    for (const Record &f : run.frames) {
        long tick = num(f, "tick");
        if (tick >= 400 && tick < 1000) {
            EXPECT_EQ(num(f, "GameState"), 1) << "tick " << tick;
            EXPECT_EQ(num(f, "menu_index"), 1) << "tick " << tick;
        }
    }
    EXPECT_EQ(blipTicks(run).size(), 1u) << "only the move may sound";
}

TEST(TitleMenu, FireOnTheFirstLineStartsANewGameWithABlip)
{
    // Only the way into the game matters here; the run is ended by the harness's limit.
    RunOptions o = withScript("300 down space\n340 up space\n");
    o.maxTicks = 2500;
    GameRun run = runGame(o);
    ASSERT_EQ(run.status, 124) << run.summary();
    size_t fire = 0;
    while (fire < run.frames.size() && num(run.frames[fire], "tick") < 300)
        fire++;
    ASSERT_GT(fire, 0u);
    ASSERT_LT(fire + 1, run.frames.size());
    // The fire frame still draws the title, with the new state already set.
    EXPECT_EQ(num(run.frames[fire - 1], "GameState"), 1);
    EXPECT_EQ(num(run.frames[fire], "GameState"), 2);
    long fireTick = num(run.frames[fire], "tick");
    std::vector<long> blips = {fireTick};
    EXPECT_EQ(blipTicks(run), blips);
    // The level start replaces the intro music with one of the eight game modules.
    std::vector<std::string> music;
    for (const Record &r : run.sounds)
        if (num(r, "tick") >= fireTick && r.at("call") != "Mix_PlayChannelTimed")
            music.push_back(r.at("call") + (r.count("file") ? " " + r.at("file") : ""));
    ASSERT_EQ(music.size(), 4u);
    EXPECT_EQ(music[0], "Mix_HaltMusic");
    EXPECT_EQ(music[1], std::string("Mix_FreeMusic ") + kIntroMusic);
    std::string module = music[2].substr(music[2].find(' ') + 1);
    EXPECT_EQ(music[2], "Mix_LoadMUS " + module);
    EXPECT_EQ(music[3], "Mix_PlayMusic " + module);
    EXPECT_NE(module, kIntroMusic);
    EXPECT_NE(module, "sound/elysium.mod");
    // Then the one-second level start screen, then play.
    long start = num(run.frames[fire + 1], "tick"), end = start;
    size_t i = fire + 1;
    for (; i < run.frames.size() && num(run.frames[i], "GameState") == 3; i++)
        end = num(run.frames[i], "tick");
    EXPECT_GE(end - start, 1000 - 16);
    EXPECT_LT(end - start, 1000);
    ASSERT_LT(i, run.frames.size());
    EXPECT_EQ(num(run.frames[i], "GameState"), 4);
}

// ---------------------------------------------------------------------------------------------
// Ending the program
// ---------------------------------------------------------------------------------------------

TEST(Ending, EscapeQuitAndTheThirdLineEndWithStatusZero)
{
    struct {
        const char *name;
        const char *script;
        bool blipAtEnd;   // fire on the third line sounds; escape and quit do not
    } cases[] = {
        {"escape", "500 down escape\n", false},
        {"quit event", "500 quit\n", false},
        {"third line", "100 down up\n140 up up\n500 down space\n", true},
    };
    for (auto c : cases) {
        GameRun run = runGame(withScript(c.script));
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << c.name;
        ASSERT_GE(run.frames.size(), 3u) << c.name;
        // The event reaches the first frame at or after its tick, which is the last one drawn.
        const Record &last = run.frames.back(), &before = run.frames[run.frames.size() - 2];
        EXPECT_EQ(num(last, "GameState"), 8) << c.name;
        EXPECT_GE(num(last, "tick"), 500) << c.name;
        EXPECT_LT(num(before, "tick"), 500) << c.name;
        EXPECT_EQ(num(before, "GameState"), 1) << c.name;

        std::vector<long> blips = blipTicks(run);
        bool endBlip = !blips.empty() && blips.back() == num(last, "tick");
        EXPECT_EQ(endBlip, c.blipAtEnd) << c.name;
        if (c.blipAtEnd) {
            EXPECT_EQ(num(last, "menu_index"), 2) << c.name;
        }
        // The clean shut-down closes the audio after the last frame.
        std::vector<Record> closes = run.soundCalls("Mix_CloseAudio");
        ASSERT_EQ(closes.size(), 1u) << c.name;
        EXPECT_EQ(num(closes[0], "tick"), num(last, "tick")) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Failures at start-up
// ---------------------------------------------------------------------------------------------

TEST(StartUpFailure, AMissingPictureEndsWithMinusOneWithoutCleanUp)
{
    struct {
        const char *file;
        size_t frames;   // the font comes first: without it nothing is ever drawn
    } cases[] = {
        {"gfx/ravodiduz_16x16.bmp", 0}, {"gfx/atom.bmp", 1}, {"gfx/logo.bmp", 1}, {"gfx/text.bmp", 1},
        {"gfx/boss.bmp", 1},            {"gfx/fire.bmp", 1}, {"gfx/farmgirl.bmp", 1},
    };
    for (auto c : cases) {
        DataCopy data;
        data.remove(c.file);
        RunOptions o = withScript("f1 shot wait.bmp\n");
        o.dataDir = data.path();
        GameRun run = runGame(o);
        EXPECT_EQ(run.status, 255) << c.file << ": " << run.summary();
        EXPECT_EQ(run.out, kWrapperLine) << c.file;
        EXPECT_EQ(run.frames.size(), c.frames) << c.file;
        if (c.frames) {
            EXPECT_EQ(textMismatches(run.shot("wait.bmp"), gamePicture(kFont), 48, 112, "PLEASE WAIT..."), 0)
                << c.file;
        }
        // Start-up stopped before the music, and nothing was cleaned up.
        EXPECT_TRUE(run.soundCalls("Mix_LoadMUS").empty()) << c.file;
        EXPECT_TRUE(run.soundCalls("Mix_CloseAudio").empty()) << c.file;
    }
}

TEST(StartUpFailure, NoAudioDeviceSaysSoAndExitsWithOneBeforeAnyPicture)
{
    RunOptions o;
    o.env = {"SDL_AUDIODRIVER=nonexistent"};
    GameRun run = runGame(o);
    EXPECT_EQ(run.status, 1) << run.summary();
    EXPECT_EQ(run.out, std::string(kWrapperLine) + "Unable to open audio!\n");
    EXPECT_TRUE(run.frames.empty());
    std::vector<Record> opens = run.soundCalls("Mix_OpenAudio");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_NE(num(opens[0], "result"), 0);
    EXPECT_TRUE(run.soundCalls("Mix_LoadWAV_RW").empty());
}

TEST(StartUpFailure, MissingIntroMusicIsReportedWithSdlsErrorAndTheTitleRuns)
{
    DataCopy data;
    data.remove(kIntroMusic);
    // SDL_mixer's own error text for this file, as the game would read it.
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(data.path().c_str()), 0);
    Mix_Music *none = Mix_LoadMUS(kIntroMusic);
    std::string error = SDL_GetError();
    ASSERT_EQ(chdir(here), 0);
    ASSERT_EQ(none, nullptr);
    ASSERT_FALSE(error.empty());

    RunOptions o = withScript("f2 shot title.bmp\n1000 down escape\n");
    o.dataDir = data.path();
    GameRun run = runGame(o);
    ASSERT_EQ(run.status, 0) << run.summary();
    // The error text follows the line, without a line end of its own.
    EXPECT_EQ(run.out, std::string(kWrapperLine) + "Couldn't load intro music\n" + error);
    EXPECT_EQ(run.out.back(), error.back());
    std::vector<Record> loads = run.soundCalls("Mix_LoadMUS"), plays = run.soundCalls("Mix_PlayMusic");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].at("result"), "null");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].at("file"), "-");
    EXPECT_GT(titleFrames(run).size(), 100u);
    expectTitle(run.shot("title.bmp"), 0, (int)num(run.frames[1], "menu_shake"));
}

// ---------------------------------------------------------------------------------------------
// The harness itself
// ---------------------------------------------------------------------------------------------

TEST(Harness, TheSameScriptGivesTheSameTraceAndSounds)
{
    const char *script = "200 down down\n700 up down\n900 down up\n1000 up up\n1500 quit\n";
    GameRun a = runGame(withScript(script)), b = runGame(withScript(script));
    ASSERT_EQ(a.status, 0) << a.summary();
    ASSERT_EQ(b.status, 0) << b.summary();
    ASSERT_GT(a.frames.size(), 100u);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(withoutChannels(a.sounds), withoutChannels(b.sounds));
}

TEST(Harness, FrameCostIsVirtualWorkBeforeEachFlip)
{
    // With 4 ms of work the pacer lets frames start 4 and 16 ms apart in turn.
    RunOptions o = withScript("500 quit\n");
    o.frameCost = 4;
    GameRun run = runGame(o);
    ASSERT_EQ(run.status, 0) << run.summary();
    std::vector<Record> title = titleFrames(run);
    ASSERT_GT(title.size(), 20u);
    long first = num(title[1], "tick") - num(title[0], "tick");
    for (size_t i = 1; i < 20; i++) {
        long gap = num(title[i], "tick") - num(title[i - 1], "tick");
        EXPECT_EQ(gap, (i % 2 == 1) ? first : 20 - first) << "frame " << title[i].at("frame");
    }
    EXPECT_TRUE(first == 4 || first == 16) << first;
}

TEST(Harness, VirtualTimeRunsAheadOfRealTimeAndTheRealClockModeDoesNot)
{
    // Whether the game's thread really slept tells the two apart on any machine; how long the
    // run took can only be bounded from below.
    struct {
        const char *clock;
        bool sleeps;
    } cases[] = {{"virtual", false}, {"real", true}};
    for (auto c : cases) {
        RunOptions o = withScript("1500 quit\n");
        o.env = {std::string("PAX_CLOCK=") + c.clock};
        GameRun run = runGame(o);
        ASSERT_EQ(run.status, 0) << c.clock << ": " << run.summary();
        long last = num(run.frames.back(), "tick"), slept = num(run.frames.back(), "slept");
        EXPECT_GE(last, 1500) << c.clock;
        if (c.sleeps) {
            EXPECT_GT(slept, 0) << c.clock << ": the frame pacer never slept";
            EXPECT_GE(run.seconds, 1.5) << c.clock << ": 1.5 s of ticks took only " << run.seconds << " s";
        } else {
            EXPECT_EQ(slept, 0) << c.clock << ": the game's thread slept in real time";
        }
    }
}

TEST(Harness, VirtualTimeLimitEndsARunawayGame)
{
    RunOptions o;
    o.maxTicks = 3000;
    GameRun run = runGame(o);
    EXPECT_EQ(run.status, 124) << run.summary();
    EXPECT_NE(run.err.find("PAX_MAX_TICKS"), std::string::npos) << run.err;
    ASSERT_FALSE(run.frames.empty());
    EXPECT_LE(num(run.frames.back(), "tick"), 3000);
    EXPECT_GE(num(run.frames.back(), "tick"), 3000 - 16);
}

TEST(Harness, AHangGuardStopsAHangingRunAndSaysSoPlainly)
{
    // From its second frame on, the game is held far longer than either guard, on any machine
    // (a slow one may not even reach that frame in time). The factor stays 1 here so that the
    // test waits its one or two seconds even under emulation.
    const char *factor = getenv("PAX_GUARD_SCALE");
    std::string saved = factor ? factor : "";
    setenv("PAX_GUARD_SCALE", "1", 1);
    struct {
        const char *guard;
        unsigned runnerSeconds;
        const char *harnessSeconds;   // PAX_MAX_SECONDS; null: the runner's own choice
    } cases[] = {{"the runner's", 1, nullptr}, {"the harness's", 30, "1"}};
    for (auto c : cases) {
        RunOptions o = withScript("f2 wait 600000\n");
        o.guardSeconds = c.runnerSeconds;
        if (c.harnessSeconds)
            o.env.push_back(std::string("PAX_MAX_SECONDS=") + c.harnessSeconds);
        GameRun run = runGame(o);
        EXPECT_FALSE(run.exited && run.status == 0) << c.guard;
        ASSERT_LE(run.frames.size(), 2u) << c.guard;
        std::string reached = "at frame " + std::to_string(run.frames.size()) + ", virtual tick ";
        if (c.harnessSeconds) {
            EXPECT_EQ(run.status, 125) << c.guard << ": " << run.summary();
            EXPECT_NE(run.err.find("hang guard: stopped after 1 s of real time"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(reached), std::string::npos) << run.err;
        } else {
            EXPECT_TRUE(run.timedOut) << c.guard;
            EXPECT_EQ(run.summary().rfind("HANG GUARD: the runner stopped the game after 1 s of real time, " +
                                          reached, 0), 0u) << run.summary();
        }
    }
    if (factor)
        setenv("PAX_GUARD_SCALE", saved.c_str(), 1);
    else
        unsetenv("PAX_GUARD_SCALE");
}

TEST(Harness, MalformedScriptLinesStopTheRunWithAMessage)
{
    const char *scripts[] = {"100 down nokey\n", "soon down up\n", "100 jump\n", "100 shot\n", "f quit\n"};
    for (const char *script : scripts) {
        GameRun run = runGame(withScript(script));
        EXPECT_EQ(run.status, 123) << script << run.summary();
        EXPECT_NE(run.err.find("script line 1"), std::string::npos) << script << run.err;
        EXPECT_TRUE(run.frames.empty()) << script;
    }
}

TEST(Harness, BotReadsTheGameAndItsKeysReachTheNextPoll)
{
    ScratchFolder folder("paxbot");
    std::string report = folder.path() + "/bot.txt";
    RunOptions o;
    o.env = {std::string("PAX_BOT=") + PAX_PROBE_BOT, "PAX_BOT_ARG=40 " + report};
    GameRun run = runGame(o);
    ASSERT_EQ(run.status, 0) << run.summary();
    ASSERT_GT(run.frames.size(), 40u);

    std::ifstream in(report);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::ostringstream expected;
    const Record &f40 = run.frames[39];
    expected << "frame=40 tick=" << f40.at("tick") << " menu_index=" << f40.at("menu_index")
             << " hasFloat=1 hasMissing=0 missing=12345 w=400 h=240";
    EXPECT_EQ(line, expected.str());

    // The bot held down from frame 40 and quit once the selection had moved.
    long moved = 0;
    for (const Record &f : run.frames)
        if (num(f, "menu_index") == 1 && !moved)
            moved = num(f, "frame");
    EXPECT_GT(moved, 40);
    EXPECT_EQ(num(run.frames.back(), "GameState"), 8);
    EXPECT_EQ(num(run.frames.back(), "frame"), moved + 1);
}

// The "pax-state" lines of a run's standard output.
std::vector<std::string> stateLines(const GameRun &run)
{
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 10, "pax-state ") == 0)
            lines.push_back(line);
    return lines;
}

// The state bot's lock-step against a host on a pseudo-terminal that answers as soon as the
// bot has taken the last answer: the bot takes exactly one answer per "pax-state" line, and
// the game draws the frames and says the lines of a run without the lock-step.
TEST(Harness, StateBotsLockStepTakesOneAnswerPerLineAndChangesNoFrame)
{
    const std::string script = "f30 down space\nf33 up space\nf170 down right\nf190 up right\n"
                               "f200 down escape\nf201 up escape\nf260 down escape\nf261 up escape\n";
    RunOptions o = withScript(script);
    o.env = {std::string("PAX_BOT=") + PAX_STATE_BOT};
    GameRun alone = runGame(o);
    ASSERT_EQ(alone.status, 0) << alone.summary();

    int host = posix_openpt(O_RDWR | O_NOCTTY);
    if (host < 0 || grantpt(host) != 0 || unlockpt(host) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    std::string path = ptsname(host);
    int line = open(path.c_str(), O_RDWR | O_NOCTTY);   // the bot's side, to see what waits there
    ASSERT_GE(line, 0) << path;
    std::atomic<bool> done{false};
    long written = 0;
    // Answers only once the bot has made the line raw (after throwing away what came before).
    std::thread answers([&] {
        while (!done) {
            termios tio;
            int waiting = -1;
            if (tcgetattr(line, &tio) == 0 && !(tio.c_lflag & ICANON) && ioctl(line, FIONREAD, &waiting) == 0 &&
                waiting == 0 && write(host, "+", 1) == 1)
                written++;
            usleep(200);
        }
    });
    o.env = {std::string("PAX_BOT=") + PAX_STATE_BOT, "PAX_BOT_ARG=ack=" + path};
    GameRun run = runGame(o);
    done = true;
    answers.join();
    int left = -1;
    ioctl(line, FIONREAD, &left);
    close(line);
    close(host);

    ASSERT_EQ(run.status, 0) << run.summary();
    EXPECT_EQ(run.out.rfind("pax-lockstep on " + path + "\n", 0), 0u) << run.out.substr(0, 200);
    EXPECT_EQ(run.out.find("pax-lockstep off"), std::string::npos);
    std::vector<std::string> lines = stateLines(run);
    EXPECT_GT(lines.size(), 30u);
    EXPECT_EQ(written - left, (long)lines.size()) << "answers written " << written << ", left " << left;
    EXPECT_EQ(lines, stateLines(alone));
    EXPECT_EQ(run.frames, alone.frames);
}

} // namespace
