// gamepad.h — gamepads beside the keyboard: the settings that turn them on, and the presses and
// releases of the six control flags that their hats, sticks and buttons and the keys make.
//
// Only main.cpp (start-up), input.cpp (the event loop and the keys) and the tests include this.

#ifndef PAXTERON_GAMEPAD_H
#define PAXTERON_GAMEPAD_H

#include <SDL.h>

// Back, the button that acts as Esc, unless PAXTERON_GAMEPAD_BACK names another; Start is the
// button after it.
enum { GAMEPAD_BACK = 6, GAMEPAD_MAX_BUTTON = 63 };

// A stick's axis presses its direction beyond half its travel and lets go only below the lower
// mark, so that a stick resting near the first does not press and release over and over.
enum { GAMEPAD_AXIS_PRESS = 16384, GAMEPAD_AXIS_RELEASE = 12288 };

// What the environment asks of the pads, read once at start.
struct GamepadSettings {
    bool on;    // PAXTERON_GAMEPAD=1
    int back;   // the button number of Back, 0 to GAMEPAD_MAX_BUTTON
};

// Reads PAXTERON_GAMEPAD and, when it is on, PAXTERON_GAMEPAD_BACK; a value neither accepts is
// named in one line on standard error and means no pads, or the usual Back.
GamepadSettings readGamepadSettings();

// With the pads on: starts SDL's joystick subsystem (unless it runs already) and opens every
// joystick it finds. Off, nothing of SDL is touched and pad events are ignored. Either way the
// pads' holds start released.
void startGamepads(const GamepadSettings &settings);

// Turns one joystick event into presses and releases of the control flags; any other event,
// and every event while the pads are off, changes nothing.
void gamepadEvent(const SDL_Event *event);

// A key of a control flag went down (sets the flag) or up (clears it, unless a pad holds it).
void controlKey(int *flag, bool down);

#endif
