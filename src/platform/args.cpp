// args.cpp — the command line:
//   pimbly [--headless] [--script FILE] [--seed N] [--no-mouse] [--record FILE]
// A script needs no window, so --script implies --headless; --record FILE
// writes the window session as a script.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {
const char *const USAGE = "usage: pimbly [--headless] [--script FILE] [--seed N] [--no-mouse] [--record FILE]\n";

int Refuse(const char *what, const char *arg)
{
    std::fprintf(stderr, "pimbly: %s '%s'\n%s", what, arg, USAGE);
    return 2;
}

// Decimal 0..UINT_MAX, nothing else on the argument.
bool ParseSeed(const char *text, unsigned *seed)
{
    if (!*text || *text == '-' || *text == '+' || *text == ' ')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno || *end || value > UINT_MAX)
        return false;
    *seed = unsigned(value);
    return true;
}
}  // namespace

int I_ParseArgs(int argc, char **argv, PlatformOptions &opts)
{
    opts = PlatformOptions{};
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--headless")) {
            opts.headless = true;
        } else if (!std::strcmp(arg, "--no-mouse")) {
            opts.noMouse = true;
        } else if (!std::strcmp(arg, "--script")) {
            if (i + 1 >= argc || !*argv[i + 1])
                return Refuse("missing file name after", arg);
            opts.script = argv[++i];
            opts.headless = true;
        } else if (!std::strcmp(arg, "--record")) {
            if (i + 1 >= argc || !*argv[i + 1])
                return Refuse("missing file name after", arg);
            opts.record = argv[++i];
        } else if (!std::strcmp(arg, "--seed")) {
            if (i + 1 >= argc)
                return Refuse("missing number after", arg);
            if (!ParseSeed(argv[++i], &opts.seed))
                return Refuse("not a seed (a number 0..4294967295):", argv[i]);
            opts.haveSeed = true;
        } else {
            return Refuse("unknown argument", arg);
        }
    }
    if (!opts.record.empty() && opts.headless)
        return Refuse("a recording is made in the window, not with", "--headless");
    // Headless with nothing to drive it waits for a signal in real time.
    opts.paced = opts.headless && opts.script.empty();
    return 0;
}
