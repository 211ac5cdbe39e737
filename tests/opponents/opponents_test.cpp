// opponents_test.cpp — the henchmen's steering along track, the henchmen (spawn, contact with
// the player, destruction on a closed trail) and the bouncing boss with its spawn chance.
//
// The playfield lies inside a larger buffer whose row above and row below are track: a bounds
// test that is missing would find track there and show it in the outcome. Columns -1 and 320
// of a row alias the neighbouring rows' last and first pixels, which the cases paint as track.

#include "fixture.h"
#include "scripted_rand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Sound record: the test binary's Mix_PlayChannelTimed notes which effect the game started.
// ---------------------------------------------------------------------------------------------

static Mix_Chunk fakeChunks[NUM_EFFECTS];
static std::string played;

extern "C" int Mix_PlayChannelTimed(int, Mix_Chunk *chunk, int, int)
{
    static const char *const names[NUM_EFFECTS] = {"blip",   "fill",      "pop",  "whirly",
                                                   "excellent", "laugh", "death"};
    if (!played.empty())
        played += " ";
    if (chunk >= fakeChunks && chunk < fakeChunks + NUM_EFFECTS)
        played += names[chunk - fakeChunks];
    else
        played += "?";
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Scene
// ---------------------------------------------------------------------------------------------

static Uint16 guardedField[320 * 242];

// A hidden playfield framed by track rows at -1 and 240, an empty trail, no henchmen, no
// particles, three lives, no invincibility, the player out of the way, a fresh rand().
static void newScene()
{
    setUpPlayfield();
    pixels = guardedField + 320;
    for (int i = 0; i < 320 * 242; i++)
        guardedField[i] = colour_track;
    for (int i = 0; i < 320 * 240; i++)
        pixels[i] = colour_hide;
    stackPointer = 0;
    ActiveHench = 0;
    Lvlhenchmen = 8;
    active_particles = 0;
    lives = 3;
    invinsibleUntil = 0;
    playerx = 10;
    playery = 10;
    resetRand();
    for (int i = 0; i < NUM_EFFECTS; i++)
        soundEffects[i] = &fakeChunks[i];
    played.clear();
}

// A track crossing at (100, 100): a horizontal and a vertical line of 101 pixels.
static void crossing()
{
    hline(50, 150, 100, colour_track);
    vline(100, 50, 150, colour_track);
}

// The name of a step direction, as the candidate lists spell it.
static std::string dirName(float dx, float dy)
{
    if (dx == 0 && dy == 1)
        return "down";
    if (dx == 0 && dy == -1)
        return "up";
    if (dx == 1 && dy == 0)
        return "right";
    if (dx == -1 && dy == 0)
        return "left";
    if (dx == 0 && dy == 0)
        return "stay";
    return "(" + std::to_string(dx) + "," + std::to_string(dy) + ")";
}

// The candidates findDirection chooses from, in its order, as names ("down up right"). With n
// candidates, rand() = k picks candidate k % n, so the picks for k = 0..4 repeat with period n.
// Every choice must cost exactly one rand() call; "none" when it made no random choice.
static std::string candidatesOf(Henchman start)
{
    std::vector<std::string> picks;
    for (int k = 0; k < 5; k++) {
        Henchman h = start;
        resetRand();
        scriptRand({k});
        findDirection(&h);
        if (randCalls() != 1)
            return randCalls() == 0 ? "none" : "calls " + std::to_string(randCalls());
        picks.push_back(dirName(h.dx, h.dy));
    }
    size_t n = 1;
    for (;; n++) {
        bool periodic = true;
        for (size_t k = n; k < picks.size(); k++)
            periodic = periodic && picks[k] == picks[k % n];
        if (periodic)
            break;
    }
    std::string list;
    for (size_t i = 0; i < n; i++)
        list += (i ? " " : "") + picks[i];
    return list;
}

// A steering situation: the track drawn, the henchman, and the candidates it must find.
struct CandidateCase {
    const char *situation;
    void (*draw)();
    Henchman h;
    const char *candidates;
};

// Draws each situation on a fresh scene and checks the candidates found there.
template <size_t N> static void expectCandidates(const CandidateCase (&cases)[N])
{
    for (const CandidateCase &c : cases) {
        newScene();
        c.draw();
        EXPECT_EQ(candidatesOf(c.h), c.candidates) << c.situation;
    }
}

// ---------------------------------------------------------------------------------------------
// Steering
// ---------------------------------------------------------------------------------------------

TEST(Steering, ChoosesAtRandomAmongTheTurnsAndStraightOnInTheirOrder)
{
    CandidateCase cases[] = {
        {"straight line, moving right", [] { hline(50, 150, 100, colour_track); }, {100, 100, 1, 0}, "right"},
        {"straight line, moving left", [] { hline(50, 150, 100, colour_track); }, {100, 100, -1, 0}, "left"},
        {"vertical line, moving up", [] { vline(100, 50, 150, colour_track); }, {100, 100, 0, -1}, "up"},
        {"junction, moving right", crossing, {100, 100, 1, 0}, "down up right"},
        {"junction, moving left", crossing, {100, 100, -1, 0}, "down up left"},
        {"junction, moving down", crossing, {100, 100, 0, 1}, "right left down"},
        {"junction, moving up", crossing, {100, 100, 0, -1}, "right left up"},
        {"branch down only", [] { hline(50, 150, 100, colour_track); vline(100, 100, 150, colour_track); },
         {100, 100, 1, 0}, "down right"},
        {"corner, line goes down", [] { hline(50, 100, 100, colour_track); vline(100, 100, 150, colour_track); },
         {100, 100, 1, 0}, "down"},
        {"corner, line goes left", [] { vline(100, 50, 100, colour_track); hline(50, 100, 100, colour_track); },
         {100, 100, 0, 1}, "left"},
        {"reversed from right, -0 counts as 0", crossing, {100, 100, -1, -0.0f}, "down up left"},
        {"reversed from down, -0 counts as 0", crossing, {100, 100, -0.0f, -1}, "right left up"},
        {"standing on a crossing", crossing, {100, 100, 0, 0}, "down up right left stay"},
        {"standing on a line", [] { hline(50, 150, 100, colour_track); }, {100, 100, 0, 0}, "right left stay"},
        {"standing beside a line", [] { hline(50, 150, 100, colour_track); }, {100, 101, 0, 0}, "up"},
        {"standing, negative zeros", [] { put_pixel16(100, 101, colour_track); }, {100, 100, -0.0f, -0.0f}, "down"},
    };
    expectCandidates(cases);
}

TEST(Steering, NeverFindsTrackOffThePlayfield)
{
    CandidateCase cases[] = {
        {"row 0, moving right", [] { hline(50, 150, 0, colour_track); }, {100, 0, 1, 0}, "right"},
        {"row 0, branch down", [] { hline(50, 150, 0, colour_track); vline(100, 0, 50, colour_track); },
         {100, 0, 1, 0}, "down right"},
        {"row 0, moving up into the top line", [] { hline(50, 150, 0, colour_track); vline(100, 0, 50, colour_track); },
         {100, 0, 0, -1}, "right left"},
        {"row 239, moving right", [] { hline(50, 150, 239, colour_track); }, {100, 239, 1, 0}, "right"},
        {"row 239, branch up", [] { hline(50, 150, 239, colour_track); vline(100, 200, 239, colour_track); },
         {100, 239, 1, 0}, "up right"},
        // Column -1 of row 100 would be (319, 99); column 320 would be (0, 101).
        {"column 0, moving down", [] { vline(0, 50, 150, colour_track); put_pixel16(319, 99, colour_track); },
         {0, 100, 0, 1}, "down"},
        {"column 319, moving down", [] { vline(319, 50, 150, colour_track); put_pixel16(0, 101, colour_track); },
         {319, 100, 0, 1}, "down"},
        {"standing in the top left corner", [] { outline(0, 0, 319, 239, colour_track); },
         {0, 0, 0, 0}, "down right stay"},
        {"standing in the bottom right corner", [] { outline(0, 0, 319, 239, colour_track); },
         {319, 239, 0, 0}, "up left stay"},
    };
    expectCandidates(cases);
}

TEST(Steering, TurnsBackAtADeadEndWithoutDrawingANumber)
{
    struct {
        const char *situation;
        void (*draw)();
        Henchman h;
        float dx, dy;
    } cases[] = {
        {"end of a line, moving right", [] { hline(50, 100, 100, colour_track); }, {100, 100, 1, 0}, -1, 0},
        {"end of a line, moving down", [] { vline(100, 50, 100, colour_track); }, {100, 100, 0, 1}, 0, -1},
        {"column 319, moving right", [] { hline(300, 319, 100, colour_track); put_pixel16(0, 101, colour_track); },
         {319, 100, 1, 0}, -1, 0},
        {"column 0, moving left", [] { hline(0, 20, 100, colour_track); put_pixel16(319, 99, colour_track); },
         {0, 100, -1, 0}, 1, 0},
        {"row 0, moving up", [] { vline(100, 0, 50, colour_track); }, {100, 0, 0, -1}, 0, 1},
        {"row 239, moving down", [] { vline(100, 200, 239, colour_track); }, {100, 239, 0, 1}, 0, -1},
        {"isolated, standing", [] {}, {100, 100, 0, 0}, -0.0f, -0.0f},
    };
    for (auto &c : cases) {
        newScene();
        c.draw();
        Henchman h = c.h;
        findDirection(&h);
        EXPECT_EQ(randCalls(), 0) << c.situation;
        EXPECT_EQ(h.x, c.h.x) << c.situation;
        EXPECT_EQ(h.y, c.h.y) << c.situation;
        EXPECT_EQ(h.dx, c.dx) << c.situation;
        EXPECT_EQ(h.dy, c.dy) << c.situation;
        // Every component is flipped, the zero one too.
        EXPECT_EQ(std::signbit(h.dx), !std::signbit(c.h.dx)) << c.situation;
        EXPECT_EQ(std::signbit(h.dy), !std::signbit(c.h.dy)) << c.situation;
    }
}

TEST(Steering, KeepsStandingWhenStayIsChosenAndChoosesAgainFromTheSameFive)
{
    newScene();
    crossing();
    Henchman h = {100, 100, 0, 0};
    scriptRand({4});
    findDirection(&h);
    EXPECT_EQ(dirName(h.dx, h.dy), "stay");
    EXPECT_EQ(candidatesOf(h), "down up right left stay");
}

// The player left the horizontal line of row 50 at (100, 50), moving down: the trail stack holds
// (100, 50) and, after the second step, (100, 51), painted as track.
static void trailLeavingRow50(int steps)
{
    hline(50, 150, 50, colour_track);
    for (int i = 0; i < steps; i++) {
        push(100, 50 + i);
        put_pixel16(100, 51 + i, colour_track);
    }
}

TEST(Steering, TurnsOntoTheTrailsFirstPixelWithoutDrawingANumber)
{
    struct {
        int steps;
        Henchman h;
    } cases[] = {
        {2, {100, 50, 1, 0}},
        {2, {100, 50, -1, 0}},
        {5, {100, 50, 1, 0}},
    };
    for (auto c : cases) {
        newScene();
        trailLeavingRow50(c.steps);
        Henchman h = c.h;
        findDirection(&h);
        EXPECT_EQ(dirName(h.dx, h.dy), "down") << c.steps << " steps, dx " << c.h.dx;
        EXPECT_EQ(randCalls(), 0) << c.steps << " steps, dx " << c.h.dx;
    }
}

TEST(Steering, IsNotAttractedWhileTheTrailHoldsOnlyItsStartingPoint)
{
    newScene();
    trailLeavingRow50(1);
    ASSERT_EQ(stackPointer, 1);
    EXPECT_EQ(candidatesOf({100, 50, 1, 0}), "down right");
}

TEST(Steering, IsAttractedOnlyByACandidateLandingExactlyOnTheTarget)
{
    // At the crossing, moving right: down (100, 101), up (100, 99), straight on (101, 100).
    struct {
        int tx, ty;
        const char *outcome;
    } cases[] = {
        {100, 101, "down"},
        {100, 99, "up"},
        {101, 100, "right"},
        {99, 100, "none"},   // behind: not a candidate
        {100, 150, "none"},  // only the column matches
        {150, 99, "none"},   // only the row matches
        {100, 100, "none"},  // its own pixel: standing is no candidate while moving
    };
    for (auto c : cases) {
        newScene();
        crossing();
        push(100, 100);
        push(c.tx, c.ty);
        Henchman h = {100, 100, 1, 0};
        scriptRand({1});
        findDirection(&h);
        std::string outcome = randCalls() == 0 ? dirName(h.dx, h.dy) : "none";
        EXPECT_EQ(outcome, c.outcome) << c.tx << "," << c.ty;
    }
}

// ---------------------------------------------------------------------------------------------
// Henchmen
// ---------------------------------------------------------------------------------------------

TEST(Henchmen, SpawnAtTheLevelsLimitDoesNothing)
{
    struct {
        int limit, alive;
    } cases[] = {{1, 1}, {8, 8}, {2, 3}};
    for (auto c : cases) {
        newScene();
        crossing();
        Lvlhenchmen = c.limit;
        ActiveHench = c.alive;
        Henchman marker = {7, 7, 0, 0};
        if (c.alive < MAX_HENCHMEN)
            henchmen[c.alive] = marker;
        addHenchman(100, 100);
        EXPECT_EQ(ActiveHench, c.alive) << c.limit;
        EXPECT_EQ(active_particles, 0) << c.limit;
        EXPECT_EQ(randCalls(), 0) << c.limit;
        EXPECT_EQ(played, "") << c.limit;
        if (c.alive < MAX_HENCHMEN) {
            EXPECT_EQ(henchmen[c.alive].x, 7.0f) << c.limit;
        }
    }
}

TEST(Henchmen, SpawnChoosesItsFirstStepThenExplodesAndWhirls)
{
    newScene();
    crossing();
    ActiveHench = 1;
    // The steering draws first (2: right of down, up, right, left, stay), then the explosion.
    scriptRand({2, 90, 500});
    addHenchman(100, 100);
    ASSERT_EQ(ActiveHench, 2);
    EXPECT_EQ(henchmen[1].x, 100.0f);
    EXPECT_EQ(henchmen[1].y, 100.0f);
    EXPECT_EQ(dirName(henchmen[1].dx, henchmen[1].dy), "right");
    EXPECT_EQ(randCalls(), 201);
    ASSERT_EQ(active_particles, 100);
    EXPECT_EQ(particles[0].angle, 90);
    EXPECT_EQ(particles[0].speed, 500 * 0.001);
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(particles[i].x, 100.0f);
        EXPECT_EQ(particles[i].y, 100.0f);
        EXPECT_EQ(particles[i].r, 200);
        EXPECT_EQ(particles[i].g, 50);
        EXPECT_EQ(particles[i].b, 50);
        EXPECT_LT(particles[i].speed, 1.0);
    }
    EXPECT_EQ(played, "whirly");
}

TEST(Henchmen, TheFirstOfTwoOnThePlayersPixelCostsALifeAndTheOtherStepsOn)
{
    newScene();
    hline(50, 150, 100, colour_track);
    playerx = 100;
    playery = 100;
    henchmen[0] = {100, 100, 1, 0};
    henchmen[1] = {100, 100, -1, 0};
    ActiveHench = 2;
    Uint32 before = SDL_GetTicks();
    updateHenchmen();
    Uint32 after = SDL_GetTicks();
    EXPECT_EQ(lives, 2);
    EXPECT_GE((Uint32)invinsibleUntil, before + 3000);
    EXPECT_LE((Uint32)invinsibleUntil, after + 3000);
    ASSERT_EQ(ActiveHench, 1);
    // The second moved into slot 0, was tested in the same pass and stepped twice, leftwards.
    EXPECT_EQ(henchmen[0].x, 98.0f);
    EXPECT_EQ(henchmen[0].y, 100.0f);
    EXPECT_EQ(played, "death pop");
    ASSERT_EQ(active_particles, 100);
    EXPECT_EQ(particles[0].x, 100.0f);
    EXPECT_EQ(particles[0].y, 100.0f);
    EXPECT_EQ(particles[0].r, 200);
    EXPECT_EQ(particles[0].g, 200);
    EXPECT_EQ(particles[0].b, 200);
    for (int i = 0; i < 100; i++)
        EXPECT_LT(particles[i].speed, 2.0);
    EXPECT_EQ(randCalls(), 200 + 2);
}

TEST(Henchmen, AContactRemovesOnlyItsHenchmanAndEveryOtherMakesBothSteps)
{
    // Henchmen on a track line through the player at (100, 100), given as x and step; after
    // the frame, the x of those left, slot by slot. Each explosion draws twice for each of its
    // 100 particles, each step once.
    struct Case {
        const char *what;
        int lives, invincible;
        std::vector<std::pair<float, float>> henchmen;
        std::vector<float> after;
        int livesAfter;
        const char *sounds;
        int particles;
        long draws;
    } cases[] = {
        {"a contact in the last slot ends the pass", 3, 0,
         {{50, 1}, {60, 1}, {100, 1}}, {52, 62}, 2, "death pop", 100, 200 + 4},
        {"the record moved into the freed slot still makes both steps", 3, 0,
         {{100, 1}, {60, 1}, {40, -1}}, {38, 62}, 2, "death pop", 100, 200 + 4},
        {"with no lives left no invincibility follows, so the second on the pixel goes too", 0, 0,
         {{100, 1}, {100, -1}, {70, 1}}, {72}, 0, "pop pop", 200, 400 + 2},
        {"an invincible player is passed over unharmed", 3, 12345,
         {{99, 1}}, {101}, 3, "", 0, 2},
    };
    for (const Case &c : cases) {
        newScene();
        hline(30, 150, 100, colour_track);
        playerx = 100;
        playery = 100;
        lives = c.lives;
        invinsibleUntil = c.invincible;
        ActiveHench = 0;
        for (auto h : c.henchmen)
            henchmen[ActiveHench++] = {h.first, 100, h.second, 0};
        updateHenchmen();
        std::vector<float> after;
        for (int i = 0; i < ActiveHench; i++) {
            EXPECT_EQ(henchmen[i].y, 100.0f) << c.what;
            after.push_back(henchmen[i].x);
        }
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(lives, c.livesAfter) << c.what;
        if (c.livesAfter == c.lives) {
            EXPECT_EQ(invinsibleUntil, c.invincible) << c.what;
        }
        EXPECT_EQ(played, c.sounds) << c.what;
        ASSERT_EQ(active_particles, c.particles) << c.what;
        // The explosions are where the player is, not where a record moved into a slot stands.
        for (int i = 0; i < active_particles; i++) {
            ASSERT_EQ(particles[i].x, 100.0f) << c.what;
            ASSERT_EQ(particles[i].y, 100.0f) << c.what;
        }
        EXPECT_EQ(randCalls(), c.draws) << c.what;
    }
}

TEST(Henchmen, ContactIsTestedBeforeEachStepNotAfterTheLast)
{
    // Moving right towards the player at (100, 100), two steps a frame.
    struct {
        float startX;
        int aliveAfterFrame1, aliveAfterFrame2;
    } cases[] = {{100, 0, 0}, {99, 0, 0}, {98, 1, 0}, {97, 1, 0}, {96, 1, 1}};
    for (auto c : cases) {
        newScene();
        hline(50, 150, 100, colour_track);
        playerx = 100;
        playery = 100;
        henchmen[0] = {c.startX, 100, 1, 0};
        ActiveHench = 1;
        updateHenchmen();
        EXPECT_EQ(ActiveHench, c.aliveAfterFrame1) << c.startX;
        updateHenchmen();
        EXPECT_EQ(ActiveHench, c.aliveAfterFrame2) << c.startX;
    }
}

TEST(Henchmen, RunBackAlongTheLineAfterADeadEnd)
{
    newScene();
    hline(50, 60, 100, colour_track);
    henchmen[0] = {59, 100, 1, 0};
    ActiveHench = 1;
    updateHenchmen();
    EXPECT_EQ(henchmen[0].x, 59.0f);
    EXPECT_EQ(dirName(henchmen[0].dx, henchmen[0].dy), "left");
    EXPECT_EQ(randCalls(), 1);
    updateHenchmen();
    EXPECT_EQ(henchmen[0].x, 57.0f);
    EXPECT_EQ(randCalls(), 3);
}

TEST(Henchmen, NoneAliveMeansNothingIsDrawn)
{
    newScene();
    crossing();
    henchmen[0] = {100, 100, 1, 0};
    ActiveHench = 0;
    updateHenchmen();
    EXPECT_EQ(randCalls(), 0);
    EXPECT_EQ(henchmen[0].x, 100.0f);
}

// A cut down from (100, 100) on the track line of row 100: its four trail points.
static void trailDownFrom100()
{
    hline(50, 150, 100, colour_track);
    for (int y = 100; y <= 103; y++) {
        push(100, y);
        if (y > 100)
            put_pixel16(100, y, colour_track);
    }
}

TEST(Henchmen, ClosingATrailDestroysThoseOnItsPointsAndSparesTheirNeighbours)
{
    newScene();
    trailDownFrom100();
    henchmen[0] = {100, 102, 0, 1};  // on the trail
    henchmen[1] = {100, 100, 1, 0};  // on the point where the cut began
    henchmen[2] = {101, 100, 1, 0};  // beside it, on track
    henchmen[3] = {100, 104, 0, 1};  // just beyond the tip
    ActiveHench = 4;
    emptyStackDestroy();
    EXPECT_EQ(stackPointer, 0);
    ASSERT_EQ(ActiveHench, 2);
    EXPECT_EQ(henchmen[0].x, 100.0f);
    EXPECT_EQ(henchmen[0].y, 104.0f);
    EXPECT_EQ(henchmen[1].x, 101.0f);
    EXPECT_EQ(henchmen[1].y, 100.0f);
    EXPECT_EQ(played, "pop pop");
    // The tip is visited first: the first explosion is at (100, 102), the second at (100, 100).
    ASSERT_EQ(active_particles, 200);
    EXPECT_EQ(particles[0].y, 102.0f);
    EXPECT_EQ(particles[100].y, 100.0f);
    for (int i = 0; i < 200; i++) {
        EXPECT_EQ(particles[i].x, 100.0f);
        EXPECT_EQ(particles[i].r, 200);
        EXPECT_EQ(particles[i].g, 200);
        EXPECT_EQ(particles[i].b, 200);
        EXPECT_LT(particles[i].speed, 2.0);
    }
    EXPECT_EQ(randCalls(), 400);
}

TEST(Henchmen, ClosingATrailDestroysEveryHenchmanOnTheSamePoint)
{
    newScene();
    trailDownFrom100();
    henchmen[0] = {100, 101, 0, 1};
    henchmen[1] = {120, 100, 1, 0};
    henchmen[2] = {100, 101, 0, -1};
    ActiveHench = 3;
    emptyStackDestroy();
    ASSERT_EQ(ActiveHench, 1);
    EXPECT_EQ(henchmen[0].x, 120.0f);
    EXPECT_EQ(played, "pop pop");
}

TEST(Henchmen, ClosingATrailComparesPositionsAsFloats)
{
    // A henchman at -0.0 stands on column 0 (the zeros are equal as floats); one at a NaN
    // stands nowhere; one a bit beside a point is not on it.
    newScene();
    push(0, 10);
    push(0, 11);
    push(5, 12);
    henchmen[0] = {-0.0f, 10, 0, 1};
    henchmen[1] = {NAN, 11, 0, 1};
    henchmen[2] = {std::nextafter(5.0f, 6.0f), 12, 0, 1};
    henchmen[3] = {0, -0.0f, 0, 1};
    ActiveHench = 4;
    emptyStackDestroy();
    ASSERT_EQ(ActiveHench, 3);
    EXPECT_TRUE(std::isnan(henchmen[1].x));
    EXPECT_EQ(henchmen[2].y, 12.0f);
    EXPECT_EQ(henchmen[0].y, -0.0f) << "the last record moved into the hole";
}

TEST(Henchmen, ClosingATrailMeetsHenchmenOffTheFieldAndThoseMovedIntoAHole)
{
    // A stack written by hand may hold a point off the field: a henchman there is destroyed
    // too, and the last henchman, moved into its slot, is still found by the next point.
    newScene();
    push(100, 100);
    push(400, 10);
    henchmen[0] = {400, 10, 0, 1};
    henchmen[1] = {150, 100, 1, 0};
    henchmen[2] = {100, 100, 1, 0};
    ActiveHench = 3;
    emptyStackDestroy();
    ASSERT_EQ(ActiveHench, 1);
    EXPECT_EQ(henchmen[0].x, 150.0f);
    EXPECT_EQ(played, "pop pop");
}

TEST(Henchmen, AnEmptyTrailDestroysNothing)
{
    newScene();
    henchmen[0] = {100, 100, 1, 0};
    ActiveHench = 1;
    emptyStackDestroy();
    EXPECT_EQ(ActiveHench, 1);
    EXPECT_EQ(played, "");
    EXPECT_EQ(randCalls(), 0);
    EXPECT_EQ(active_particles, 0);

    trailDownFrom100();
    ActiveHench = 0;
    emptyStackDestroy();
    EXPECT_EQ(stackPointer, 0) << "the trail is emptied even with no henchmen";
}

// ---------------------------------------------------------------------------------------------
// Boss
// ---------------------------------------------------------------------------------------------

TEST(Boss, BouncesOffTheEdgesWithoutLosingAFrame)
{
    // From (0, 0) with both components at the speed; the value after that many frames.
    struct {
        float speed;
        int frame;
        float value;
    } xs[] = {
        {1.5f, 213, 319.5f}, {1.5f, 214, 318.0f}, {1.5f, 426, 0.0f},  {1.5f, 427, 1.5f},
        {0.5f, 639, 319.5f}, {0.5f, 640, 320.0f}, {0.5f, 641, 319.5f}, {0.5f, 1280, 0.0f},
        {0.5f, 1281, 0.5f},
    }, ys[] = {
        {1.5f, 159, 238.5f}, {1.5f, 160, 240.0f}, {1.5f, 161, 238.5f}, {1.5f, 320, 0.0f},
        {1.5f, 321, 1.5f},   {0.5f, 479, 239.5f}, {0.5f, 480, 240.0f}, {0.5f, 481, 239.5f},
        {0.5f, 960, 0.0f},   {0.5f, 961, 0.5f},
    };
    for (float speed : {1.5f, 0.5f}) {
        newScene();
        bossx = bossy = 0;
        bossdx = bossdy = speed;
        std::vector<float> x{0}, y{0};
        for (int f = 1; f <= 1300; f++) {
            updateBoss();
            ASSERT_TRUE(bossx >= 0.0f && bossx <= 320.0f) << "frame " << f << " x " << bossx;
            ASSERT_TRUE(bossy >= 0.0f && bossy <= 240.0f) << "frame " << f << " y " << bossy;
            if (speed == 1.5f) {
                ASSERT_NE(bossx, 320.0f) << "frame " << f;
            }
            x.push_back(bossx);
            y.push_back(bossy);
        }
        EXPECT_EQ(randCalls(), 0) << "never on track";
        for (auto c : xs) {
            if (c.speed == speed) {
                EXPECT_EQ(x[c.frame], c.value) << "speed " << speed << " frame " << c.frame;
            }
        }
        for (auto c : ys) {
            if (c.speed == speed) {
                EXPECT_EQ(y[c.frame], c.value) << "speed " << speed << " frame " << c.frame;
            }
        }
    }
}

TEST(Boss, ReadsNoPixelInColumn320OrRow240)
{
    // henchChance 100: every frame on track draws the chance and spawns (which draws one
    // number for the steering and 200 for the explosion).
    struct {
        float x, y;
        int trackCol, trackRow;
        bool onTrack;
    } cases[] = {
        {100.0f, 240.0f, 100, 239, false},  // row 240 is the guard row of track below
        {320.0f, 100.0f, 0, 101, false},    // column 320 of row 100 would be (0, 101)
        {320.0f, 240.0f, 319, 239, false},
        {319.5f, 100.0f, 319, 100, true},
        {100.5f, 239.5f, 100, 239, true},
        {0.0f, 0.0f, 0, 0, true},
        {100.0f, 100.0f, 101, 100, false},  // track beside it does not count
    };
    for (auto c : cases) {
        newScene();
        put_pixel16(c.trackCol, c.trackRow, colour_track);
        henchChance = 100;
        bossx = c.x;
        bossy = c.y;
        bossdx = bossdy = 0.5f;
        updateBoss();
        EXPECT_EQ(randCalls(), c.onTrack ? 202 : 0) << c.x << "," << c.y;
        EXPECT_EQ(ActiveHench, c.onTrack ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST(Boss, SpawnsWhereItStoodWhenTheNumberModulo100IsBelowTheChance)
{
    struct {
        int chance, r;
        bool spawns;
    } cases[] = {
        {25, 0, true},  {25, 24, true}, {25, 25, false}, {25, 99, false}, {25, 124, true},
        {25, 125, false}, {10, 9, true}, {10, 10, false}, {50, 49, true},  {50, 50, false},
    };
    for (auto c : cases) {
        newScene();
        crossing();
        henchChance = c.chance;
        bossx = 100.5f;
        bossy = 100.5f;
        bossdx = 1.5f;
        bossdy = -1.5f;
        scriptRand({c.r});
        updateBoss();
        EXPECT_EQ(bossx, 102.0f);
        EXPECT_EQ(bossy, 99.0f);
        ASSERT_EQ(ActiveHench, c.spawns ? 1 : 0) << c.chance << " " << c.r;
        if (c.spawns) {
            EXPECT_EQ(henchmen[0].x, 100.0f);
            EXPECT_EQ(henchmen[0].y, 100.0f);
            EXPECT_EQ(played, "whirly");
            EXPECT_EQ(randCalls(), 1 + 1 + 200) << "chance, steering, explosion";
        } else {
            EXPECT_EQ(randCalls(), 1);
            EXPECT_EQ(played, "");
        }
    }
}

TEST(Boss, ASpawnAtTheLimitStillDrawsTheChance)
{
    newScene();
    crossing();
    henchChance = 50;
    Lvlhenchmen = 1;
    ActiveHench = 1;
    bossx = bossy = 100;
    bossdx = bossdy = 0.5f;
    scriptRand({0});
    updateBoss();
    EXPECT_EQ(randCalls(), 1);
    EXPECT_EQ(ActiveHench, 1);
    EXPECT_EQ(active_particles, 0);
    EXPECT_EQ(played, "");
}
