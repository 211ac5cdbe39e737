// frame_scene.cpp — the typical and the worst play frame, built on the real surfaces and
// pictures and restored before every measured frame.
//
// The scenes are drawn straight into the playfield as play would have left it (claimed
// rectangles behind track borders, or a trail waiting for its closing step), so that one frame
// of update() and Render() does exactly the work of that moment of a game.

#include "frame_scene.h"

#include "fixture.h"
#include "game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifndef PAX_GAME_DIR
#define PAX_GAME_DIR "."
#endif

// Everything a frame of play changes, as the scene starts.
struct Saved {
    Uint16 field[320 * 240];
    int stack[240];
    int stackPointer;
    Henchman henchmen[MAX_HENCHMEN];
    int ActiveHench, Lvlhenchmen, henchChance;
    ParticleRecord particles[MAX_PARTICLES];
    int active_particles;
    float playerx, playery, bossx, bossy, bossdx, bossdy;
    int CUP, CDOWN, CLEFT, CRIGHT, CFIRE, CQUIT;
    int lives, invinsibleUntil, dispPercent, percent, numPixelFill, GameState;
};
static Saved saved;

// Paints a claimed rectangle: a track border around a revealed inside.
static void claimed(int x0, int y0, int x1, int y1)
{
    outline(x0, y0, x1, y1, colour_track);
    for (int y = y0 + 1; y < y1; y++)
        hline(x0 + 1, x1 - 1, y, colour_reveal);
}

// Puts henchman i on (x, y), stepping (dx, dy) along the track.
static void henchman(int i, float x, float y, float dx, float dy)
{
    henchmen[i].x = x;
    henchmen[i].y = y;
    henchmen[i].dx = dx;
    henchmen[i].dy = dy;
}

// Level 4 in mid-game: four claimed rectangles (60 % revealed), 8 henchmen running along their
// borders, five explosions of 100 particles, the marker standing on the track, the boss over
// a revealed part.
static void buildTypical()
{
    fillField(colour_hide);
    claimed(20, 20, 180, 120);
    claimed(180, 20, 300, 100);
    claimed(20, 120, 140, 220);
    claimed(140, 120, 300, 180);
    numPixelFill = 320 * 240 - countColour(colour_hide);
    percent = numPixelFill / 768;
    dispPercent = percent;

    henchman(0, 60, 20, 1, 0);
    henchman(1, 140, 20, 1, 0);
    henchman(2, 240, 20, 1, 0);
    henchman(3, 300, 60, 0, 1);
    henchman(4, 60, 220, -1, 0);
    henchman(5, 110, 220, -1, 0);
    henchman(6, 200, 180, 1, 0);
    henchman(7, 260, 180, 1, 0);
    ActiveHench = 8;

    active_particles = 0;
    static const int centres[5][2] = {{100, 60}, {240, 60}, {80, 170}, {220, 150}, {160, 110}};
    for (int e = 0; e < 5; e++) {
        if (e % 2)
            CreateParticleExplosion(centres[e][0], centres[e][1], 200, 50, 50, 1, 100);
        else
            CreateParticleExplosion(centres[e][0], centres[e][1], 200, 200, 200, 2, 100);
    }

    playerx = 20;
    playery = 70;
    CFIRE = CUP = CDOWN = CLEFT = CRIGHT = 0;
    bossx = 160;
    bossy = 150;
}

// The closing step of a trail down column 160 of an otherwise empty field, with the pool full:
// the marker stands on (160, 238) with fire and down held and 238 trail entries on the stack;
// the step onto the bottom border closes it and claims the right side of the two.
static void buildWorst()
{
    fillField(colour_hide);
    outline(0, 0, 319, 239, colour_track);
    vline(160, 1, 238, colour_track);
    for (int y = 0; y <= 237; y++)
        push(160, y);
    numPixelFill = 0;
    percent = dispPercent = 0;

    henchman(0, 0, 40, 0, 1);
    henchman(1, 0, 120, 0, 1);
    henchman(2, 0, 200, 0, -1);
    henchman(3, 319, 40, 0, 1);
    henchman(4, 319, 120, 0, 1);
    henchman(5, 319, 200, 0, -1);
    henchman(6, 40, 0, 1, 0);
    henchman(7, 280, 239, -1, 0);
    ActiveHench = 8;

    // 100 explosions of 100 over the screen, more than one step (20 pixels) from its edges,
    // so that all 10000 particles live through the measured frame.
    active_particles = 0;
    for (int e = 0; e < 100; e++) {
        int x = 21 + (e * 37) % 278, y = 21 + (e * 53) % 198;
        if (e % 2)
            CreateParticleExplosion(x, y, 200, 50, 50, 1, 100);
        else
            CreateParticleExplosion(x, y, 200, 200, 200, 2, 100);
    }

    playerx = 160;
    playery = 238;
    CUP = CLEFT = CRIGHT = 0;
    CFIRE = CDOWN = 1;
    bossx = 80;
    bossy = 100;
}

// Copies the scene's state into the snapshot.
static void save()
{
    memcpy(saved.field, pixels, sizeof saved.field);
    memcpy(saved.stack, stack, sizeof saved.stack);
    saved.stackPointer = stackPointer;
    memcpy(saved.henchmen, henchmen, sizeof saved.henchmen);
    saved.ActiveHench = ActiveHench;
    saved.Lvlhenchmen = Lvlhenchmen;
    saved.henchChance = henchChance;
    memcpy(saved.particles, particles, sizeof saved.particles);
    saved.active_particles = active_particles;
    saved.playerx = playerx;
    saved.playery = playery;
    saved.bossx = bossx;
    saved.bossy = bossy;
    saved.bossdx = bossdx;
    saved.bossdy = bossdy;
    saved.CUP = CUP;
    saved.CDOWN = CDOWN;
    saved.CLEFT = CLEFT;
    saved.CRIGHT = CRIGHT;
    saved.CFIRE = CFIRE;
    saved.CQUIT = CQUIT;
    saved.lives = lives;
    saved.invinsibleUntil = invinsibleUntil;
    saved.dispPercent = dispPercent;
    saved.percent = percent;
    saved.numPixelFill = numPixelFill;
    saved.GameState = GameState;
}

// Puts every value a frame changes back to the scene's state.
void restoreScene()
{
    memcpy(pixels, saved.field, sizeof saved.field);
    memcpy(stack, saved.stack, sizeof saved.stack);
    stackPointer = saved.stackPointer;
    memcpy(henchmen, saved.henchmen, sizeof saved.henchmen);
    ActiveHench = saved.ActiveHench;
    Lvlhenchmen = saved.Lvlhenchmen;
    henchChance = saved.henchChance;
    memcpy(particles, saved.particles, sizeof saved.particles);
    active_particles = saved.active_particles;
    playerx = saved.playerx;
    playery = saved.playery;
    bossx = saved.bossx;
    bossy = saved.bossy;
    bossdx = saved.bossdx;
    bossdy = saved.bossdy;
    CUP = saved.CUP;
    CDOWN = saved.CDOWN;
    CLEFT = saved.CLEFT;
    CRIGHT = saved.CRIGHT;
    CFIRE = saved.CFIRE;
    CQUIT = saved.CQUIT;
    lives = saved.lives;
    invinsibleUntil = saved.invinsibleUntil;
    dispPercent = saved.dispPercent;
    percent = saved.percent;
    numPixelFill = saved.numPixelFill;
    GameState = saved.GameState;
}

// Opens the display and the pictures once, loads level 4's background and builds the scene.
bool prepareScene(SceneKind kind)
{
    static bool opened = false;
    const char *dir = getenv("PAX_DATA_DIR");
    if (!dir || !*dir)
        dir = PAX_GAME_DIR;
    if (!opened) {
        if (chdir(dir) != 0) {
            fprintf(stderr, "no ready folder %s\n", dir);
            return false;
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setUpPictures();
        opened = true;
    }
    // Level 4 allows 8 henchmen, so the boss spawns none during the frame; Next_Level loads
    // its background as a level start does.
    level = 3;
    Next_Level();
    if (!Surf_Background) {
        fprintf(stderr, "the level's background did not load from %s\n", dir);
        return false;
    }
    lives = 3;
    invinsibleUntil = 0;
    GameState = GS_PLAYING;
    if (kind == SCENE_TYPICAL)
        buildTypical();
    else
        buildWorst();
    save();
    return true;
}

// One frame of play as the main loop runs it after the poll.
__attribute__((noinline)) void playFrame()
{
    update();
    Render();
}

// Checks the state after a frame against what the scene's frame must have done.
bool sceneFrameAsExpected(SceneKind kind)
{
    bool ok = ActiveHench == 8 && lives == 3 && GameState == GS_PLAYING;
    if (kind == SCENE_TYPICAL) {
        ok = ok && active_particles == 500;
    } else {
        // The trail (239 entries) and the right side (37604) are credited; the left side went
        // back to hidden.
        ok = ok && active_particles == MAX_PARTICLES && numPixelFill == 239 + 37604 &&
             stackPointer == 0 && get_pixel16(161, 1) == colour_reveal &&
             get_pixel16(159, 1) == colour_hide;
    }
    if (!ok)
        fprintf(stderr,
                "the frame did not do what the scene is for: %d henchmen, %d particles, %d lives, "
                "state %d, %d claimed\n",
                ActiveHench, active_particles, lives, GameState, numPixelFill);
    return ok;
}
