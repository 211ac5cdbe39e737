// fixture.h — shared set-up for the unit tests: SDL's dummy display, the playfield surface,
// and a small drawing helper for track patterns.

#ifndef PAX_FIXTURE_H
#define PAX_FIXTURE_H

#include "game.h"

#include <initializer_list>
#include <string>

// Opens the game's display once (dummy video driver) and gives the playfield its colours.
void setUpPlayfield();
// setUpPlayfield, and loads every picture of the game from the working directory.
void setUpPictures();
// Opens the audio device once (dummy driver) and loads the effects.
void setUpSound();

// Paints the whole playfield with one colour and empties the trail stack.
void fillField(Uint16 colour);
// Paints a horizontal or vertical line of pixels, both ends included.
void hline(int x0, int x1, int y, Uint16 colour);
void vline(int x, int y0, int y1, Uint16 colour);
// Paints the outline of a rectangle with its corners at (x0, y0) and (x1, y1).
void outline(int x0, int y0, int x1, int y1, Uint16 colour);
// Paints a little picture with its top-left corner at (x0, y0): '#' track, '.' hidden,
// 'o' revealed; any other character leaves the pixel as it is.
void drawField(int x0, int y0, std::initializer_list<const char *> rows);
// Counts the pixels of the playfield that hold a colour.
int countColour(Uint16 colour);

// Reads back a w x h piece of the playfield with its top-left corner at (x0, y0), one line per
// row ending in '\n', with drawField's letters ('#' track, '.' hidden, 'o' revealed, '?' other),
// so that a test compares it with a picture.
std::string fieldPicture(int x0, int y0, int w, int h);
// The rows of a picture joined as fieldPicture returns them.
std::string picture(std::initializer_list<const char *> rows);

#endif
