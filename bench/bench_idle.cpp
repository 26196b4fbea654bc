// bench_idle.cpp — what the real game costs while it waits, screen by
// screen: wake-ups a second (voluntary plus involuntary context switches of
// all its threads), share of a core (on-CPU time from
// /proc/PID/task/*/schedstat) and presents a second (its write calls: an
// idle game writes to the display server only to present). In a real
// window on a private Xvfb when it is installed (keys through xdotool),
// otherwise on SDL's dummy driver (main menu only). PIMBLY_IDLE_BINARY
// measures another build of the game; PIMBLY_IDLE_SECONDS sets how long
// each screen is measured (10 s).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game.h"
#include "support/xvfb.h"

namespace {
namespace fs = std::filesystem;

const char *Binary()
{
    const char *other = std::getenv("PIMBLY_IDLE_BINARY");
    return other && *other ? other : PIMBLY_BINARY;
}

double MeasureSeconds()
{
    const char *s = std::getenv("PIMBLY_IDLE_SECONDS");
    double seconds = s ? std::atof(s) : 0;
    return seconds > 0 ? seconds : 10.0;
}

// The game copied into a scratch directory with sphere.dat, and intro.dat
// for the title screen (without it the game goes straight to the menu).
struct Game {
    fs::path dir;
    pid_t pid = -1;
    bool Start(const std::string &display, bool title)
    {
        dir = fs::temp_directory_path() / ("pimbly-idle-" + std::to_string(getpid()));
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir / "data", ec);
        fs::copy_file(Binary(), dir / "pimbly", fs::copy_options::overwrite_existing, ec);
        for (const char *name : {"sphere.dat", "intro.dat"})
            if (title || std::string(name) == "sphere.dat")
                fs::copy_file(std::string(PIMBLY_SOURCE_DIR) + "/data/" + name, dir / "data" / name,
                              fs::copy_options::overwrite_existing, ec);
        if (ec)
            return false;
        std::vector<std::string> env = {"HOME=" + dir.string()};
        if (display.empty())
            env.push_back("SDL_VIDEODRIVER=dummy");
        pid = support::Start(
            {.dir = dir, .args = {"--seed", "1"}, .binary = dir / "pimbly", .display = display, .env = env});
        return pid > 0;
    }
    ~Game()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Context switches of every thread of process `pid`.
long Switches(pid_t pid)
{
    long total = 0;
    std::error_code ec;
    for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// Write calls of process `pid` (-1 when /proc does not say).
long Writes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("syscw:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// On-CPU time of every thread in ns (schedstat), finer than the clock ticks
// of /proc/PID/stat; those when schedstat is missing.
double CpuSeconds(pid_t pid)
{
    std::string base = "/proc/" + std::to_string(pid);
    double total = 0;
    bool any = false;
    std::error_code ec;
    for (const auto &task : fs::directory_iterator(base + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns;
        if (in >> ns) {
            total += ns * 1e-9;
            any = true;
        }
    }
    if (any)
        return total;
    std::ifstream in(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

void Xdotool(const std::string &display, const std::string &args)
{
    std::string cmd = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "xdotool %s failed\n", args.c_str());
}

void Measure(benchmark::State &state, pid_t pid, double seconds)
{
    long s0 = Switches(pid), w0 = Writes(pid);
    double c0 = CpuSeconds(pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long w1 = Writes(pid);
    state.counters["wakeups_per_s"] = double(Switches(pid) - s0) / wall;
    state.counters["cpu_percent"] = 100.0 * (CpuSeconds(pid) - c0) / wall;
    if (w0 >= 0 && w1 >= 0)
        state.counters["presents_per_s"] = double(w1 - w0) / wall;
}

// The screens, as the table has them.
enum Screen { TITLE, MAIN_MENU, GAME, HELP, MENU_UNMAPPED, GAME_UNMAPPED };

void BM_IdleScreen(benchmark::State &state, Screen screen)
{
    bool window = HaveTool("Xvfb") && HaveTool("xdotool");
    if (screen != MAIN_MENU && !window) {
        state.SkipWithError("this screen needs Xvfb and xdotool");
        return;
    }
    for (auto _ : state) {
        Xvfb x;
        if (window && !x.Start()) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        Game game;
        if (!game.Start(window ? x.display : "", screen == TITLE)) {
            state.SkipWithError("cannot start the game");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        if (window)  // over the panel, away from the faces; the keyboard follows the pointer
            Xdotool(x.display, "mousemove 1000 500");
        if (screen == GAME || screen == GAME_UNMAPPED)
            Xdotool(x.display, "key s");
        if (screen == HELP)
            Xdotool(x.display, "key h");
        if (screen == MENU_UNMAPPED || screen == GAME_UNMAPPED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Xdotool(x.display, "search --name '^Pimbly' windowunmap");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Measure(state, game.pid, MeasureSeconds());
        state.SetLabel(window ? "Xvfb window" : "dummy driver");
    }
}
#define IDLE_SCREEN(name, screen) \
    BENCHMARK_CAPTURE(BM_IdleScreen, name, screen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()
IDLE_SCREEN(title, TITLE);
IDLE_SCREEN(main_menu, MAIN_MENU);
IDLE_SCREEN(game_screen, GAME);
IDLE_SCREEN(help_pages, HELP);
IDLE_SCREEN(main_menu_unmapped, MENU_UNMAPPED);
IDLE_SCREEN(game_screen_unmapped, GAME_UNMAPPED);

}  // namespace
