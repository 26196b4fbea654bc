// bench_idle.cpp — what the real game costs while it waits: wake-ups a
// second (voluntary plus involuntary context switches of all its threads)
// and share of a core (on-CPU time from /proc/PID/task/*/schedstat), on the idle main menu and the game screen with
// nothing moving. In a real window on a private Xvfb when it is installed
// (keys through xdotool), otherwise on SDL's dummy driver (main menu only).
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

#include "xvfb.h"

namespace {
namespace fs = std::filesystem;


// The game copied into a scratch directory with sphere.dat only: without
// intro.dat it goes straight to the main menu.
struct Game {
    fs::path dir;
    pid_t pid = -1;
    bool Start(const std::string &display)
    {
        dir = fs::temp_directory_path() / ("pimbly-idle-" + std::to_string(getpid()));
        std::error_code ec;
        fs::create_directories(dir / "data", ec);
        fs::copy_file(PIMBLY_BINARY, dir / "pimbly", fs::copy_options::overwrite_existing, ec);
        fs::copy_file(std::string(PIMBLY_SOURCE_DIR) + "/data/sphere.dat", dir / "data/sphere.dat",
                      fs::copy_options::overwrite_existing, ec);
        if (ec)
            return false;
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            if (display.empty()) {
                setenv("SDL_VIDEODRIVER", "dummy", 1);
            } else {
                setenv("DISPLAY", display.c_str(), 1);
                unsetenv("SDL_VIDEODRIVER");
                unsetenv("WAYLAND_DISPLAY");
            }
            execl("./pimbly", "pimbly", "--seed", "1", static_cast<char *>(nullptr));
            _exit(127);
        }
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

// Context switches of every thread, and CPU seconds, of process `pid`.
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
    long s0 = Switches(pid);
    double c0 = CpuSeconds(pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["wakeups_per_s"] = double(Switches(pid) - s0) / wall;
    state.counters["cpu_percent"] = 100.0 * (CpuSeconds(pid) - c0) / wall;
}

// state.range(0): 0 the main menu, 1 the game screen.
void BM_IdleGame(benchmark::State &state)
{
    bool window = HaveTool("Xvfb") && HaveTool("xdotool");
    if (state.range(0) == 1 && !window) {
        state.SkipWithError("the game screen needs Xvfb and xdotool");
        return;
    }
    for (auto _ : state) {
        Xvfb x;
        if (window && !x.Start()) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        Game game;
        if (!game.Start(window ? x.display : "")) {
            state.SkipWithError("cannot start the game");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (state.range(0) == 1) {
            Xdotool(x.display, "mousemove 1000 500");  // over the panel, away from the faces
            Xdotool(x.display, "key s");
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        Measure(state, game.pid, 5.0);
        state.SetLabel(window ? "Xvfb window" : "dummy driver");
    }
}
BENCHMARK(BM_IdleGame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
