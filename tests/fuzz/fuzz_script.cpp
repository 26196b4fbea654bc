// fuzz_script.cpp — libFuzzer target: the headless script parser.
//
// A script is taken whole or refused whole: refused, nothing is left to
// run; taken, its commands fall due in time order, and every line was a
// blank, a comment or one of the commands.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "platform/headless/script.h"
#include "platform/testhooks.h"

namespace {

[[noreturn]] void Mismatch(const char *what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

bool OnlyKnownCommands(const std::string &text)
{
    static const std::set<std::string> commands = {"wait",    "key",    "move",     "click", "press",
                                                   "release", "rpress", "rrelease", "snap",  "seed",
                                                   "board"};
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string first;
        if (words >> first && !commands.count(first))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    Headless_ResetClock();
    int status = Script_LoadText(text, "fuzz");
    if (status != 0 && status != 2)
        Mismatch("a status other than 0 or 2");
    if (status == 2 && Script_NextDue() != -1)
        Mismatch("a refused script left commands to run");
    if (status == 0) {
        if (Script_NextDue() < 0)
            Mismatch("a taken script has not even its end to run");
        if (!OnlyKnownCommands(text))
            Mismatch("a script with an unknown command was taken");
    }
    Script_Clear();
    return 0;
}
