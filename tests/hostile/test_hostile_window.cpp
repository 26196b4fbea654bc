// test_hostile_window.cpp — the files the window writes, tried from
// outside: F12 snapshots (links, a file-size limit, two copies in one
// directory) and --record (FIFOs, a full disk, a file-size limit, pipes
// that close or fill, kills). The real game on a private Xvfb; skipped
// without Xvfb (and xdotool where keys are pressed).
#include "support/hostile_run.h"
#include "support/xvfb.h"

#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>

namespace {

using namespace hostile;

// How long a test waits for the game to get somewhere before it says it never did.
constexpr double EVENT_SECONDS = 20;

#define NEED_XVFB()                                                            \
    do {                                                                       \
        if (!HaveTool("Xvfb"))                                                 \
            GTEST_SKIP() << "needs Xvfb (Debian package xvfb) for the window"; \
    } while (0)

#define NEED_XDOTOOL()                                                                              \
    do {                                                                                            \
        if (!HaveTool("Xvfb") || !HaveTool("xdotool"))                                              \
            GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb, xdotool) for real keys"; \
    } while (0)

// Running, not ended and waiting to be reaped.
bool Alive(pid_t pid)
{
    char state = support::ProcessState(pid);
    return state && state != 'Z';
}

std::vector<std::string> Snapshots(const fs::path &dir)
{
    std::vector<std::string> found;
    for (const std::string &name : Names(dir))
        if (std::regex_match(name, std::regex("pimbly-\\d{3}\\.png")))
            found.push_back(name);
    return found;
}

// ---- F12 ----------------------------------------------------------------------------

struct F12Case {
    const char *name;
    long limit;
    std::string first;                 // the snapshot the press must write ("" = none)
    bool written;
};

// Waits (up to EVENT_SECONDS) for the game to say on `stderr` what came of an
// F12: a snapshot written, or why none was.
bool AwaitSnapshotSaid(const fs::path &stderrFile)
{
    const std::regex said("pimbly: (wrote |cannot write|no free snapshot name)");
    return WaitUntil([&] { return std::regex_search(ReadFile(stderrFile), said); }, EVENT_SECONDS);
}

TEST(HostileWindow, F12NeverWritesThroughALinkNorLeavesAPartPicture)
{
    NEED_XDOTOOL();
    const F12Case cases[] = {
        {"links at the first names", -1, "pimbly-003.png", true},
        {"links at the first names, under a file-size limit", 2048, "", false},
    };
    // The cases side by side, each on its own X server: each mostly waits on its game.
    auto play = [](const F12Case &c) {
        SCOPED_TRACE(c.name);
        Xvfb x;
        ASSERT_TRUE(x.Start());
        OpenScratch scratch;
        fs::path shots = scratch / "shots", elsewhere = scratch / "elsewhere";
        fs::create_directories(shots);
        fs::create_directories(elsewhere);
        WriteFile(elsewhere / "kept.png", "not to be touched\n");
        fs::create_symlink(elsewhere / "made.png", shots / "pimbly-001.png");  // dangling
        fs::create_symlink(elsewhere / "kept.png", shots / "pimbly-002.png");
        pid_t pid = Start({.dir = scratch.path,
                           .args = {"--settings", shots.string()},
                           .display = x.display,
                           .fileLimit = c.limit});
        bool up = WindowTakesKeys(x, pid);
        EXPECT_TRUE(up) << ReadFile(scratch / "stderr.txt");
        if (up) {
            x.Run("xdotool key F12");
            EXPECT_TRUE(AwaitSnapshotSaid(scratch / "stderr.txt")) << "F12 came to nothing said";
        }
        kill(pid, SIGTERM);
        EXPECT_EQ(Finish(pid, 20), 0) << ReadFile(scratch / "stderr.txt");
        if (!up)
            return;
        EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere / "made.png"))) << "written through a dangling link";
        EXPECT_EQ(ReadFile(elsewhere / "kept.png"), "not to be touched\n");
        EXPECT_TRUE(fs::is_symlink(shots / "pimbly-001.png") && fs::is_symlink(shots / "pimbly-002.png"));
        std::vector<std::string> expected = {"pimbly-001.png", "pimbly-002.png"};
        if (c.written) {
            expected.push_back(c.first);
            EXPECT_TRUE(WholeSnapshot(shots / c.first));
        }
        EXPECT_EQ(Names(shots), expected);
        EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"kept.png"});
    };
    std::vector<std::thread> together;
    for (const F12Case &c : cases)
        together.emplace_back(play, std::cref(c));
    for (std::thread &t : together)
        t.join();
}

// Two copies of the game keep their snapshots in one directory and press
// F12 in quick succession at the same time: every press is a picture of its own.
TEST(HostileWindow, TwoCopiesPressingF12InOneDirectoryLoseNoSnapshot)
{
    NEED_XDOTOOL();
    const size_t pictures = 100;  // written between the two, at the least
    const int burst = 50;         // presses a round, 2 ms apart
    Xvfb x1, x2;
    ASSERT_TRUE(x1.Start());
    ASSERT_TRUE(x2.Start());
    OpenScratch scratch;
    fs::path shots = scratch / "shots";
    fs::create_directories(scratch / "one");
    fs::create_directories(scratch / "two");
    pid_t one = Start({.dir = scratch / "one", .args = {"--settings", shots.string()}, .display = x1.display});
    pid_t two = Start({.dir = scratch / "two", .args = {"--settings", shots.string()}, .display = x2.display});
    // Both windows come up together: each wait is mostly the game's.
    bool up1 = false;
    std::thread firstUp([&] { up1 = WindowTakesKeys(x1, one); });
    bool up2 = WindowTakesKeys(x2, two);
    firstUp.join();
    ASSERT_TRUE(up1);
    ASSERT_TRUE(up2);
    std::string keys = "xdotool key --delay 2";
    for (int i = 0; i < burst; ++i)
        keys += " F12";
    // Rounds of presses to both copies at once until they have said they
    // wrote enough between them: how many a round writes depends on the
    // machine (a press the window takes for a key repeat writes nothing).
    auto saidWritten = [&] {
        std::string said = ReadFile(scratch / "one" / "stderr.txt") + ReadFile(scratch / "two" / "stderr.txt");
        size_t n = 0;
        for (size_t at = said.find("pimbly: wrote "); at != std::string::npos; at = said.find("pimbly: wrote ", at + 1))
            ++n;
        return n;
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (saidWritten() < pictures && std::chrono::steady_clock::now() < until) {
        std::thread first([&] { x1.Run(keys); });
        x2.Run(keys);
        first.join();
    }
    kill(one, SIGTERM);
    kill(two, SIGTERM);
    EXPECT_EQ(Finish(one, 20), 0) << ReadFile(scratch / "one" / "stderr.txt");
    EXPECT_EQ(Finish(two, 20), 0) << ReadFile(scratch / "two" / "stderr.txt");
    // Each copy says which name each press wrote; a quick press the window
    // took for a key repeat writes nothing, and says nothing.
    std::string said = ReadFile(scratch / "one" / "stderr.txt") + ReadFile(scratch / "two" / "stderr.txt");
    std::set<std::string> named;
    size_t wrote = 0;
    std::regex line("pimbly: wrote [^\n]*/(pimbly-\\d{3}\\.png)\n");
    for (auto m = std::sregex_iterator(said.begin(), said.end(), line); m != std::sregex_iterator(); ++m, ++wrote)
        named.insert((*m)[1]);
    EXPECT_GE(wrote, pictures) << said;
    EXPECT_EQ(named.size(), wrote) << "two presses wrote one name";
    std::vector<std::string> found = Snapshots(shots);
    EXPECT_EQ(found.size(), wrote) << "snapshots lost to the other copy";
    for (const std::string &name : found)
        EXPECT_TRUE(WholeSnapshot(shots / name)) << name;
    EXPECT_EQ(Names(shots).size(), found.size()) << "something besides the snapshots was left";
}

// ---- --record -----------------------------------------------------------------------

struct RecordCase {
    const char *name;
    long limit;
    bool fullDisk;
    // Before the start: the FIFO's reader and what it does; after it: what happens.
    enum { File, DevFull, FifoNobodyReads, FifoReaderLeaves, FifoNeverEmptied } target;
    int status;
    bool mustReplay;  // what is left of the recording replays headless
};

// The pipe's reader, opened first so that the game's open finds it.
int OpenReader(const fs::path &fifo)
{
    mkfifo(fifo.c_str(), 0644);
    return open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// The game has `path` open (one of its descriptors is that file).
bool Holds(pid_t pid, const fs::path &path)
{
    struct stat want, open;
    if (stat(path.c_str(), &want) != 0)
        return false;
    std::error_code ec;
    for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (stat(fd.path().c_str(), &open) == 0 && open.st_dev == want.st_dev && open.st_ino == want.st_ino)
            return true;
    return false;
}

// Asleep (in a wait), not running.
bool Asleep(pid_t pid) { return support::ProcessState(pid) == 'S'; }

// One case's own X server, scratch and game, started before any case is checked.
struct RecordRun {
    const RecordCase &c;
    OpenScratch scratch;
    fs::path run = scratch / "run";
    std::unique_ptr<FullDisk> disk;
    Xvfb x;
    std::string rec = c.target == RecordCase::DevFull ? "/dev/full" : "rec.txt";
    int reader = -1, filler = -1;
    pid_t pid = -1;
    std::string skipped;

    explicit RecordRun(const RecordCase &rc) : c(rc)
    {
        if (c.fullDisk) {
            disk = std::make_unique<FullDisk>(run, std::vector<std::pair<std::string, std::string>>{});
            if (!disk->mounted) {
                skipped = disk->why;
                return;
            }
        } else {
            fs::create_directories(run);
        }
        if (c.target == RecordCase::FifoNobodyReads)
            mkfifo((run / rec).c_str(), 0644);
        if (c.target == RecordCase::FifoReaderLeaves || c.target == RecordCase::FifoNeverEmptied)
            reader = OpenReader(run / rec);
        if (c.target == RecordCase::FifoNeverEmptied) {
            fcntl(reader, F_SETPIPE_SZ, 4096);
            filler = open((run / rec).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            char block[512] = {};
            while (write(filler, block, sizeof block) > 0) {
            }
        }
        if (!x.Start())
            return;
        pid = Start({.dir = run,
                     .args = {"--record", rec, "--seed", "12345"},
                     .display = x.display,
                     .log = scratch.path,
                     .fileLimit = c.limit});
    }
    ~RecordRun()
    {
        if (pid > 0 && Alive(pid)) {
            kill(pid, SIGKILL);
            Finish(pid, 5);
        }
        if (reader >= 0)
            close(reader);
        if (filler >= 0)
            close(filler);
    }
};

// The game has got to where the case acts, or has ended.
void AwaitTheCasesMoment(RecordRun &r)
{
    if (r.c.target == RecordCase::FifoNobodyReads) {
        EXPECT_TRUE(WaitUntil([&] { return !Alive(r.pid); }, EVENT_SECONDS)) << "it waits for a reader";
        return;
    }
    if (r.c.target == RecordCase::FifoNeverEmptied) {
        // Its recording is open and it sleeps on the full pipe.
        EXPECT_TRUE(WaitUntil([&] { return !Alive(r.pid) || (Holds(r.pid, r.run / r.rec) && Asleep(r.pid)); }, EVENT_SECONDS))
            << "it never waited on the full pipe";
        return;
    }
    EXPECT_TRUE(WaitUntil([&] { return !Alive(r.pid) || !r.x.Run("xdotool search --name '^Pimbly'").empty(); }, EVENT_SECONDS))
        << "no window, and the game did not end";
}

TEST(HostileWindow, RecordingFailuresAreSaidAndEndWithTheirStatus)
{
    NEED_XVFB();
    const RecordCase cases[] = {
        {"a FIFO nobody reads", -1, false, RecordCase::FifoNobodyReads, 2, false},
        {"/dev/full", -1, false, RecordCase::DevFull, 3, false},
        {"a file-size limit in the head", 90, false, RecordCase::File, 3, true},
        {"a file-size limit at the end", 110, false, RecordCase::File, 3, true},
        {"a full disk", -1, true, RecordCase::File, 3, true},
        {"a pipe whose reader goes away", -1, false, RecordCase::FifoReaderLeaves, 3, false},
        {"a pipe nobody empties, and a quit", -1, false, RecordCase::FifoNeverEmptied, 0, false},
        {"room for everything", -1, false, RecordCase::File, 0, true},
    };
    // The cases side by side, a few at a time: each mostly waits on its game.
    const size_t together = 4;
    const size_t count = std::size(cases);
    for (size_t first = 0; first < count; first += together) {
        std::vector<std::unique_ptr<RecordRun>> runs;
        for (size_t i = first; i < std::min(count, first + together); ++i) {
            SCOPED_TRACE(cases[i].name);
            runs.push_back(std::make_unique<RecordRun>(cases[i]));
        }
        for (auto &r : runs) {
            const RecordCase &c = r->c;
            SCOPED_TRACE(c.name);
            if (!r->skipped.empty()) {
                std::printf("skipped: %s\n", r->skipped.c_str());
                continue;
            }
            ASSERT_GT(r->pid, 0) << "no X server";
            AwaitTheCasesMoment(*r);
            if (c.target == RecordCase::FifoReaderLeaves) {
                char head[512];
                pollfd in{r->reader, POLLIN, 0};
                EXPECT_EQ(poll(&in, 1, int(EVENT_SECONDS * 1000)), 1) << "nothing came through the pipe";
                EXPECT_GT(read(r->reader, head, sizeof head), 0) << "the head came through the pipe";
                close(r->reader);
                r->reader = -1;
            }
            kill(r->pid, SIGTERM);
            int status = Finish(r->pid, 20);
            r->pid = -1;
            std::string err = ReadFile(r->scratch / "stderr.txt");
            EXPECT_EQ(status, c.status) << err << (status == HUNG ? "(it hung)" : "");
            if (c.status != 0) {
                EXPECT_NE(err.find("recording"), std::string::npos) << err;
            }
            if (c.mustReplay) {
                std::string left = ReadFile(r->run / r->rec);
                EXPECT_TRUE(left.empty() || left.back() == '\n') << "a part line: '" << left << "'";
                WriteFile(r->scratch / "replay.txt", left);
                RunResult replayed =
                    RunGame({.dir = r->scratch.path, .args = {"--script", "replay.txt"}, .seconds = 60});
                EXPECT_EQ(replayed.status, 0) << "'" << left << "'\n" << replayed.err;
            }
        }
    }
}

// Kills land while the player's input is being recorded: what is left
// replays headless, up to the last whole line.
TEST(HostileWindow, AKilledRecordingReplays)
{
    NEED_XDOTOOL();
    const int rounds = 6;
    // The rounds side by side, a few at a time, each on its own X server
    // (one server's windows would take each other's keys): each mostly
    // waits on its game. The kill moments are drawn in round order first.
    const int together = 3;
    std::mt19937 random(7);
    std::vector<int> killAfter;
    for (int round = 0; round < rounds; ++round)
        killAfter.push_back(int(50 + random() % 600));
    auto play = [&](int round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Xvfb x;
        ASSERT_TRUE(x.Start());
        OpenScratch scratch;
        fs::create_directories(scratch / "run");
        pid_t pid =
            Start({.dir = scratch / "run", .args = {"--record", "rec.txt"}, .display = x.display, .log = scratch.path});
        if (!WindowTakesKeys(x, pid)) {
            kill(pid, SIGKILL);
            Finish(pid, 10);
            FAIL() << "no window";
        }
        std::thread input([&] {
            x.Run("xdotool key --delay 20 space s Right Left Down Up Right Down space Return "
                  "mousemove 300 300 click 1 mousemove 500 400 click 1");
        });
        Pause(killAfter[size_t(round)]);
        kill(pid, SIGKILL);
        input.join();
        Finish(pid, 10);
        std::string left = ReadFile(scratch / "run" / "rec.txt");
        ASSERT_NE(left.find("\nseed "), std::string::npos) << left;
        WriteFile(scratch / "replay.txt", left);
        RunResult replayed = RunGame({.dir = scratch.path, .args = {"--script", "replay.txt"}, .seconds = 60});
        EXPECT_EQ(replayed.status, 0) << left << replayed.err;
    };
    for (int first = 0; first < rounds; first += together) {
        std::vector<std::thread> wave;
        for (int round = first; round < std::min(rounds, first + together); ++round)
            wave.emplace_back(play, round);
        for (std::thread &t : wave)
            t.join();
    }
}

}  // namespace
