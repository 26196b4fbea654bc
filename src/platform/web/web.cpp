// web.cpp — the browser backend: page 0 in the page's <canvas>, the
// browser's clock, keys, mouse and touch from the page's events, the
// settings in IndexedDB.
//
// The canvas is the window's 4:3 sharp frame of the space the page gives
// it (View_Frame), in device pixels, drawn by the window's own scaler.
//
// The game's loops run unchanged under Asyncify: the pump hands control
// back to the browser now and then, and when nothing can change before
// input or the moment the game's loop waits for, it sleeps until then.
// While the page is hidden nothing is drawn; it is drawn whole when it
// shows again. With a
// script (pimbly.html?script=URL) the headless backend runs instead, and
// the page only shows page 0 and gives the browser its turn (the yield in
// the table): the player's own input is ignored, and the page's snapshots
// are the same as those of `pimbly --headless --script`.
//
// The page keeps for itself: F11 (full screen), Tab (to its own buttons,
// whose keys are then theirs), a click (takes the pointer lock; Esc gives
// it back, as browsers do). Until the game has had a key, a tap or click
// is the Space key, so the title passes without a keyboard. Touch is
// direct (a finger on the picture is the pointer, and the button while it
// is down) or, with the page's Touchpad toggle, a touchpad (see OnPad).
//
// The board being played or next is shown under the canvas, with a link
// that starts it again; the page's address hands a board to the main menu
// (#board=ID or ?board=ID; #daily is --daily, passed by pre.js). While the
// game-over dialog shows, "Copy result" copies the result with that link.
//
// Gamepads: the browser sends no events for their buttons, so the page
// reads them every frame while one is connected (and only then); a
// reading that changes what the pad gives the game (pad.cpp) wakes it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/shared/system.h"
#include "platform/shared/pacer.h"
#include "platform/shared/input.h"
#include "platform/shared/frame.h"
#include "platform/shared/mouselayer.h"
#include "platform/shared/pad.h"
#include "platform/shared/result.h"
#include "platform/shared/boards.h"
#include "platform/shared/view.h"
#include "platform/platform.h"

namespace {
constexpr double YIELD_EVERY_MS = 16;  // a busy game still lets the page draw

bool showing = false;  // the page's backend has mode 0x13 on
bool callbacksSet = false;
bool locked = false;   // the pointer lock is ours
bool hidden = false;   // the page is not shown (another tab, minimised)
double lastYield = 0;

uint8_t seenScreen[SCREENBYTES];   // page 0 when the pump last looked

// The canvas's picture: the frame's pixels, RGBA in memory order.
ViewRect frame = View_Frame(Scale::Sharp, SCREENWIDTH, 240);
ViewScaler scaler;
std::vector<uint32_t> pixels;

// Input the page's events queued for the pump to hand to the game.
enum class In { Key, Move, MoveBy, Button, LetGo, Pad, PadGone };

struct Input {
    In kind;
    int a, b, c;
    double dx, dy;
};

std::vector<Input> inputs;
std::deque<PadState> padReadings;    // In::Pad's readings, in the same order
std::map<int, PadState> padsQueued;  // each pad as last queued

// ---- The page's side ------------------------------------------------------

// The part x, y, w x h of the picture (`width` x `height` pixels, RGBA)
// onto the canvas. The image is a view of the heap, made again when the
// picture moves or the heap grows.
EM_JS(void, JsShowRect, (const uint32_t *picture, int width, int height, int x, int y, int w, int h), {
    const canvas = document.getElementById('canvas');
    if (!canvas)
        return;
    if (!Module.pimblyView)
        Module.pimblyView = canvas.getContext('2d', {alpha : false});
    let image = Module.pimblyImage;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== picture || image.width !== width
        || image.height !== height) {
        image = Module.pimblyImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, picture, width * height * 4),
                                                   width, height);
    }
    Module.pimblyView.putImageData(image, 0, 0, x, y, w, h);
});

// The canvas at w x h device pixels, shown at that size on the page; true
// when that cleared it.
EM_JS(int, JsSizeCanvas, (int w, int h), {
    return Module.pimblySizeCanvas ? Module.pimblySizeCanvas(w, h) : 0;
});

// Sleeps until `ms` have passed (no timeout when negative) or JsWake is
// called (input came in).
EM_ASYNC_JS(void, JsSleep, (double ms), {
    await new Promise(resolve => {
        let timer = 0;
        const done = () => {
            clearTimeout(timer);
            Module.pimblyWake = null;
            resolve();
        };
        Module.pimblyWake = done;
        if (ms > 0) {
            timer = setTimeout(done, ms);
        } else if (ms == 0) {
            // A zero-delay turn of the event loop, without the timers' 4 ms clamp.
            const channel = new MessageChannel();
            channel.port1.onmessage = done;
            channel.port2.postMessage(0);
        }
    });
});

// Called from inside an event handler: the sleeper resumes once the handler
// has returned (the promise's continuation runs as a microtask).
EM_JS(void, JsWake, (), {
    if (Module.pimblyWake)
        Module.pimblyWake();
});

EM_JS(void, JsToggleFullscreen, (), {
    if (Module.pimblyToggleFullscreen)
        Module.pimblyToggleFullscreen();
});

// The canvas's box on the page, in CSS pixels: left, top, width, height.
EM_JS(void, JsCanvasBox, (double *box), {
    const canvas = document.getElementById('canvas');
    const r = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0, width : 0, height : 0};
    HEAPF64[box >> 3] = r.left;
    HEAPF64[(box >> 3) + 1] = r.top;
    HEAPF64[(box >> 3) + 2] = r.width;
    HEAPF64[(box >> 3) + 3] = r.height;
});

// The board the game names and why the last one handed in was refused,
// for the line under the canvas.
EM_JS(void, JsShowBoard, (const char *id, const char *label, const char *note), {
    if (Module.pimblyShowBoard)
        Module.pimblyShowBoard(UTF8ToString(id), UTF8ToString(label), UTF8ToString(note));
});

// A board the page's address hands in (at start, or a later #board=ID),
// copied into `text`; its length, -1 for none.
EM_JS(int, JsTakeAddressBoard, (char *text, int size), {
    const board = Module.pimblyAddressBoard;
    if (board === null || board === undefined)
        return -1;
    Module.pimblyAddressBoard = null;
    return stringToUTF8(board, text, size);
});

// The result to share while the game-over dialog shows ("" for none).
EM_JS(void, JsShowResult, (const char *line), {
    if (Module.pimblyShowResult)
        Module.pimblyShowResult(UTF8ToString(line));
});

// The page's link that starts board `id`, copied into `text` ("" where the
// page does not know its own address); its length.
EM_JS(int, JsBoardLink, (const char *id, char *text, int size), {
    const link = Module.pimblyBoardLink ? Module.pimblyBoardLink(UTF8ToString(id)) : "";
    return stringToUTF8(link, text, size);
});

// Reads the gamepads every frame from the first one connected until none
// is, handing each changed reading to PimblyPad (standard layout: A B X Y,
// LB RB, LT RT, Back Start, the sticks' buttons, the D-pad; axes: the left
// stick first).
EM_JS(void, JsWatchPads, (), {
    if (!navigator.getGamepads || Module.pimblyPadsWatched)
        return;
    Module.pimblyPadsWatched = true;
    const layout = [ 0, 1, 2, 3, 6, 7, -1, -1, 4, 5, -1, -1, 8, 9, 10, 11 ];  // to pad.h's buttons
    const seen = new Map();
    let polling = false;
    const read = () => {
        polling = false;
        const now = new Set();
        for (const pad of navigator.getGamepads()) {
            if (!pad || !pad.connected)
                continue;
            now.add(pad.index);
            let buttons = 0;
            layout.forEach((to, from) => {
                if (to >= 0 && pad.buttons[from] && pad.buttons[from].pressed)
                    buttons |= 1 << to;
            });
            const value = (i) => (pad.buttons[i] ? pad.buttons[i].value : 0);
            const state = [ buttons, pad.axes[0] || 0, pad.axes[1] || 0, value(6), value(7) ];
            const key = state.join();
            if (seen.get(pad.index) !== key) {
                seen.set(pad.index, key);
                Module._PimblyPad(pad.index, ...state);
            }
        }
        for (const index of seen.keys())
            if (!now.has(index)) {
                seen.delete(index);
                Module._PimblyPadGone(index);
            }
        if (now.size)
            start();
    };
    const start = () => {
        if (!polling) {
            polling = true;
            requestAnimationFrame(read);
        }
    };
    window.addEventListener('gamepadconnected', start);
    window.addEventListener('gamepaddisconnected', start);
    if (Array.from(navigator.getGamepads()).some((p) => p && p.connected))
        start();
});

EM_ASYNC_JS(int, JsSaveStorage, (), {
    if (!Module.pimblySave)
        return 0;
    return await Module.pimblySave();
});

// ---- The board under the canvas ------------------------------------------------

long boardShown = -1;  // Platform_BoardChanges() when the page last showed it

void ShowBoardIfChanged()
{
    if (boardShown == Platform_BoardChanges())
        return;
    boardShown = Platform_BoardChanges();
    JsShowBoard(I_BoardId().c_str(), I_BoardLabel().c_str(), I_BoardNote().c_str());
}

long resultShown = -1;  // Result_Changes() when the page last showed it

void ShowResultIfChanged()
{
    if (resultShown == Result_Changes())
        return;
    resultShown = Result_Changes();
    BoardResult result;
    std::string line;
    if (Result_Offered(&result)) {
        char link[2048];
        JsBoardLink(result.id.c_str(), link, int(sizeof link));
        line = Result_Line(result, link);
    }
    JsShowResult(line.c_str());
}

// Handed to the main menu as a paste would be: away from it, it is turned
// down and the note under the canvas says so.
void TakeAddressBoard()
{
    char text[128];
    if (JsTakeAddressBoard(text, int(sizeof text)) >= 0)
        I_RequestBoard(text);
}

// ---- Picture ----------------------------------------------------------------

void Present()
{
    constexpr int STRIP_ROWS = 10;  // a band for each strip: changes far apart stay small
    uint32_t lut[256];
    Frame_PixelTable(I_Palette(), 0, 8, 16, 0xFF000000u, lut);  // RGBA in memory order (little-endian)
    if (pixels.size() != std::size_t(frame.w) * std::size_t(frame.h))
        pixels.assign(std::size_t(frame.w) * std::size_t(frame.h), 0);
    View_Set(&scaler, Scale::Sharp, frame.w, frame.h);
    uint8_t *out = reinterpret_cast<uint8_t *>(pixels.data());
    int pitch = frame.w * 4;
    if (Frame_PaletteAsShown()) {
        // Only page 0 moved on: the main menu's board changes a face at a time.
        for (int y = 0; y < SCREENHEIGHT; y += STRIP_ROWS) {
            Band band;
            if (!Frame_ChangedBand(y, y + STRIP_ROWS - 1, &band))
                continue;
            ViewRect d = View_Draw(&scaler, I_Screen, lut, out, pitch, band);
            if (d.w > 0 && d.h > 0)
                JsShowRect(pixels.data(), frame.w, frame.h, d.x, d.y, d.w, d.h);
        }
    } else {
        View_Draw(&scaler, I_Screen, lut, out, pitch, Band{0, 0, SCREENWIDTH - 1, SCREENHEIGHT - 1});
        JsShowRect(pixels.data(), frame.w, frame.h, 0, 0, frame.w, frame.h);
    }
    Frame_Shown();
}

// Present sends nothing when neither page 0 nor the palette moved on, or
// nobody can see the page. A script's headless run is shown too.
void PresentIfChanged()
{
    if (Frame_On() && !hidden)
        Present();
}

long PadHoldDueIn();
void PadHoldIfDue();

// Shows the latest frame and gives the browser its turn for up to `ms`
// (0: just one turn of its event loop; PACER_UNTIL_INPUT: until input);
// input ends the sleep early. In a pause (`inPause`) a held key or button
// change does not: it goes on at the game's next pump, after the pause.
void Sleep(double ms, bool inPause = false)
{
    if (!inputs.empty())
        ms = 0;  // input is waiting
    long due = inPause ? -1 : Input_DueIn();  // a held key or button change
    if (due >= 0 && ms > double(due))
        ms = double(due);
    long step = Pad_DueIn(Pacer_RealMs());  // a tilted stick moves the pointer on
    if (step >= 0 && ms > double(step))
        ms = double(step);
    long hold = PadHoldDueIn();  // a finger held still on the pad
    if (hold >= 0 && ms > double(hold))
        ms = double(hold);
    PresentIfChanged();
    ShowBoardIfChanged();
    ShowResultIfChanged();
    JsSleep(ms >= double(PACER_UNTIL_INPUT) ? -1 : ms);
    lastYield = emscripten_get_now();
}

void YieldIfDue()
{
    if (emscripten_get_now() - lastYield >= YIELD_EVERY_MS)
        Sleep(0);
}

// ---- Input: queued by the page's events, handed to the game by the pump ----

void Queue(const Input &in)
{
    inputs.push_back(in);
    JsWake();
}

// Hands the page's input to the game. The shared input layer holds each
// key and button change long enough for the game's loops to see it.
bool Drain()
{
    TakeAddressBoard();
    PadHoldIfDue();
    bool any = false;
    while (!inputs.empty()) {
        Input in = inputs.front();
        inputs.erase(inputs.begin());
        any = true;
        switch (in.kind) {
        case In::Key: I_InjectKey(uint8_t(in.a), in.b != 0, in.c != 0); break;
        case In::Move: I_InjectMouseMove(in.a, in.b); break;
        case In::MoveBy: Mouse_MoveBy(in.dx, in.dy); break;
        case In::Button: I_InjectMouseButton(in.a, in.b != 0); break;
        case In::LetGo: Input_LetGo(); break;
        case In::Pad:
            Pad_Update(in.a, padReadings.front(), Pacer_RealMs());
            padReadings.pop_front();
            break;
        case In::PadGone: Pad_Remove(in.a); break;
        }
    }
    any |= Pad_Step(Pacer_RealMs());
    return any;
}

struct NamedKey {
    const char *code;
    KeyCode key;
};

// KeyboardEvent.code (the key's position, named as on a US keyboard) to
// the set-1 make code. A plain table: a map of strings costs the page
// kilobytes of code for a few dozen names.
constexpr NamedKey KEYS[] = {
    {"Escape", {0x01, false}}, {"Minus", {0x0C, false}}, {"Equal", {0x0D, false}},
    {"Backspace", {0x0E, false}}, {"Tab", {0x0F, false}}, {"BracketLeft", {0x1A, false}},
    {"BracketRight", {0x1B, false}}, {"Enter", {0x1C, false}}, {"ControlLeft", {0x1D, false}},
    {"Semicolon", {0x27, false}}, {"Quote", {0x28, false}}, {"Backquote", {0x29, false}},
    {"ShiftLeft", {0x2A, false}}, {"Backslash", {0x2B, false}}, {"Comma", {0x33, false}},
    {"Period", {0x34, false}}, {"Slash", {0x35, false}}, {"ShiftRight", {0x36, false}},
    {"NumpadMultiply", {0x37, false}}, {"AltLeft", {0x38, false}}, {"Space", {0x39, false}},
    {"CapsLock", {0x3A, false}}, {"NumLock", {0x45, false}}, {"ScrollLock", {0x46, false}},
    {"Numpad7", {0x47, false}}, {"Numpad8", {0x48, false}}, {"Numpad9", {0x49, false}},
    {"NumpadSubtract", {0x4A, false}}, {"Numpad4", {0x4B, false}}, {"Numpad5", {0x4C, false}},
    {"Numpad6", {0x4D, false}}, {"NumpadAdd", {0x4E, false}}, {"Numpad1", {0x4F, false}},
    {"Numpad2", {0x50, false}}, {"Numpad3", {0x51, false}}, {"Numpad0", {0x52, false}},
    {"NumpadDecimal", {0x53, false}}, {"IntlBackslash", {0x56, false}}, {"F12", {0x58, false}},
    {"NumpadEnter", {0x1C, true}}, {"ControlRight", {0x1D, true}}, {"NumpadDivide", {0x35, true}},
    {"AltRight", {0x38, true}}, {"Home", {0x47, true}}, {"ArrowUp", {0x48, true}},
    {"PageUp", {0x49, true}}, {"ArrowLeft", {0x4B, true}}, {"ArrowRight", {0x4D, true}},
    {"End", {0x4F, true}}, {"ArrowDown", {0x50, true}}, {"PageDown", {0x51, true}},
    {"Insert", {0x52, true}}, {"Delete", {0x53, true}}, {"MetaLeft", {0x5B, true}},
    {"MetaRight", {0x5C, true}}, {"ContextMenu", {0x5D, true}},
};

// The set-1 make code of a key position; 0 for a key the PC keyboard did
// not have.
KeyCode Set1(const char *code)
{
    static const char letters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    if (!std::strncmp(code, "Key", 3) && code[3] && !code[4] && std::strchr(letters, code[3])) {
        uint8_t c;
        Input_UsKeyForChar(code[3], &c);
        return {c, false};
    }
    if (!std::strncmp(code, "Digit", 5) && code[5] >= '0' && code[5] <= '9' && !code[6]) {
        uint8_t c;
        Input_UsKeyForChar(code[5], &c);
        return {c, false};
    }
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        int n = std::atoi(code + 1);
        if (n >= 1 && n <= 10)
            return {uint8_t(0x3B + n - 1), false};
    }
    for (const NamedKey &k : KEYS)
        if (!std::strcmp(k.code, code))
            return k.key;
    return {0, false};
}

// Letters and digits by the character on the key, as on the desktop; the
// keypad and every other key by position.
KeyCode KeyFor(const EmscriptenKeyboardEvent &e)
{
    uint8_t c;
    if (std::strncmp(e.code, "Numpad", 6) && e.key[0] && !e.key[1] && Input_UsKeyForChar(e.key[0], &c))
        return {c, false};
    return Set1(e.code);
}

// Nothing has yet reached the game as a key: it is on its title, which
// waits for any key. A tap or click there is the Space key (the page's
// own addition: the game itself waits for a key).
bool noKeyYet = true;
int tapSpace = -1;  // the button (or 2 for a finger) standing in for Space

void QueueKey(KeyCode k, bool down)
{
    if (down)
        noKeyYet = false;
    Queue({In::Key, k.code, k.enhanced ? 1 : 0, down ? 1 : 0, 0, 0});
}

constexpr KeyCode SPACE = {0x39, false};

// True while one of the page's own controls (a button, a link) has the
// keyboard: its keys are the page's, not the game's.
EM_JS(int, JsControlFocused, (), {
    const a = document.activeElement;
    return a && (a.tagName == 'BUTTON' || a.tagName == 'A') ? 1 : 0;
});

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent *e, void *)
{
    if (!showing)
        return EM_FALSE;
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down && JsControlFocused())
        return EM_FALSE;
    if (!std::strcmp(e->code, "F11")) {
        if (down && !e->repeat)
            JsToggleFullscreen();
        return EM_TRUE;
    }
    // A held key comes up as what it went down as.
    KeyCode k = down ? Input_KeyPressedAs(e->code, KeyFor(*e)) : Input_KeyReleasedAs(e->code, KeyFor(*e));
    if (!k.code)
        return EM_FALSE;
    if (!(down && e->repeat))
        QueueKey(k, down);
    // The page keeps the browser's shortcuts (Ctrl+R, Alt+Left, F5, F12)
    // and Tab, which no screen of the game uses, for reaching its buttons;
    // the rest must not scroll, move the focus or go back.
    bool browsers = e->ctrlKey || e->metaKey || e->altKey || !std::strcmp(e->code, "F5")
                    || !std::strcmp(e->code, "F12") || !std::strcmp(e->code, "Tab");
    return browsers ? EM_FALSE : EM_TRUE;
}

// A point on the page to a pixel of page 0; false when it is off the canvas.
bool ScreenPixel(double clientX, double clientY, int *x, int *y)
{
    double box[4];
    JsCanvasBox(box);
    if (box[2] <= 0 || box[3] <= 0)
        return false;
    double fx = (clientX - box[0]) * SCREENWIDTH / box[2];
    double fy = (clientY - box[1]) * SCREENHEIGHT / box[3];
    bool inside = fx >= 0 && fy >= 0 && fx < SCREENWIDTH && fy < SCREENHEIGHT;
    *x = fx < 0 ? 0 : fx >= SCREENWIDTH ? SCREENWIDTH - 1 : int(fx);
    *y = fy < 0 ? 0 : fy >= SCREENHEIGHT ? SCREENHEIGHT - 1 : int(fy);
    return inside;
}

int buttonsHeld = 0;  // mouse buttons down, bit 0 left, bit 1 right

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent *e, void *)
{
    if (!showing)
        return EM_FALSE;
    int button = e->button == 0 ? 0 : e->button == 2 ? 1 : -1;
    int x, y;
    bool inside = ScreenPixel(double(e->clientX), double(e->clientY), &x, &y);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        if (locked) {
            double box[4];
            JsCanvasBox(box);
            if (box[2] > 0 && box[3] > 0)
                Queue({In::MoveBy, 0, 0, 0, double(e->movementX) * SCREENWIDTH / box[2],
                       double(e->movementY) * SCREENHEIGHT / box[3]});
        } else if (inside || buttonsHeld) {
            Queue({In::Move, x, y, 0, 0, 0});
        }
        return EM_FALSE;
    }
    if (button < 0)
        return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        if (!inside && !locked)
            return EM_FALSE;  // a click elsewhere on the page is not the game's
        if (noKeyYet && tapSpace < 0) {
            tapSpace = button;
            QueueKey(SPACE, true);
            return EM_TRUE;
        }
        if (!locked) {
            Queue({In::Move, x, y, 0, 0, 0});
            emscripten_request_pointerlock("#canvas", EM_FALSE);
        }
        buttonsHeld |= 1 << button;
        Queue({In::Button, button, 1, 0, 0, 0});
        return EM_TRUE;
    }
    if (button == tapSpace) {
        tapSpace = -1;
        QueueKey(SPACE, false);
        return EM_TRUE;
    }
    if (!(buttonsHeld & (1 << button)))
        return EM_FALSE;
    if (!locked)
        Queue({In::Move, x, y, 0, 0, 0});
    buttonsHeld &= ~(1 << button);
    Queue({In::Button, button, 0, 0, 0, 0});
    return EM_TRUE;
}

// ---- Touch ----------------------------------------------------------------------

constexpr int FINGER = 2;  // tapSpace: a finger stands in for Space

// The page's own controls (the touch keys, its buttons and links) keep
// the touches that land on them.
EM_JS(int, JsOnControl, (double x, double y), {
    const at = document.elementFromPoint(x, y);
    return at && at.closest('button, a') ? 1 : 0;
});

// The page's Touchpad toggle is on.
EM_JS(int, JsTouchpad, (), { return Module.pimblyTouchpad ? 1 : 0; });

// Direct: one finger on the picture is the left button, down where it
// lands, up where it lifts.
long touchId = -1;

bool OnDirect(int type, const EmscriptenTouchPoint &t)
{
    int x, y;
    bool inside = ScreenPixel(double(t.clientX), double(t.clientY), &x, &y);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        if (touchId >= 0 || !inside)
            return inside;
        touchId = t.identifier;
        if (noKeyYet && tapSpace < 0) {
            tapSpace = FINGER;
            QueueKey(SPACE, true);
            return true;
        }
        Queue({In::Move, x, y, 0, 0, 0});
        Queue({In::Button, 0, 1, 0, 0, 0});
        return true;
    }
    if (t.identifier != touchId)
        return false;
    bool lifted = type != EMSCRIPTEN_EVENT_TOUCHMOVE;
    if (tapSpace == FINGER) {
        if (lifted) {
            tapSpace = -1;
            touchId = -1;
            QueueKey(SPACE, false);
        }
        return true;
    }
    Queue({In::Move, x, y, 0, 0, 0});
    if (lifted) {
        Queue({In::Button, 0, 0, 0, 0, 0});
        touchId = -1;
    }
    return true;
}

// Touchpad: a finger anywhere but on the page's controls moves the pointer
// by its motion across the picture, as the held mouse does (at the set
// speeds). A touch that never wanders PAD_SLOP_PX from where it landed
// clicks where the pointer is. A tap of two fingers presses the button and
// keeps it down for a drag, until the next tap; a finger held still for
// PAD_HOLD_MS presses it until that finger lifts.
constexpr double PAD_SLOP_PX = 10;   // CSS pixels a tap may wander
constexpr double PAD_HOLD_MS = 500;  // a still finger's press, as a long press on a phone

struct Pad {
    long id = -1;                // the finger that moves the pointer
    double x = 0, y = 0;         // where its motion was last taken, CSS pixels
    double startX = 0, startY = 0, since = 0;
    bool moved = false;          // it wandered past the slop: a drag
    std::size_t most = 0;        // the most fingers down at once in this touch
    bool held = false;           // the button is down, kept by the pad
    bool heldByFinger = false;   // by the still finger: it lets go as that lifts
};
Pad pad;
std::vector<long> padFingers;  // the fingers down on the pad
bool padMode = false;          // the touch under way is the pad's

void PadButton(bool down)
{
    pad.held = down;
    if (!down)
        pad.heldByFinger = false;
    Queue({In::Button, 0, down ? 1 : 0, 0, 0, 0});
}

void PadMotion(double x, double y)
{
    double box[4];
    JsCanvasBox(box);
    if (box[2] > 0 && box[3] > 0 && (x != pad.x || y != pad.y))
        Queue({In::MoveBy, 0, 0, 0, (x - pad.x) * SCREENWIDTH / box[2], (y - pad.y) * SCREENHEIGHT / box[3]});
    pad.x = x;
    pad.y = y;
}

// Milliseconds until the finger on the pad, held still, presses; -1 for none.
long PadHoldDueIn()
{
    if (pad.id < 0 || pad.moved || pad.held || pad.most > 1 || tapSpace == FINGER)
        return -1;
    return std::max(0L, long(pad.since + PAD_HOLD_MS - emscripten_get_now()));
}

void PadHoldIfDue()
{
    if (PadHoldDueIn() == 0) {
        PadButton(true);
        pad.heldByFinger = true;
    }
}

bool OnPad(int type, const EmscriptenTouchPoint &t)
{
    double x = double(t.clientX), y = double(t.clientY);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        if (JsOnControl(x, y))
            return false;
        padFingers.push_back(t.identifier);
        pad.most = std::max(pad.most, padFingers.size());
        if (padFingers.size() > 1)
            return true;
        pad.id = t.identifier;
        pad.x = pad.startX = x;
        pad.y = pad.startY = y;
        pad.since = emscripten_get_now();
        pad.moved = false;
        pad.most = 1;
        if (noKeyYet && tapSpace < 0) {
            tapSpace = FINGER;
            QueueKey(SPACE, true);
        }
        JsWake();  // a pump asleep until input must wake for the hold
        return true;
    }
    auto finger = std::find(padFingers.begin(), padFingers.end(), t.identifier);
    if (finger == padFingers.end())
        return false;
    if (t.identifier == pad.id && tapSpace != FINGER) {
        double dx = x - pad.startX, dy = y - pad.startY;
        if (!pad.moved && dx * dx + dy * dy > PAD_SLOP_PX * PAD_SLOP_PX)
            pad.moved = true;
        if (pad.moved)
            PadMotion(x, y);  // from where it landed: the slop is motion too
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHMOVE)
        return true;
    padFingers.erase(finger);
    if (t.identifier == pad.id)
        pad.id = -1;
    if (!padFingers.empty())
        return true;
    // The last finger lifted: what the touch was. One the browser took
    // away (cancelled) clicks nothing.
    if (tapSpace == FINGER) {
        tapSpace = -1;
        QueueKey(SPACE, false);
    } else if (pad.heldByFinger) {
        PadButton(false);
    } else if (!pad.moved && type != EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        if (pad.held) {
            PadButton(false);  // the tap that ends a drag
        } else if (pad.most > 1) {
            PadButton(true);
        } else {
            PadButton(true);
            PadButton(false);
        }
    }
    return true;
}

// Touches on the stage: the picture's in direct mode, anywhere but the
// page's controls on the pad. A touch keeps the mode it began in.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent *e, void *)
{
    if (!showing)
        return EM_FALSE;
    bool ours = false;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint &t = e->touches[i];
        if (!t.isChanged)
            continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && touchId < 0 && padFingers.empty()) {
            padMode = JsTouchpad() != 0;
            if (!padMode && pad.held)
                PadButton(false);  // the pad was turned off during a drag
        }
        if (padMode ? OnPad(type, t) : OnDirect(type, t))
            ours = true;
    }
    return ours ? EM_TRUE : EM_FALSE;  // ours: no scrolling, no mouse events made up from the touch
}

EM_BOOL OnPointerLock(int, const EmscriptenPointerlockChangeEvent *e, void *)
{
    locked = e->isActive && !std::strcmp(e->id, "canvas");
    return EM_FALSE;
}

// Hidden, the page draws nothing; shown again, it is drawn whole at once
// (the pump is woken to do it).
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent *e, void *)
{
    hidden = e->hidden != 0;
    if (!hidden) {
        Frame_Forget();
        JsWake();
    }
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent *, void *)
{
    if (!showing)
        return EM_FALSE;
    tapSpace = -1;
    buttonsHeld = 0;
    touchId = -1;
    pad = Pad{};
    padFingers.clear();
    Queue({In::LetGo, 0, 0, 0, 0, 0});
    return EM_FALSE;
}

void SetCallbacks()
{
    if (callbacksSet)
        return;
    callbacksSet = true;
    JsWatchPads();
    const char *win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(win, nullptr, EM_TRUE, OnKey);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(win, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(win, nullptr, EM_TRUE, OnMouse);
    emscripten_set_touchstart_callback("#stage", nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback("#stage", nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback("#stage", nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback("#stage", nullptr, EM_TRUE, OnTouch);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnPointerLock);
    emscripten_set_blur_callback(win, nullptr, EM_TRUE, OnBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
    EmscriptenVisibilityChangeEvent now;
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS)
        hidden = now.hidden != 0;
}

// ---- The backend's calls ------------------------------------------------------

int SetVideoMode(int mode)
{
    if (mode != 0x13) {
        std::memset(I_Screen, 0, sizeof I_Screen);
        if (showing)
            Present();  // the canvas goes dark, as the monitor did
        showing = false;
        return mode;
    }
    showing = true;
    Frame_Forget();
    SetCallbacks();
    return mode;
}

long Now() { return Pacer_RealMs(); }
bool RealTime() { return true; }

void Pump()
{
    bool happened = Drain();
    Platform_CheckQuit();
    ShowBoardIfChanged();
    ShowResultIfChanged();
    long now = Now();
    long nap = Pacer_IdleSleep(happened, now);
    if (nap >= 0) {
        // Nothing came in for a while. If page 0 stands still too, the game
        // is polling, and what it polls for can change only at the next
        // tick or with input; if it moved, the game is drawing.
        if (Platform_SameBytes(seenScreen, I_Screen, sizeof seenScreen)) {
            Sleep(double(nap));
            Drain();
            return;
        }
        std::memcpy(seenScreen, I_Screen, sizeof seenScreen);
    }
    YieldIfDue();
}

void Delay(unsigned ms)
{
    Pacer_Pause(
        ms,
        [] {
            Drain();
            Platform_CheckQuit();
        },
        [](long left) { Sleep(double(left), true); });
}

void Start(const PlatformOptions &) {}

void Shutdown() { showing = false; }

// A page has no window icon of its own to set.
void NoIcon(const uint8_t *, int, int) {}

bool Saved() { return JsSaveStorage() != 0; }
}  // namespace

// A pad's reading, from the page's watch: queued, and the game woken, only
// when it changes what the pad gives the game.
extern "C" EMSCRIPTEN_KEEPALIVE void PimblyPad(int index, int buttons, double x, double y, double leftTrigger,
                                               double rightTrigger)
{
    if (!showing)
        return;
    PadState pad{uint32_t(buttons), x, y, leftTrigger, rightTrigger};
    if (!Pad_Differs(padsQueued[index], pad))
        return;
    padsQueued[index] = pad;
    padReadings.push_back(pad);
    Queue({In::Pad, index, 0, 0, 0, 0});
}

extern "C" EMSCRIPTEN_KEEPALIVE void PimblyPadGone(int index)
{
    padsQueued.erase(index);
    Queue({In::PadGone, index, 0, 0, 0, 0});
}

const Backend WebBackend = {
    Start, SetVideoMode, PresentIfChanged, Now, Pump, Delay, Shutdown, Saved, NoIcon, YieldIfDue, RealTime, true,
};

// The space the page has for the picture: w x h device pixels. The canvas
// becomes the frame the window would show there, drawn again when its
// size changed.
extern "C" EMSCRIPTEN_KEEPALIVE void PimblyFit(int w, int h)
{
    frame = View_Frame(Scale::Sharp, std::max(w, 1), std::max(h, 1));
    if (JsSizeCanvas(frame.w, frame.h)) {
        Frame_Forget();
        PresentIfChanged();
    }
}
