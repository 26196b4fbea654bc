// test_hostile_snapshots.cpp — snapshots among kills and odd targets: F12
// killed as it names its picture, the renames of `snap` and F12 made to
// last, a target that takes no file beside it. The kills and the syncs are
// seen through strace; the window's cases need Xvfb and xdotool.
#include "support/hostile_run.h"
#include "support/xvfb.h"

#include <utime.h>

namespace {

using namespace hostile;

const std::string TO_MENU = "wait 300\nkey Escape tap\nwait 500\n";

// strace, and the right to trace a child here.
bool CanTrace() { return HaveTool("strace") && std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// Where the shell finds `tool`.
std::string ToolPath(const char *tool)
{
    std::string path;
    if (std::FILE *p = popen((std::string("command -v ") + tool).c_str(), "r")) {
        char buf[512];
        if (std::fgets(buf, sizeof buf, p))
            path = buf;
        pclose(p);
    }
    return path.substr(0, path.find('\n'));
}

#define NEED_STRACE()                                                          \
    do {                                                                       \
        if (!CanTrace())                                                       \
            GTEST_SKIP() << "needs strace (package strace) allowed to trace"; \
    } while (0)

// Started like the game, but through strace with `options` (its log in `log`).
pid_t StartTraced(support::Launch l, const fs::path &log, const std::vector<std::string> &options)
{
    std::vector<std::string> args = {"-o", log.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(l.binary);
    args.insert(args.end(), l.args.begin(), l.args.end());
    l.args = args;
    l.binary = ToolPath("strace");
    l.env.push_back("ASAN_OPTIONS=detect_leaks=0");  // a leak check cannot run under ptrace
    return Start(l);
}

// The game strace runs as `tracer`: signals are for it, strace then ends
// with its status.
pid_t Tracee(pid_t tracer)
{
    std::string children = ReadFile("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children");
    return children.empty() ? tracer : pid_t(std::stol(children));
}

std::vector<std::string> Snapshots(const fs::path &dir)
{
    std::vector<std::string> found;
    for (const std::string &name : Names(dir))
        if (std::regex_match(name, std::regex("pimbly-\\d{3}\\.png")))
            found.push_back(name);
    return found;
}

// Presses F12 in the game's window and waits (30 s) for one more snapshot
// in `shots` (one whole file: it takes its name in one step); false when
// none came.
bool PressF12(const Xvfb &x, const fs::path &shots)
{
    size_t before = Snapshots(shots).size();
    x.Run("xdotool key F12");
    return WaitUntil([&] { return Snapshots(shots).size() > before; });
}

// Killed as it gives the picture its name, F12 leaves a whole picture or a
// temporary file, never an empty pimbly-NNN.png; once old, the temporary
// file goes at the next snapshot, which takes the first number.
TEST(HostileSnapshots, AKillAsF12NamesThePictureLeavesNoEmptySnapshot)
{
    if (!HaveTool("Xvfb") || !HaveTool("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (packages xvfb, xdotool)";
    NEED_STRACE();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    OpenScratch scratch;
    fs::path shots = scratch / "shots";
    fs::create_directories(shots);
    const std::string naming = "rename,renameat,renameat2,link,linkat";
    pid_t pid = StartTraced({.dir = scratch.path, .args = {"--settings", shots.string()}, .display = x.display},
                            scratch / "strace.txt",
                            {"-e", "trace=" + naming, "-e", "inject=" + naming + ":signal=SIGKILL:when=1"});
    ASSERT_TRUE(WindowTakesKeys(x, pid));
    x.Run("xdotool key F12");
    EXPECT_EQ(Finish(pid, 20), 128 + SIGKILL) << ReadFile(scratch / "strace.txt");
    for (const std::string &name : Snapshots(shots))
        EXPECT_TRUE(WholeSnapshot(shots / name)) << name << " left part-written";
    std::vector<std::string> left = Temporaries(shots);
    ASSERT_EQ(left.size() + Snapshots(shots).size(), 1u) << "the picture, or its temporary file";

    // Ten minutes on, the next F12 clears the temporary file away.
    for (const std::string &name : left) {
        utimbuf old{std::time(nullptr) - 11 * 60, std::time(nullptr) - 11 * 60};
        ASSERT_EQ(utime((shots / name).c_str(), &old), 0);
    }
    pid = Start({.dir = scratch.path, .args = {"--settings", shots.string()}, .display = x.display});
    ASSERT_TRUE(WindowTakesKeys(x, pid));
    EXPECT_TRUE(PressF12(x, shots)) << "F12 made no snapshot";
    kill(pid, SIGTERM);
    EXPECT_EQ(Finish(pid, 20), 0) << ReadFile(scratch / "stderr.txt");
    EXPECT_EQ(Names(shots), std::vector<std::string>{"pimbly-001.png"});
    EXPECT_TRUE(WholeSnapshot(shots / "pimbly-001.png"));
}

// After each snapshot's rename its directory is flushed, as after the
// settings' renames: the name survives a crash.
TEST(HostileSnapshots, SnapAndF12FlushTheirDirectory)
{
    NEED_STRACE();
    const std::vector<std::string> options = {"-y", "-e", "trace=fsync,rename,renameat,renameat2,link,linkat"};
    // The name the picture takes, then a flush of `dir` itself.
    auto flushedAfter = [](const std::string &log, const std::string &name, const fs::path &dir) {
        const std::string flushed = "<" + fs::canonical(dir).string() + ">) = 0\n";
        size_t at = log.find("/" + name + "\"");
        while (at != std::string::npos && (at = log.find("fsync(", at)) != std::string::npos) {
            size_t end = log.find('\n', at);
            if (end != std::string::npos && log.compare(end + 1 - flushed.size(), flushed.size(), flushed) == 0)
                return true;
            at = end;
        }
        return false;
    };
    {
        SCOPED_TRACE("snap");
        support::ScratchDir dir;
        fs::create_directories(dir / "shots");
        WriteFile(dir / "script.txt", TO_MENU + "snap shots/menu.png\n");
        pid_t pid = StartTraced({.dir = dir.path, .args = {"--script", "script.txt"}}, dir / "strace.txt", options);
        ASSERT_EQ(Finish(pid, 60), 0) << ReadFile(dir / "stderr.txt");
        std::string log = ReadFile(dir / "strace.txt");
        EXPECT_TRUE(flushedAfter(log, "menu.png", dir / "shots")) << log;
    }
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) {
        std::printf("F12 skipped: needs Xvfb and xdotool (packages xvfb, xdotool)\n");
        return;
    }
    SCOPED_TRACE("F12");
    Xvfb x;
    ASSERT_TRUE(x.Start());
    OpenScratch scratch;
    fs::path shots = scratch / "shots";
    fs::create_directories(shots);
    pid_t pid = StartTraced({.dir = scratch.path, .args = {"--settings", shots.string()}, .display = x.display},
                            scratch / "strace.txt", options);
    ASSERT_TRUE(WindowTakesKeys(x, pid));
    EXPECT_TRUE(PressF12(x, shots)) << "F12 made no snapshot";
    kill(Tracee(pid), SIGTERM);
    EXPECT_EQ(Finish(pid, 20), 0) << ReadFile(scratch / "stderr.txt");
    std::string log = ReadFile(scratch / "strace.txt");
    EXPECT_TRUE(flushedAfter(log, "pimbly-001.png", shots)) << log;
}

// /proc takes no file beside /proc/self/mem: the reason says the write is
// not permitted, not that the file it names is missing, and nothing is
// written there.
TEST(HostileSnapshots, ATargetThatTakesNoFileBesideItSaysSo)
{
    support::ScratchDir dir;
    WriteFile(dir / "script.txt", TO_MENU + "snap /proc/self/mem\n");
    EXPECT_EQ(Finish(Start({.dir = dir.path, .args = {"--script", "script.txt"}}), 60), 1);
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), "script script.txt:4: cannot write '/proc/self/mem': Operation not permitted\n");
}

}  // namespace
