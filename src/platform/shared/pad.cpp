// pad.cpp — a gamepad as the keys and mouse changes it stands for (the
// table in pad.h), for every backend.
#include "platform/shared/pad.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "platform/platform.h"
#include "platform/shared/input.h"
#include "platform/shared/mouselayer.h"
#include "platform/testhooks.h"

namespace {
// Of the stick's travel: a stick at rest reads up to about a tenth off centre.
constexpr double DEAD_ZONE = 0.25;
// Screen pixels a second with the stick all the way over, at the desktop's
// own mouse speed (50); the mouse speeds scale it as they scale the mouse.
constexpr double FULL_SPEED = 200;
// A trigger counts as pressed past half its travel.
constexpr double TRIGGER_DOWN = 0.5;
// The pointer moves a step at most this often while the stick is out...
constexpr long STEP_MS = 10;
// ...and a late step moves it no further than this much time would.
constexpr long LONGEST_STEP_MS = 50;

// Set-1 make codes of the keys a pad stands for that are no letter or digit.
constexpr uint8_t ENTER = 0x1C, BACKSPACE = 0x0E, UP = 0x48, DOWN = 0x50, LEFT = 0x4B, RIGHT = 0x4D;

// The triggers as two more buttons, past the pad's own.
constexpr int LEFT_TRIGGER = PAD_BUTTONS, RIGHT_TRIGGER = PAD_BUTTONS + 1;
constexpr uint32_t Bit(int b) { return uint32_t(1) << b; }

// What the game is given, and from which buttons.
struct Output {
    uint32_t from;
    bool mouseButton;  // the left mouse button; else a key:
    char letter;       // a letter or digit key by the character on it, or
    uint8_t code;      // the key's make code
    bool enhanced;
};
constexpr Output OUTPUTS[] = {
    {Bit(PAD_A), true, 0, 0, false},
    {Bit(PAD_START), false, 0, ENTER, false},
    {Bit(PAD_B), false, 0, BACKSPACE, false},
    {Bit(PAD_X), false, 'N', 0, false},
    {Bit(PAD_Y), false, 'R', 0, false},
    {Bit(PAD_LEFTSHOULDER) | Bit(PAD_RIGHTSHOULDER), false, 'D', 0, false},
    {Bit(PAD_UP), false, 0, UP, true},
    {Bit(PAD_DOWN), false, 0, DOWN, true},
    {Bit(PAD_LEFT), false, 0, LEFT, true},
    {Bit(PAD_RIGHT), false, 0, RIGHT, true},
    {Bit(PAD_BACK), false, '0', 0, false},
    {Bit(LEFT_TRIGGER), false, '1', 0, false},
    {Bit(RIGHT_TRIGGER), false, '5', 0, false},
};
constexpr int OUTPUT_COUNT = int(std::size(OUTPUTS));

struct Velocity {
    double x = 0, y = 0;  // screen pixels a second at the desktop's speed
    bool Moving() const { return x != 0 || y != 0; }
    bool operator==(const Velocity &) const = default;
};

std::map<int, PadState> pads;  // each pad as last read
int active = -1;               // the pad that acts
uint32_t sent = 0;             // outputs held down for it (bit per OUTPUTS entry)
Velocity stick;                // its stick's pull on the pointer
long lastStep = 0;

// The outputs the buttons and triggers of `s` ask for.
uint32_t OutputsOf(const PadState &s)
{
    uint32_t buttons = s.buttons;
    if (s.leftTrigger > TRIGGER_DOWN)
        buttons |= Bit(LEFT_TRIGGER);
    if (s.rightTrigger > TRIGGER_DOWN)
        buttons |= Bit(RIGHT_TRIGGER);
    uint32_t out = 0;
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        if (buttons & OUTPUTS[i].from)
            out |= Bit(i);
    return out;
}

// Past the dead zone the speed grows with the square of the tilt: a small
// tilt places the pointer on a button, a full one crosses the screen.
Velocity VelocityOf(const PadState &s)
{
    double tilt = std::hypot(s.x, s.y);
    if (!(tilt > DEAD_ZONE))  // NaN too
        return {};
    double pull = std::min(1.0, (tilt - DEAD_ZONE) / (1 - DEAD_ZONE));
    double speed = FULL_SPEED * pull * pull;
    return {s.x / tilt * speed, s.y / tilt * speed};
}

PadState Known(int id)
{
    auto it = pads.find(id);
    return it == pads.end() ? PadState{} : it->second;
}

void Change(const Output &o, bool down)
{
    if (o.mouseButton) {
        I_InjectMouseButton(0, down);
        return;
    }
    uint8_t code = o.code;
    if (o.letter)
        Input_UsKeyForChar(o.letter, &code);
    I_InjectKey(code, o.enhanced, down);
}

// The outputs held become `want`: releases first, so that a key let go
// and another pressed in one reading arrive in that order.
void Send(uint32_t want)
{
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        if ((sent & Bit(i)) && !(want & Bit(i)))
            Change(OUTPUTS[i], false);
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        if (!(sent & Bit(i)) && (want & Bit(i)))
            Change(OUTPUTS[i], true);
    sent = want;
}

void SetStick(const Velocity &v, long nowMs)
{
    if (v.Moving() && !stick.Moving())
        lastStep = nowMs;
    stick = v;
}

void LetGo()
{
    Send(0);
    stick = {};
}
}  // namespace

void Pad_Update(int id, const PadState &state, long nowMs)
{
    PadState before = Known(id);
    pads[id] = state;
    uint32_t was = OutputsOf(before), now = OutputsOf(state);
    uint32_t pressed = now & ~was;
    Velocity v = VelocityOf(state);
    if (id != active) {
        if (!pressed && !(v.Moving() && !VelocityOf(before).Moving()))
            return;  // not in use: it does not take over
        LetGo();
        active = id;
    }
    // A button already down when its pad took over is no press.
    Send((sent & now) | pressed);
    SetStick(v, nowMs);
}

void Pad_Remove(int id)
{
    pads.erase(id);
    if (id != active)
        return;
    LetGo();
    active = -1;
}

bool Pad_Differs(const PadState &before, const PadState &after)
{
    return OutputsOf(after) != OutputsOf(before) || !(VelocityOf(after) == VelocityOf(before));
}

bool Pad_Step(long nowMs)
{
    if (!stick.Moving() || nowMs - lastStep < STEP_MS)
        return false;
    double seconds = double(std::min(nowMs - lastStep, LONGEST_STEP_MS)) / 1000;
    lastStep = nowMs;
    int x0, y0, x1, y1;
    Mouse_Peek(&x0, &y0);
    Mouse_MoveBy(stick.x * seconds, stick.y * seconds);
    Mouse_Peek(&x1, &y1);
    return x1 != x0 || y1 != y0;
}

long Pad_DueIn(long nowMs)
{
    if (!stick.Moving())
        return -1;
    return std::max(0L, lastStep + STEP_MS - nowMs);
}

void Pad_Reset()
{
    pads.clear();
    active = -1;
    sent = 0;
    stick = {};
    lastStep = 0;
}
