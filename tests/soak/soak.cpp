// soak.cpp — drives the headless game with long seeded random scripts and checks that it holds up.
//
//   pimbly_soak --binary PIMBLY --commands N [--runs R] [--seed S] [--keep DIR]
//   pimbly_soak --print SEED --commands N      (the script of one run, to stdout)
//
// N script commands in all, over R runs with seeds S, S+1, ... Each run
// plays every screen: the menus and their hot keys, random key names,
// clicks and drags all over the screen, the number editors, hints and
// solves cut short by keys, the help pages and the demo, repeated saves.
// It must end with status 0 within a bound after its script, say nothing
// on stderr (no sanitizer report), and the settings files must read as one
// complete line whenever they are looked at. A failing run's seed is
// printed and its directory (script, output) kept.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game.h"

namespace {

namespace fs = std::filesystem;

// ---- The script -----------------------------------------------------------------

const char *const HOTKEYS[] = {"S", "H", "M", "V", "B", "U", "A", "R", "T", "I", "Y", "N",
                               "D", "G", "O", "P", "Escape", "Enter", "Space"};
// Every name the script runner knows but E, which would end the run on the menu.
const char *const NAMES[] = {
    "Escape", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspc", "Tab", "Q", "W",
    "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "Control", "A", "S", "D", "F", "G", "H",
    "J", "K", "L", ";", "'", "~", "\\", "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "Keypad*",
    "Alt", "Space", "Caps", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "Home",
    "Up", "Pg Up", "Keypad-", "Left", "Keypad5", "Right", "Keypad+", "End", "Down", "Pg Down",
    "Insert", "Delete", "F11", "F12", "LShift", "RShift", "E0:Up", "E0:0x1C", "E0:Home", "0x56"};

class Script {
public:
    explicit Script(unsigned seed) : random(seed) {}

    std::string Make(long commands)
    {
        while (count < commands) {
            if (count % 60 == 0)
                Home();
            switch (Pick(12)) {
            case 0: Tap(HOTKEYS[Pick(std::size(HOTKEYS))]); break;
            case 1: Tap(NAMES[Pick(std::size(NAMES))]); break;
            case 2: Editor(); break;
            case 3: Click(); break;
            case 4: Drag(); break;
            case 5: Faces(); break;
            case 6: Interrupted(Pick(2) ? "I" : "S"); break;
            case 7: HelpPages(); break;
            case 8: Demo(); break;
            case 9: Tap("A"); break;
            case 10: Line("rpress"), Wait(Pick(200)), Line("rrelease"); break;
            default: Wait(Pick(600)); break;
            }
        }
        Line("snap end.png");  // the proof that the run got to the end
        return out.str();
    }

private:
    std::mt19937_64 random;
    std::ostringstream out;
    long count = 0;

    unsigned Pick(std::size_t n) { return unsigned(random() % n); }
    void Line(const std::string &line) { out << line << '\n', ++count; }
    void Wait(unsigned ms) { Line("wait " + std::to_string(ms)); }
    void Tap(const std::string &name) { Line("key " + name + " tap"); }

    // Anywhere but on "Exit" of the main menu, which would end the run.
    std::string Point()
    {
        for (;;) {
            unsigned x = Pick(320), y = Pick(200);
            if (!(x >= 200 && x <= 245 && y >= 163 && y <= 188))
                return std::to_string(x) + " " + std::to_string(y);
        }
    }
    void Click() { Line("click " + Point()); }
    void Drag()
    {
        Line("move " + Point()), Line("press");
        for (unsigned i = Pick(5); i > 0; --i)
            Line("move " + Point()), Wait(Pick(100));
        Line("release");
    }
    void Faces()
    {
        for (unsigned i = 1 + Pick(6); i > 0; --i)
            Line("click " + std::to_string(Pick(200)) + " " + std::to_string(Pick(200))), Wait(Pick(200));
    }
    // A number editor with digits, Backspace and Enter; left by Escape()
    // if what was typed is refused.
    void Editor()
    {
        static const char *const editors[] = {"M", "V", "B", "U"};
        Tap(editors[Pick(4)]);
        for (unsigned i = Pick(7); i > 0; --i)
            Tap(Pick(4) ? std::to_string(Pick(10)) : "Backspc");
        Tap("Enter");
        LeaveEditor();
    }
    // Whatever an editor holds, one of these numbers is in its range.
    void LeaveEditor()
    {
        for (const char *digit : {"4", "7"}) {
            Tap("Backspc"), Tap("Backspc"), Tap("Backspc");
            Tap(digit), Tap("Enter");
        }
    }
    void Interrupted(const char *key)
    {
        Tap("S"), Wait(300 + Pick(500));  // onto the game screen, from the menu
        Tap(key), Wait(Pick(2500));
        Tap(HOTKEYS[Pick(std::size(HOTKEYS))]);
    }
    void HelpPages()
    {
        static const char *const topics[] = {"M", "G", "O", "H"};
        Tap("H"), Wait(300 + Pick(3000));
        for (unsigned i = 1 + Pick(3); i > 0; --i) {
            Tap(topics[Pick(4)]), Wait(Pick(6000));
            Pick(2) ? Tap("D") : Line("click 150 163");
            Wait(Pick(500));
        }
        Tap("D");
    }
    void Demo()
    {
        static const char *const keys[] = {"N", "R", "N", "D"};
        Tap("H"), Wait(300), Tap("P");
        for (unsigned i = 1 + Pick(4); i > 0; --i)
            Wait(Pick(15000)), Tap(keys[Pick(4)]);
        Tap("D"), Wait(300), Tap("D");
    }
    // Back to the main menu from any screen: out of an editor, out of help,
    // the game's "Back" (confirmed), out of the editor "B" opens on the menu.
    void Home()
    {
        Line("release"), Line("rrelease");
        LeaveEditor();
        Tap("D"), Tap("D"), Tap("D");
        Tap("B"), Wait(200), Tap("Y"), Wait(200);
        LeaveEditor();
        Wait(300);
    }
};

// ---- One run ----------------------------------------------------------------------

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An integer at `at` (an optional minus, then digits); moves past it.
bool Number(const std::string &s, size_t *at)
{
    if (*at < s.size() && s[*at] == '-')
        ++*at;
    size_t digits = *at;
    while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9')
        ++*at;
    return *at > digits;
}

// A settings file as the game writes it: two numbers, a blank, a line end.
bool WellFormed(const fs::path &path, std::string *text)
{
    *text = ReadFile(path);
    size_t at = 0;
    return Number(*text, &at) && at < text->size() && (*text)[at++] == ' ' && Number(*text, &at) &&
           at + 1 == text->size() && (*text)[at] == '\n';
}

struct Options {
    std::string binary;
    long commands = 200000;
    int runs = 0;
    unsigned seed = 1;
    std::string keep;
    bool print = false;
};

// "" when the run was good, else what went wrong.
std::string RunOnce(const Options &o, unsigned seed, long commands, const fs::path &dir)
{
    std::ofstream(dir / "script.txt") << Script(seed).Make(commands);
    std::ofstream(dir / "mouse.dat") << "50 50\n";
    std::ofstream(dir / "game.dat") << "3 3\n";
    auto start = std::chrono::steady_clock::now();
    pid_t pid = support::Start({.dir = dir,
                                .args = {"--headless", "--script", "script.txt", "--seed", std::to_string(seed)},
                                .binary = o.binary});
    // Real time is no measure of program time, so the bound is generous:
    // a hang runs into it, a slow machine does not.
    auto bound = std::chrono::seconds(120 + commands / 200);
    std::string problem;
    int status = 0;
    for (;;) {
        std::string text;
        for (const char *name : {"mouse.dat", "game.dat"})
            if (problem.empty() && !WellFormed(dir / name, &text))
                problem = std::string(name) + " read as '" + text + "' during the run";
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (std::chrono::steady_clock::now() - start > bound) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "no end within " + std::to_string(bound.count()) + " s: a hang";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "status " + std::to_string(WEXITSTATUS(status));
    std::string err = ReadFile(dir / "stderr.txt");
    if (!err.empty())
        return "stderr: " + err.substr(0, 2000);
    if (!fs::exists(dir / "end.png"))
        return "the program ended before its script did";
    std::string text;
    for (const char *name : {"mouse.dat", "game.dat"})
        if (!WellFormed(dir / name, &text))
            return std::string(name) + " reads '" + text + "' at the end";
    return problem;
}

int Usage()
{
    std::fprintf(stderr, "usage: pimbly_soak --binary PIMBLY [--commands N] [--runs R] [--seed S] [--keep DIR]\n"
                         "       pimbly_soak --print SEED --commands N\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--binary")
            o.binary = value;
        else if (flag == "--commands")
            o.commands = std::atol(value.c_str());
        else if (flag == "--runs")
            o.runs = std::atoi(value.c_str());
        else if (flag == "--seed")
            o.seed = unsigned(std::atol(value.c_str()));
        else if (flag == "--keep")
            o.keep = value;
        else if (flag == "--print")
            o.print = true, o.seed = unsigned(std::atol(value.c_str()));
        else
            return Usage();
    }
    if (o.print && o.commands > 0) {
        std::fputs(Script(o.seed).Make(o.commands).c_str(), stdout);
        return 0;
    }
    if (o.binary.empty() || o.commands <= 0 || argc % 2 == 0)
        return Usage();
    o.binary = fs::absolute(o.binary).string();
    if (o.runs <= 0)  // several seeds, none of them a marathon
        o.runs = int(std::max(4L, (o.commands + 24999) / 25000));
    fs::path keep = o.keep.empty() ? fs::temp_directory_path() : fs::absolute(o.keep);
    fs::create_directories(keep);

    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < o.runs; ++r) {
        unsigned seed = o.seed + unsigned(r);
        long commands = o.commands / o.runs + (r < o.commands % o.runs ? 1 : 0);
        std::string pattern = (keep / "pimbly-soak-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return 2;
        fs::path dir = pattern;
        auto begun = std::chrono::steady_clock::now();
        std::string problem = RunOnce(o, seed, commands, dir);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        if (problem.empty()) {
            std::printf("soak seed %u: %ld commands in %.1f s, good\n", seed, commands, seconds);
            fs::remove_all(dir);
        } else {
            ++failures;
            std::printf("soak seed %u: FAILED: %s\n  script and output kept in %s\n", seed, problem.c_str(),
                        dir.c_str());
        }
        std::fflush(stdout);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soak: %ld commands, %d runs (seeds %u..%u), %d failures, %.0f s\n", o.commands, o.runs, o.seed,
                o.seed + unsigned(o.runs) - 1, failures, seconds);
    return failures ? 1 : 0;
}
