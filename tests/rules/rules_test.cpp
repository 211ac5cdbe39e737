// rules_test.cpp — the level table and level set-up, the rules of a play frame and the
// level-over sequence.
//
// Time is the virtual clock's, rand() the scripted one's, and the effects and music started are
// read back from the mixer log. The level pictures come from a data folder of the test's own,
// in which the picture of level n is 240 + n rows high, so its height tells which file was read.

#include "fixture.h"
#include "mixer_log.h"
#include "scripted_rand.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int WHIRLY_SOUND = 3; // soundEffects[3], "sound/whirly.wav"
const int DEATH_SOUND = 6;  // soundEffects[6], "sound/playerdeath.wav"

// Two data folders in /tmp: one with the ten level pictures, one with an empty gfx/b.
struct LevelFolders {
    std::string full, empty;

    LevelFolders()
    {
        char fullName[] = "/tmp/pax_levels_XXXXXX";
        char emptyName[] = "/tmp/pax_nolevels_XXXXXX";
        full = mkdtemp(fullName);
        empty = mkdtemp(emptyName);
        std::filesystem::create_directories(full + "/gfx/b");
        std::filesystem::create_directories(empty + "/gfx/b");
        for (int n = 1; n <= 10; n++) {
            // Written as 24-bit pictures, so that loading has to convert them.
            SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240 + n, 24, 0xff0000, 0xff00, 0xff, 0);
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 20 * n, 100, 200));
            std::string path = full + "/gfx/b/background" + std::to_string(n) + ".bmp";
            SDL_SaveBMP(s, path.c_str());
            SDL_FreeSurface(s);
        }
    }

    ~LevelFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(full, ignored);
        std::filesystem::remove_all(empty, ignored);
    }
};

// The test's data folders, made on first use and removed when the program ends.
LevelFolders &levelFolders()
{
    static LevelFolders folders;
    return folders;
}

// Gives every effect a sample of its own, so that the mixer log tells them apart also when
// the data folder holds no sounds.
void distinctEffects()
{
    static Uint8 silence[NUM_EFFECTS][1024];
    for (int i = 0; i < NUM_EFFECTS; i++)
        if (!soundEffects[i])
            soundEffects[i] = Mix_QuickLoad_RAW(silence[i], sizeof silence[i]);
}

// A 16-bit picture in the display's format, w x h.
SDL_Surface *makePicture(int w, int h)
{
    SDL_PixelFormat *f = Surf_Display->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, f->Rmask, f->Gmask, f->Bmask, 0);
}

// A frame of play in which nothing happens by itself: the field is hidden, no key is held,
// nobody is near track, every timer left by an earlier test lies in the past.
struct Play : ::testing::Test {
    void SetUp() override
    {
        setUpPlayfield();
        setUpSound();
        distinctEffects();
        fillField(colour_hide);
        CUP = CDOWN = CLEFT = CRIGHT = CFIRE = CQUIT = 0;
        playerx = 160, playery = 120, playerdx = playerdy = 0;
        bossx = 10, bossy = 10, bossdx = bossdy = 0.5f;
        henchChance = 0;
        ActiveHench = 0;
        Lvlhenchmen = 8;
        active_particles = 0;
        lives = 3;
        invinsibleUntil = 0;
        numPixelFill = percent = dispPercent = 0;
        GameState = GS_PLAYING;
        advanceTicks(100000);
        resetRand();
        clearMixerLog();
    }
};

// Play with the working directory in the test's own data folder.
struct LevelSetup : Play {
    std::string home;

    void SetUp() override
    {
        Play::SetUp();
        home = std::filesystem::current_path();
        enter(levelFolders().full);
    }
    void TearDown() override { enter(home); }
    void enter(const std::string &dir) { ASSERT_EQ(chdir(dir.c_str()), 0) << dir; }
};

// The level-over sequence over pictures of chosen heights.
struct LevelOver : Play {
    SDL_Surface *saved = nullptr, *tall = nullptr, *flat = nullptr;

    void SetUp() override
    {
        Play::SetUp();
        saved = Surf_Background;
        tall = makePicture(320, 480);
        flat = makePicture(320, 240);
        Surf_Background = tall;
        backy = 0.0f;
        dispPercent = percent = 81;
    }
    void TearDown() override
    {
        Surf_Background = saved;
        SDL_FreeSurface(tall);
        SDL_FreeSurface(flat);
    }

    // Leaves the pan step at +0.5 (sign 1) or -0.5 (sign -1), whatever earlier tests left:
    // a step at either end of the 480-row picture can only go inwards.
    void panStep(int sign)
    {
        SDL_Surface *picture = Surf_Background;
        Surf_Background = tall;
        backy = sign > 0 ? 0.0f : 240.0f;
        updateLevelOver();
        ASSERT_EQ(backy, sign > 0 ? 0.5f : 239.5f);
        Surf_Background = picture;
    }
};

// The boss held still on the track pixel at (100, 100), with nothing else in play.
void holdTheBossOnTrack()
{
    bossx = bossy = 100.0f;
    bossdx = bossdy = 0.0f;
    ActiveHench = 0;
    active_particles = 0;
}

// The most henchmen alive after twenty frames in which the boss stands on track and every
// spawn draw comes out at 0.
int mostHenchmenAlive()
{
    holdTheBossOnTrack();
    for (int frame = 0; frame < 20; frame++) {
        scriptRand({0});
        updateBoss();
    }
    return ActiveHench;
}

// Of a hundred frames of the boss on track with the spawn draw at 0, 1, ..., 99, how many
// bring a henchman (each frame with the table empty).
int spawnsPerHundred()
{
    int spawns = 0;
    for (int r = 0; r < 100; r++) {
        holdTheBossOnTrack();
        scriptRand({r});
        updateBoss();
        spawns += ActiveHench;
    }
    return spawns;
}

// One frame of the level-over sequence 16 ms after the last.
void levelOverFrame()
{
    advanceTicks(16);
    updateLevelOver();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Level table and level set-up
// ---------------------------------------------------------------------------------------------

TEST_F(LevelSetup, EachLevelShowsItsPictureAndNameAndSetsItsHenchmenAndTenIsFollowedByOne)
{
    // What a player meets on each level: the name under its number, the most henchmen the boss
    // can have alive at once, and how many of a hundred frames on track bring a spawn.
    struct {
        int level;
        const char *name;
        int mostAlive, spawnsPerHundred;
    } levels[] = {
        {1, "WHO AM I?", 1, 25},
        {2, "ONE WITHOUT SECOND", 2, 50},
        {3, "IMAGINED SEPERATION", 3, 25},
        {4, "UNBORN", 8, 10},
        {5, "NAMELESS", 5, 50},
        {6, "LOVE", 4, 25},
        {7, "NOBODY AND NO BODY", 5, 25},
        {8, "WHAT YOU ARE, I AM", 6, 25},
        {9, "KNOW WHAT YOU'RE NOT", 7, 50},
        {10, "WALK THE PATH", 8, 50},
        {1, "WHO AM I?", 1, 25},
        {2, "ONE WITHOUT SECOND", 2, 50},
    };
    put_pixel16(100, 100, colour_track);
    level = 0;
    testing::internal::CaptureStderr();
    for (auto &row : levels) {
        // A name copied without its terminator would run on into these.
        memset(lvlName, 'X', sizeof lvlName - 1);
        lvlName[sizeof lvlName - 1] = 0;
        Next_Level();
        EXPECT_EQ(level, row.level);
        EXPECT_STREQ(lvlName, row.name) << row.level;
        ASSERT_NE(Surf_Background, nullptr) << row.level;
        EXPECT_EQ(Surf_Background->h, 240 + row.level) << "the picture of another level was read";
        // Loaded through Load: converted to the display's format.
        EXPECT_EQ(Surf_Background->format->BitsPerPixel, Surf_Display->format->BitsPerPixel);

        clearMixerLog();
        EXPECT_EQ(mostHenchmenAlive(), row.mostAlive) << row.level;
        EXPECT_EQ(timesPlayed(WHIRLY_SOUND), row.mostAlive) << row.level << ": a whirl for each spawn";
        EXPECT_EQ(spawnsPerHundred(), row.spawnsPerHundred) << row.level;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LevelSetup, ANewLevelClearsTheLastOneButKeepsPlayfieldPlayerLivesAndParticles)
{
    level = 3;
    outline(20, 20, 60, 60, colour_track);
    std::vector<Uint16> field(pixels, pixels + 320 * 240);
    push(40, 20), push(40, 21), push(40, 22);
    henchmen[0] = {40, 21, 0, 0}; // on the trail: cleared, not destroyed
    ActiveHench = 3;
    numPixelFill = 40000, percent = 52, dispPercent = 51;
    backy = 123.5f;
    bossx = 77, bossy = 88;
    lives = 7;
    playerx = 12, playery = 34;
    active_particles = 1;
    particles[0] = {5, 6, 90, 0.5, 100, 110, 120};
    advanceTicks(1234);
    Uint32 now = SDL_GetTicks();

    Next_Level();

    EXPECT_EQ(level, 4);
    EXPECT_EQ(ActiveHench, 0);
    EXPECT_EQ(numPixelFill, 0);
    EXPECT_EQ(percent, 0);
    EXPECT_EQ(dispPercent, 0);
    EXPECT_EQ(stackPointer, 0);
    EXPECT_EQ(backy, 0.0f);
    EXPECT_EQ(bossx, 0.0f);
    EXPECT_EQ(bossy, 0.0f);
    EXPECT_EQ(invinsibleUntil, (int)(now + 5000));
    EXPECT_TRUE(playedEffects().empty()) << "henchmen vanish without a sound";

    EXPECT_EQ(lives, 7);
    EXPECT_EQ(playerx, 12.0f);
    EXPECT_EQ(playery, 34.0f);
    EXPECT_TRUE(std::equal(field.begin(), field.end(), pixels)) << "the playfield was touched";
    ASSERT_EQ(active_particles, 1);
    EXPECT_EQ(particles[0].x, 5.0f);
    EXPECT_EQ(particles[0].r, 100);
}

TEST_F(LevelSetup, TheBossStartsInTheCornerWithHalfOrOneAndAHalfFromTwoDraws)
{
    struct {
        int first, second;
        float dx, dy;
    } cases[] = {
        {0, 0, 0.5f, 0.5f},     {9, 10, 0.5f, 1.5f},         {10, 9, 1.5f, 0.5f},
        {19, 19, 1.5f, 1.5f},   {20, 39, 0.5f, 1.5f},        {RAND_MAX, 2147483639, 0.5f, 1.5f},
    };
    for (auto c : cases) {
        resetRand();
        scriptRand({c.first, c.second});
        bossx = bossy = 50;
        Next_Level();
        EXPECT_EQ(randCalls(), 2) << c.first << "," << c.second;
        EXPECT_EQ(bossdx, c.dx) << c.first << "," << c.second;
        EXPECT_EQ(bossdy, c.dy) << c.first << "," << c.second;
        EXPECT_EQ(bossx, 0.0f);
        EXPECT_EQ(bossy, 0.0f);
    }
}

TEST_F(LevelSetup, ThePreviousPictureIsReleasedWhetherOrNotTheNextLoads)
{
    for (const std::string &dir : {levelFolders().full, levelFolders().empty}) {
        enter(dir);
        SDL_Surface *previous = makePicture(320, 240);
        // A second reference keeps the surface alive, so that the release shows in the count.
        previous->refcount = 2;
        Surf_Background = previous;
        testing::internal::CaptureStderr();
        Next_Level();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(previous->refcount, 1) << dir;
        EXPECT_NE(Surf_Background, previous);
        SDL_FreeSurface(previous);
    }
}

TEST_F(LevelSetup, AMissingPictureIsNamedOnceOnStandardErrorAndTheLevelStillStarts)
{
    struct {
        int from;
        const char *message, *name;
    } cases[] = {
        {2, "Couldn't load background picture gfx/b/background3.bmp\n", "IMAGINED SEPERATION"},
        {9, "Couldn't load background picture gfx/b/background10.bmp\n", "WALK THE PATH"},
    };
    enter(levelFolders().empty);
    for (auto c : cases) {
        level = c.from;
        testing::internal::CaptureStderr();
        Next_Level();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(Surf_Background, nullptr);
        EXPECT_EQ(level, c.from + 1);
        EXPECT_STREQ(lvlName, c.name);

        // The level-over pan goes on over the screen's own height instead of the picture's.
        dispPercent = percent = 81;
        for (int frame = 0; frame < 6; frame++) {
            levelOverFrame();
            EXPECT_LE(std::fabs(backy), 0.5f) << "frame " << frame;
        }
    }
}

TEST_F(Play, EveryLevelsPictureIsInTheReadyDataFolder)
{
    ASSERT_EQ(access("gfx/b/background1.bmp", R_OK), 0) << "the data folder is not ready: build gamedata";
    level = 0;
    testing::internal::CaptureStderr();
    for (int n = 1; n <= 10; n++) {
        Next_Level();
        ASSERT_NE(Surf_Background, nullptr) << n;
        EXPECT_EQ(Surf_Background->w, 320) << n;
        EXPECT_GE(Surf_Background->h, 240) << n;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---------------------------------------------------------------------------------------------
// Play rules
// ---------------------------------------------------------------------------------------------

TEST_F(Play, EscapeReturnsToTheTitleWithTheIntroMusicAndNothingMoves)
{
    hline(0, 319, 100, colour_track);
    playerx = 50, playery = 100;
    CRIGHT = 1;
    CQUIT = 1;
    bossx = 200, bossy = 100, bossdx = 1.5f, henchChance = 100;
    henchmen[0] = {100, 100, 1, 0};
    ActiveHench = 1;
    particles[0] = {30, 30, 0, 0.5, 100, 100, 100};
    active_particles = 1;
    dispPercent = 10, percent = 50;
    invinsibleUntil = 5;

    update();

    EXPECT_EQ(GameState, GS_MENU);
    EXPECT_EQ(CQUIT, 0);
    EXPECT_EQ(loadedMusic(), std::vector<std::string>{"sound/dov_-_no-mercy.mod"});
    EXPECT_EQ(playerx, 50.0f);
    EXPECT_EQ(bossx, 200.0f);
    EXPECT_EQ(ActiveHench, 1);
    EXPECT_EQ(henchmen[0].x, 100.0f);
    EXPECT_EQ(particles[0].x, 30.0f);
    EXPECT_EQ(particles[0].r, 100);
    EXPECT_EQ(dispPercent, 10);
    EXPECT_EQ(invinsibleUntil, 5);
    EXPECT_EQ(randCalls(), 0);
}

TEST_F(Play, TheMoversRunPlayerBossHenchmenParticlesInThatOrder)
{
    // The marker cuts down from track onto the pixel the boss stands on. Only when the player
    // moves first is that pixel track for the boss, which then spawns a henchman there; only
    // when the henchmen move after the boss does that henchman meet the marker and take a life;
    // and only when the particles come last have both explosions faded by one step.
    hline(0, 319, 100, colour_track);
    playerx = 50, playery = 100;
    CFIRE = 1, CDOWN = 1;
    bossx = 50, bossy = 101, henchChance = 100;

    update();

    EXPECT_EQ(playery, 101.0f);
    EXPECT_EQ(lives, 2);
    EXPECT_EQ(ActiveHench, 0);
    ASSERT_EQ(active_particles, 200);
    for (int i = 0; i < active_particles; i++)
        ASSERT_EQ(particles[i].r, 199) << i;
    EXPECT_EQ(GameState, GS_PLAYING);
}

TEST_F(Play, TheDisplayCountsUpOneStepPerQuarterSecondAndTheLevelEndsTheFrameAfter81)
{
    percent = 95;
    dispPercent = 70;
    Uint32 start = SDL_GetTicks();
    std::vector<int> shown;
    std::vector<Uint32> at;
    while (GameState == GS_PLAYING && SDL_GetTicks() - start < 10000) {
        int before = dispPercent;
        update();
        if (dispPercent != before) {
            shown.push_back(dispPercent);
            at.push_back(SDL_GetTicks() - start);
        }
        if (GameState == GS_PLAYING)
            advanceTicks(1);
    }
    EXPECT_EQ(shown, (std::vector<int>{71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81}));
    // A step is due once the tick is past the stored one: 251 ms apart at 1 ms frames.
    std::vector<Uint32> expected;
    for (Uint32 i = 0; i < 11; i++)
        expected.push_back(251 * i);
    EXPECT_EQ(at, expected);
    EXPECT_EQ(GameState, GS_LEVEL_COMPLETE);
    EXPECT_EQ(SDL_GetTicks() - start, at.back() + 1) << "the level ends in the frame after 81";
    EXPECT_EQ(dispPercent, 81);
}

TEST_F(Play, TheLevelEndsAfterTheMoversOfItsLastFrame)
{
    dispPercent = percent = 81;
    float boss = bossx;
    update();
    EXPECT_EQ(GameState, GS_LEVEL_COMPLETE);
    EXPECT_EQ(bossx, boss + bossdx);
}

TEST_F(Play, AClaimThatStaysAt80NeverEndsTheLevel)
{
    percent = 80;
    dispPercent = 70;
    for (int frame = 0; frame < 1000; frame++) {
        advanceTicks(16);
        update();
    }
    EXPECT_EQ(dispPercent, 80);
    EXPECT_EQ(GameState, GS_PLAYING);
}

TEST_F(Play, LosingTheLastLifeAsTheDisplayReaches81EndsTheGameNotTheLevel)
{
    struct {
        int shown;
        bool henchmanOnPlayer;
        int state, shownAfter, livesAfter;
    } cases[] = {
        {80, false, GS_PLAYING, 81, 1},        // the frame that counts to 81 is played out
        {80, true, GS_GAME_OVER, 80, 0},       // the loss in that frame comes before the count
        {81, false, GS_LEVEL_COMPLETE, 81, 1}, // the frame after it ends the level
        {81, true, GS_GAME_OVER, 81, 0},       // unless a henchman takes the last life first
    };
    for (auto c : cases) {
        GameState = GS_PLAYING;
        lives = 1;
        invinsibleUntil = 0;
        percent = 95;
        dispPercent = c.shown;
        ActiveHench = 0;
        if (c.henchmanOnPlayer) {
            henchmen[0] = {playerx, playery, 0, 0};
            ActiveHench = 1;
        }
        advanceTicks(1000);
        update();
        EXPECT_EQ(GameState, c.state) << c.shown << " " << c.henchmanOnPlayer;
        EXPECT_EQ(dispPercent, c.shownAfter) << c.shown << " " << c.henchmanOnPlayer;
        EXPECT_EQ(lives, c.livesAfter) << c.shown << " " << c.henchmanOnPlayer;
    }
}

TEST_F(Play, InvincibilityEndsOnlyOnceItsTickHasPassed)
{
    struct {
        int untilMinusNow;
        bool ends;
    } cases[] = {{1, false}, {0, false}, {-1, true}, {-2000, true}};
    for (auto c : cases) {
        advanceTicks(16);
        int until = (int)SDL_GetTicks() + c.untilMinusNow;
        invinsibleUntil = until;
        update();
        EXPECT_EQ(invinsibleUntil, c.ends ? 0 : until) << c.untilMinusNow;
    }
}

TEST_F(Play, AHenchmanIsHarmlessThroughTheFrameInWhichInvincibilityRunsOut)
{
    // On hidden ground a standing henchman cannot walk away: it stays on the marker.
    henchmen[0] = {playerx, playery, 0, 0};
    ActiveHench = 1;
    invinsibleUntil = (int)SDL_GetTicks() - 1;
    update();
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(invinsibleUntil, 0);
    ASSERT_EQ(ActiveHench, 1);
    ASSERT_EQ(henchmen[0].x, playerx);

    advanceTicks(16);
    update();
    EXPECT_EQ(lives, 2);
    EXPECT_EQ(ActiveHench, 0);
}

// ---------------------------------------------------------------------------------------------
// Level-over sequence
// ---------------------------------------------------------------------------------------------

TEST_F(LevelOver, ThePanRunsDownA480RowPictureToRow240AndBack)
{
    panStep(1);
    backy = 0.0f;
    struct {
        int frame;
        float backy;
    } marks[] = {{1, 0.5f},     {2, 1.0f},   {479, 239.5f}, {480, 240.0f}, {481, 239.5f},
                 {482, 239.0f}, {959, 0.5f}, {960, 0.0f},   {961, 0.5f},   {1000, 20.0f}};
    std::vector<float> seen = {backy};
    for (int frame = 1; frame <= 1000; frame++) {
        levelOverFrame();
        seen.push_back(backy);
        ASSERT_EQ(std::fabs(backy - seen[frame - 1]), 0.5f) << "frame " << frame;
        ASSERT_TRUE(backy >= 0.0f && backy <= 240.0f) << "frame " << frame << ": " << backy;
    }
    for (auto m : marks)
        EXPECT_EQ(seen[m.frame], m.backy) << "frame " << m.frame;
}

TEST_F(LevelOver, OverA240RowPictureThePanTrembleAroundRowZero)
{
    struct {
        int step;
        float first, second;
    } cases[] = {{1, -0.5f, 0.0f}, {-1, 0.5f, 0.0f}};
    for (auto c : cases) {
        panStep(c.step);
        Surf_Background = flat;
        backy = 0.0f;
        for (int frame = 0; frame < 6; frame++) {
            levelOverFrame();
            EXPECT_EQ(backy, frame % 2 == 0 ? c.first : c.second) << c.step << " frame " << frame;
        }
    }
}

TEST_F(LevelOver, ThePanStepCarriesOverToTheNextLevelOver)
{
    struct {
        int stepLeft;
        float first;
    } cases[] = {{-1, 0.5f}, {1, -0.5f}};
    std::string home = std::filesystem::current_path();
    ASSERT_EQ(chdir(levelFolders().full.c_str()), 0);
    for (auto c : cases) {
        panStep(c.stepLeft);
        SDL_Surface *mine = Surf_Background;
        Surf_Background = nullptr; // ours: not for Next_Level to free
        Next_Level();
        EXPECT_EQ(backy, 0.0f);
        SDL_FreeSurface(Surf_Background);
        Surf_Background = flat;
        dispPercent = percent = 81;
        levelOverFrame();
        EXPECT_EQ(backy, c.first) << "step left at " << c.stepLeft * 0.5;
        Surf_Background = mine;
    }
    ASSERT_EQ(chdir(home.c_str()), 0);
}

TEST_F(LevelOver, At81PercentNothingIsCountedButTheTimerRunsOn)
{
    Uint32 start = SDL_GetTicks();
    while (SDL_GetTicks() - start < 500)
        levelOverFrame();
    EXPECT_EQ(dispPercent, 81);
    EXPECT_TRUE(playedEffects().empty());
    EXPECT_EQ(randCalls(), 0);

    // The first frame re-armed the timer without a step, so a claim that arrives now is only
    // counted a second after that frame.
    percent = 82;
    Uint32 counted = 0;
    while (SDL_GetTicks() - start < 3000) {
        levelOverFrame();
        if (!counted && dispPercent == 82)
            counted = SDL_GetTicks() - start;
    }
    EXPECT_GT(counted, 1016u);
    EXPECT_LE(counted, 1032u);
    EXPECT_EQ(timesPlayed(DEATH_SOUND), 1);
    EXPECT_EQ(lives, 3);
}

TEST_F(LevelOver, AFullClaimCountsTo91WithALifeAndAFireworkAt90And91)
{
    percent = 100;
    lives = 3;
    struct Step {
        int shown, lives;
        long draws;
        int sounds;
        Uint32 at;
    };
    std::vector<Step> steps;
    Uint32 start = SDL_GetTicks();
    Uint32 deadline = start + 10000;
    // The sequence's own loop: frames for ten seconds.
    while (SDL_GetTicks() < deadline) {
        int before = dispPercent;
        long draws = randCalls();
        clearMixerLog();
        updateLevelOver();
        if (dispPercent != before)
            steps.push_back({dispPercent, lives, randCalls() - draws, timesPlayed(DEATH_SOUND),
                             SDL_GetTicks() - start});
        else
            ASSERT_TRUE(playedEffects().empty()) << "a sound without a step";
        advanceTicks(16);
    }
    ASSERT_EQ(steps.size(), 10u);
    for (size_t i = 0; i < steps.size(); i++) {
        const Step &s = steps[i];
        EXPECT_EQ(s.shown, 82 + (int)i);
        EXPECT_EQ(s.lives, s.shown < 90 ? 3 : s.shown - 89 + 3) << s.shown;
        // Five draws for the place and colour, then two for each of 500 particles.
        EXPECT_EQ(s.draws, s.shown < 90 ? 0 : 5 + 2 * 500) << s.shown;
        EXPECT_EQ(s.sounds, 1) << s.shown;
        if (i == 0)
            EXPECT_EQ(s.at, 0u) << "the first step comes in the first frame";
        else
            EXPECT_GT(s.at - steps[i - 1].at, 1000u) << s.shown;
    }
    EXPECT_EQ(lives, 5);
}

TEST_F(LevelOver, AFireworkTakesItsPlaceAndColourFromFiveDraws)
{
    struct {
        int r[5];
        float x, y;
        int red, green, blue;
    } cases[] = {
        {{0, 0, 0, 0, 0}, 0, 0, 50, 50, 50},
        {{319, 239, 199, 199, 199}, 319, 239, 249, 249, 249},
        {{320, 240, 200, 200, 200}, 0, 0, 50, 50, 50},
        {{1000, 250, 399, 200, 123}, 40, 10, 249, 50, 173},
    };
    for (auto c : cases) {
        resetRand();
        scriptRand({c.r[0], c.r[1], c.r[2], c.r[3], c.r[4]});
        // Angle 0 and speed 0 for every particle, so that they stay where they were made.
        for (int i = 0; i < 1000; i++)
            scriptRand({0});
        active_particles = 0;
        dispPercent = 89;
        percent = 100;
        advanceTicks(2000);
        updateLevelOver();
        EXPECT_EQ(randCalls(), 1005);
        ASSERT_EQ(active_particles, 500) << c.r[0];
        // The frame has already faded them by one step.
        for (int i = 0; i < 500; i++) {
            const ParticleRecord &p = particles[i];
            ASSERT_EQ(p.x, c.x) << c.r[0];
            ASSERT_EQ(p.y, c.y) << c.r[0];
            ASSERT_EQ(p.r, c.red - 1) << c.r[0];
            ASSERT_EQ(p.g, c.green - 1) << c.r[0];
            ASSERT_EQ(p.b, c.blue - 1) << c.r[0];
        }
    }
}

TEST_F(LevelOver, ParticlesLeftFromPlayGoOnEveryFrame)
{
    particles[0] = {50, 50, 0, 0.0, 100, 100, 100};
    particles[1] = {60, 60, 0, 0.5, 100, 100, 100};
    active_particles = 2;
    for (int frame = 0; frame < 10; frame++)
        levelOverFrame();
    ASSERT_EQ(active_particles, 2);
    EXPECT_EQ(particles[0].r, 90);
    EXPECT_EQ(particles[1].r, 90);
    EXPECT_EQ(particles[1].x, 110.0f);
}
