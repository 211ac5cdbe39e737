// input.cpp — keyboard input: SDL events become the six control flags the game logic reads.
//
// The flags are plain levels: a key-down sets its flag, a key-up clears it, and other modules
// may clear a flag early (the player's movement when a trail closes, the play rules on quit).
// With gamepads on (gamepad.cpp) a pad holds flags as well, and a key-up leaves a flag that a
// pad still holds.

#include "game.h"
#include "gamepad.h"

int CUP, CDOWN, CLEFT, CRIGHT, CFIRE, CQUIT;
SDL_Event Event;

// The flag a key controls, or null for keys the game ignores.
static int *flagOf(SDLKey sym)
{
    switch (sym) {
    case SDLK_ESCAPE: return &CQUIT;
    case SDLK_SPACE:
    case SDLK_LCTRL: return &CFIRE;
    case SDLK_UP: return &CUP;
    case SDLK_DOWN: return &CDOWN;
    case SDLK_RIGHT: return &CRIGHT;
    case SDLK_LEFT: return &CLEFT;
    default: return nullptr;
    }
}

// Drains SDL's event queue, handling every event that arrived since the last call in order.
void GetInput()
{
    while (SDL_PollEvent(&Event))
        Events(&Event);
}

// Dispatches one event on its type.
void Events(SDL_Event *event)
{
    switch (event->type) {
    case SDL_KEYDOWN: {
        SDL_keysym key = event->key.keysym;
        KeyDown(&key);
        break;
    }
    case SDL_KEYUP: {
        SDL_keysym key = event->key.keysym;
        KeyUp(&key);
        break;
    }
    case SDL_QUIT:
        CQUIT = 1;
        break;
    default:
        gamepadEvent(event);
        break;
    }
}

// Sets the flag of a pressed key.
void KeyDown(SDL_keysym *keysym)
{
    if (int *flag = flagOf(keysym->sym))
        controlKey(flag, true);
}

// Clears the flag of a released key, unless a pad holds it.
void KeyUp(SDL_keysym *keysym)
{
    if (int *flag = flagOf(keysym->sym))
        controlKey(flag, false);
}
