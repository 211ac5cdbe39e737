// gamepad.cpp — gamepads as a second keyboard: their hats, sticks and buttons press and release
// the same six control flags as the keys, through one table.
//
// PAXTERON_GAMEPAD=1 starts SDL's joystick subsystem once at start and opens every joystick
// found then. Each pad input of the table below is held or not; when one starts being held its
// flag is set, and when one lets go its flag is cleared unless another input, of any pad or of
// the keyboard, still holds it. So a stick and a hat pushed the same way are one direction, and
// a key and a pad on the same flag keep it while either is held. The keyboard's own level is a
// plain one, its last key event, as the game has always had it: two keys of one flag do not
// hold it for each other. Other modules may still clear a flag early; it is set again only by a
// new press. A filter in front of SDL's queue keeps a moving stick from filling it while the
// game does not read it. Without the variable nothing here touches SDL and pad events change
// nothing.

#include "gamepad.h"

#include "game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// The mapping: which pad input holds which control flag.
// ---------------------------------------------------------------------------------------------

// The kinds of pad input: a direction of the first hat, one way of an axis, a button, and the
// two buttons whose number follows from the Back setting.
enum PadSource { PAD_HAT, PAD_AXIS_MINUS, PAD_AXIS_PLUS, PAD_BUTTON, PAD_BACK, PAD_START };

struct PadInput {
    PadSource source;
    int number;   // the hat's direction bit, the axis, or the button number
    int *flag;
};

// SDL numbers a pad's buttons in the order of the device's key codes, from the joystick and
// gamepad codes on. The face buttons come first on the common layouts:
//   an Xbox-style pad (South, East, North, West, TL, TR, Select, Start, Mode, ThumbL, ThumbR):
//     0-3 the face buttons, 6 Back, 7 Start;
//   a 13-button pad (the same with TL2, TR2 after TR, as Sony's pads have):
//     0-3 the face buttons, 8 Back (Share, Create), 9 Start (Options).
// Back is 6 unless PAXTERON_GAMEPAD_BACK names another; Start is the button after Back, since
// Select and Start are neighbouring codes wherever a pad has both. The first two axes are the
// left stick (up is negative on SDL's axis 1), the first hat the direction pad.
static constexpr PadInput padMap[] = {
    {PAD_HAT, SDL_HAT_UP, &CUP},
    {PAD_HAT, SDL_HAT_DOWN, &CDOWN},
    {PAD_HAT, SDL_HAT_LEFT, &CLEFT},
    {PAD_HAT, SDL_HAT_RIGHT, &CRIGHT},
    {PAD_AXIS_MINUS, 1, &CUP},
    {PAD_AXIS_PLUS, 1, &CDOWN},
    {PAD_AXIS_MINUS, 0, &CLEFT},
    {PAD_AXIS_PLUS, 0, &CRIGHT},
    {PAD_BUTTON, 0, &CFIRE},
    {PAD_BUTTON, 1, &CFIRE},
    {PAD_BUTTON, 2, &CFIRE},
    {PAD_BUTTON, 3, &CFIRE},
    {PAD_BACK, 0, &CQUIT},
    {PAD_START, 0, &CFIRE},
};
static const int PAD_INPUTS = (int)(sizeof padMap / sizeof padMap[0]);

// Whether one way of an axis holds its direction, `travel` being the axis's value that way: beyond
// half the travel, or down to the lower mark when it held already.
static bool holdsAxis(int travel, bool was)
{
    return was ? travel >= GAMEPAD_AXIS_RELEASE : travel > GAMEPAD_AXIS_PRESS;
}

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

// Whether a PAXTERON_GAMEPAD setting turns the pads on: "1" yes; unset, empty or "0" no; any
// other value says so in one line and means no.
static bool gamepadSetting(const char *setting)
{
    if (!setting || !*setting || !strcmp(setting, "0"))
        return false;
    if (!strcmp(setting, "1"))
        return true;
    fprintf(stderr, "PAXTERON_GAMEPAD=%.40s: expected 1 (gamepads on) or 0; gamepads stay off\n", setting);
    return false;
}

// The button a PAXTERON_GAMEPAD_BACK setting names: a whole number from 0 to 63; unset or empty
// the usual Back; any other value says so in one line and means the usual Back.
static int backSetting(const char *setting)
{
    if (!setting || !*setting)
        return GAMEPAD_BACK;
    int n = 0;
    const char *p = setting;
    while (*p >= '0' && *p <= '9' && n <= GAMEPAD_MAX_BUTTON)
        n = n * 10 + (*p++ - '0');
    if (!*p && n <= GAMEPAD_MAX_BUTTON)
        return n;
    fprintf(stderr, "PAXTERON_GAMEPAD_BACK=%.40s: expected a button number from 0 to %d; Back stays button %d\n",
            setting, GAMEPAD_MAX_BUTTON, GAMEPAD_BACK);
    return GAMEPAD_BACK;
}

// The one place the pad settings are read; Back only when the pads are on.
GamepadSettings readGamepadSettings()
{
    GamepadSettings s = {false, GAMEPAD_BACK};
    s.on = gamepadSetting(getenv("PAXTERON_GAMEPAD"));
    if (s.on)
        s.back = backSetting(getenv("PAXTERON_GAMEPAD_BACK"));
    return s;
}

// ---------------------------------------------------------------------------------------------
// Who holds each control flag
// ---------------------------------------------------------------------------------------------

static bool padsOn;
static int backButton = GAMEPAD_BACK;

// The inputs of the table each pad holds, one bit per entry; SDL numbers pads 0 to 255.
static Uint32 padHolds[256];

// The keyboard's level of each flag: its last key event.
static struct {
    int *flag;
    bool held;
} keyHolds[] = {{&CUP, false}, {&CDOWN, false}, {&CLEFT, false}, {&CRIGHT, false}, {&CFIRE, false}, {&CQUIT, false}};

// The keyboard's level of a flag; null for a flag it does not know.
static bool *keyLevel(int *flag)
{
    for (auto &k : keyHolds)
        if (k.flag == flag)
            return &k.held;
    return nullptr;
}

// Whether some pad holds a flag through any of its inputs.
static bool padsHold(int *flag)
{
    Uint32 inputs = 0;
    for (int i = 0; i < PAD_INPUTS; i++)
        if (padMap[i].flag == flag)
            inputs |= 1u << i;
    for (Uint32 held : padHolds)
        if (held & inputs)
            return true;
    return false;
}

// One holder of a flag let go: the flag is cleared unless another still holds it.
static void letGo(int *flag)
{
    bool *keys = keyLevel(flag);
    if (!(keys && *keys) && !padsHold(flag))
        *flag = 0;
}

void controlKey(int *flag, bool down)
{
    if (bool *keys = keyLevel(flag))
        *keys = down;
    if (down)
        *flag = 1;
    else
        letGo(flag);
}

// ---------------------------------------------------------------------------------------------
// The filter in front of SDL's queue
// ---------------------------------------------------------------------------------------------

// SDL's queue holds 127 events, and the game leaves it unread through a level's start and end
// (up to ten seconds). A moving stick sends a motion at every change of its value, and those
// alone would fill the queue, so that later events, the stick's own return among them, were
// lost and a direction stuck. Only a motion that presses or lets go of one of an axis's two
// directions changes anything, so a filter in front of the queue follows each axis of the table
// as the pads' holds do and keeps only those motions, and drops the motions of axes the table
// does not read at all; every other event passes. Events pushed by a program (SDL_PushEvent)
// do not pass a filter.

static const int TABLE_AXES = 2;

// Whether every axis the table reads is below n.
static constexpr bool axesBelow(int n)
{
    for (const PadInput &in : padMap)
        if ((in.source == PAD_AXIS_MINUS || in.source == PAD_AXIS_PLUS) && in.number >= n)
            return false;
    return true;
}
static_assert(axesBelow(TABLE_AXES), "the filter follows every axis the table reads");

// The directions each pad's table axes hold as the filter has seen them: bit 0 minus, bit 1 plus.
static Uint8 axisHolds[256][TABLE_AXES];
static SDL_EventFilter nextFilter;

// Keeps an event unless it is an axis motion that changes nothing the table reads; any filter
// that was there before decides on the rest.
static int SDLCALL padFilter(const SDL_Event *event)
{
    Uint8 *held = nullptr, now = 0;
    if (event->type == SDL_JOYAXISMOTION) {
        if (event->jaxis.axis >= TABLE_AXES)
            return 0;
        held = &axisHolds[event->jaxis.which][event->jaxis.axis];
        int value = event->jaxis.value;
        now = (Uint8)(holdsAxis(-value, *held & 1) | holdsAxis(value, *held & 2) << 1);
        if (now == *held)
            return 0;
    }
    int keep = nextFilter ? nextFilter(event) : 1;
    // What the filter follows is what reaches the queue.
    if (keep && held)
        *held = now;
    return keep;
}

void startGamepads(const GamepadSettings &settings)
{
    memset(padHolds, 0, sizeof padHolds);
    memset(axisHolds, 0, sizeof axisHolds);
    padsOn = false;
    backButton = settings.back;
    if (!settings.on)
        return;
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        fprintf(stderr, "PAXTERON_GAMEPAD=1: no gamepads: %s\n", SDL_GetError());
        return;
    }
    // An SDL built without joystick support (the console's, the web page's) has no joystick
    // functions at all; its SDL_InitSubSystem has said so above.
#ifndef SDL_JOYSTICK_DISABLED
    // SDL_Quit closes them again.
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (!SDL_JoystickOpen(i)) {
            const char *name = SDL_JoystickName(i);
            fprintf(stderr, "gamepad %d (%s) cannot be opened: %s\n", i, name ? name : "no name", SDL_GetError());
        }
    SDL_JoystickEventState(SDL_ENABLE);
#endif
    if (SDL_GetEventFilter() != padFilter) {
        nextFilter = SDL_GetEventFilter();
        SDL_SetEventFilter(padFilter);
    }
    padsOn = true;
}

// ---------------------------------------------------------------------------------------------
// Pad events
// ---------------------------------------------------------------------------------------------

// Whether an input of the table is held after an event: 1 or 0, or -1 when the event is not
// about that input. An axis keeps a held direction down to the lower mark.
static int heldAfter(const PadInput &in, const SDL_Event *e, bool was)
{
    switch (in.source) {
    case PAD_HAT:
        if (e->type != SDL_JOYHATMOTION || e->jhat.hat != 0)
            return -1;
        return (e->jhat.value & in.number) != 0;
    case PAD_AXIS_MINUS:
    case PAD_AXIS_PLUS: {
        if (e->type != SDL_JOYAXISMOTION || e->jaxis.axis != in.number)
            return -1;
        int travel = in.source == PAD_AXIS_MINUS ? -e->jaxis.value : e->jaxis.value;
        return holdsAxis(travel, was);
    }
    default:
        break;
    }
    if (e->type != SDL_JOYBUTTONDOWN && e->type != SDL_JOYBUTTONUP)
        return -1;
    int button = e->jbutton.button;
    // Back is Back alone, even where the setting puts it on a face button.
    bool mine = in.source == PAD_BACK    ? button == backButton
                : in.source == PAD_START ? button == backButton + 1
                                         : button == in.number && button != backButton;
    if (!mine)
        return -1;
    return e->type == SDL_JOYBUTTONDOWN;
}

// The pad an event comes from.
static int padOf(const SDL_Event *e)
{
    switch (e->type) {
    case SDL_JOYHATMOTION: return e->jhat.which;
    case SDL_JOYAXISMOTION: return e->jaxis.which;
    default: return e->jbutton.which;
    }
}

void gamepadEvent(const SDL_Event *event)
{
    if (!padsOn || (event->type != SDL_JOYHATMOTION && event->type != SDL_JOYAXISMOTION &&
                    event->type != SDL_JOYBUTTONDOWN && event->type != SDL_JOYBUTTONUP))
        return;
    Uint32 &holds = padHolds[padOf(event)];
    Uint32 before = holds;
    for (int i = 0; i < PAD_INPUTS; i++) {
        int held = heldAfter(padMap[i], event, before & (1u << i));
        if (held > 0)
            holds |= 1u << i;
        else if (held == 0)
            holds &= ~(1u << i);
    }
    // The presses and releases follow the table's order, once all of this pad's inputs are
    // known, so that a release sees what still holds its flag.
    for (int i = 0; i < PAD_INPUTS; i++) {
        Uint32 bit = 1u << i;
        if ((holds & bit) && !(before & bit))
            *padMap[i].flag = 1;
        else if (!(holds & bit) && (before & bit))
            letGo(padMap[i].flag);
    }
}
