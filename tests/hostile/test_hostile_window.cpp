// test_hostile_window.cpp — the files the window writes, tried from
// outside: F12 snapshots (links, a file-size limit, two copies in one
// directory) and --record (FIFOs, a full disk, a file-size limit, pipes
// that close or fill, kills). The real game on a private Xvfb; skipped
// without Xvfb (and xdotool where keys are pressed).
#include "support/hostile_run.h"
#include "support/xvfb.h"

#include <fstream>
#include <memory>
#include <random>
#include <set>

namespace {

using namespace hostile;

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
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t paren = line.rfind(") ");
    return paren != std::string::npos && line[paren + 2] != 'Z';
}

// The game has had time to open its window (or to end).
void Settle(const Xvfb &x, pid_t pid)
{
    for (int i = 0; i < 100 && Alive(pid) && x.Run("xdotool search --name '^Pimbly'").empty(); ++i)
        Pause(50);
    Pause(300);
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

TEST(HostileWindow, F12NeverWritesThroughALinkNorLeavesAPartPicture)
{
    NEED_XDOTOOL();
    const F12Case cases[] = {
        {"links at the first names", -1, "pimbly-003.png", true},
        {"links at the first names, under a file-size limit", 2048, "", false},
    };
    for (const F12Case &c : cases) {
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
        ASSERT_TRUE(WindowUp(x)) << ReadFile(scratch / "stderr.txt");
        x.Run("xdotool key F12");
        Pause(800);
        kill(pid, SIGTERM);
        EXPECT_EQ(Finish(pid, 20), 0) << ReadFile(scratch / "stderr.txt");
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
    }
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
    ASSERT_TRUE(WindowUp(x1));
    ASSERT_TRUE(WindowUp(x2));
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
    Xvfb x;
    ASSERT_TRUE(x.Start());
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.name);
        OpenScratch scratch;
        fs::path run = scratch / "run";
        std::unique_ptr<FullDisk> disk;
        if (c.fullDisk) {
            disk = std::make_unique<FullDisk>(run, std::vector<std::pair<std::string, std::string>>{});
            if (!disk->mounted) {
                std::printf("skipped: %s\n", disk->why.c_str());
                continue;
            }
        } else {
            fs::create_directories(run);
        }
        std::string rec = c.target == RecordCase::DevFull ? "/dev/full" : "rec.txt";
        int reader = -1, filler = -1;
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
        pid_t pid = Start({.dir = run,
                           .args = {"--record", rec, "--seed", "12345"},
                           .display = x.display,
                           .log = scratch.path,
                           .fileLimit = c.limit});
        Settle(x, pid);
        if (c.target == RecordCase::FifoNobodyReads) {
            EXPECT_FALSE(Alive(pid)) << "it waits for a reader";
        }
        if (c.target == RecordCase::FifoReaderLeaves) {
            char head[512];
            EXPECT_GT(read(reader, head, sizeof head), 0) << "the head came through the pipe";
            close(reader);
            reader = -1;
        }
        Pause(200);
        kill(pid, SIGTERM);
        int status = Finish(pid, 20);
        std::string err = ReadFile(scratch / "stderr.txt");
        EXPECT_EQ(status, c.status) << err << (status == HUNG ? "(it hung)" : "");
        if (c.status != 0) {
            EXPECT_NE(err.find("recording"), std::string::npos) << err;
        }
        if (c.mustReplay) {
            std::string left = ReadFile(run / rec);
            EXPECT_TRUE(left.empty() || left.back() == '\n') << "a part line: '" << left << "'";
            WriteFile(scratch / "replay.txt", left);
            RunResult replayed = RunGame({.dir = scratch.path, .args = {"--script", "replay.txt"}, .seconds = 60});
            EXPECT_EQ(replayed.status, 0) << "'" << left << "'\n" << replayed.err;
        }
        if (reader >= 0)
            close(reader);
        if (filler >= 0)
            close(filler);
    }
}

// Kills land while the player's input is being recorded: what is left
// replays headless, up to the last whole line.
TEST(HostileWindow, AKilledRecordingReplays)
{
    NEED_XDOTOOL();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        OpenScratch scratch;
        fs::create_directories(scratch / "run");
        pid_t pid =
            Start({.dir = scratch / "run", .args = {"--record", "rec.txt"}, .display = x.display, .log = scratch.path});
        ASSERT_TRUE(WindowUp(x));
        std::thread input([&] {
            x.Run("xdotool key --delay 20 space s Right Left Down Up Right Down space Return "
                  "mousemove 300 300 click 1 mousemove 500 400 click 1");
        });
        Pause(int(50 + random() % 600));
        kill(pid, SIGKILL);
        input.join();
        Finish(pid, 10);
        std::string left = ReadFile(scratch / "run" / "rec.txt");
        ASSERT_NE(left.find("\nseed "), std::string::npos) << left;
        WriteFile(scratch / "replay.txt", left);
        RunResult replayed = RunGame({.dir = scratch.path, .args = {"--script", "replay.txt"}, .seconds = 60});
        EXPECT_EQ(replayed.status, 0) << left << replayed.err;
    }
}

}  // namespace
