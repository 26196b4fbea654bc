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
//
// The whole text is checked once at load and kept as it is; the commands
// are read from it again as they fall due, a line at a time, so a script
// costs little more memory than its own size.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless/script.h"
#include "platform/shared/system.h"
#include "platform/shared/files.h"
#include "platform/shared/snapshot.h"
#include "platform/headless/headless.h"
#include "platform/testhooks.h"
#include "platform/platform.h"
#include "platform/shared/shown.h"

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

using Words = std::vector<std::string_view>;

// The script as loaded, and how far its run has read it.
std::string script;
std::string scriptLabel;
std::size_t readTo = 0;       // the start of the next line to read
int linesRead = 0;
long timeRead = 0;            // program time after the lines read
std::vector<Event> pending;   // the commands of the line read last
Words lineWords;              // the words of the line read last (kept: no allocation a line)
std::size_t nextPending = 0;
bool endQueued = true;        // nothing more will be read (no script: nothing to run)
bool haveSeed = false;
unsigned seedValue = 0;

bool SameText(std::string_view a, const char *b)
{
    std::size_t n = a.size();
    if (std::char_traits<char>::length(b) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

bool AllDigits(std::string_view word)
{
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    return !word.empty();
}

// A decimal number lo..hi, nothing else in the word.
bool ParseNumber(std::string_view word, long lo, long hi, long *value)
{
    if (word.size() > 9 || !AllDigits(word))
        return false;
    long n = 0;
    for (char c : word)
        n = n * 10 + (c - '0');
    *value = n;
    return n >= lo && n <= hi;
}

bool ParseHexCode(std::string_view word, uint8_t *code)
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

// What separates words: the C locale's white space.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The next line of `text` from `*at` (up to a line end, or the end of the
// text), `*at` moved past it: its words before any '#'. False at the end.
bool ReadLine(const std::string &text, std::size_t *at, Words *words)
{
    if (*at >= text.size())
        return false;
    std::size_t end = text.find('\n', *at);
    if (end == std::string::npos)
        end = text.size();
    std::string_view line(text.data() + *at, end - *at);
    *at = end < text.size() ? end + 1 : end;
    line = line.substr(0, line.find('#'));
    words->clear();
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        std::size_t from = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > from)
            words->push_back(line.substr(from, i - from));
    }
    return true;
}

// A word of the script, quoted in a message.
std::string Quoted(std::string_view word) { return "'" + Shown_Text(word) + "'"; }

// Parses one line into `out`, from time `*t`; "" or the reason it is wrong.
// `checking`: the load's pass, which also takes the seed.
std::string ParseLine(const Words &w, int line, long *t, std::vector<Event> *out, bool checking)
{
    const std::string cmd(w[0]);
    auto add = [&](long at, Op op, int a = 0, int b = 0, std::string_view file = {}) {
        out->push_back(Event{at, op, a, b, std::string(file), line});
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
            return "bad number of milliseconds " + Quoted(w[1]);
        *t += ms;
    } else if (cmd == "key") {
        if (w.size() < 3)
            return "missing argument to 'key' (key NAME down|up|tap)";
        std::string name(w[1]);
        for (std::size_t i = 2; i + 1 < w.size(); ++i)
            name.append(" ").append(w[i]);
        std::string_view how = w.back();
        uint8_t code;
        bool enhanced;
        if (!Script_KeyCode(name, &code, &enhanced))
            return "unknown key name " + Quoted(name);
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
            return "expected down, up or tap, not " + Quoted(how);
        }
    } else if (cmd == "move" || cmd == "click") {
        if (!(err = argCount(2)).empty())
            return err;
        long x, y;
        if (!ParseNumber(w[1], 0, SCREENWIDTH - 1, &x))
            return "bad x " + Quoted(w[1]) + " (0..319)";
        if (!ParseNumber(w[2], 0, SCREENHEIGHT - 1, &y))
            return "bad y " + Quoted(w[2]) + " (0..199)";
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
        if (!checking)
            return "";  // taken at the load
        if (haveSeed)
            return "a second 'seed'";
        std::string_view n = w[1];
        unsigned long long value = 0;
        if (n.size() <= 10 && AllDigits(n))
            for (char c : n)
                value = value * 10 + unsigned(c - '0');
        if (n.size() > 10 || !AllDigits(n) || value > 0xFFFFFFFFull)
            return "bad seed " + Quoted(n) + " (0..4294967295)";
        haveSeed = true;
        seedValue = unsigned(value);
    } else if (cmd == "snap") {
        if (!(err = argCount(1)).empty())
            return err;
        add(*t, Op::Snap, 0, 0, w[1]);
    } else if (cmd == "board") {
        if (!(err = argCount(1)).empty())
            return err;
        add(*t, Op::Board, 0, 0, w[1]);
    } else {
        return "unknown command " + Quoted(cmd);
    }
    return "";
}

// The commands of the next line that has any, or the end.
void ReadOn()
{
    pending.clear();
    nextPending = 0;
    Words &w = lineWords;
    while (pending.empty() && !endQueued) {
        if (!ReadLine(script, &readTo, &w)) {
            pending.push_back(Event{timeRead, Op::End, 0, 0, "", linesRead});
            endQueued = true;
            break;
        }
        ++linesRead;
        // Checked at the load: it cannot be wrong now.
        if (!w.empty())
            ParseLine(w, linesRead, &timeRead, &pending, false);
    }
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
                         e.line, Shown_Text(e.file, SHOWN_PATH_CHARS).c_str());
            I_Exit(2);
        case REPLACE_FAILED:
            std::fprintf(stderr, "script %s:%d: cannot write '%s': %s\n", scriptLabel.c_str(), e.line,
                         Shown_Text(e.file, SHOWN_PATH_CHARS).c_str(), std::strerror(errno));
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

// Checks the whole text and keeps it for the run; 0, or 2 after a message.
int Load(std::string &&text, const std::string &label)
{
    Script_Clear();
    scriptLabel = Shown_Text(label, SHOWN_PATH_CHARS);
    std::size_t at = 0;
    long t = 0;
    int line = 0;
    Words w;
    std::vector<Event> scratch;
    while (ReadLine(text, &at, &w)) {
        ++line;
        if (w.empty())
            continue;
        scratch.clear();
        std::string err = ParseLine(w, line, &t, &scratch, true);
        if (!err.empty()) {
            std::fprintf(stderr, "script %s:%d: %s\n", scriptLabel.c_str(), line, err.c_str());
            Script_Clear();
            return 2;
        }
    }
    script = std::move(text);
    readTo = 0;
    linesRead = 0;
    timeRead = Headless_Now();
    endQueued = false;
    return 0;
}
}  // namespace

bool Script_KeyCode(const std::string &name, uint8_t *code, bool *enhanced)
{
    std::string_view rest = name;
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
        static const char HEX[] = "0123456789ABCDEF";
        name = std::string("0x") + HEX[(code >> 4) & 7] + HEX[code & 15];
    }
    return enhanced ? "E0:" + name : name;
}

bool Script_Seed(unsigned *seed)
{
    *seed = seedValue;
    return haveSeed;
}

int Script_LoadText(const std::string &text, const std::string &label) { return Load(std::string(text), label); }

// Only a plain file is a script: a directory would read as an empty one and
// a FIFO would block the start, so both are refused without waiting.
int Script_Load(const std::string &path)
{
    std::string text, why;
    switch (I_ReadFile(path.c_str(), MAX_SCRIPT_BYTES, &text)) {
    case FILE_READ: return Load(std::move(text), path);
    case FILE_NOTPLAIN: why = "not a plain file"; break;
    case FILE_TOOBIG: why = "larger than 64 MiB"; break;
    case FILE_NOMEMORY: why = "no memory for it"; break;
    case FILE_MISSING:
    case FILE_FAILED: why = std::strerror(errno); break;
    }
    std::fprintf(stderr, "script %s: cannot read it: %s\n", Shown_Text(path, SHOWN_PATH_CHARS).c_str(), why.c_str());
    return 2;
}

long Script_NextDue()
{
    if (nextPending == pending.size())
        ReadOn();
    return nextPending < pending.size() ? pending[nextPending].at : -1;
}

void Script_RunDue(long now)
{
    for (long due; (due = Script_NextDue()) >= 0 && due <= now;) {
        // Taken off first: the end's shutdown pumps and comes back here.
        Event e = std::move(pending[nextPending++]);
        Run(e);
    }
}

void Script_Clear()
{
    std::string().swap(script);
    readTo = 0;
    linesRead = 0;
    pending.clear();
    nextPending = 0;
    endQueued = true;
    haveSeed = false;
    seedValue = 0;
}
