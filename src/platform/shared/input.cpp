// input.cpp — the input queue every backend feeds: key bytes for the game's
// keyboard handler, mouse buttons, each change held for the game to see.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/shared/input.h"
#include "platform/backend.h"
#include "platform/shared/mouselayer.h"
#include "platform/headless/record.h"
#include "platform/platform.h"

namespace {
KeyByteHandler keyHandler = nullptr;
// Keys as the player has left them (the game may not have been told yet):
// make code, +128 for an 0xE0 key.
bool keyDown[256];
bool buttonDown[2];

// Key and button changes on their way to the game, in the order they came.
// Each key and button changes at most once every HOLD_MS of program time,
// so that a press and release arriving together (an on-screen keyboard, a
// remote desktop) are both seen by a whole pass of any polling loop: the
// busiest, the main menu's, pumps about 20 times a pass, and headless each
// pump is 1 ms. Held changes go on at the next pump or input.
//
// Where program time is the wall clock's (a window, the page), a starved
// loop can see HOLD_MS go by between two pumps: there a change also waits
// until the game has asked for HOLD_MS since its key's or button's last
// one, a pump counting 1 ms and a pause its length, as headless time is
// counted. Headless, that is program time itself: its replays keep their
// timing.
//
// The pointer keeps its place in that order: while a change waits, the
// game sees the pointer where it was when that change was made (motion
// made after it waits too), and at the pump that hands a change over,
// where that change was made. So a quick click acts where it was made.
//
// The game's last key press has one slot: a key press goes on only once
// the game has taken a key since the last key change, or HOLD_MS later
// (a whole pass without a take). So no press overwrites one the game
// would still have taken, and the take that answers a hot key's release
// never takes a press made after it.
constexpr long HOLD_MS = 32;
constexpr int BUTTON_SLOT = 256;  // slots 256, 257: the mouse buttons
struct Change {
    int slot;  // key (as keyDown) or BUTTON_SLOT + button
    bool down;
    int x, y;          // where the pointer was when it was made (a button's record)
    int showX, showY;  // where the game sees it then (moved by the game's own warps)
};
std::deque<Change> pending;
long delivered = 0;  // changes handed to the game so far
long lastChange[BUTTON_SLOT + 2];  // program time of each slot's last change
long lastChangeAsked[BUTTON_SLOT + 2];  // and the time asked for by then
bool changedYet[BUTTON_SLOT + 2];
long lastKeyChange = 0;  // program time of the last key change handed over
long lastKeyChangeAsked = 0;
long asked = 0;          // ms the game has pumped and paused for so far
int askedForced = -1;    // tests: 0 or 1 overrides the backend's clock
bool keyChangedYet = false;
bool keyTaken = false;   // the game took a key since then
// A change was handed over at this pump: the pointer is shown where it was
// made until the next pump.
bool pinned = false;
int pinX = 0, pinY = 0;

// What each held key of the backend went down as.
std::map<std::string, KeyCode> pressedAs;

void SendKeyBytes(uint8_t makecode, bool enhanced, bool down)
{
    if (!keyHandler)
        return;
    if (enhanced)
        keyHandler(0xE0);
    keyHandler(down ? makecode : uint8_t(makecode | 0x80));
}

bool HoldsForAskedTime()
{
    if (askedForced >= 0)
        return askedForced == 1;
    bool (*realTime)() = Platform_Backend().realTime;
    return realTime && realTime();
}

// Program ms from `now` until `since` + HOLD_MS; a clock set back (tests)
// must not hold anything for ever.
long HoldLeft(long since, long now) { return since > now ? 0 : std::max(0L, since + HOLD_MS - now); }

// Asked-for ms until `since` + HOLD_MS, where they count.
long AskedLeft(long since, bool count) { return count ? HoldLeft(since, asked) : 0; }

// Program ms until the change at the head of the queue may go on (0: at
// the next pump or input), and the ms the game must ask for besides.
long HeadWait(long now, long *askedLeft = nullptr)
{
    const Change &c = pending.front();
    bool count = HoldsForAskedTime();
    long wait = 0, waitAsked = 0;
    if (changedYet[c.slot]) {
        wait = HoldLeft(lastChange[c.slot], now);
        waitAsked = AskedLeft(lastChangeAsked[c.slot], count);
    }
    if (c.slot < BUTTON_SLOT && c.down && keyChangedYet && !keyTaken) {
        wait = std::max(wait, HoldLeft(lastKeyChange, now));
        waitAsked = std::max(waitAsked, AskedLeft(lastKeyChangeAsked, count));
    }
    if (askedLeft)
        *askedLeft = waitAsked;
    return wait;
}

bool HeadReady(long now)
{
    long waitAsked;
    return HeadWait(now, &waitAsked) == 0 && waitAsked == 0;
}

// Hands over queued changes until one must wait: for its key's or button's
// last change to have been seen, for the game to take the last key, or
// (made elsewhere than the one just handed over) for the next pump. The
// rest wait behind it, keeping order.
void Deliver()
{
    long now = Platform_Now();
    while (!pending.empty() && HeadReady(now)) {
        Change c = pending.front();
        if (pinned && (c.showX != pinX || c.showY != pinY))
            break;
        pending.pop_front();
        ++delivered;
        lastChange[c.slot] = now;
        lastChangeAsked[c.slot] = asked;
        changedYet[c.slot] = true;
        pinned = true;
        pinX = c.showX;
        pinY = c.showY;
        Mouse_ShowAt(c.showX, c.showY);
        if (c.slot >= BUTTON_SLOT) {
            Mouse_SetButton(c.slot - BUTTON_SLOT, c.down, c.x, c.y);
        } else {
            lastKeyChange = now;
            lastKeyChangeAsked = asked;
            keyChangedYet = true;
            keyTaken = false;
            SendKeyBytes(uint8_t(c.slot & 0x7F), c.slot >= 128, c.down);
        }
    }
}

void Queue(int slot, bool down)
{
    int x, y;
    Mouse_Peek(&x, &y);
    pending.push_back(Change{slot, down, x, y, x, y});
    Deliver();
}
}  // namespace

void Input_Reset()
{
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(buttonDown, 0, sizeof buttonDown);
    std::memset(changedYet, 0, sizeof changedYet);
    keyChangedYet = keyTaken = pinned = false;
    pending.clear();
    pressedAs.clear();
}

// The pointer goes on: to where the next waiting change was made, or,
// when none waits, to where it really is.
void Input_Step(unsigned ms)
{
    asked += long(ms);
    pinned = false;
    if (!pending.empty())
        Mouse_ShowAt(pending.front().showX, pending.front().showY);
    else
        Mouse_Follow();
    Deliver();
}

bool Input_HoldsPointer() { return pinned || !pending.empty(); }

void Input_PointerWarped(int x, int y)
{
    for (Change &c : pending) {
        c.showX = x;
        c.showY = y;
    }
    if (pinned) {
        pinX = x;
        pinY = y;
    }
}

void I_KeyTaken() { keyTaken = true; }

KeyByteHandler I_GetKeyHandler() { return keyHandler; }
void I_SetKeyHandler(KeyByteHandler handler) { keyHandler = handler; }

void I_InjectKey(uint8_t makecode, bool enhanced, bool down)
{
    makecode &= 0x7F;
    bool &held = keyDown[makecode + (enhanced ? 128 : 0)];
    // A second down is the platform's key repeat; an up for a key the game
    // never saw go down (a key the window kept for itself) is not news.
    if (held == down)
        return;
    held = down;
    Record_Key(makecode, enhanced, down);
    Queue(makecode + (enhanced ? 128 : 0), down);
}

void I_InjectMouseButton(int button, bool down)
{
    if (button < 0 || button >= 2 || buttonDown[button] == down)
        return;
    buttonDown[button] = down;
    Record_Button(button, down);
    Queue(BUTTON_SLOT + button, down);
}

long Input_Delivered() { return delivered; }

// Waiting for the game to pump alone is due now: its next pumps bring it.
long Input_DueIn() { return pending.empty() ? -1 : HeadWait(Platform_Now()); }

void Input_CountAskedTime(int on) { askedForced = on; }

bool Input_UsKeyForChar(int ch, uint8_t *makecode)
{
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (ch >= 'a' && ch <= 'z')
        ch -= 'a' - 'A';
    if (ch >= 'A' && ch <= 'Z') {
        *makecode = letters[ch - 'A'];
        return true;
    }
    if (ch >= '1' && ch <= '9') {
        *makecode = uint8_t(0x02 + (ch - '1'));
        return true;
    }
    if (ch == '0') {
        *makecode = 0x0B;
        return true;
    }
    return false;
}

KeyCode Input_KeyPressedAs(const std::string &id, KeyCode k)
{
    auto held = pressedAs.find(id);
    if (held != pressedAs.end())
        return held->second;
    if (k.code)
        pressedAs[id] = k;
    return k;
}

KeyCode Input_KeyReleasedAs(const std::string &id, KeyCode k)
{
    auto held = pressedAs.find(id);
    if (held == pressedAs.end())
        return k;
    KeyCode was = held->second;
    pressedAs.erase(held);
    return was;
}

void Input_LetGo()
{
    pressedAs.clear();
    for (int i = 0; i < 256; ++i)
        if (keyDown[i])
            I_InjectKey(uint8_t(i & 0x7F), i >= 128, false);
    I_InjectMouseButton(0, false);
    I_InjectMouseButton(1, false);
}
