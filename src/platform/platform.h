// platform.h — the one seam between the game and the machine it runs on.
//
// Everything above this header is the game: plain functions over global
// state, written as if for a 320x200 256-colour screen with a PC keyboard
// and a mouse driver. Everything below it is one of three backends (the
// SDL2 window, the browser page, or the headless one with a virtual clock
// and scripted input) and the layers they share. Nothing above this header
// includes SDL, Emscripten or POSIX headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Start-up options (filled by main from the command line) -------------

// How the window shows the 320x200 picture: stretched to 4:3 with sharp
// scaling (every row the same height, the rows' edges blended) or with
// nearest-neighbour, or unstretched with square pixels.
enum class Scale { Sharp, Nearest, Square };

struct PlatformOptions {
    bool headless = false;        // no window: virtual clock, scripted input
    std::string script;           // headless input script ("" = none)
    bool haveSeed = false;        // --seed given
    unsigned seed = 0;
    bool noMouse = false;         // pretend no mouse driver is installed
    bool paced = false;           // headless: program time keeps to real time
    bool fullscreen = false;      // the window starts in full screen
    Scale scale = Scale::Sharp;   // --scale: the window's picture at start
    std::string settingsDir;      // --settings DIR ("" = the usual choice)
    bool answered = false;        // --help or --version printed: end with 0
    std::string record;           // window: write the session as a script ("" = no)
    std::string board;            // --board ID: the next "Start" plays it ("" = none)
    bool daily = false;           // --daily: the next "Start" plays the board of the day
};

// Parses the command line, once the signals are handled (a closed pipe
// fails a write, a quit signal asks to quit) and a closed standard
// descriptor is opened on /dev/null. Returns 0 on success; otherwise prints
// the reason to stderr and returns the exit status the program should end with.
// --help and --version print their answer to stdout, return 0 and set
// `answered`: the program then ends with status 0.
int I_ParseArgs(int argc, char **argv, PlatformOptions &opts);

// Chooses the backend and, for a script, reads and checks it. Returns 0 on
// success or an exit status (2 for a malformed script, after printing the
// line number). Must be called before anything else below; until it is,
// the headless backend serves (tests rely on that). It also installs the
// SIGINT/SIGTERM handlers: a signal ends the program at the next pump.
int I_Init(const PlatformOptions &opts);
const PlatformOptions &I_Options();

// ---- Display: page 0 and the palette ------------------------------------

constexpr int SCREENWIDTH = 320;
constexpr int SCREENHEIGHT = 200;
constexpr int SCREENBYTES = SCREENWIDTH * SCREENHEIGHT;

// Page 0: what the player sees, one palette index per pixel.
extern uint8_t I_Screen[SCREENBYTES];

// Opens the display for mode 0x13 (returns non-zero on success, 0 when no
// display can be had) or closes it for any other mode (text mode: the
// display goes back to its owner). Mirrors the BIOS mode switch.
int I_SetVideoMode(int mode);

// One DAC register; r, g, b are 6-bit (0..63), higher bits are ignored.
void I_SetPaletteEntry(int index, int r, int g, int b);
// The current hardware palette, 256 x (r, g, b), 6-bit components.
const uint8_t *I_Palette();

// The window's icon: width x height palette indices through the current
// palette, index 0 transparent. Does nothing without a window.
void I_SetIcon(const uint8_t *indices, int width, int height);

// Writes page 0 as an 8-bit indexed PNG with the current palette.
// Returns true on success.
bool I_WriteSnapshot(const char *path);

// The 8x8 character cell patterns for codes 0..127 (8 bytes a character,
// top row first, bit 7 the leftmost pixel). Our own glyphs, in place of
// the PC's ROM font.
const uint8_t *I_Font8x8();

// ---- Clock and pauses ---------------------------------------------------

// Milliseconds since start, advancing in timer ticks of about 55 ms
// (1000 / 18.2), as the PC's run-time clock did. Reading it pumps events.
long I_Clock();
// Pauses for the given milliseconds / whole seconds, pumping events.
void I_Delay(unsigned ms);
void I_Sleep(unsigned seconds);

// The polling loop waits for the clock to read `ms` or more (the program
// time of its next timed step: a change of the main menu's board, a glide
// step, the end of a pause). Until then an idle pump may sleep, waking for
// input. Only a hint: ignoring it changes nothing but the cost of waiting.
// A loop that reads the clock without saying when is woken every tick; one
// that has not read it for a whole pass sleeps until input.
void I_IdleUntil(long ms);

// Pumps the platform's events (keys, mouse, quit), presents page 0 if due,
// and hands the processor back briefly when nothing happened. Every polling
// loop reaches this on each pass (reading the clock, the mouse or a key
// does it). Headless: advances the virtual clock by 1 ms and runs the
// script commands that are due.
void I_Pump();

// ---- Keyboard -----------------------------------------------------------

// The keyboard "interrupt": the platform turns key events into scan-code
// set 1 bytes (make, break, 0xE0 prefix) and hands them to this handler one
// byte at a time. nullptr detaches it (bytes are then dropped).
using KeyByteHandler = void (*)(uint8_t byte);
KeyByteHandler I_GetKeyHandler();
void I_SetKeyHandler(KeyByteHandler handler);
// The game took its last key press (or found none): a queued press may
// follow at the next pump. Until it does, or a whole pass of its loops
// later, no key press is handed over after another key change.
void I_KeyTaken();

// ---- Mouse layer (stands in for the resident mouse driver) --------------
// All positions are screen pixels, x 0..319, y 0..199.

// Resets the layer; returns non-zero when a mouse is present and stores the
// number of buttons.
int I_MouseReset(int *buttons);
// Position and button bits (bit 0 left, bit 1 right).
void I_MouseGetPos(int *x, int *y, int *buttons);
void I_MouseSetPos(int x, int y);
// Presses/releases of a button (0 left, 1 right) since the last query:
// count, and position of the last one; the count is reset by the query.
// Returns the current button bits.
int I_MousePresses(int button, int *count, int *x, int *y);
int I_MouseReleases(int button, int *count, int *x, int *y);
void I_MouseSetXRange(int min, int max);
void I_MouseSetYRange(int min, int max);
// Motion counters since the last query (screen pixels).
void I_MouseMotion(int *dx, int *dy);
// Sensitivity 1..100 (50 = the desktop's own speed) and threshold.
void I_MouseSetSpeed(int xspeed, int yspeed, int threshold);
void I_MouseGetSpeed(int *xspeed, int *yspeed, int *threshold);

// ---- Program end --------------------------------------------------------

// The routine that releases everything the game set up (the game's
// Cleanup). Called before the program ends on a quit request or a fatal
// error.
void I_SetShutdownHandler(void (*handler)());
// Ends the program: runs the shutdown handler once, closes the platform and
// exits with the given status.
[[noreturn]] void I_Exit(int status);

// A fatal error is under way: from now on the program ends with `status`,
// also when a quit (end of script, signal, window close) cuts the error's
// wait short.
void I_SetFailureStatus(int status);

// A failed heap allocation: prints "Out of memory error: aborting!\n",
// waits 2 seconds and ends the program (status 1).
[[noreturn]] void I_OutOfMemory();
// Heap blocks that never come back null: failure ends the program as above.
void *I_Alloc(std::size_t bytes);
void I_Free(void *block);

// ---- Files --------------------------------------------------------------

// Where a shipped data file is looked for, in order: the current directory,
// data/ beside the executable, ../share/pimbly and ../share/games/pimbly
// from the executable's directory, then the installed data directory. An
// installed copy (its sphere.dat found in one of the last three) skips the
// current directory: a file there may be another program's.
std::vector<std::string> I_DataFileCandidates(const char *name);
// The first of those that is a file, or "" when none is.
std::string I_FindDataFile(const char *name);

// The player's own files (game.dat, mouse.dat, window snapshots) live in
// one settings directory, chosen once at start by main: `given` (--settings)
// when not empty; else the current directory when it already holds game.dat
// or mouse.dat and the copy is not an installed one (see above: it keeps
// away from another program's game.dat);
// else $XDG_CONFIG_HOME/pimbly (~/.config/pimbly). Choosing creates nothing. Until it is called, the current directory serves (unit
// tests rely on that). Returns the directory chosen.
std::string I_ChooseSettingsDir(const std::string &given);
// The settings directory ("." for the current one).
std::string I_SettingsDir();
// The path of `name` there ("name" itself when that directory is the
// current one).
std::string I_SettingsPath(const char *name);
// Creates the settings directory if it does not exist yet (before the first
// write). Returns false, and why in words, when it cannot be had.
bool I_MakeSettingsDir(std::string *why = nullptr);
// After the settings files are written: makes their replacement survive a
// crash (the directories flushed) and hands them to storage that does not
// take plain writes (the browser's). False when that failed; true where
// files are the storage.
bool I_SettingsSaved();

// How reading a file went.
enum FileRead {
    FILE_READ,      // the whole file is in the text
    FILE_MISSING,   // it cannot be opened
    FILE_NOTPLAIN,  // a FIFO, a device, a directory: not read, and not waited for
    FILE_TOOBIG,    // larger than the cap: not read at all
    FILE_NOMEMORY,  // no memory for it
    FILE_FAILED,    // a read error
};
// Reads the plain file `path` whole into `text`, at most `maxBytes`.
FileRead I_ReadFile(const char *path, std::size_t maxBytes, std::string *text);

// Replaces the file `path` stands for (through symbolic links) with
// `bytes`, crash-safely: written to a fresh temporary file beside it,
// flushed to the disk, then renamed over it, so a full disk or a crash
// leaves the old file whole. A file the player may not write, or anything
// but a plain file, is left alone; where no file may be created beside an
// existing writable one (a read-only directory), it is rewritten in place.
// The old file's mode and owner stay. True when the bytes were written
// (I_SettingsSaved makes the renames last); false, and why in words: the
// system's reason ("Permission denied", "No space left on device", "Is a
// directory", ...) or "not a plain file".
bool I_ReplaceFile(const char *path, const std::string &bytes, std::string *why);

// ---- Input as the player makes it (the script runner and tests) ---------

// A key going down or up: the handler gets the set-1 bytes (0xE0 first for
// an enhanced key). A down for a key already down is dropped, as the
// platform's key repeat is. Each key and button changes at most once in
// 32 ms of program time: a later change waits, and all after it too, in
// order, until a pump or input finds its time come (a tap too quick for
// the game's polling is still seen). A key press also waits for the game
// to take the last one (I_KeyTaken) or 32 ms after the last key change.
void I_InjectKey(uint8_t makecode, bool enhanced, bool down);
// The player moving the mouse to screen pixel (x, y); the ranges apply.
// While a key or button change waits, the game sees the pointer where it
// was when that change was made: the motion waits its turn.
void I_InjectMouseMove(int x, int y);
// A mouse button (0 left, 1 right) going down or up, queued as keys are.
// Its press or release is recorded where the pointer was when it was made,
// and the game sees the pointer there at the pump that hands it over.
void I_InjectMouseButton(int button, bool down);

// ---- Shared boards ------------------------------------------------------
// Board IDs ("4-C75B") are the game's business; the platform carries them
// between the game and the player.

// The game names the board it plays: its ID ("" for none) and a label
// that says which, in plain ASCII ("board 4-C75B", "board of the day,
// 2026-12-24"; on the main menu "next: board 4-C75B" for the board its
// "Start" will play; "" for none). The window's title shows the label
// ("Pimbly - board 4-C75B") and Ctrl+C copies the ID; a page may show both.
void I_SetBoard(const std::string &id, const std::string &label);
const std::string &I_BoardId();
const std::string &I_BoardLabel();

// A board handed in by the player (the window's Ctrl+V, --board, a
// script's `board` line, the page's address): the text, an ID or a link
// ending in board=ID, waits for the main menu to take it, the newest one
// only (one it pushes aside is named on stderr); `label` names it instead
// of "board ID" ("" for that). False, with a word on stderr, while the game
// takes none (away from the main menu).
bool I_RequestBoard(const std::string &text, const std::string &label = "");
// The ID part of a text handed in: the text without the blanks around it,
// or what follows "board=" in a link, up to the next '&' or '#'.
std::string I_BoardInText(const std::string &text);
// The game: whether it takes boards now (on the main menu); while it does
// not, none are kept. At start it does.
void I_AcceptBoardRequests(bool accept);
// The text and label of the board handed in since the last call; false
// when there is none.
bool I_TakeBoardRequest(std::string *text, std::string *label);
// The game refused a text handed in: says why on stderr, and keeps a note
// of it for the player's eyes (the window's title, a page).
void I_BoardRefused(const std::string &text, const std::string &why);
// Why the last board handed in was turned down, in a few plain ASCII words
// ("board ID refused: every face is already out: ..."); "" once the game
// names another board, or the platform has shown it long enough.
const std::string &I_BoardNote();
void I_ClearBoardNote();

// Today's date in UTC as "YYYY-MM-DD", for the board of the day. The
// environment variable PIMBLY_TODAY, in the same form, stands in for the
// clock (for tests). False, with the text found, when it is no such date.
bool I_Today(std::string *date);

// ---- Messages -----------------------------------------------------------

// Outside text (an argument, a file's word, the environment) as a message
// may repeat it: control bytes and bytes that are no UTF-8 written as \xNN,
// cut after 80 characters with "..." after it.
std::string I_Shown(const std::string &text);
// The same for a path, cut only past 1024 characters.
std::string I_ShownPath(const std::string &path);
