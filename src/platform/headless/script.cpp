// script.cpp — scripted input for the headless backend.
//
//   pimbly --headless --script FILE [--seed N]
//
// The script is read and checked completely before the game starts. Its
// commands are carried out one after another at program time (the
// headless clock: each pump 1 ms, each pause its length); when the last is
// done the program ends as on a quit (shutdown handler, status 0). With the
// same seed and script, two runs write byte-identical snapshots.
//
//   wait MS            let MS milliseconds of program time pass
//   key NAME down      a key goes down (a second down is ignored, as key
//   key NAME up        repeat is); up lets it go; tap is down, 60 ms, up,
//   key NAME tap       60 ms
//   move X Y           the player moves the pointer to screen pixel X, Y
//                      (0..319, 0..199; the program's ranges still apply)
//   press / release    the left button goes down / up
//   rpress / rrelease  the same for the right button
//   click X Y          move X Y, press, 60 ms, release, 60 ms
//   snap FILE          write page 0 as a PNG (relative to the current
//                      directory) through a temporary file beside FILE,
//                      renamed over it; one that cannot be written ends
//                      the run with status 1 and leaves FILE as it was; a
//                      FILE that is a FIFO, a device or a directory, with
//                      status 2
//   seed N             the boards' generator starts from N (0..4294967295),
//                      as --seed N does; --seed on the command line wins.
//                      At most once, anywhere in the script
//   board ID           a board handed in, as Ctrl+V in the window does: the
//                      main menu takes it for its next "Start" (an ID the
//                      game refuses is named on stderr and changes nothing)
//   # ...              a comment, to the end of the line; blank lines are fine
//
// `pimbly --record FILE` writes a script of this form from a session in the
// window: its seed, then every input with `wait` lines for the program time
// between them, and a `snap` for each F12.
//
// NAME is a key's name as the game shows it ("A", "Enter", "Backspc",
// "F1", "Space", "Up", "Pg Up", "Keypad*", ...; case does not matter),
// "LShift" or "RShift", or a make code such as 0x1E; "E0:" in front makes
// it an enhanced key ("E0:Up" is the separate arrow key, "E0:0x1C" keypad
// Enter). A line that is not one of the above stops the run before
// anything is done, with "script FILE:LINE: what is wrong" on stderr and
// status 2.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "platform/shared/system.h"
#include "platform/shared/files.h"
#include "platform/shared/snapshot.h"
#include "platform/headless/headless.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

namespace {
// Key names by set-1 make code, as the game's key-name table has them
// (nullptr where the game says "INVALID").
const char *const KEYNAMES[89] = {
    nullptr, "Escape", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspc", "Tab",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "Control", "A", "S",
    "D", "F", "G", "H", "J", "K", "L", ";", "'", "~", nullptr, "\\", "Z", "X", "C", "V",
    "B", "N", "M", ",", ".", "/", nullptr, "Keypad*", "Alt", "Space", "Caps", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", nullptr, nullptr, "Home", "Up", "Pg Up", "Keypad-", "Left",
    "Keypad5", "Right", "Keypad+", "End", "Down", "Pg Down", "Insert", "Delete", nullptr, nullptr, nullptr, "F11",
    "F12",
};

constexpr long TAP_MS = 60;
constexpr long MAX_WAIT_MS = 24L * 3600 * 1000;
// Far beyond any script a person or a recording writes (a long soak run is
// a few MiB).
constexpr std::size_t MAX_SCRIPT_BYTES = std::size_t(64) << 20;

enum class Op { KeyDown, KeyUp, Move, ButtonDown, ButtonUp, Snap, Board, End };

struct Event {
    long at;      // program time
    Op op;
    int a, b;     // key code and enhanced flag, position, or button
    std::string file;
    int line;
};

std::vector<Event> events;
std::size_t nextEvent = 0;
std::string scriptLabel;
bool haveSeed = false;
unsigned seedValue = 0;

bool SameText(const std::string &a, const char *b)
{
    std::size_t n = a.size();
    if (std::char_traits<char>::length(b) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

// A decimal number lo..hi, nothing else in the word.
bool ParseNumber(const std::string &word, long lo, long hi, long *value)
{
    if (word.empty() || word.size() > 9
        || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *value = std::stol(word);
    return *value >= lo && *value <= hi;
}

bool ParseHexCode(const std::string &word, uint8_t *code)
{
    if (word.size() < 3 || word.size() > 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
        return false;
    int value = 0;
    for (std::size_t i = 2; i < word.size(); ++i) {
        int c = std::tolower((unsigned char)word[i]);
        if (c >= '0' && c <= '9')
            value = value * 16 + (c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + (c - 'a' + 10);
        else
            return false;
    }
    if (value < 1 || value > 0x7F)
        return false;
    *code = uint8_t(value);
    return true;
}

std::vector<std::string> Words(const std::string &line)
{
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Parses one line into events from time `*t`; "" or the reason it is wrong.
std::string ParseLine(const std::vector<std::string> &w, int line, long *t)
{
    const std::string &cmd = w[0];
    auto add = [&](long at, Op op, int a = 0, int b = 0, const std::string &file = "") {
        events.push_back(Event{at, op, a, b, file, line});
    };
    auto argCount = [&](std::size_t n) -> std::string {
        if (w.size() - 1 < n)
            return "missing argument to '" + cmd + "'";
        if (w.size() - 1 > n)
            return "too many arguments to '" + cmd + "'";
        return "";
    };
    std::string err;
    if (cmd == "wait") {
        if (!(err = argCount(1)).empty())
            return err;
        long ms;
        if (!ParseNumber(w[1], 0, MAX_WAIT_MS, &ms))
            return "bad number of milliseconds '" + w[1] + "'";
        *t += ms;
    } else if (cmd == "key") {
        if (w.size() < 3)
            return "missing argument to 'key' (key NAME down|up|tap)";
        std::string name = w[1];
        for (std::size_t i = 2; i + 1 < w.size(); ++i)
            name += " " + w[i];
        const std::string &how = w.back();
        uint8_t code;
        bool enhanced;
        if (!Script_KeyCode(name, &code, &enhanced))
            return "unknown key name '" + name + "'";
        int e = enhanced ? 1 : 0;
        if (how == "down") {
            add(*t, Op::KeyDown, code, e);
        } else if (how == "up") {
            add(*t, Op::KeyUp, code, e);
        } else if (how == "tap") {
            add(*t, Op::KeyDown, code, e);
            add(*t + TAP_MS, Op::KeyUp, code, e);
            *t += 2 * TAP_MS;
        } else {
            return "expected down, up or tap, not '" + how + "'";
        }
    } else if (cmd == "move" || cmd == "click") {
        if (!(err = argCount(2)).empty())
            return err;
        long x, y;
        if (!ParseNumber(w[1], 0, SCREENWIDTH - 1, &x))
            return "bad x '" + w[1] + "' (0..319)";
        if (!ParseNumber(w[2], 0, SCREENHEIGHT - 1, &y))
            return "bad y '" + w[2] + "' (0..199)";
        add(*t, Op::Move, int(x), int(y));
        if (cmd == "click") {
            add(*t, Op::ButtonDown, 0);
            add(*t + TAP_MS, Op::ButtonUp, 0);
            *t += 2 * TAP_MS;
        }
    } else if (cmd == "press" || cmd == "release" || cmd == "rpress" || cmd == "rrelease") {
        if (!(err = argCount(0)).empty())
            return err;
        int button = cmd[0] == 'r' && cmd != "release" ? 1 : 0;
        bool down = cmd == "press" || cmd == "rpress";
        add(*t, down ? Op::ButtonDown : Op::ButtonUp, button);
    } else if (cmd == "seed") {
        if (!(err = argCount(1)).empty())
            return err;
        if (haveSeed)
            return "a second 'seed'";
        const std::string &n = w[1];
        if (n.empty() || n.size() > 10 || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })
            || std::stoull(n) > 0xFFFFFFFFull)
            return "bad seed '" + n + "' (0..4294967295)";
        haveSeed = true;
        seedValue = unsigned(std::stoull(n));
    } else if (cmd == "snap") {
        if (!(err = argCount(1)).empty())
            return err;
        add(*t, Op::Snap, 0, 0, w[1]);
    } else if (cmd == "board") {
        if (!(err = argCount(1)).empty())
            return err;
        add(*t, Op::Board, 0, 0, w[1]);
    } else {
        return "unknown command '" + cmd + "'";
    }
    return "";
}

void Run(const Event &e)
{
    switch (e.op) {
    case Op::KeyDown: I_InjectKey(uint8_t(e.a), e.b != 0, true); break;
    case Op::KeyUp: I_InjectKey(uint8_t(e.a), e.b != 0, false); break;
    case Op::Move: I_InjectMouseMove(e.a, e.b); break;
    case Op::ButtonDown: I_InjectMouseButton(e.a, true); break;
    case Op::ButtonUp: I_InjectMouseButton(e.a, false); break;
    case Op::Snap:
        switch (Snapshot_Write(e.file.c_str())) {
        case REPLACE_DONE: break;
        case REPLACE_NOTPLAIN:
            // As a script that names no plain file: refused, and nothing waits on it.
            std::fprintf(stderr, "script %s:%d: cannot write '%s': not a plain file\n", scriptLabel.c_str(),
                         e.line, e.file.c_str());
            I_Exit(2);
        case REPLACE_FAILED:
            std::fprintf(stderr, "script %s:%d: cannot write '%s': %s\n", scriptLabel.c_str(), e.line,
                         e.file.c_str(), std::strerror(errno));
            I_Exit(1);
        }
        break;
    case Op::Board: I_RequestBoard(e.file); break;
    case Op::End:
        if (!Platform_Exiting())
            I_Exit(0);
        break;
    }
}
}  // namespace

bool Script_KeyCode(const std::string &name, uint8_t *code, bool *enhanced)
{
    std::string rest = name;
    *enhanced = false;
    if (rest.size() > 3 && (rest[0] == 'E' || rest[0] == 'e') && rest[1] == '0' && rest[2] == ':') {
        *enhanced = true;
        rest = rest.substr(3);
    }
    if (ParseHexCode(rest, code))
        return true;
    if (SameText(rest, "LShift")) {
        *code = 0x2A;
        return true;
    }
    if (SameText(rest, "RShift")) {
        *code = 0x36;
        return true;
    }
    for (int i = 1; i < 89; ++i) {
        if (KEYNAMES[i] && SameText(rest, KEYNAMES[i])) {
            *code = uint8_t(i);
            return true;
        }
    }
    return false;
}

std::string Script_KeyName(uint8_t code, bool enhanced)
{
    std::string name;
    if (code == 0x2A)
        name = "LShift";
    else if (code == 0x36)
        name = "RShift";
    else if (code < 89 && KEYNAMES[code])
        name = KEYNAMES[code];
    uint8_t back;
    bool e;
    // A name the table has twice reads back as the first: use the number.
    if (name.empty() || !Script_KeyCode(name, &back, &e) || back != code) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", code & 0x7F);
        name = hex;
    }
    return enhanced ? "E0:" + name : name;
}

bool Script_Seed(unsigned *seed)
{
    *seed = seedValue;
    return haveSeed;
}

int Script_LoadText(const std::string &text, const std::string &label)
{
    Script_Clear();
    scriptLabel = label;
    std::istringstream in(text);
    long base = Headless_Now();
    long t = base;
    int line = 0;
    for (std::string s; std::getline(in, s);) {
        ++line;
        std::vector<std::string> w = Words(s);
        if (w.empty())
            continue;
        std::string err = ParseLine(w, line, &t);
        if (!err.empty()) {
            std::fprintf(stderr, "script %s:%d: %s\n", label.c_str(), line, err.c_str());
            Script_Clear();
            return 2;
        }
    }
    events.push_back(Event{t, Op::End, 0, 0, "", line});
    return 0;
}

// Only a plain file is a script: a directory would read as an empty one and
// a FIFO would block the start, so both are refused without waiting.
int Script_Load(const std::string &path)
{
    std::string text;
    const char *why = nullptr;
    switch (I_ReadFile(path.c_str(), MAX_SCRIPT_BYTES, &text)) {
    case FILE_READ: return Script_LoadText(text, path);
    case FILE_NOTPLAIN: why = "cannot read it: not a plain file"; break;
    case FILE_TOOBIG: why = "cannot read it: larger than 64 MiB"; break;
    case FILE_NOMEMORY: why = "cannot read it: no memory for it"; break;
    case FILE_MISSING:
    case FILE_FAILED: why = "cannot read it"; break;
    }
    std::fprintf(stderr, "script %s: %s\n", path.c_str(), why);
    return 2;
}

long Script_NextDue() { return nextEvent < events.size() ? events[nextEvent].at : -1; }

void Script_RunDue(long now)
{
    while (nextEvent < events.size() && events[nextEvent].at <= now)
        Run(events[nextEvent++]);
}

void Script_Clear()
{
    events.clear();
    nextEvent = 0;
    haveSeed = false;
    seedValue = 0;
}
