// pad.h — a gamepad as the keys and mouse changes it stands for: the
// window (SDL's game controllers) and the page (the browser's gamepads)
// both feed it, so the mapping lives here once.
//
//   left stick       the pointer, at the mouse speeds; a dead zone at rest
//   A                the left mouse button, held while held
//   Start            Enter        B        Backspace
//   D-pad            the arrow keys (face to face on the game screen)
//   X, Y             N and R      LB, RB   D        (the demo's keys)
//   Back, LT, RT     the digits 0, 1 and 5, so a number field can be ended
//
// What it sends goes through the input queue like the keyboard's and the
// mouse's, so --record writes it as those keys and mouse changes.
#pragma once

#include <cstdint>

// The buttons as the common console pad names them (SDL's game
// controllers and the browser's "standard" gamepads both lay them out so).
enum PadButton {
    PAD_A,
    PAD_B,
    PAD_X,
    PAD_Y,
    PAD_BACK,
    PAD_START,
    PAD_LEFTSHOULDER,
    PAD_RIGHTSHOULDER,
    PAD_UP,
    PAD_DOWN,
    PAD_LEFT,
    PAD_RIGHT,
    PAD_BUTTONS
};

constexpr uint32_t PadBit(PadButton b) { return uint32_t(1) << b; }

// A pad as its backend reads it now.
struct PadState {
    uint32_t buttons = 0;  // PadBit of each button down
    double x = 0, y = 0;   // the left stick, -1..1 each way, y down
    double leftTrigger = 0, rightTrigger = 0;  // 0 (at rest) .. 1
};

// Pad `id` (the backend's own number for it) is now in `state`; `nowMs`
// is real time. Only the pad used last acts: a pad that presses a button
// or tilts its stick takes over, and what the one before held is let go.
void Pad_Update(int id, const PadState &state, long nowMs);
// Pad `id` is gone: what it held is let go.
void Pad_Remove(int id);
// Whether a pad going from `before` to `after` changes what it gives the
// game (a stick trembling in its dead zone does not): the page wakes the
// game only then.
bool Pad_Differs(const PadState &before, const PadState &after);
// The stick moves the pointer a step when one is due (every pump may
// ask); true when the pointer moved.
bool Pad_Step(long nowMs);
// Real ms until the stick's next step is due (0: now); -1 while it rests.
long Pad_DueIn(long nowMs);
