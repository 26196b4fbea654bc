// sdl.cpp — the window backend: page 0 through the palette in an SDL2
// window, real-time clock, keys as set-1 scan codes, the mouse held in
// relative mode.
//
// Keys the window keeps for itself (the game never sees them):
//   F9           the picture: 4:3 sharp, 4:3 nearest, square pixels, in
//                turn (4:3 sharp at start unless --scale says otherwise:
//                the original's monitors stretched 320x200 to 4:3)
//   F11, Alt+Enter  fullscreen on/off
//   F12          snapshot to pimbly-NNN.png, the first free number
//   Ctrl+F10     releases the mouse
//   Ctrl+C       copies the ID of the board the game names; on the
//                game-over dialog, the result as a line to share
//   Ctrl+V       hands the clipboard's text to the game as a board
// A click in the window holds the mouse (relative mode; the title says how
// to release it); losing the focus releases it too. While free, the
// game's pointer follows the desktop's cursor over the window. Held, a
// relative device (a mouse, a touchpad) moves it by the mouse speeds, and
// a device that points somewhere (a tablet, a remote desktop's pointer, a
// warp of the X pointer) puts it there. A finger on a touch screen puts
// the pointer under it, and a tap is a click there; a touch does not take
// the mouse.
//
// Where no window manager grants full screen (a bare X server, a kiosk)
// the window covers the screen itself. The picture is laid out for the
// size the window really has, which on X11 SDL can miss.
//
// Letter and digit keys act by the character printed on them (the layout's
// symbol), as the US key bearing it; every other key by its position.
// When nothing is due the pump sleeps until input, or until the moment the
// game's loop waits for. While the window is hidden, minimised or (on X11)
// fully covered nothing is presented; it is drawn whole when it shows again.
//
// The window is high-DPI aware: it draws at the output's real pixel size,
// and the mouse's window coordinates are turned into those pixels.
//
// Gamepads are SDL's game controllers (its own controller database), any
// number of them plugged in or out at any time; pad.cpp turns them into
// keys and mouse changes. SDL reads them at each pump, never by itself:
// padwake.cpp wakes a sleeping pump when one has news.
#include <SDL.h>

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/shared/system.h"
#include "platform/shared/pacer.h"
#include "platform/shared/input.h"
#include "platform/shared/frame.h"
#include "platform/shared/snapshot.h"
#include "platform/window/window.h"
#include "platform/window/padwake.h"
#include "platform/shared/mouselayer.h"
#include "platform/shared/pad.h"
#include "platform/shared/result.h"
#include "platform/shared/boards.h"
#include "platform/testhooks.h"
#include "platform/shared/view.h"
#include "platform/window/x11cover.h"
#include "platform/window/x11pointer.h"
#include "platform/window/x11wm.h"
#include "platform/platform.h"

namespace {
// Plain ASCII: window managers without a UTF-8 locale mangle anything else.
const char *const TITLE = "Pimbly";
const char *const HELD_HINT = " - Ctrl+F10 releases the mouse";
constexpr long PRESENT_EVERY_MS = 16;
constexpr long POLL_EVERY_MS = 4;  // how often a busy pump asks for new events
// Recording: how far program time may run ahead of real time.
constexpr long RECORD_AHEAD_MS = 20;

// While recording, program time is counted as headless counts it (1 ms a
// pump, a pause its length), kept from running ahead of real time: the
// replay then meets every input at the same point of the game's run.
bool recording = false;
long programMs = 0;
long recordOrigin = 0;  // real time at which program time 0 began

SDL_Window *window = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_Texture *texture = nullptr;
SDL_Texture *prescaled = nullptr;  // the renderer's sharp mode: page 0 at a whole scale
bool videoStarted = false;

Scale scale = Scale::Sharp;
ViewScaler scaler;       // the surface's: page 0 to the frame's size
bool fullscreen = false;
bool ownFullScreen = false;  // covering the screen ourselves, for want of a window manager
SDL_Rect windowed;           // where the window was before it covered the screen
int realSize[2];             // the window's size as the X server has it (0: not known)
bool held = false;       // relative mouse mode
bool touching = false;   // a finger is down: the pointer's
SDL_FingerID finger;
bool covered = false;    // fully covered by other windows
bool unseen = false;     // hidden, minimised or covered: presents wait until it shows
long lastCheck = -PRESENT_EVERY_MS;
long lastPresent = -PRESENT_EVERY_MS;
long lastPoll = -POLL_EVERY_MS;  // when the display server was last asked for events
int sizeBefore[2], sizeSet[2];  // F9: the size before the last toggle, and the one it set
int fitted[2];                  // the size the window was last fitted to the desktop at
long presents = 0;

// ---- Keys ---------------------------------------------------------------

// US layout by physical key. 0 = a key the PC keyboard did not have.
KeyCode Set1(SDL_Scancode sc)
{
    uint8_t code = 0;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z && Input_UsKeyForChar('A' + (sc - SDL_SCANCODE_A), &code))
        return {code, false};
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
        return {uint8_t(0x02 + (sc - SDL_SCANCODE_1)), false};
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
        return {uint8_t(0x3B + (sc - SDL_SCANCODE_F1)), false};
    switch (sc) {
    case SDL_SCANCODE_RETURN: return {0x1C, false};
    case SDL_SCANCODE_ESCAPE: return {0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {0x0E, false};
    case SDL_SCANCODE_TAB: return {0x0F, false};
    case SDL_SCANCODE_SPACE: return {0x39, false};
    case SDL_SCANCODE_MINUS: return {0x0C, false};
    case SDL_SCANCODE_EQUALS: return {0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false};
    case SDL_SCANCODE_BACKSLASH: return {0x2B, false};
    case SDL_SCANCODE_NONUSHASH: return {0x2B, false};
    case SDL_SCANCODE_SEMICOLON: return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {0x28, false};
    case SDL_SCANCODE_GRAVE: return {0x29, false};
    case SDL_SCANCODE_COMMA: return {0x33, false};
    case SDL_SCANCODE_PERIOD: return {0x34, false};
    case SDL_SCANCODE_SLASH: return {0x35, false};
    case SDL_SCANCODE_CAPSLOCK: return {0x3A, false};
    case SDL_SCANCODE_F11: return {0x57, false};
    case SDL_SCANCODE_F12: return {0x58, false};
    case SDL_SCANCODE_SCROLLLOCK: return {0x46, false};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, false};
    case SDL_SCANCODE_INSERT: return {0x52, true};
    case SDL_SCANCODE_HOME: return {0x47, true};
    case SDL_SCANCODE_PAGEUP: return {0x49, true};
    case SDL_SCANCODE_DELETE: return {0x53, true};
    case SDL_SCANCODE_END: return {0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {0x51, true};
    case SDL_SCANCODE_RIGHT: return {0x4D, true};
    case SDL_SCANCODE_LEFT: return {0x4B, true};
    case SDL_SCANCODE_DOWN: return {0x50, true};
    case SDL_SCANCODE_UP: return {0x48, true};
    case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false};
    case SDL_SCANCODE_KP_MINUS: return {0x4A, false};
    case SDL_SCANCODE_KP_PLUS: return {0x4E, false};
    case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
    case SDL_SCANCODE_KP_1: return {0x4F, false};
    case SDL_SCANCODE_KP_2: return {0x50, false};
    case SDL_SCANCODE_KP_3: return {0x51, false};
    case SDL_SCANCODE_KP_4: return {0x4B, false};
    case SDL_SCANCODE_KP_5: return {0x4C, false};
    case SDL_SCANCODE_KP_6: return {0x4D, false};
    case SDL_SCANCODE_KP_7: return {0x47, false};
    case SDL_SCANCODE_KP_8: return {0x48, false};
    case SDL_SCANCODE_KP_9: return {0x49, false};
    case SDL_SCANCODE_KP_0: return {0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {0x53, false};
    case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false};
    case SDL_SCANCODE_LCTRL: return {0x1D, false};
    case SDL_SCANCODE_LSHIFT: return {0x2A, false};
    case SDL_SCANCODE_LALT: return {0x38, false};
    case SDL_SCANCODE_RCTRL: return {0x1D, true};
    case SDL_SCANCODE_RSHIFT: return {0x36, false};
    case SDL_SCANCODE_RALT: return {0x38, true};
    case SDL_SCANCODE_LGUI: return {0x5B, true};
    case SDL_SCANCODE_RGUI: return {0x5C, true};
    case SDL_SCANCODE_APPLICATION: return {0x5D, true};
    default: return {0, false};
    }
}

// The US key bearing an unshifted punctuation mark, for a layout that puts
// one where the US keyboard has a letter (AZERTY's comma at M): that key
// must not act as the letter.
uint8_t UsPunctuationKey(SDL_Keycode sym)
{
    switch (sym) {
    case '-': return 0x0C;
    case '=': return 0x0D;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    default: return 0;
    }
}

// The key as the game knows it: a letter or digit by its symbol, any other
// key by its position.
KeyCode GameKey(const SDL_Keysym &ks)
{
    uint8_t code;
    bool keypad = ks.scancode >= SDL_SCANCODE_KP_DIVIDE && ks.scancode <= SDL_SCANCODE_KP_PERIOD;
    if (!keypad && ks.sym >= 0 && ks.sym < 128 && Input_UsKeyForChar(int(ks.sym), &code))
        return {code, false};
    if (ks.scancode >= SDL_SCANCODE_A && ks.scancode <= SDL_SCANCODE_Z)
        if (uint8_t mark = UsPunctuationKey(ks.sym))
            return {mark, false};
    return Set1(ks.scancode);
}

// The input queue matches a release to its press by the key's position.
std::string KeyId(SDL_Scancode sc) { return std::to_string(int(sc)); }

// ---- Picture ------------------------------------------------------------

// No more than the window really has: a window SDL believes larger (told
// full screen, and nobody made it so) shows only its top left.
void NoMoreThanReal(int *w, int *h)
{
    if (realSize[0] > 0 && realSize[1] > 0) {
        *w = std::min(*w, realSize[0]);
        *h = std::min(*h, realSize[1]);
    }
}

// The size of what we draw into: the renderer's output or the window's
// own surface.
void OutputSize(int *w, int *h)
{
    *w = *h = 0;
    if (renderer) {
        SDL_GetRendererOutputSize(renderer, w, h);
    } else if (SDL_Surface *s = SDL_GetWindowSurface(window)) {
        *w = s->w;
        *h = s->h;
    }
    NoMoreThanReal(w, h);
}

// The window's size in the desktop's units (X11 has no others).
void WindowSize(int *w, int *h)
{
    SDL_GetWindowSize(window, w, h);
    NoMoreThanReal(w, h);
}

// Where page 0 goes in the output, in its pixels.
SDL_Rect FrameRect()
{
    int w, h;
    OutputSize(&w, &h);
    ViewRect v = View_Frame(scale, w, h);
    return SDL_Rect{v.x, v.y, v.w, v.h};
}

bool Stretched() { return scale != Scale::Square; }

// The mouse's window coordinates to output pixels and back: the same
// unless the desktop scales the window (high DPI).
SDL_Point ToPixels(int wx, int wy)
{
    int ww, wh, ow, oh;
    WindowSize(&ww, &wh);
    OutputSize(&ow, &oh);
    return SDL_Point{View_ToPixels(wx, ww, ow), View_ToPixels(wy, wh, oh)};
}

SDL_Point ToWindow(int px, int py)
{
    int ww, wh, ow, oh;
    WindowSize(&ww, &wh);
    OutputSize(&ow, &oh);
    return SDL_Point{View_ToPoints(px, ow, ww), View_ToPoints(py, oh, wh)};
}

// Output pixels per window coordinate.
void PixelRatio(double *x, double *y)
{
    int ww, wh, ow, oh;
    WindowSize(&ww, &wh);
    OutputSize(&ow, &oh);
    *x = ww > 0 && ow > 0 ? double(ow) / ww : 1.0;
    *y = wh > 0 && oh > 0 ? double(oh) / wh : 1.0;
}

void ShowTitle();

// Largest scale whose window fits the desktop's usable area.
int DesktopScale()
{
    SDL_Rect usable;
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0)
        return 2;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window && SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        usable.w -= left + right;
        usable.h -= top + bottom;
    }
    int fh = Stretched() ? 240 : SCREENHEIGHT;
    return std::max(1, std::min(usable.w / SCREENWIDTH, usable.h / fh));
}

// The window the desktop fits: the largest whole scale of the picture's shape.
void FittedSize()
{
    int k = DesktopScale();
    fitted[0] = SCREENWIDTH * k;
    fitted[1] = (Stretched() ? 240 : SCREENHEIGHT) * k;
}

void FitWindow()
{
    if (fullscreen || (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED))
        return;
    FittedSize();
    SDL_SetWindowSize(window, fitted[0], fitted[1]);
}

// The window manager's frame became known (or changed) after the window
// was sized, as it does once the window first shows: a window still at
// the size it was given is fitted again, in the middle, so that its frame
// too is on the screen.
void Refit()
{
    int w, h;
    SDL_GetWindowSize(window, &w, &h);
    if (fullscreen || w != fitted[0] || h != fitted[1])
        return;
    FitWindow();
    if (fitted[0] != w || fitted[1] != h)
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The picture changed shape: the same width at the new shape; the change
// back gives back the size from before, unless the window was resized in
// between.
void Reshape()
{
    if (fullscreen || (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED))
        return;
    int w, h;
    SDL_GetWindowSize(window, &w, &h);
    int fh = Stretched() ? 240 : SCREENHEIGHT;
    int nw = w, nh = (w * fh + SCREENWIDTH / 2) / SCREENWIDTH;
    if (w == sizeSet[0] && h == sizeSet[1] && sizeBefore[0] > 0) {
        nw = sizeBefore[0];
        nh = sizeBefore[1];
    } else {
        SDL_Rect usable;
        int display = SDL_GetWindowDisplayIndex(window);
        if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0 && nh > usable.h
            && usable.h > 0) {
            nh = usable.h;
            nw = nh * SCREENWIDTH / fh;
        }
    }
    sizeBefore[0] = w;
    sizeBefore[1] = h;
    sizeSet[0] = nw;
    sizeSet[1] = nh;
    SDL_SetWindowSize(window, nw, nh);
}

// Full screen on or off. With no window manager to grant it, the window
// covers its screen itself, and goes back to where it was and its size.
void SetFullScreen(bool on)
{
    fullscreen = on;
    if (!on && ownFullScreen) {
        ownFullScreen = false;
        SDL_SetWindowSize(window, windowed.w, windowed.h);
        SDL_SetWindowPosition(window, windowed.x, windowed.y);
        return;
    }
    SDL_Rect screen;
    int display = SDL_GetWindowDisplayIndex(window);
    if (on && !X11_GrantsFullScreen(window) && SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) == 0) {
        ownFullScreen = true;
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        SDL_SetWindowPosition(window, screen.x, screen.y);
        SDL_SetWindowSize(window, screen.w, screen.h);
        SDL_RaiseWindow(window);
        return;
    }
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// F9: 4:3 sharp, 4:3 nearest, square pixels, and round again.
void CycleScale()
{
    Scale next = scale == Scale::Sharp ? Scale::Nearest : scale == Scale::Nearest ? Scale::Square : Scale::Sharp;
    bool reshape = (next == Scale::Square) != (scale == Scale::Square);
    scale = next;
    if (reshape)
        Reshape();
    ShowTitle();
    std::fprintf(stderr, "pimbly: picture %s\n", View_ScaleName(scale));
}

// Page 0 through a palette already in the target's pixel format.
void ConvertRows(const uint32_t *lut, uint8_t *pixels, int pitch)
{
    for (int y = 0; y < SCREENHEIGHT; ++y) {
        uint32_t *row = reinterpret_cast<uint32_t *>(pixels + y * pitch);
        const uint8_t *src = I_Screen + y * SCREENWIDTH;
        for (int x = 0; x < SCREENWIDTH; ++x)
            row[x] = lut[src[x]];
    }
}

// The sharp mode's first step on the renderer: a target texture at the
// whole scale, drawn from with linear filtering. False when none can be had.
bool Prescaled(int w, int h)
{
    int pw = 0, ph = 0;
    if (prescaled && SDL_QueryTexture(prescaled, nullptr, nullptr, &pw, &ph) == 0 && pw == w && ph == h)
        return true;
    if (prescaled)
        SDL_DestroyTexture(prescaled);
    prescaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (prescaled && SDL_SetTextureScaleMode(prescaled, SDL_ScaleModeLinear) != 0) {
        SDL_DestroyTexture(prescaled);
        prescaled = nullptr;
    }
    return prescaled != nullptr;
}

// With a GPU: upload 320x200 and let it scale. Sharp: nearest-neighbour to
// the largest whole scale that fits, then linear to the frame.
void PresentByRenderer(const uint32_t *lut)
{
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        ConvertRows(lut, static_cast<uint8_t *>(pixels), pitch);
        SDL_UnlockTexture(texture);
    }
    SDL_Rect dst = FrameRect();
    SDL_Texture *shown = texture;
    int kx = dst.w / SCREENWIDTH, ky = dst.h / SCREENHEIGHT;
    bool whole = kx * SCREENWIDTH == dst.w && ky * SCREENHEIGHT == dst.h;
    if (scale == Scale::Sharp && kx >= 1 && ky >= 1 && !whole && Prescaled(kx * SCREENWIDTH, ky * SCREENHEIGHT)
        && SDL_SetRenderTarget(renderer, prescaled) == 0) {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        shown = prescaled;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, shown, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

// A format we write whole 32-bit pixels of, 8 bits a component.
bool Plain32(const SDL_PixelFormat *f)
{
    return f->BytesPerPixel == 4 && !f->Rloss && !f->Gloss && !f->Bloss;
}

// The 6-bit palette as pixels of such a format (opaque where it has alpha).
void MapPalette(const SDL_PixelFormat *f, const uint8_t *pal, uint32_t lut[256])
{
    Frame_PixelTable(pal, f->Rshift, f->Gshift, f->Bshift, f->Amask, lut);
}

// A window surface we do not write pixels of (not 32 bits a pixel, or fewer
// than 8 bits a component): let SDL convert and scale.
void BlitScaledBySdl(SDL_Surface *s, const SDL_Rect &r)
{
    static SDL_Surface *frame = SDL_CreateRGBSurfaceWithFormat(0, SCREENWIDTH, SCREENHEIGHT, 32,
                                                               SDL_PIXELFORMAT_ARGB8888);
    if (!frame)
        return;
    uint32_t lut[256];
    MapPalette(frame->format, I_Palette(), lut);
    ConvertRows(lut, static_cast<uint8_t *>(frame->pixels), frame->pitch);
    SDL_Rect dst = r;
    SDL_BlitScaled(frame, nullptr, s, &dst);
}

// Without one: our own scaler straight into the window's surface. With
// only page 0 changed (the palette and the window as before), only the
// changed parts are drawn and sent, a band for each strip of rows: an idle
// screen's small changes (the main menu's board) stay cheap.
void PresentBySurface(const uint8_t *pal, bool whole)
{
    constexpr int STRIP_ROWS = 10;
    SDL_Surface *s = SDL_GetWindowSurface(window);
    if (!s)
        return;
    SDL_Rect r = FrameRect();
    bool plain = Plain32(s->format);
    uint32_t lut[256];
    if (plain) {
        View_Set(&scaler, scale, r.w, r.h);
        MapPalette(s->format, pal, lut);
    }
    if (!whole && plain) {
        if (SDL_MUSTLOCK(s))
            SDL_LockSurface(s);
        uint8_t *frame = static_cast<uint8_t *>(s->pixels) + r.y * s->pitch + r.x * 4;
        SDL_Rect rects[SCREENHEIGHT / STRIP_ROWS];
        int count = 0;
        for (int y = 0; y < SCREENHEIGHT; y += STRIP_ROWS) {
            Band band;
            if (!Frame_ChangedBand(y, y + STRIP_ROWS - 1, &band))
                continue;
            ViewRect d = View_Draw(&scaler, I_Screen, lut, frame, s->pitch, band);
            if (d.w > 0 && d.h > 0)
                rects[count++] = SDL_Rect{r.x + d.x, r.y + d.y, d.w, d.h};
        }
        if (SDL_MUSTLOCK(s))
            SDL_UnlockSurface(s);
        if (count)
            SDL_UpdateWindowSurfaceRects(window, rects, count);
        return;
    }
    Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    SDL_Rect borders[4] = {{0, 0, s->w, r.y},
                           {0, r.y + r.h, s->w, s->h - r.y - r.h},
                           {0, r.y, r.x, r.h},
                           {r.x + r.w, r.y, s->w - r.x - r.w, r.h}};
    for (const SDL_Rect &b : borders)
        if (b.w > 0 && b.h > 0)
            SDL_FillRect(s, &b, black);
    if (!plain) {
        BlitScaledBySdl(s, r);
        SDL_UpdateWindowSurface(window);
        return;
    }
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    uint8_t *frame = static_cast<uint8_t *>(s->pixels) + r.y * s->pitch + r.x * 4;
    View_Draw(&scaler, I_Screen, lut, frame, s->pitch, Band{0, 0, SCREENWIDTH - 1, SCREENHEIGHT - 1});
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    SDL_UpdateWindowSurface(window);
}

void Present()
{
    const uint8_t *pal = I_Palette();
    if (renderer) {
        uint32_t lut[256];
        Frame_PixelTable(pal, 16, 8, 0, 0xFF000000u, lut);  // the texture's ARGB
        PresentByRenderer(lut);
    } else {
        PresentBySurface(pal, !Frame_PaletteAsShown());
    }
    Frame_Shown();
    lastPresent = Pacer_RealMs();
    ++presents;
}

// At most every PRESENT_EVERY_MS: present if page 0 or the palette moved on
// and anyone can see it.
bool PresentIfDue()
{
    if (unseen)
        return false;
    long now = Pacer_RealMs();
    if (now - lastCheck < PRESENT_EVERY_MS)
        return false;
    lastCheck = now;
    if (!Frame_Dirty())
        return false;
    Present();
    return true;
}

// ---- Title and clipboard ------------------------------------------------

long titleChanges = -1;  // the board changes the title shows
long noteSince = -1;     // real time the title began to show a board note
constexpr long NOTE_MS = 3000;

// "Pimbly", the board the game names, a board just turned down, the
// picture when it is not the usual sharp one, and how to let go of a held
// mouse.
void ShowTitle()
{
    std::string title = TITLE;
    if (!I_BoardLabel().empty())
        title += " - " + I_BoardLabel();
    if (!I_BoardNote().empty())
        title += " - " + I_BoardNote();
    if (scale != Scale::Sharp)
        title = title + " - " + View_ScaleName(scale);
    if (held)
        title += HELD_HINT;
    SDL_SetWindowTitle(window, title.c_str());
    titleChanges = Platform_BoardChanges();
    noteSince = I_BoardNote().empty() ? -1 : Pacer_RealMs();
}

// On the game-over dialog the result goes, with the command that plays
// its board; anywhere else the board's ID.
void CopyBoard()
{
    BoardResult result;
    if (Result_Offered(&result)) {
        std::string line = Result_Line(result, Result_Command(result.id));
        if (SDL_SetClipboardText(line.c_str()) != 0)
            std::fprintf(stderr, "pimbly: cannot copy the result: %s\n", SDL_GetError());
        else
            std::fprintf(stderr, "pimbly: copied the result: %s\n", line.c_str());
    } else if (I_BoardId().empty()) {
        std::fprintf(stderr, "pimbly: no board to copy\n");
    } else if (SDL_SetClipboardText(I_BoardId().c_str()) != 0) {
        std::fprintf(stderr, "pimbly: cannot copy board %s: %s\n", I_BoardId().c_str(), SDL_GetError());
    } else {
        std::fprintf(stderr, "pimbly: copied board %s\n", I_BoardId().c_str());
    }
}

void PasteBoard()
{
    char *text = SDL_GetClipboardText();
    if (!text || !*text)
        std::fprintf(stderr, "pimbly: the clipboard holds no board ID\n");
    else
        I_RequestBoard(text);
    SDL_free(text);
}

// Ctrl+C and Ctrl+V, by the letter printed on the key; true when this was
// one of them (the game never sees the letter).
bool ClipboardKey(const SDL_KeyboardEvent &key, const KeyCode &as)
{
    uint16_t mod = key.keysym.mod;
    bool copy = as.code == 0x2E && !as.enhanced, paste = as.code == 0x2F && !as.enhanced;
    if (!(mod & KMOD_CTRL) || (mod & (KMOD_ALT | KMOD_GUI)) || (!copy && !paste))
        return false;
    if (key.type == SDL_KEYDOWN && !key.repeat) {
        if (copy)
            CopyBoard();
        else
            PasteBoard();
    }
    return true;
}

// ---- Mouse --------------------------------------------------------------

void Hold()
{
    if (held || SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
        return;  // already, or the platform cannot: the pointer stays free
    held = true;
    ShowTitle();
}

// `warp`: let the desktop's cursor come back where the game's pointer is
// (not when the focus went elsewhere: the cursor is the desktop's then).
void Release(bool warp)
{
    if (!held)
        return;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    held = false;
    ShowTitle();
    if (!warp)
        return;
    int x, y;
    Mouse_Peek(&x, &y);
    SDL_Rect r = FrameRect();
    SDL_Point p = ToWindow(View_OutputPixel(x, r.x, r.w, SCREENWIDTH), View_OutputPixel(y, r.y, r.h, SCREENHEIGHT));
    SDL_WarpMouseInWindow(window, p.x, p.y);
}

// The cursor at window coordinates (wx, wy): the screen pixel under it.
void FollowCursor(int wx, int wy)
{
    SDL_Rect r = FrameRect();
    if (r.w <= 0 || r.h <= 0)
        return;
    SDL_Point p = ToPixels(wx, wy);
    I_InjectMouseMove(View_ScreenPixel(p.x, r.x, r.w, SCREENWIDTH), View_ScreenPixel(p.y, r.y, r.h, SCREENHEIGHT));
}

void LetGo()
{
    Release(false);
    touching = false;
    Input_LetGo();
}

// ---- Gamepads -----------------------------------------------------------

struct Pad {
    SDL_GameController *controller;
    PadState state;  // as its events have left it, in their order
};
std::map<SDL_JoystickID, Pad> pads;
bool padsStarted = false;
Uint32 padNews = 0;  // the event the watcher wakes the pump with

void PostPadNews()
{
    SDL_Event e{};
    e.type = padNews;
    SDL_PushEvent(&e);
}

void StartPads()
{
    // SDL would otherwise read the pads itself whenever it pumps or waits:
    // with one plugged in, its wait for input becomes a 1 ms loop.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // The kernel's drivers, whose device files stay quiet while a pad
    // rests; SDL's own HID drivers read reports some pads send hundreds of
    // times a second.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return;
    padsStarted = true;
    padNews = SDL_RegisterEvents(1);
    if (padNews != Uint32(-1))
        PadWake_Start(PostPadNews, "/dev/input");
}

void StopPads()
{
    if (!padsStarted)
        return;
    PadWake_Stop();
    for (auto &[id, pad] : pads) {
        Pad_Remove(int(id));
        SDL_GameControllerClose(pad.controller);
    }
    pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    padsStarted = false;
}

void OpenPad(int index)
{
    SDL_GameController *controller = SDL_GameControllerOpen(index);
    if (!controller)
        return;
    SDL_Joystick *joystick = SDL_GameControllerGetJoystick(controller);
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    if (pads.count(id)) {
        SDL_GameControllerClose(controller);  // opened already: SDL counts the opens
        return;
    }
    pads[id] = Pad{controller, PadState{}};
    PadWake_Watch(int(id), SDL_JoystickPath(joystick));
}

void ClosePad(SDL_JoystickID id)
{
    auto it = pads.find(id);
    if (it == pads.end())
        return;
    Pad_Remove(int(id));
    PadWake_Forget(int(id));
    SDL_GameControllerClose(it->second.controller);
    pads.erase(it);
}

// SDL's buttons as pad.h names them; -1 for one that stands for nothing.
int PadButtonOf(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PAD_A;
    case SDL_CONTROLLER_BUTTON_B: return PAD_B;
    case SDL_CONTROLLER_BUTTON_X: return PAD_X;
    case SDL_CONTROLLER_BUTTON_Y: return PAD_Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PAD_BACK;
    case SDL_CONTROLLER_BUTTON_START: return PAD_START;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PAD_LEFTSHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PAD_RIGHTSHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PAD_RIGHT;
    default: return -1;
    }
}

// One button or axis of a pad changed: the pad as a whole goes to pad.cpp.
void PadEvent(const SDL_Event &e)
{
    SDL_JoystickID id = e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which;
    auto it = pads.find(id);
    if (it == pads.end())
        return;
    PadState &s = it->second.state;
    if (e.type == SDL_CONTROLLERAXISMOTION) {
        double v = std::clamp(e.caxis.value / 32767.0, -1.0, 1.0);
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: s.x = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: s.y = v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s.leftTrigger = v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s.rightTrigger = v; break;
        default: return;
        }
    } else {
        int b = PadButtonOf(e.cbutton.button);
        if (b < 0)
            return;
        if (e.type == SDL_CONTROLLERBUTTONDOWN)
            s.buttons |= PadBit(PadButton(b));
        else
            s.buttons &= ~PadBit(PadButton(b));
    }
    Pad_Update(int(id), s, Pacer_RealMs());
}

// Where a finger is, in window coordinates: SDL gives 0..1 across the window.
int TouchAt(float at, int length) { return std::clamp(int(at * float(length)), 0, std::max(0, length - 1)); }

// The first finger down on a touch screen is the pointer, and a tap a
// click (the others are ignored). A touchpad's fingers move the mouse,
// which says so itself.
void Touch(const SDL_TouchFingerEvent &f)
{
    SDL_TouchDeviceType kind = SDL_GetTouchDeviceType(f.touchId);
    if (kind == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || kind == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE
        || f.touchId == SDL_MOUSE_TOUCHID)  // the mouse, made a finger: it speaks for itself
        return;
    if (f.type == SDL_FINGERDOWN) {
        if (touching)
            return;
        touching = true;
        finger = f.fingerId;
    } else if (!touching || f.fingerId != finger) {
        return;
    }
    int ww, wh;
    WindowSize(&ww, &wh);
    FollowCursor(TouchAt(f.x, ww), TouchAt(f.y, wh));
    if (f.type == SDL_FINGERDOWN) {
        I_InjectMouseButton(0, true);
    } else if (f.type == SDL_FINGERUP) {
        I_InjectMouseButton(0, false);
        touching = false;
    }
}

// ---- Events -------------------------------------------------------------

// The keys the window keeps; true when this one was one of them.
bool WindowKey(const SDL_KeyboardEvent &key)
{
    SDL_Scancode sc = key.keysym.scancode;
    uint16_t mod = key.keysym.mod;
    bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
    bool mine = sc == SDL_SCANCODE_F9 || sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12
                || (enter && (mod & KMOD_ALT)) || (sc == SDL_SCANCODE_F10 && (mod & KMOD_CTRL));
    if (!mine || key.type != SDL_KEYDOWN || key.repeat)
        return mine;
    if (sc == SDL_SCANCODE_F9) {
        CycleScale();
    } else if (sc == SDL_SCANCODE_F12) {
        Snapshot_WriteNext();
    } else if (sc == SDL_SCANCODE_F10) {
        Release(true);
    } else {
        SetFullScreen(!fullscreen);
    }
    Frame_Forget();
    return true;
}

void HandleEvent(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_QUIT:
        Platform_RequestQuit();
        break;
    case SDL_KEYDOWN: {
        // Key repeat arrives as more downs: the game must not see them.
        if (WindowKey(e.key) || e.key.repeat)
            break;
        if (ClipboardKey(e.key, GameKey(e.key.keysym)))
            break;
        KeyCode k = Input_KeyPressedAs(KeyId(e.key.keysym.scancode), GameKey(e.key.keysym));
        if (k.code)
            I_InjectKey(k.code, k.enhanced, true);
        break;
    }
    case SDL_KEYUP: {
        // Every release goes on, even inside one of the window's own
        // combinations (Enter let go while Alt is down): a key whose press
        // reached the game must come up. A release of a key the game never
        // saw go down is dropped below.
        KeyCode k = Input_KeyReleasedAs(KeyId(e.key.keysym.scancode), GameKey(e.key.keysym));
        if (k.code)
            I_InjectKey(k.code, k.enhanced, false);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            break;  // a finger, which its own events bring
        if (held) {
            // The motion across the picture as the desktop shows it.
            SDL_Rect r = FrameRect();
            double px, py;
            PixelRatio(&px, &py);
            Mouse_MoveBy(double(e.motion.xrel) * px * SCREENWIDTH / std::max(1, r.w),
                         double(e.motion.yrel) * py * SCREENHEIGHT / std::max(1, r.h));
        } else {
            FollowCursor(e.motion.x, e.motion.y);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID)
            break;
        int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (button < 0)
            break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (!held)
            FollowCursor(e.button.x, e.button.y);
        if (down && !held && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS))
            Hold();
        I_InjectMouseButton(button, down);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            LetGo();
        // Unmapped or iconified: nobody sees a present. Back on the screen,
        // the whole picture is drawn (Frame_Forget) at the next one.
        unseen = covered || (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
        Frame_Forget();
        break;
    case SDL_CONTROLLERDEVICEADDED:
        OpenPad(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        ClosePad(e.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        PadEvent(e);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        Touch(e.tfinger);
        break;
    case SDL_SYSWMEVENT: {
        int x, y;
        if (X11_Resized(e, window, &x, &y)) {
            realSize[0] = x;
            realSize[1] = y;
            Frame_Forget();
            break;
        }
        if (X11_FrameChanged(e, window)) {
            Refit();
            break;
        }
        if (X11_PlacedPointer(e, window, &x, &y)) {
            if (held)  // free, SDL's own motion has it already
                FollowCursor(x, y);
            break;
        }
        int now = X11_Covering(e);
        if (now < 0 || bool(now) == covered)
            break;
        covered = now != 0;
        unseen = covered || (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
        Frame_Forget();
        break;
    }
    default:
        break;
    }
}

// A driver the user did not ask for that shows nothing is no display.
bool ShowsNothing(const char *driver)
{
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return false;
    return !driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy");
}

void CloseWindow()
{
    StopPads();
    if (prescaled)
        SDL_DestroyTexture(prescaled);
    prescaled = nullptr;
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    held = touching = false;
    unseen = covered = false;
    ownFullScreen = false;
    realSize[0] = realSize[1] = 0;
    X11_WatchPointer(nullptr);
    if (videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
}

bool OpenWindow()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our own end the program in order
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // the pump paces the frames
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");  // an idle pump must find nothing
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    videoStarted = true;
    // On X11 the window's surface goes straight to the display server
    // (shared memory), not through a GL texture that software GL would
    // draw. Wayland has no such surface: there SDL's texture is the only
    // way to one (read when the surface is first asked for).
    if (const char *driver = SDL_GetCurrentVideoDriver(); driver && !std::strcmp(driver, "x11"))
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
        SDL_SetError("no display server (the '%s' video driver shows nothing)", SDL_GetCurrentVideoDriver());
        return false;
    }
    StartPads();
    fullscreen = ownFullScreen = false;
    sizeBefore[0] = sizeBefore[1] = sizeSet[0] = sizeSet[1] = 0;
    FittedSize();
    // High-DPI aware: the window is sized in the desktop's units and drawn
    // at its real pixels, not blown up by the compositor. To start in full
    // screen it shows once it is known who makes it so.
    bool startFull = I_Options().fullscreen;
    window = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, fitted[0], fitted[1],
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (startFull ? SDL_WINDOW_HIDDEN : 0));
    if (!window)
        return false;
    if (!X11_WindowSize(window, &realSize[0], &realSize[1]))
        realSize[0] = realSize[1] = 0;
    ShowTitle();
    // Our own scaler into the window's surface: a frame costs a fraction of
    // a millisecond and only changed frames are sent, where a GL renderer
    // without a GPU (software GL, a virtual display) spends several ms each.
    // A renderer is used only when one is asked for by name.
    const char *asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    renderer = asked && *asked ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    SCREENWIDTH, SCREENHEIGHT);
        if (!texture)
            return false;
    } else if (!SDL_GetWindowSurface(window)) {
        return false;
    }
    SDL_StopTextInput();
    SDL_ShowCursor(SDL_DISABLE);  // the game draws its own pointer
    X11_WatchCovering(window);
    X11_WatchPointer(window);
    if (startFull) {
        SetFullScreen(true);
        SDL_ShowWindow(window);
    }
    FitWindow();  // now that the borders are known
    ShowTitle();
    Frame_Forget();
    presents = 0;
    lastCheck = -PRESENT_EVERY_MS;
    Present();
    return true;
}

// The icon through the palette as it is now; index 0 is the see-through
// background around the face.
void SetIcon(const uint8_t *indices, int width, int height)
{
    if (!window || !indices || width <= 0 || height <= 0)
        return;
    SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    const uint8_t *pal = I_Palette();
    for (int y = 0; y < height; ++y) {
        uint8_t *row = static_cast<uint8_t *>(icon->pixels) + y * icon->pitch;
        for (int x = 0; x < width; ++x) {
            int i = indices[y * width + x];
            const uint8_t *c = pal + 3 * i;
            uint8_t *p = row + 4 * x;
            p[0] = Platform_Widen6(c[0]);
            p[1] = Platform_Widen6(c[1]);
            p[2] = Platform_Widen6(c[2]);
            p[3] = i ? 255 : 0;
        }
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

int SetVideoMode(int mode)
{
    if (mode != 0x13) {
        CloseWindow();
        std::memset(I_Screen, 0, sizeof I_Screen);
        return mode;
    }
    if (window)
        return mode;
    if (!OpenWindow()) {
        std::fprintf(stderr, "pimbly: no display: %s\n", SDL_GetError());
        CloseWindow();
        return 0;
    }
    return mode;
}

long Now() { return recording ? programMs : Pacer_RealMs(); }
bool RealTime() { return !recording; }

// Program time 0 is now; --record counts it as headless does. The
// picture's mode lasts for the run, also if the window is opened again.
void Start(const PlatformOptions &opts)
{
    scale = opts.scale;
    recording = !opts.record.empty();
    programMs = 0;
    recordOrigin = Pacer_RealMs();
}

// Events and frames; true when anything came in or went out.
bool PumpOnce()
{
    bool happened = false;
    if (window) {
        // Asking the display server costs a system call or two; a few ms
        // between asks is still quicker than any player. What is already
        // queued is taken every time.
        long now = Pacer_RealMs();
        if (now - lastPoll >= POLL_EVERY_MS) {
            lastPoll = now;
            SDL_PumpEvents();
            if (padsStarted)
                SDL_GameControllerUpdate();
        }
        // Once a quit is asked for, what is still queued is left: a backlog
        // of F12s must not hold a quit signal up for a picture each.
        SDL_Event e;
        while (!Platform_QuitRequested() && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            HandleEvent(e);
            happened = true;
        }
        happened |= Pad_Step(Pacer_RealMs());
        happened |= PresentIfDue();
        if (noteSince >= 0 && Pacer_RealMs() - noteSince >= NOTE_MS)
            I_ClearBoardNote();  // said long enough
        if (titleChanges != Platform_BoardChanges())
            ShowTitle();
    }
    Platform_CheckQuit();
    return happened;
}

// Only a real display server can wake a wait; the others are asked in
// turn, so a wait there is a plain sleep.
bool CanWait()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver && (!std::strcmp(driver, "x11") || !std::strcmp(driver, "wayland"));
}

// SDL's wait goes back to sleep when a signal interrupts it, so a quit
// signal could not end a wait for input. The signal's handler posts a
// semaphore (safe in a handler); this thread, blocked on it all the while,
// pushes a quit event, which wakes the wait. One a process, started before
// the first wait with no timeout; it costs nothing while it waits.
sem_t quitPosted;
std::atomic<pid_t> quitWakerOf{0};  // the process whose thread it is (not a fork's)

void PostQuit() { sem_post(&quitPosted); }

void StartQuitWaker()
{
    if (quitWakerOf.load() == getpid())
        return;
    if (sem_init(&quitPosted, 0, 0) != 0)
        return;
    // The thread takes no signals: they go on cutting the main thread's
    // calls short.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    std::thread([] {
        for (;;) {
            while (sem_wait(&quitPosted) != 0 && errno == EINTR) {
            }
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
    }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    quitWakerOf = getpid();
    Platform_SetQuitWake(PostQuit);
}

// Sleeps up to `ms` (real time; PACER_UNTIL_INPUT: no timeout) or until an
// input event arrives; first shows a changed page 0, or wakes when it may
// be shown.
void Nap(long ms)
{
    // A tilted stick moves the pointer on while nothing else comes in.
    if (long step = Pad_DueIn(Pacer_RealMs()); step >= 0)
        ms = std::min(ms, step);
    if (window && !unseen && Frame_Dirty()) {
        long wait = lastPresent + PRESENT_EVERY_MS - Pacer_RealMs();
        if (wait <= 0) {
            Present();
            lastCheck = Pacer_RealMs();
        } else {
            ms = std::min(ms, wait);
        }
    }
    if (ms <= 0)
        return;
    if (window && CanWait()) {
        if (ms >= PACER_UNTIL_INPUT)
            StartQuitWaker();
        // The pads' news that woke the pump last may not have been read
        // yet: what it brought ends the wait at once.
        if (padsStarted)
            SDL_GameControllerUpdate();
        // Leaves the event for PumpOnce; -1 waits with no timeout.
        SDL_WaitEventTimeout(nullptr, ms >= PACER_UNTIL_INPUT ? -1 : int(ms));
        if (padsStarted)
            SDL_GameControllerUpdate();  // woken by a pad's news, perhaps: its events too
    } else {
        // Nothing can wake a plain sleep: a wait for input naps a tick.
        if (ms >= PACER_UNTIL_INPUT)
            ms = Pacer_UntilNextTick(Pacer_RealMs());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        SDL_PumpEvents();
        if (padsStarted)
            SDL_GameControllerUpdate();
    }
    // Both asked the server just now, and nothing was drawn while asleep:
    // what the game draws on waking is shown by the next nap or check.
    lastPoll = lastCheck = Pacer_RealMs();
}

void RecordingPump()
{
    ++programMs;
    PumpOnce();
    long ahead = programMs - (Pacer_RealMs() - recordOrigin);
    if (ahead > RECORD_AHEAD_MS)
        Nap(ahead);
}

void Pump()
{
    if (recording) {
        RecordingPump();
        return;
    }
    bool happened = PumpOnce();
    long nap = Pacer_IdleSleep(happened, Pacer_RealMs());
    if (nap >= 0)
        Nap(nap);
}

void Delay(unsigned ms)
{
    if (recording) {
        if (ms == 0) {
            PumpOnce();
            return;
        }
        // Program time goes to each moment of the pause as real time does,
        // and ends exactly `ms` later.
        long from = programMs, realFrom = Pacer_RealMs();
        for (;;) {
            long elapsed = Pacer_RealMs() - realFrom;
            programMs = from + std::clamp(elapsed, 1L, long(ms));
            PumpOnce();
            if (elapsed >= long(ms))
                break;
            Nap(long(ms) - elapsed);
        }
        programMs = from + long(ms);
        return;
    }
    Pacer_Pause(ms, [] { PumpOnce(); }, Nap);
}

void Shutdown()
{
    CloseWindow();
    SDL_Quit();
}

bool Saved() { return true; }
}  // namespace

bool Sdl_IsOpen() { return window != nullptr; }

void Sdl_PresentNow()
{
    if (window)
        Present();
}

long Sdl_PresentCount() { return presents; }

const Backend SdlBackend = {
    Start, SetVideoMode, Sdl_PresentNow, Now, Pump, Delay, Shutdown, Saved, SetIcon, nullptr, RealTime, false,
};
