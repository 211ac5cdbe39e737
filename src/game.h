// game.h — the shared globals and operations of Paxteron.
//
// The game is procedural: every module works on the file-scope globals declared here and calls
// the others' free functions by name. Each global is defined in exactly one module, named in
// the comment above its group.

#ifndef PAXTERON_GAME_H
#define PAXTERON_GAME_H

#include <SDL.h>
#include <SDL_mixer.h>

// ---------------------------------------------------------------------------------------------
// Game states and the main loop (main.cpp)
// ---------------------------------------------------------------------------------------------

enum {
    GS_INIT = 0,
    GS_MENU = 1,
    GS_NEW_GAME = 2,
    GS_LEVEL_START = 3,
    GS_PLAYING = 4,
    GS_LEVEL_COMPLETE = 5,
    GS_GAME_OVER = 6,
    GS_GAME_OVER_SCREEN = 7,
    GS_QUIT = 8
};

extern int GameState;
extern int FRAMES_PER_SECOND;

int Init();
void CleanUp();
void waitframe();

// ---------------------------------------------------------------------------------------------
// Keyboard input (input.cpp)
// ---------------------------------------------------------------------------------------------

extern int CUP, CDOWN, CLEFT, CRIGHT, CFIRE, CQUIT;
extern SDL_Event Event;

void GetInput();
void Events(SDL_Event *event);
void KeyDown(SDL_keysym *keysym);
void KeyUp(SDL_keysym *keysym);

// ---------------------------------------------------------------------------------------------
// Game logic (update.cpp): title menu, playfield, opponents, levels and rules
// ---------------------------------------------------------------------------------------------

// Title menu
extern int menu_index, menu_shake;
int UpdateMenu();

// Playfield
extern Uint16 *pixels;
extern Uint16 colour_hide, colour_reveal, colour_track;
extern int numPixelFill, percent;

void Init_Game();
void put_pixel16(int x, int y, Uint16 colour);
Uint16 get_pixel16(int x, int y);
int connected(int x, int y);
int colourCheck(int x, int y, Uint16 colour);
void IncPercent(int n);

// Trail stack: packed positions x * 240 + y in slots 1..stackPointer.
#define STACK_SIZE 200000
extern int stack[STACK_SIZE];
extern int stackPointer;

int push(int x, int y);
int pop(int &x, int &y);
void emptyStack();

// Flood fill and area claim. fillInAlignedWords: whether the fill reads a run's neighbours in
// aligned 32-bit words (on for 32-bit machines, the console) or in one 64-bit word; the
// painted pixels are the same. The tests run both.
extern bool fillInAlignedWords;
int floodFillScanlineStack(int x, int y, Uint16 newColour, Uint16 oldColour);
void Fill(int x, int y, int dx, int dy);

// Player
extern float playerx, playery, playerdx, playerdy;
extern int playerAnimSpeed;
void updatePlayer();
void moveplayer();

// Starting area
void UpdateStart();

// Henchmen
struct Henchman {
    float x, y, dx, dy;
};
#define MAX_HENCHMEN 8
extern Henchman henchmen[MAX_HENCHMEN];
extern int ActiveHench, Lvlhenchmen;

void findDirection(Henchman *h);
void addHenchman(int x, int y);
void updateHenchmen();
void emptyStackDestroy();

// Boss
extern float bossx, bossy, bossdx, bossdy;
extern int henchChance;
void updateBoss();

// Levels and rules
extern int lives, invinsibleUntil, dispPercent;
extern int level;
extern char lvlName[30];
extern float backy;

void Next_Level();
void update();
void updateLevelOver();

// ---------------------------------------------------------------------------------------------
// Presentation (render.cpp)
// ---------------------------------------------------------------------------------------------

extern SDL_Surface *Surf_Display, *Surf_Reveal, *Surf_Background, *Surf_Font, *Surf_Player,
    *Surf_Boss, *Surf_Henchman, *Surf_Logo, *Surf_Text, *Surf_FarmGirl;

int InitVideo();
int InitGfx();
SDL_Surface *Load(const char *path);
void CleanUpVideo();

extern const char fontMap[];
void DrawFont(SDL_Surface *dest, int x, int y, const char *text);
void DrawFontCentredX(SDL_Surface *dest, int y, const char *text);
void DrawFontCentred(SDL_Surface *dest, const char *text);

extern const char message[];
void drawMessage();

void DrawBoss(int x, int y);
void renderHenchmen();
void DrawPlayer(int x, int y);

extern char percentStr[6], livesStr[10], levelStr[10];
void Render();
void RenderStart();
void RenderLevelOver();
void RenderGameOver();
void PleaseWait();
int Draw(SDL_Surface *dest, SDL_Surface *src, int x, int y);

void RenderMenu();

// ---------------------------------------------------------------------------------------------
// Particles (particle.cpp)
// ---------------------------------------------------------------------------------------------

struct ParticleRecord {
    float x, y;
    int angle;
    double speed;
    Uint8 r, g, b;
};
#define MAX_PARTICLES 10000
extern ParticleRecord particles[MAX_PARTICLES];
extern int active_particles;

// Whether the particles move and are plotted with integer arithmetic on the floats' bits, with
// the very results of the floating-point expressions: on where floating point is done in
// software (the console), off where a floating-point unit does it faster. The tests run both.
extern bool particlesOnBits;

void CreateParticleExplosion(int x, int y, int r, int g, int b, int speed, int count);
void UpdateParticles();
void DrawParticles(SDL_Surface *dest, int ox, int oy);

// ---------------------------------------------------------------------------------------------
// Sound (sound.cpp)
// ---------------------------------------------------------------------------------------------

#define NUM_EFFECTS 7
#define NUM_MUSIC 10
extern const char *const soundFiles[NUM_EFFECTS];
extern const char *const musicFiles[NUM_MUSIC];
extern Mix_Chunk *soundEffects[NUM_EFFECTS];
extern Mix_Music *Music;

int InitSound();
void CleanUpSound();
void playBlip();
void playFill();
void playPop();
void playWhirly();
void playLevelComplete();
void playGameOver();
void playPlayerDeath();
void PlayIntroMusic();
void PlayGameMusic();
void PlayGameOverMusic();
void StopMusic();

#endif
