// args.cpp — the command line, its --help and --version.
// A script needs no window, so --script implies --headless; --record FILE
// writes the window session as a script.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared/shown.h"
#include "platform/shared/system.h"
#include "platform/platform.h"
#include "pimbly_version.h"

namespace {
// Shown on stdout above the --help text and on stderr after each refusal of the command line. It
// ends in a newline of its own, so the formats that print it add none after it.
const char *const USAGE =
    "usage: pimbly [--fullscreen] [--settings DIR] [--record FILE] [--headless]\n"
    "              [--script FILE] [--seed N] [--no-mouse] [--scale MODE]\n"
    "              [--board ID | --daily]\n"
    "       pimbly --help | --version\n";

// The texts here restate rules held in code below and must change with them: the scale names are
// those in ParseScale's table, the seed's range is ParseSeed's limit, and status 2 is what Refuse
// returns.
const char *const HELP =
    "A puzzle of faces: a click flips a face and its four neighbours; knock\n"
    "every face out in as few clicks as you can. Played with the mouse, or\n"
    "on the board with the arrow keys and Space or Enter (a click).\n"
    "\n"
    "Options:\n"
    "  -h, --help        print this help and end\n"
    "  -v, --version     print the version and end\n"
    "  --fullscreen      start in full screen\n"
    "  --scale MODE      the window's picture: sharp (4:3, the default),\n"
    "                    nearest (4:3, plain pixels) or square (no stretch)\n"
    "  --settings DIR    keep game.dat, mouse.dat and snapshots in DIR\n"
    "  --record FILE     write the window session to FILE as a script\n"
    "  --headless        run without a window, on a virtual clock\n"
    "  --script FILE     drive the game from FILE (implies --headless)\n"
    "  --seed N          repeatable boards (N is 0 to 4294967295)\n"
    "  --no-mouse        run as if no mouse were present\n"
    "  --board ID        \"Start\" plays the board ID names (see Board IDs)\n"
    "  --daily           \"Start\" plays the board of the day\n"
    "\n"
    "Board IDs: the size, a dash and the start faces as one hexadecimal\n"
    "number, bit y*N+x set where the face in column x, row y (from 0 at the\n"
    "top left) of an NxN board smiles: 4-C75B. The window's title names the\n"
    "board played. The board of the day is the same for everyone on one UTC\n"
    "date: the one the generator, seeded with the date as YYYYMMDD, makes for\n"
    "the saved size and steps (PIMBLY_TODAY=YYYY-MM-DD stands in for the\n"
    "date, for tests).\n"
    "\n"
    "Settings (game.dat, mouse.dat, snapshots) live in DIR of --settings;\n"
    "else in the current directory when it holds game.dat or mouse.dat\n"
    "(not for an installed copy: use --settings . there);\n"
    "else in $XDG_CONFIG_HOME/pimbly (by default ~/.config/pimbly).\n"
    "\n"
    "Window keys:\n"
    "  F9                picture: 4:3 sharp, 4:3 nearest, square pixels\n"
    "  F11, Alt+Enter    full screen on and off\n"
    "  F12               snapshot pimbly-NNN.png in the settings directory\n"
    "  Ctrl+F10          give the mouse back (a click takes it again)\n"
    "  Ctrl+C            copy the ID of the board played; on the game-over\n"
    "                    dialog, the result with the way to play it\n"
    "  Ctrl+V            on the main menu: \"Start\" plays the board ID (or a\n"
    "                    link ending in board=ID) on the clipboard\n"
    "\n"
    "Exit status:\n"
    "  0  the player chose \"Exit\", or the program was asked to quit\n"
    "  1  the game cannot start (no display, no mouse, no sphere.dat)\n"
    "     or ran out of memory\n"
    "  2  a bad command line (a board ID refused) or script\n"
    "  3  the session's --record FILE could not be written whole\n";

// Gives back the exit status as well as printing, so a caller can refuse and leave in one
// statement. `what` ends without a space because the format puts one before the quoted argument:
// "pimbly: unknown argument '--foo'", then the usage.
int Refuse(const char *what, const char *arg)
{
    std::fprintf(stderr, "pimbly: %s '%s'\n%s", what, Shown_Text(arg).c_str(), USAGE);
    return 2;
}

// Decimal 0..UINT_MAX, nothing else on the argument.
bool ParseSeed(const char *text, unsigned *seed)
{
    // strtoull takes a sign and negates in unsigned arithmetic: "-18446744073709551615" would come
    // back as 1. Signs are therefore turned away before it runs, and so is the empty text, for
    // which it reports no error.
    if (!*text || *text == '-' || *text == '+' || *text == ' ')
        return false;
    // strtoull sets errno on overflow but never clears it, so a value left by an earlier call
    // would refuse a good seed.
    errno = 0;
    char *end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    // `*end` catches anything after the digits: "12x" stops at the x, and "0x10" too, since base
    // 10 reads only its 0. A number that fits unsigned long long but not unsigned, such as
    // 4294967296 with a 32-bit unsigned, fails the last test instead of being cut to 0.
    if (errno || *end || value > UINT_MAX)
        return false;
    *seed = unsigned(value);
    return true;
}

// The name must match exactly, case included. On false `*scale` keeps its value.
bool ParseScale(const char *text, Scale *scale)
{
    const struct {
        const char *name;
        Scale scale;
    } names[] = {{"sharp", Scale::Sharp}, {"nearest", Scale::Nearest}, {"square", Scale::Square}};
    for (const auto &n : names)
        if (!std::strcmp(text, n.name)) {
            *scale = n.scale;
            return true;
        }
    return false;
}
}  // namespace

// Reads the arguments once, left to right, and stops at the first bad one, so `opts` may be partly
// filled when the result is not 0. When an option with a value is repeated, the last one wins.
// Rules that involve two options wait until after the loop, so that their order on the line does
// not matter.
int I_ParseArgs(int argc, char **argv, PlatformOptions &opts)
{
    // Before anything is said: a closed pipe under stderr or stdout fails a
    // write instead of killing the program, a quit signal is a quit, and a
    // closed standard descriptor is not taken by the first file opened.
    Platform_OpenStandardFiles();
    Platform_InstallSignalHandlers();
    // Nothing the caller had in `opts` survives: an option not given has its default.
    opts = PlatformOptions{};
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            // Leaves at once: later arguments are not read and the checks after the loop are
            // skipped, so "--board X --daily --help" still succeeds. A bad argument before --help
            // is refused first.
            std::printf("%s\n%s", USAGE, HELP);
            opts.answered = true;
            return 0;
        } else if (!std::strcmp(arg, "--version") || !std::strcmp(arg, "-v")) {
            std::printf("pimbly %s\n", PIMBLY_VERSION);
            opts.answered = true;
            return 0;
        } else if (!std::strcmp(arg, "--fullscreen")) {
            opts.fullscreen = true;
        } else if (!std::strcmp(arg, "--scale")) {
            if (i + 1 >= argc)
                return Refuse("missing mode after", arg);
            // `++i` steps onto the value, so the message below quotes the value and the loop does
            // not read it again as an option.
            if (!ParseScale(argv[++i], &opts.scale))
                return Refuse("not a scale (sharp, nearest or square):", argv[i]);
        } else if (!std::strcmp(arg, "--settings")) {
            // An empty value is refused because "" in `settingsDir` stands for the usual choice,
            // and the option would be silently ignored. Any other text is taken, even one that
            // looks like an option: "--settings --headless" names a directory.
            if (i + 1 >= argc || !*argv[i + 1])
                return Refuse("missing directory after", arg);
            opts.settingsDir = argv[++i];
        } else if (!std::strcmp(arg, "--headless")) {
            opts.headless = true;
        } else if (!std::strcmp(arg, "--no-mouse")) {
            opts.noMouse = true;
        } else if (!std::strcmp(arg, "--script")) {
            if (i + 1 >= argc || !*argv[i + 1])
                return Refuse("missing file name after", arg);
            opts.script = argv[++i];
            // Set here so that the checks after the loop treat a script like --headless.
            opts.headless = true;
        } else if (!std::strcmp(arg, "--record")) {
            if (i + 1 >= argc || !*argv[i + 1])
                return Refuse("missing file name after", arg);
            opts.record = argv[++i];
        } else if (!std::strcmp(arg, "--board")) {
            if (i + 1 >= argc || !*argv[i + 1])
                return Refuse("missing board ID after", arg);
            opts.board = argv[++i];
        } else if (!std::strcmp(arg, "--daily")) {
            opts.daily = true;
        } else if (!std::strcmp(arg, "--seed")) {
            if (i + 1 >= argc)
                return Refuse("missing number after", arg);
            // An empty value needs no test of its own above, as ParseSeed refuses it.
            if (!ParseSeed(argv[++i], &opts.seed))
                return Refuse("not a seed (a number 0..4294967295):", argv[i]);
            // 0 is a valid seed, so only this flag tells "--seed 0" from no seed. I_Init also
            // looks at it: when set, the script's own `seed` line is passed over.
            opts.haveSeed = true;
        } else {
            return Refuse("unknown argument", arg);
        }
    }
    if (!opts.board.empty() && opts.daily) {
        std::fprintf(stderr, "pimbly: --board and --daily both name the next board: give one\n%s", USAGE);
        return 2;
    }
    // This also refuses --record together with --script, which has set `headless` by now.
    if (!opts.record.empty() && opts.headless)
        return Refuse("a recording is made in the window, not with", "--headless");
    // Headless with nothing to drive it waits for a signal in real time.
    opts.paced = opts.headless && opts.script.empty();
    return 0;
}
