// play_program_test.cpp — the real paxteron played under the harness in virtual time: fire on
// the first menu line, the one-second level start, play, a cut that claims area, escape back
// to the title with the intro music, and the game over.

#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

const char kFont[] = "gfx/ravodiduz_16x16.bmp";
const char kIntroMusic[] = "sound/dov_-_no-mercy.mod";
// Fire on the first line of the title.
const char kStartGame[] = "40 down space\n60 up space\n";

enum { MENU = 1, NEW_GAME = 2, LEVEL_START = 3, PLAYING = 4, GAME_OVER = 6, GAME_OVER_SCREEN = 7 };

RunOptions withScript(const std::string &script)
{
    RunOptions o;
    o.script = script;
    o.env.push_back("PAX_TRACE_EXTRA=CQUIT CFIRE");
    return o;
}

// The indices of the frames drawn in a state.
std::vector<size_t> framesIn(const GameRun &run, int state)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < run.frames.size(); i++)
        if (num(run.frames[i], "GameState") == state)
            found.push_back(i);
    return found;
}

// The music modules loaded after a tick.
std::vector<std::string> musicLoadedAfter(const GameRun &run, long tick)
{
    std::vector<std::string> files;
    for (const Record &r : run.soundCalls("Mix_LoadMUS"))
        if (num(r, "tick") >= tick)
            files.push_back(r.at("file"));
    return files;
}

struct Rect {
    int x, y, w, h;
};

// The starting area on a saved level start screen: the bounding box of its track pixels.
Rect trackBox(const Picture &frame)
{
    int ox = gameOriginX(frame), oy = gameOriginY(frame);
    int x0 = 320, y0 = 240, x1 = -1, y1 = -1;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            if (same565(frame.at(ox + x, oy + y), {255, 0, 0})) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

} // namespace

TEST(Play, FireOnTheFirstLineGivesOneMoreTitleFrameThenOneSecondOfLevelStart)
{
    GameRun run = runGame(withScript(std::string(kStartGame) + "700 shot start.bmp\n"
                                                               "2000 down escape\n2050 up escape\n"
                                                               "3000 down escape\n"));
    ASSERT_EQ(run.status, 0) << run.summary();

    // The title frame in which fire was read is still drawn, showing the new state.
    std::vector<size_t> newGame = framesIn(run, NEW_GAME);
    ASSERT_EQ(newGame.size(), 1u) << run.summary();
    EXPECT_EQ(num(run.frames[newGame[0] - 1], "GameState"), MENU);

    std::vector<size_t> start = framesIn(run, LEVEL_START);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front(), newGame[0] + 1);
    size_t firstPlay = start.back() + 1;
    ASSERT_LT(firstPlay, run.frames.size());
    EXPECT_EQ(num(run.frames[firstPlay], "GameState"), PLAYING);
    long startTicks = num(run.frames[firstPlay], "tick") - num(run.frames[start.front()], "tick");
    EXPECT_GE(startTicks, 1000);
    EXPECT_LE(startTicks, 1016);
    EXPECT_EQ(num(run.frames[start.front()], "level"), 1);

    // The saved frame lies inside the level start and names the level, centred.
    long shotTick = 0;
    for (size_t i : start)
        if (num(run.frames[i], "tick") >= 700) {
            shotTick = num(run.frames[i], "tick");
            break;
        }
    ASSERT_GT(shotTick, 0) << "the shot must fall in the level start";
    Picture shot = run.shot("start.bmp");
    const Picture &font = gamePicture(kFont);
    EXPECT_TRUE(showsText(shot, font, 104, 112, "LEVEL 1"));
    EXPECT_TRUE(showsText(shot, font, 88, 140, "WHO AM I?"));
    EXPECT_FALSE(showsText(shot, font, 105, 112, "LEVEL 1"));

    // The level start replaced the intro music by one of the level modules.
    std::vector<std::string> music = musicLoadedAfter(run, 40);
    ASSERT_FALSE(music.empty());
    EXPECT_NE(music[0], kIntroMusic);
    EXPECT_NE(music[0], "sound/elysium.mod");
}

TEST(Play, EscapeReturnsToTheTitleWithTheIntroMusicAndQuitCleared)
{
    GameRun run = runGame(withScript(std::string(kStartGame) +
                                     "2000 down escape\n2050 up escape\n3000 down escape\n"));
    ASSERT_EQ(run.status, 0) << run.summary();
    std::vector<size_t> play = framesIn(run, PLAYING);
    ASSERT_FALSE(play.empty());
    size_t quitFrame = play.back() + 1;
    ASSERT_LT(quitFrame, run.frames.size());
    const Record &before = run.frames[play.back()], &quit = run.frames[quitFrame];
    // The frame that read escape is still drawn by the play screen; nothing moved in it.
    EXPECT_EQ(num(quit, "GameState"), MENU);
    EXPECT_EQ(num(quit, "CQUIT"), 0);
    EXPECT_EQ(quit.at("bossx"), before.at("bossx"));
    EXPECT_EQ(quit.at("bossy"), before.at("bossy"));
    EXPECT_EQ(musicLoadedAfter(run, num(quit, "tick")), std::vector<std::string>{kIntroMusic});
    // The title runs on until escape is pressed again.
    EXPECT_GT(run.frames.size(), quitFrame + 10);
    EXPECT_EQ(num(run.frames.back(), "GameState"), 8);
}

TEST(Play, ACutThatClosesATrailClaimsAreaAndTheScreenShowsTheNewPercentage)
{
    // A first run finds the play's first frame and the starting area it begins with; the game
    // is deterministic, so a second run with the same start meets the same field.
    GameRun probe = runGame(withScript(std::string(kStartGame) + "1500 quit\n1600 quit\n"));
    ASSERT_EQ(probe.status, 0) << probe.summary();
    std::vector<size_t> start = framesIn(probe, LEVEL_START);
    ASSERT_FALSE(start.empty());
    long lastStartFrame = num(probe.frames[start.back()], "frame");
    std::ostringstream shotAt;
    shotAt << "f" << lastStartFrame << " shot field.bmp\n";
    GameRun field =
        runGame(withScript(std::string(kStartGame) + shotAt.str() + "1500 quit\n1600 quit\n"));
    Rect r = trackBox(field.shot("field.bmp"));
    const Record &first = probe.frames[start.back() + 1];
    ASSERT_EQ(num(first, "playerx"), r.x) << "the marker starts on the area's corner";
    ASSERT_EQ(num(first, "playery"), r.y);

    // A U-shaped cut out of the area's left side (or its right side, where the left has no
    // room): away from the corner, along the side, and back onto the bottom corner's row.
    int a = std::min(30, r.y - 1);
    int roomLeft = r.x - 1, roomRight = 318 - (r.x + r.w - 1);
    bool left = roomLeft >= roomRight;
    int b = std::min(80, left ? roomLeft : roomRight);
    std::string out = left ? "left" : "right", back = left ? "right" : "left";
    std::ostringstream cut;
    long f = lastStartFrame + 5;
    auto hold = [&](const std::string &key, int frames) {
        cut << "f" << f << " down " << key << "\n";
        f += frames;
        cut << "f" << f << " up " << key << "\n";
    };
    if (!left)
        hold("right", r.w + 5); // along the top border to the top-right corner first
    cut << "f" << f << " down space\n";
    if (a > 0)
        hold("up", a);
    hold(out, b);
    hold("down", a + r.h - 1);
    hold(back, b + 5); // the closing clears the keys; the extra frames do nothing
    cut << "f" << f << " up space\n";
    f += 200; // time for the displayed percentage to count up
    cut << "f" << f << " shot after.bmp\nf" << f + 2 << " quit\nf" << f + 10 << " quit\n";

    GameRun run = runGame(withScript(std::string(kStartGame) + cut.str()));
    ASSERT_EQ(run.status, 0) << run.summary() << "\n" << cut.str();
    int inner = (r.w - 2) * (r.h - 2);
    int trail = a + b + (a + r.h - 1) + b;
    int claimed = (b - 1) * (a + r.h - 2);
    const Record *last = nullptr;
    for (const Record &rec : run.frames)
        if (num(rec, "GameState") == PLAYING)
            last = &rec;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(num(*last, "stackPointer"), 0) << "the trail closed";
    EXPECT_EQ(num(*last, "numPixelFill"), inner + trail + claimed);
    long percent = num(*last, "percent");
    EXPECT_EQ(percent, (inner + trail + claimed) / 768);
    ASSERT_GT(percent, 0);
    EXPECT_EQ(num(*last, "dispPercent"), percent);
    std::ostringstream text;
    text << percent << "%";
    EXPECT_TRUE(showsText(run.shot("after.bmp"), gamePicture(kFont), 240, 20, text.str()));
}

TEST(Play, GameOverShowsItsTextOverTheFrozenLastFrameThenTheTitleKeepsTheGameOverMusic)
{
    // The test player seeks the henchmen until no life is left (a few thousand frames, where
    // standing still would take sixty thousand); it leaves the title to the script. A first
    // run finds the frames; a second, the same game, saves them.
    RunOptions o = withScript(std::string(kStartGame));
    o.env.push_back(std::string("PAX_BOT=") + PAX_GAME_BOT);
    o.env.push_back("PAX_BOT_ARG=lose-after=0 menu-wait=1000000");
    // The test player plans its cuts with flood fills of its own: a few seconds a run.
    o.guardSeconds = 120;
    GameRun probe = runGame(o);
    std::vector<size_t> over = framesIn(probe, GAME_OVER);
    ASSERT_EQ(over.size(), 1u) << probe.summary();
    std::vector<size_t> screen = framesIn(probe, GAME_OVER_SCREEN);
    ASSERT_FALSE(screen.empty());
    long last = num(probe.frames[over[0]], "frame");
    long title = num(probe.frames[screen.back()], "frame") + 1;
    std::ostringstream script;
    script << kStartGame << "f" << last << " shot last.bmp\nf" << last + 1 << " shot over.bmp\nf"
           << title - 1 << " shot end.bmp\nf" << title + 5 << " down escape\n";
    o.script = script.str();
    GameRun run = runGame(o);
    ASSERT_EQ(run.status, 0) << run.summary();

    // The play frame that lost the last life is drawn; the screen then only adds its text.
    EXPECT_EQ(num(run.frames[last - 1], "lives"), 0);
    Picture before = run.shot("last.bmp"), after = run.shot("over.bmp"), end = run.shot("end.bmp");
    const Picture &font = gamePicture(kFont);
    EXPECT_FALSE(showsText(before, font, 88, 112, "GAME OVER"));
    EXPECT_TRUE(showsText(after, font, 88, 112, "GAME OVER"));
    EXPECT_EQ(end.rgb, after.rgb) << "frozen for the whole screen";
    int changed = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 400; x++) {
            bool inText = y >= 112 && y < 128 && x >= 40 + 88 && x < 40 + 88 + 9 * 16;
            if (!inText && !same565(before.at(x, y), after.at(x, y)))
                changed++;
        }
    EXPECT_EQ(changed, 0) << "pixels outside the text changed";

    long overTick = num(run.frames[screen.front()], "tick");
    long titleTick = num(run.frames[title - 1], "tick");
    EXPECT_GE(titleTick - overTick, 2000);
    EXPECT_LE(titleTick - overTick, 2016);
    EXPECT_EQ(num(run.frames[title - 1], "GameState"), MENU);

    // The game-over music and the laugh start with the game over; the title adds no music.
    std::vector<std::string> music = musicLoadedAfter(run, num(run.frames[last - 1], "tick"));
    EXPECT_EQ(music, std::vector<std::string>{"sound/elysium.mod"});
    bool laughed = false;
    for (const Record &r : run.soundCalls("Mix_PlayChannelTimed"))
        laughed |= r.at("file") == "sound/evil_laugh.wav";
    EXPECT_TRUE(laughed);
}
