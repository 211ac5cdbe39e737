// render.cpp — presentation: video set-up and pictures, the bitmap font, the scrolling message,
// the animated sprites, the game screens and the title screen.
//
// Every screen is composed on Surf_Display, the game's 320x240 surface, and shown with SDL_Flip,
// which the display wrapper turns into a centred copy on the real screen (an enlarged one in a
// desktop window). Animation clocks and scroll positions are persistent locals of the functions
// that draw them.

#include "game.h"
#include "datacheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Video set-up and picture loading
// ---------------------------------------------------------------------------------------------

SDL_Surface *Surf_Display, *Surf_Reveal, *Surf_Background, *Surf_Font, *Surf_Player, *Surf_Boss,
    *Surf_Henchman, *Surf_Logo, *Surf_Text, *Surf_FarmGirl;

// The check of a picture file (datacheck.cpp), as a data check with its expected size.
static int bmpCheck(const Uint8 *data, size_t size, const void *expected, char *reason)
{
    return checkBmp(data, size, (const PictureSize *)expected, reason);
}

// Names the window "Paxteron" and gives it the marker as its icon (black is transparent). Both
// must come before the mode is set, when the window appears; without a readable icon the window
// just has none, and nothing else changes.
static void nameWindow()
{
    SDL_WM_SetCaption("Paxteron", "Paxteron");
    DataFile file;
    if (readDataFile("gfx/icon.bmp", bmpCheck, pictureSizeOf("gfx/icon.bmp"), false, &file) != DATA_OK)
        return;
    SDL_Surface *icon = SDL_LoadBMP_RW(dataStream(&file), 1);
    freeDataFile(&file);
    if (!icon) {
        reportLibraryRefusal("gfx/icon.bmp", SDL_GetError());
        return;
    }
    SDL_SetColorKey(icon, SDL_SRCCOLORKEY, SDL_MapRGB(icon->format, 0, 0, 0));
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}

// Starts SDL's video, names the window and opens the game's 320x240 16-bit display.
int InitVideo()
{
    // Without a display the game cannot start: one line says why, in SDL's words.
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Couldn't open the display: %s\n", SDL_GetError());
        return 0;
    }
    nameWindow();
    // The display wrapper names its own failures and leaves SDL's error text empty for them.
    SDL_ClearError();
    Surf_Display = SDL_SetVideoMode(320, 240, 16, 0);
    if (!Surf_Display) {
        if (*SDL_GetError())
            fprintf(stderr, "Couldn't open the display: %s\n", SDL_GetError());
        return 0;
    }
    SDL_ShowCursor(0);
    return 1;
}

// Reads a picture once, checks it, decodes those bytes and converts them to the display's pixel
// format; null when it is missing, refused or unreadable. A fixed picture (`fixed`) is named on
// standard error even when missing, since the game cannot start without it.
static SDL_Surface *loadPicture(const char *path, bool fixed)
{
    // A picture SDL would take but the game cannot use (a wrong size, a hostile header, a FIFO)
    // never reaches SDL: it is refused like a missing one.
    DataFile file;
    if (readDataFile(path, bmpCheck, pictureSizeOf(path), fixed, &file) != DATA_OK)
        return nullptr;
    SDL_Surface *loaded = SDL_LoadBMP_RW(dataStream(&file), 1);
    freeDataFile(&file);
    SDL_Surface *converted = nullptr;
    if (loaded) {
        converted = SDL_DisplayFormat(loaded);
        SDL_FreeSurface(loaded);
    }
    // A picture SDL refuses, or cannot convert, is named with SDL's reason, whatever the picture.
    if (!converted)
        reportLibraryRefusal(path, SDL_GetError());
    return converted;
}

// Reads a BMP picture and converts it to the display's pixel format; null when unreadable.
SDL_Surface *Load(const char *path)
{
    return loadPicture(path, false);
}

// Makes every pixel of the colour (r, g, b) in the surface's own format transparent.
static void setKey(SDL_Surface *surface, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, SDL_MapRGB(surface->format, r, g, b));
}

// Loads a fixed picture into *target and keys it; false when it could not be loaded.
static bool loadKeyed(SDL_Surface **target, const char *path, Uint8 r, Uint8 g, Uint8 b)
{
    *target = loadPicture(path, true);
    if (!*target)
        return false;
    setKey(*target, r, g, b);
    return true;
}

// Loads every fixed picture, showing "PLEASE WAIT..." as soon as the font is there.
int InitGfx()
{
    if (!loadKeyed(&Surf_Font, "gfx/ravodiduz_16x16.bmp", 255, 0, 0))
        return 0;
    PleaseWait();
    if (!loadKeyed(&Surf_Player, "gfx/atom.bmp", 0, 0, 0))
        return 0;
    if (!loadKeyed(&Surf_Logo, "gfx/logo.bmp", 0, 0, 0))
        return 0;
    if (!loadKeyed(&Surf_Text, "gfx/text.bmp", 255, 255, 255))
        return 0;
    Surf_Reveal = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0, 0, 0, 0);
    // Without memory for the playfield there is no game to play: fail like a missing picture.
    if (!Surf_Reveal)
        return 0;
    setKey(Surf_Reveal, 255, 255, 255);
    if (!loadKeyed(&Surf_Boss, "gfx/boss.bmp", 0, 0, 0))
        return 0;
    if (!loadKeyed(&Surf_Henchman, "gfx/fire.bmp", 0, 0, 0))
        return 0;
    Surf_FarmGirl = loadPicture("gfx/farmgirl.bmp", true);
    if (!Surf_FarmGirl)
        return 0;
    return 1;
}

// Frees the surfaces; freeing the display also releases the real screen.
void CleanUpVideo()
{
    SDL_FreeSurface(Surf_Display);
    SDL_FreeSurface(Surf_Logo);
    SDL_FreeSurface(Surf_Background);
    SDL_FreeSurface(Surf_Reveal);
    SDL_FreeSurface(Surf_Font);
    SDL_FreeSurface(Surf_Boss);
    SDL_FreeSurface(Surf_Henchman);
    SDL_FreeSurface(Surf_FarmGirl);
}

// Blits the cell (sx, sy, w, h) of a sheet with its top-left corner at (x, y) of dest.
static int blitCell(SDL_Surface *sheet, int sx, int sy, int w, int h, SDL_Surface *dest, int x,
                    int y)
{
    SDL_Rect from = {(Sint16)sx, (Sint16)sy, (Uint16)w, (Uint16)h};
    SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
    return SDL_BlitSurface(sheet, &from, dest, &to);
}

// ---------------------------------------------------------------------------------------------
// Bitmap font: one row of 16x16 glyph cells in the order of fontMap.
// ---------------------------------------------------------------------------------------------

const char fontMap[] = " !'ch%l`()u+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The glyph number of a character, or -1 when the font has none. The whole map is scanned and
// the last match counts.
static int glyphOf(char c)
{
    int glyph = -1;
    for (int i = 0; fontMap[i]; i++)
        if (fontMap[i] == c)
            glyph = i;
    return glyph;
}

// Blits glyph g at (x, y), reporting a failed blit on standard error.
static void blitGlyph(SDL_Surface *dest, int glyph, int x, int y)
{
    if (blitCell(Surf_Font, 16 * glyph, 0, 16, 16, dest, x, y) < 0)
        fprintf(stderr, "BlitSurface error: %s\n", SDL_GetError());
}

// Draws text with its first glyph's top-left corner at (x, y); stops at a character without
// a glyph.
void DrawFont(SDL_Surface *dest, int x, int y, const char *text)
{
    for (int i = 0; text[i]; i++) {
        int glyph = glyphOf(text[i]);
        if (glyph < 0)
            return;
        blitGlyph(dest, glyph, x + 16 * i, y);
    }
}

// Draws text centred across the 20 cells of the screen at row y.
void DrawFontCentredX(SDL_Surface *dest, int y, const char *text)
{
    int n = (int)strlen(text);
    DrawFont(dest, (20 - n) * 8, y, text);
}

// Draws text centred on the screen, at row 112.
void DrawFontCentred(SDL_Surface *dest, const char *text)
{
    DrawFontCentredX(dest, 112, text);
}

// ---------------------------------------------------------------------------------------------
// Scrolling message along the bottom of the title screen.
// ---------------------------------------------------------------------------------------------

const char message[] =
    "                                 "
    "WELCOME TO PAXTERON."
    "                 "
    "HELLO! TO EVERYONE IN THE DINGOO-DINGUX SCENE."
    "                             "
    "A BIG WAVE TO EVERYONE ON THE A320 FORUMS!."
    "                       "
    "LONG LIVE THE DINGOO!"
    "       "
    "HI TO MY FAMILY TOV, ORLAN AND WENDRA."
    "      "
    "I HOPE YOU LIKE THE GAME..............";
static_assert(sizeof(message) == 322, "the greeting is 321 characters");

// Draws the visible part of the greeting at row 200 and scrolls it one pixel on. A character
// without a glyph leaves its cell empty; the text wraps seamlessly to its own beginning.
void drawMessage()
{
    static int mx = 0;
    static int chppos = 0;
    int i = chppos;
    for (int x = -mx; x < 320; x += 16, i++) {
        if (!message[i])
            i = 0;
        int glyph = glyphOf(message[i]);
        if (glyph >= 0)
            blitGlyph(Surf_Display, glyph, x, 200);
    }
    if (++mx == 16) {
        mx = 0;
        if (!message[++chppos])
            chppos = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Sprite animation: the boss, the henchmen and the player's marker.
// ---------------------------------------------------------------------------------------------

// Steps an animation clock: when the stored tick has passed, the next frame is due and the
// clock is re-armed from a fresh reading. At most one step per call, no catching up.
static bool stepClock(int &frame, Uint32 &timer, int frames, Uint32 period)
{
    if (!(timer < SDL_GetTicks()))
        return false;
    frame = (frame + 1) % frames;
    timer = SDL_GetTicks() + period;
    return true;
}

// Draws the boss's current frame centred on (x, y).
void DrawBoss(int x, int y)
{
    static int bossFrame = 0;
    static Uint32 timer = 0;
    stepClock(bossFrame, timer, 16, 50);
    blitCell(Surf_Boss, 128 * (bossFrame % 4), 126 * (bossFrame / 4), 128, 126, Surf_Display,
             x - 64, y - 63);
}

// Draws every live henchman with the one shared flame frame, standing on its position.
void renderHenchmen()
{
    static int henchFrame = 0;
    static Uint32 timer = 0;
    stepClock(henchFrame, timer, 33, 50);
    if (ActiveHench <= 0)
        return;
    int sx = 30 * (henchFrame % 7), sy = 60 * (henchFrame / 7);
    for (int i = 0; i < ActiveHench; i++) {
        // x is offset in single precision, y in double: both truncate toward zero.
        int x = (int)(henchmen[i].x - 15.0f);
        int y = (int)((double)henchmen[i].y - 50.0);
        blitCell(Surf_Henchman, sx, sy, 30, 60, Surf_Display, x, y);
    }
}

// Draws the marker centred on (x, y); while invincible it blinks through a cycling alpha.
void DrawPlayer(int x, int y)
{
    static int playerFrame = 0;
    static int fade = 0;
    static Uint32 timer = 0;
    if (stepClock(playerFrame, timer, 16, (Uint32)playerAnimSpeed))
        fade = (fade + 10) % 255;
    SDL_SetAlpha(Surf_Player, SDL_SRCALPHA, invinsibleUntil <= 0 ? 255 : (Uint8)fade);
    blitCell(Surf_Player, 35 * (playerFrame % 4), 34 * (playerFrame / 4), 35, 34, Surf_Display,
             x - 17, y - 17);
}

// ---------------------------------------------------------------------------------------------
// Game screens
// ---------------------------------------------------------------------------------------------

char percentStr[6], livesStr[10], levelStr[10];

// Formats one number into a status text buffer. A value too long for the buffer is shown as
// the largest that fits (999 lives rather than a text cut off after "LIVES 100").
static void formatStatus(char *buffer, size_t size, const char *format, int value)
{
    if (value > 999)
        value = 999;
    if (value < -99)
        value = -99;
    snprintf(buffer, size, format, value);
}

// Draws the level's picture at (0, 0), or black where no picture could be loaded.
static void drawBackground(SDL_Rect *part)
{
    // A level whose picture failed to load is played over black rather than over whatever
    // the display held from the frame before.
    if (!Surf_Background) {
        SDL_FillRect(Surf_Display, nullptr, 0);
        return;
    }
    SDL_Rect to = {0, 0, 0, 0};
    SDL_BlitSurface(Surf_Background, part, Surf_Display, &to);
}

// Draws the playfield over the picture: claimed pixels are the playfield's transparent key.
static void drawPlayfield()
{
    SDL_Rect to = {0, 0, 0, 0};
    SDL_BlitSurface(Surf_Reveal, nullptr, Surf_Display, &to);
}

// The play screen: picture, playfield, henchmen, marker, particles, boss and the two texts.
void Render()
{
    static int shakex = 0, shakey = 0;
    drawBackground(nullptr);
    drawPlayfield();
    renderHenchmen();
    DrawPlayer((int)playerx, (int)playery);
    DrawParticles(Surf_Display, 0, 0);
    DrawBoss((int)bossx, (int)bossy);
    // The percentage trembles more as the level's end comes near.
    if (dispPercent <= 65) {
        shakex = shakey = 0;
    } else {
        int a = (dispPercent - 65) / 2 + 1;
        shakex = rand() % a - a / 2;
        shakey = rand() % a - a / 2;
    }
    formatStatus(percentStr, sizeof percentStr, "%d%%", dispPercent);
    DrawFont(Surf_Display, 240 + shakex, 20 + shakey, percentStr);
    formatStatus(livesStr, sizeof livesStr, "LIVES %d", lives);
    DrawFont(Surf_Display, 30, 20, livesStr);
    SDL_Flip(Surf_Display);
}

// The level start screen: the starting area over the picture, the level's number and name.
void RenderStart()
{
    drawBackground(nullptr);
    drawPlayfield();
    formatStatus(levelStr, sizeof levelStr, "LEVEL %d", level);
    DrawFontCentred(Surf_Display, levelStr);
    DrawFontCentredX(Surf_Display, 140, lvlName);
    SDL_Flip(Surf_Display);
}

// The level-over screen: the panned picture, the praise, fireworks, percentage and lives.
void RenderLevelOver()
{
    SDL_Rect part = {0, (Sint16)(int)backy, 320, 240};
    drawBackground(&part);
    DrawFontCentred(Surf_Display, "WELL DONE!");
    DrawParticles(Surf_Display, 0, 0);
    formatStatus(percentStr, sizeof percentStr, "%d%%", dispPercent);
    DrawFontCentredX(Surf_Display, 140, percentStr);
    formatStatus(livesStr, sizeof livesStr, "LIVES %d", lives);
    DrawFontCentredX(Surf_Display, 160, livesStr);
    SDL_Flip(Surf_Display);
}

// The game-over screen: the text over the frozen last play frame.
void RenderGameOver()
{
    DrawFontCentred(Surf_Display, "GAME OVER");
    SDL_Flip(Surf_Display);
}

// The loading screen, drawn as soon as the font is loaded.
void PleaseWait()
{
    DrawFontCentred(Surf_Display, "PLEASE WAIT...");
    SDL_Flip(Surf_Display);
}

// Blits the whole of src at (x, y) of dest; 0 when either surface is missing.
int Draw(SDL_Surface *dest, SDL_Surface *src, int x, int y)
{
    if (!dest || !src)
        return 0;
    SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
    SDL_BlitSurface(src, nullptr, dest, &to);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Title screen
// ---------------------------------------------------------------------------------------------

// The title: the animation playing back and forth, the logo, the menu with its selected line
// trembling, and the scrolling greeting.
void RenderMenu()
{
    static int girlframe = 0;
    static int girlframedir = 1;
    static Uint32 timer = 0;
    if (timer < SDL_GetTicks()) {
        girlframe += girlframedir;
        Uint32 wait = 50;
        if (girlframe == 78) {
            girlframedir = -1;
            wait = 500;
        } else if (girlframe == 0) {
            girlframedir = 1;
            wait = 500;
        }
        timer = SDL_GetTicks() + wait;
    }
    SDL_FillRect(Surf_Display, nullptr, SDL_MapRGB(Surf_Display->format, 0, 0, 0));
    blitCell(Surf_FarmGirl, 264 * (girlframe % 10), 198 * (girlframe / 10), 264, 198,
             Surf_Display, 28, 21);
    Draw(Surf_Display, Surf_Logo, 0, 60);
    for (int i = 0; i < 3; i++) {
        int x = 40 + (i == menu_index ? menu_shake : 0);
        blitCell(Surf_Text, 0, 11 * i, 133, 10, Surf_Display, x, 100 + 20 * i);
    }
    drawMessage();
    SDL_Flip(Surf_Display);
}
