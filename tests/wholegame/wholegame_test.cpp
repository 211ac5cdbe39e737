// wholegame_test.cpp — whole games of the real paxteron under the harness, in virtual time:
// the test player (tests/bots/player.h, loaded as the harness's bot) starts a game from the title and
// plays; the trace gives the timeline of states, the sound log the effects and music started,
// and frames saved at chosen moments show what was on the screen.

#include "datafiles.h"
#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

const char kFont[] = "gfx/ravodiduz_16x16.bmp";
const char kWrapperLine[] = "Wrapper SDL_SetVideoMode!\n";
const char kIntroMusic[] = "sound/dov_-_no-mercy.mod";
const char kOverMusic[] = "sound/elysium.mod";
// Every module but the title's and the game over's.
const std::set<std::string> kGameMusic = [] {
    std::set<std::string> music(std::begin(DATA_MODULES), std::end(DATA_MODULES));
    music.erase(kIntroMusic);
    music.erase(kOverMusic);
    return music;
}();
const char *const kLevelNames[10] = {"WHO AM I?", "ONE WITHOUT SECOND", "IMAGINED SEPERATION",
    "UNBORN", "NAMELESS", "LOVE", "NOBODY AND NO BODY", "WHAT YOU ARE, I AM",
    "KNOW WHAT YOU'RE NOT", "WALK THE PATH"};

enum { MENU = 1, NEW_GAME = 2, LEVEL_START = 3, PLAYING = 4, LEVEL_COMPLETE = 5, GAME_OVER = 6,
       GAME_OVER_SCREEN = 7, QUIT = 8 };

// A stretch of consecutive frames in one game state.
struct Segment {
    long state;
    size_t first, last;      // frame indexes into the trace
    long firstTick, lastTick;
};

// The trace cut into stretches of one state.
std::vector<Segment> segments(const GameRun &run)
{
    std::vector<Segment> out;
    for (size_t i = 0; i < run.frames.size(); i++) {
        long state = num(run.frames[i], "GameState"), tick = num(run.frames[i], "tick");
        if (out.empty() || out.back().state != state)
            out.push_back({state, i, i, tick, tick});
        else
            out.back().last = i, out.back().lastTick = tick;
    }
    return out;
}

// The states of the segments, as text: "0 1 2 3 4 5 ...".
std::string timeline(const std::vector<Segment> &segs)
{
    std::ostringstream s;
    for (size_t i = 0; i < segs.size(); i++)
        s << (i ? " " : "") << segs[i].state;
    return s.str();
}

// Virtual work per frame: with none, the pacer lets two frames through at the same tick, and
// the mixer calls of a tick could not be told apart by frame.
const unsigned kFrameCost = 2;

// A run of the ready folder with the test player and the given settings.
GameRun botRun(const std::string &settings, const std::string &script = "")
{
    RunOptions o;
    o.script = script;
    o.env = {std::string("PAX_BOT=") + PAX_GAME_BOT, "PAX_BOT_ARG=" + settings};
    o.frameCost = kFrameCost;
    o.guardSeconds = 90;
    return runGame(o);
}

// The effect or music calls of one kind for one file, as ticks.
std::vector<long> callTicks(const GameRun &run, const std::string &call, const std::string &file)
{
    std::vector<long> ticks;
    for (const Record &r : run.soundCalls(call))
        if (r.count("file") && r.at("file") == file)
            ticks.push_back(num(r, "tick"));
    return ticks;
}

// The ticks of the frames in which a trail closed: the trail stack went from two or more entries
// to none in one frame (a walk back empties it one entry a frame).
std::vector<long> closingTicks(const GameRun &run)
{
    std::vector<long> ticks;
    for (size_t i = 1; i < run.frames.size(); i++)
        if (num(run.frames[i - 1], "stackPointer") >= 2 && num(run.frames[i], "stackPointer") == 0 &&
            num(run.frames[i], "GameState") >= PLAYING)
            ticks.push_back(num(run.frames[i], "tick"));
    return ticks;
}

// ---------------------------------------------------------------------------------------------
// The bot wins level 1
// ---------------------------------------------------------------------------------------------

TEST(Bot, WinsTheFirstLevelByCuttingAndClosingTrails)
{
    GameRun run = botRun("quit-after=1");
    ASSERT_EQ(run.status, 0) << run.summary();
    EXPECT_EQ(run.out, kWrapperLine);
    std::vector<Segment> segs = segments(run);
    // Title, new game, level 1 start, play, level over, level 2 start, one frame of play, title,
    // quit.
    ASSERT_EQ(timeline(segs), "0 1 2 3 4 5 3 4 1 8") << run.summary();
    const Segment &play = segs[4], &over = segs[5];

    // The level was won through the display: the frame that ended it shows 81 % of a claim of
    // more than 81 %.
    const Record &won = run.frames[over.first];
    EXPECT_EQ(num(won, "dispPercent"), 81);
    EXPECT_GE(num(won, "percent"), 81);
    EXPECT_GE(num(won, "numPixelFill"), 81 * 768);
    EXPECT_EQ(num(run.frames[play.last], "level"), 1);
    EXPECT_GT(num(won, "lives"), 0);

    // It cut and closed trails: every closing sounded the fill effect in its own frame.
    std::vector<long> closings = closingTicks(run);
    EXPECT_GE(closings.size(), 3u);
    EXPECT_EQ(callTicks(run, "Mix_PlayChannelTimed", "sound/fill.wav"), closings);
    long longest = 0;
    for (size_t i = play.first; i <= play.last; i++)
        longest = std::max(longest, num(run.frames[i], "stackPointer"));
    EXPECT_GE(longest, 50) << "no trail of any length was cut";

    // Escape in play went back to the title and the intro music, in the frame of the escape.
    const Segment &title = segs[8];
    std::vector<Record> music;
    for (const Record &r : run.sounds)
        if (num(r, "tick") == title.firstTick && r.at("call") != "Mix_PlayChannelTimed")
            music.push_back(r);
    ASSERT_EQ(music.size(), 4u);
    EXPECT_EQ(music[0].at("call"), "Mix_HaltMusic");
    EXPECT_EQ(music[1].at("call"), "Mix_FreeMusic");
    EXPECT_EQ(kGameMusic.count(music[1].at("file")), 1u);
    EXPECT_EQ(music[2].at("call") + " " + music[2].at("file"), std::string("Mix_LoadMUS ") + kIntroMusic);
    EXPECT_EQ(music[3].at("call") + " " + music[3].at("file"), std::string("Mix_PlayMusic ") + kIntroMusic);
}

// ---------------------------------------------------------------------------------------------
// A whole game: two levels won, the third lost, the game-over screen, the title, the end
// ---------------------------------------------------------------------------------------------

// The whole game is played twice with the same settings: the first run gives the timeline, the
// second saves the frames at the moments the first one showed, and must go exactly the same way.
class WholeGame : public ::testing::Test {
protected:
    static const GameRun *run;
    static std::vector<Segment> segs;
    static std::vector<std::string> shotNames;
    static std::string problem;

    static const char *settings() { return "lose-after=2"; }

    // The frame names saved, by frame index of the trace (0 = the first frame).
    static std::string shotName(const char *what, size_t index)
    {
        return std::string(what) + "-" + std::to_string(index) + ".bmp";
    }

    // Plays the game once for the timeline, then again saving the frames it showed.
    static void SetUpTestSuite()
    {
        GameRun first = botRun(settings());
        if (first.status != 0) {
            problem = "first run: " + first.summary();
            return;
        }
        std::vector<Segment> s = segments(first);
        std::ostringstream script;
        auto shoot = [&](const char *what, size_t index) {
            script << "f" << index + 1 << " shot " << shotName(what, index) << "\n";
        };
        for (size_t i = 0; i < s.size(); i++) {
            const Segment &g = s[i];
            if (g.state == LEVEL_START)
                shoot("start", g.first);
            if (g.state == PLAYING)
                shoot("play", g.first);
            if (g.state == LEVEL_COMPLETE) {
                shoot("won", g.first);
                for (size_t f = g.first + 1; f <= g.last; f++)
                    if (f == g.first + 1 || num(first.frames[f], "dispPercent") != num(first.frames[f - 1], "dispPercent"))
                        shoot("over", f);
            }
            if (g.state == GAME_OVER)
                shoot("lastplay", g.first);
            if (g.state == GAME_OVER_SCREEN) {
                shoot("gameover", g.first);
                shoot("gameover", g.last);
            }
            if (g.state == MENU && i > 0)
                shoot("title", g.first + 1);
        }
        static GameRun second;
        second = botRun(settings(), script.str());
        if (second.frames != first.frames)
            problem = "the second run went differently: " + second.summary();
        run = &second;
        segs = segments(second);
    }

    // Every test needs both runs to have gone the same way.
    void SetUp() override
    {
        ASSERT_TRUE(problem.empty()) << problem;
        ASSERT_TRUE(run);
    }

    // The segments of one state, in order.
    std::vector<Segment> of(long state) const
    {
        std::vector<Segment> out;
        for (const Segment &g : segs)
            if (g.state == state)
                out.push_back(g);
        return out;
    }

    // A saved frame by what it shows and its trace index.
    Picture shot(const char *what, size_t index) const { return run->shot(shotName(what, index)); }
};

const GameRun *WholeGame::run;
std::vector<Segment> WholeGame::segs;
std::string WholeGame::problem;

TEST_F(WholeGame, StatesFollowFromTitleThroughThreeLevelsToGameOverAndBack)
{
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->out, kWrapperLine);
    EXPECT_EQ(run->err, "");
    // Loading, title, new game, three levels (start, play, level over), the frame that lost the
    // last life, the game-over screen, the title, quit.
    ASSERT_EQ(timeline(segs), "0 1 2 3 4 5 3 4 5 3 4 6 7 1 8");
    std::vector<Segment> starts = of(LEVEL_START), plays = of(PLAYING);
    for (int n = 0; n < 3; n++) {
        EXPECT_EQ(num(run->frames[starts[n].first], "level"), n + 1);
        EXPECT_EQ(num(run->frames[plays[n].last], "level"), n + 1);
    }
    EXPECT_EQ(num(run->frames[starts[0].first], "lives"), 3);
    EXPECT_EQ(num(run->frames[of(GAME_OVER)[0].first], "lives"), 0);
    // Only the game's own thread drew random numbers.
    EXPECT_EQ(num(run->frames.back(), "xrand"), 0);
}

TEST_F(WholeGame, TimedSequencesRunTheirFullTime)
{
    struct {
        long state;
        long ms;
        size_t skip;   // frames of the segment that belong to the pass before the sequence
    } cases[] = {{LEVEL_START, 1000, 0}, {LEVEL_COMPLETE, 10000, 1}, {GAME_OVER_SCREEN, 2000, 0}};
    for (auto c : cases) {
        for (size_t i = 0; i + 1 < segs.size(); i++) {
            const Segment &g = segs[i];
            if (g.state != c.state)
                continue;
            long start = num(run->frames[g.first + c.skip], "tick");
            long next = segs[i + 1].firstTick;
            // Every frame starts before the deadline; the next state begins within a frame of it.
            EXPECT_LT(g.lastTick, start + c.ms) << "state " << c.state << " at " << start;
            EXPECT_GE(next, start + c.ms) << "state " << c.state << " at " << start;
            EXPECT_LE(next, start + c.ms + 16) << "state " << c.state << " at " << start;
        }
    }
}

TEST_F(WholeGame, LevelOverCountsOnOncePerSecondWithBonusLivesFrom90)
{
    std::vector<Segment> overs = of(LEVEL_COMPLETE);
    ASSERT_EQ(overs.size(), 2u);
    const Picture &font = gamePicture(kFont);
    long bonusLevels = 0;
    for (const Segment &g : overs) {
        const Record &won = run->frames[g.first];
        long claimed = num(won, "percent");
        ASSERT_EQ(num(won, "dispPercent"), 81);
        bonusLevels += claimed >= 90;
        // The count steps: the first in the first frame of the sequence, then one a second.
        std::vector<long> stepTicks, deaths = callTicks(*run, "Mix_PlayChannelTimed", "sound/playerdeath.wav");
        long lives = num(won, "lives");
        for (size_t f = g.first + 1; f <= g.last; f++) {
            const Record &now = run->frames[f], &before = run->frames[f - 1];
            long shown = num(now, "dispPercent"), step = shown - num(before, "dispPercent");
            ASSERT_TRUE(step == 0 || step == 1) << "frame " << f;
            if (step) {
                stepTicks.push_back(num(now, "tick"));
                // From 90 % every step gives a life and a firework of 500 particles.
                lives += shown >= 90;
                if (shown >= 90) {
                    EXPECT_GT(num(now, "active_particles"), num(before, "active_particles") + 400);
                }
                EXPECT_EQ(std::count(deaths.begin(), deaths.end(), num(now, "tick")), 1) << "frame " << f;
            }
            EXPECT_EQ(num(now, "lives"), lives) << "frame " << f;
        }
        long expectedSteps = std::min(claimed - 81, 10L);
        ASSERT_EQ((long)stepTicks.size(), expectedSteps) << "percent " << claimed;
        if (!stepTicks.empty()) {
            EXPECT_EQ(stepTicks[0], num(run->frames[g.first + 1], "tick"));
        }
        for (size_t i = 1; i < stepTicks.size(); i++) {
            EXPECT_GT(stepTicks[i] - stepTicks[i - 1], 1000);
            EXPECT_LE(stepTicks[i] - stepTicks[i - 1], 1016);
        }
        EXPECT_EQ(num(run->frames[g.last], "dispPercent"), 81 + expectedSteps);

        // On the screen: the praise, then the counted percentage and the lives, centred.
        for (size_t f = g.first + 1; f <= g.last; f++) {
            Picture frame = shot("over", f);
            if (!frame.ok())
                continue;
            const Record &r = run->frames[f];
            std::string pct = std::to_string(num(r, "dispPercent")) + "%";
            std::string lv = "LIVES " + std::to_string(num(r, "lives"));
            EXPECT_TRUE(showsText(frame, font, (20 - (int)pct.size()) * 8, 140, pct)) << "frame " << f;
            EXPECT_TRUE(showsText(frame, font, (20 - (int)lv.size()) * 8, 160, lv)) << "frame " << f;
            // The particles are drawn over the praise; each can hide one of its pixels.
            int hidden = textMismatches(frame, font, 80, 112, "WELL DONE!");
            EXPECT_GE(hidden, 0) << "frame " << f;
            EXPECT_LE(hidden, num(r, "active_particles")) << "frame " << f;
        }
    }
    EXPECT_GE(bonusLevels, 1) << "no level ended at 90 % or more: the bonus lives were not shown";
}

TEST_F(WholeGame, ScreensShowTheLevelTheStatusAndGameOverOverTheFrozenFrame)
{
    const Picture &font = gamePicture(kFont);
    for (const Segment &g : of(LEVEL_START)) {
        long level = num(run->frames[g.first], "level");
        Picture frame = shot("start", g.first);
        std::string title = "LEVEL " + std::to_string(level), name = kLevelNames[level - 1];
        EXPECT_TRUE(showsText(frame, font, (20 - (int)title.size()) * 8, 112, title)) << title;
        EXPECT_TRUE(showsText(frame, font, (20 - (int)name.size()) * 8, 140, name)) << title;
    }
    for (const Segment &g : of(PLAYING)) {
        // At the start of play the percentage, 0, stands still at (240, 20).
        Picture frame = shot("play", g.first);
        const Record &r = run->frames[g.first];
        EXPECT_TRUE(showsText(frame, font, 30, 20, "LIVES " + std::to_string(num(r, "lives"))));
        EXPECT_TRUE(showsText(frame, font, 240, 20, std::to_string(num(r, "dispPercent")) + "%"));
    }
    for (const Segment &g : of(LEVEL_COMPLETE)) {
        // The frame that ends a level is still the play screen, showing 81 %, trembling by up
        // to 4 pixels.
        Picture frame = shot("won", g.first);
        bool found = false;
        for (int dy = -4; dy <= 4 && !found; dy++)
            for (int dx = -4; dx <= 4 && !found; dx++)
                found = textMismatches(frame, font, 240 + dx, 20 + dy, "81%") == 0;
        EXPECT_TRUE(found) << "no 81% near (240, 20)";
    }

    // Game over: the text over the last play frame, unchanged for the two seconds.
    Segment over = of(GAME_OVER_SCREEN)[0];
    Picture last = shot("lastplay", of(GAME_OVER)[0].first), first = shot("gameover", over.first),
            end = shot("gameover", over.last);
    ASSERT_TRUE(last.ok() && first.ok() && end.ok());
    EXPECT_TRUE(showsText(first, font, 88, 112, "GAME OVER"));
    EXPECT_EQ(first.rgb, end.rgb) << "the game-over screen changed";
    int x0 = gameOriginX(first) + 88, x1 = x0 + 9 * 16 - 1, y0 = gameOriginY(first) + 112, y1 = y0 + 15;
    int changed = 0;
    for (int y = 0; y < first.h; y++)
        for (int x = 0; x < first.w; x++)
            if (!(x >= x0 && x <= x1 && y >= y0 && y <= y1) && !same565(first.at(x, y), last.at(x, y)))
                changed++;
    EXPECT_EQ(changed, 0) << "pixels outside the text differ from the last play frame";

    // Then the title again.
    Picture title = shot("title", of(MENU).back().first + 1);
    const Picture &logo = gamePicture("gfx/logo.bmp");
    EXPECT_EQ(pictureMismatches(title, logo, 0, 0, logo.w, logo.h, 0, 60, Rgb{0, 0, 0}), 0);
}

TEST_F(WholeGame, MusicChangesAtEveryLevelStartLevelOverAndGameOver)
{
    // The mixer calls other than effects, in order, with the tick each was made at.
    std::vector<std::pair<long, std::string>> music;
    for (const Record &r : run->sounds) {
        std::string call = r.at("call");
        if (call == "Mix_LoadMUS" || call == "Mix_PlayMusic" || call == "Mix_HaltMusic" || call == "Mix_FreeMusic")
            music.push_back({num(r, "tick"), call + (r.count("file") ? " " + r.at("file") : "")});
    }
    size_t at = 0;
    // Takes the next four calls: halt, free the old music, load and play the new one at `tick`.
    auto change = [&](long tick, const std::string &from, const std::string &to, const char *when) {
        ASSERT_LE(at + 4, music.size()) << when;
        EXPECT_EQ(music[at].second, "Mix_HaltMusic") << when;
        EXPECT_EQ(music[at + 1].second, "Mix_FreeMusic " + from) << when;
        EXPECT_EQ(music[at + 2].second, "Mix_LoadMUS " + to) << when;
        EXPECT_EQ(music[at + 3].second, "Mix_PlayMusic " + to) << when;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(music[at + i].first, tick) << when;
        at += 4;
    };
    ASSERT_GE(music.size(), 2u);
    EXPECT_EQ(music[0].second, std::string("Mix_LoadMUS ") + kIntroMusic);
    EXPECT_EQ(music[1].second, std::string("Mix_PlayMusic ") + kIntroMusic);
    at = 2;
    std::string playing = kIntroMusic;
    for (size_t i = 0; i < segs.size(); i++) {
        const Segment &g = segs[i];
        if (g.state == LEVEL_START) {
            std::string module = at + 2 < music.size() ? music[at + 2].second.substr(12) : "";
            EXPECT_EQ(kGameMusic.count(module), 1u) << "level start music " << module;
            change(g.firstTick, playing, module, "level start");
            playing = module;
        }
        if (g.state == LEVEL_COMPLETE || g.state == GAME_OVER) {
            // The level-over sequence starts in the frame after the one that won, the game-over
            // screen in the frame after the one that lost.
            long tick = g.state == GAME_OVER ? segs[i + 1].firstTick : num(run->frames[g.first + 1], "tick");
            change(tick, playing, kOverMusic, g.state == GAME_OVER ? "game over" : "level over");
            playing = kOverMusic;
            const char *effect = g.state == GAME_OVER ? "sound/evil_laugh.wav" : "sound/excellnt.wav";
            std::vector<long> ticks = callTicks(*run, "Mix_PlayChannelTimed", effect);
            EXPECT_EQ(std::count(ticks.begin(), ticks.end(), tick), 1) << effect;
        }
    }
    // The game-over music plays on in the title until the end.
    EXPECT_EQ(at, music.size()) << "music changed after the game over";
    EXPECT_EQ(playing, kOverMusic);
    EXPECT_EQ(callTicks(*run, "Mix_PlayChannelTimed", "sound/excellnt.wav").size(), 2u);
    EXPECT_EQ(callTicks(*run, "Mix_PlayChannelTimed", "sound/evil_laugh.wav").size(), 1u);
}

TEST_F(WholeGame, EffectsSoundInTheFramesOfTheirEvents)
{
    // Per play frame: a closing sounds the fill; every henchman spawned sounds the whirl and every
    // one removed the pop; every life lost the death sound.
    std::map<long, std::map<std::string, long>> effects;
    for (const Record &r : run->soundCalls("Mix_PlayChannelTimed"))
        effects[num(r, "tick")][r.at("file")]++;
    std::set<long> closings;
    for (long t : closingTicks(*run))
        closings.insert(t);
    long frames = 0, spawns = 0, deaths = 0;
    for (size_t i = 1; i < run->frames.size(); i++) {
        const Record &now = run->frames[i], &before = run->frames[i - 1];
        long state = num(now, "GameState");
        if ((state != PLAYING && num(before, "GameState") != PLAYING) || state == LEVEL_START ||
            num(now, "level") != num(before, "level"))
            continue;
        if (state != PLAYING && state != LEVEL_COMPLETE && state != GAME_OVER)
            continue;
        long tick = num(now, "tick");
        std::map<std::string, long> &e = effects[tick];
        frames++;
        EXPECT_EQ(e["sound/fill.wav"], closings.count(tick)) << "tick " << tick;
        EXPECT_EQ(e["sound/whirly.wav"] - e["sound/pop.wav"],
                  num(now, "ActiveHench") - num(before, "ActiveHench")) << "tick " << tick;
        EXPECT_EQ(e["sound/playerdeath.wav"], num(before, "lives") - num(now, "lives")) << "tick " << tick;
        spawns += e["sound/whirly.wav"];
        deaths += e["sound/playerdeath.wav"];
    }
    EXPECT_GT(frames, 1000);
    EXPECT_GT(spawns, 0);
    EXPECT_GT(deaths, 0);
    // The title's one effect: the blip of the fire that started the game.
    std::vector<long> blips = callTicks(*run, "Mix_PlayChannelTimed", "sound/blip1.wav");
    ASSERT_EQ(blips.size(), 1u);
    EXPECT_EQ(blips[0], of(NEW_GAME)[0].firstTick);
}

} // namespace
