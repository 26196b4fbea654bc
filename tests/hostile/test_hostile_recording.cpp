// test_hostile_recording.cpp — --record started without standard
// descriptors and with a path that holds line ends: the recording keeps
// every line it must and nothing else, and replays. The real game on a
// private Xvfb; skipped without Xvfb (and xdotool where keys are pressed).
#include "support/hostile_run.h"
#include "support/xvfb.h"

namespace {

using namespace hostile;

// The commands a recording writes, and its comments: nothing else may be in it.
bool RecordedLine(const std::string &line)
{
    static const std::regex form("#.*|seed \\d+|wait \\d+|key \\S+ (down|up)|move \\d+ \\d+|r?(press|release)"
                                 "|snap pimbly-\\d{3}\\.png|board \\S+");
    return std::regex_match(line, form);
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct StartCase {
    const char *name;
    std::vector<int> closed;
    bool pressF12;
};

// Started with 0<&- (or 2>&-), the first file the game opens would take
// the missing number: the recording then lost its board line, or took in
// what the game says on stderr.
TEST(HostileRecording, StartedWithoutAStandardDescriptorTheRecordingIsWhole)
{
    if (!HaveTool("Xvfb") || !HaveTool("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (packages xvfb, xdotool)";
    const StartCase cases[] = {
        {"stdin closed", {0}, false},
        {"stderr closed, F12 pressed", {2}, true},
        {"all three closed, F12 pressed", {0, 1, 2}, true},
    };
    Xvfb x;
    ASSERT_TRUE(x.Start());
    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.name);
        OpenScratch scratch;
        fs::path run = scratch / "run";
        fs::create_directories(run);
        pid_t pid = Start({.dir = run,
                           .args = {"--record", "rec.txt", "--board", "4-C75B", "--settings", "."},
                           .display = x.display,
                           .log = scratch.path,
                           .closed = c.closed});
        ASSERT_TRUE(WindowTakesKeys(x, pid));
        if (c.pressF12) {
            x.Run("xdotool key F12");
            EXPECT_TRUE(WaitUntil([&] { return fs::exists(run / "pimbly-001.png"); })) << "F12 made no snapshot";
        }
        // The main menu has taken the board: the session is under way.
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(run / "rec.txt").find("\nboard 4-C75B\n") != std::string::npos; }))
            << "no board line in the recording in 30 s";
        kill(pid, SIGTERM);
        EXPECT_EQ(Finish(pid, 20), 0);
        std::string rec = ReadFile(run / "rec.txt");
        EXPECT_NE(rec.find("\nboard 4-C75B\n"), std::string::npos) << rec;
        if (c.pressF12) {
            EXPECT_NE(rec.find("\nsnap pimbly-001.png\n"), std::string::npos) << rec;
        }
        for (const std::string &line : Lines(rec))
            EXPECT_TRUE(RecordedLine(line)) << "'" << line << "' in\n" << rec;
    }
}

// A path's line ends must not become commands of the recording.
TEST(HostileRecording, APathWithLineEndsAddsNoLine)
{
    if (!HaveTool("Xvfb"))
        GTEST_SKIP() << "needs Xvfb (package xvfb) for the window";
    Xvfb x;
    ASSERT_TRUE(x.Start());
    for (const std::string path : {"x\nsnap injected.png", "y\rsnap injected.png", "z\n\nboard 3-0\n"}) {
        SCOPED_TRACE(path);
        OpenScratch scratch;
        fs::path run = scratch / "run";
        fs::create_directories(run);
        pid_t pid = Start({.dir = run, .args = {"--record", path, "--seed", "5"}, .display = x.display, .log = scratch.path});
        ASSERT_TRUE(WindowTakesKeys(x, pid));
        kill(pid, SIGTERM);
        EXPECT_EQ(Finish(pid, 20), 0);
        std::string rec = ReadFile(run / path);
        ASSERT_NE(rec.find("\nseed 5\n"), std::string::npos) << rec;
        for (const std::string &line : Lines(rec))
            EXPECT_TRUE(RecordedLine(line)) << "'" << line << "' in\n" << rec;
        // Replayed: nothing but the session (the replay of a quiet session ends with 0).
        WriteFile(scratch / "replay.txt", rec);
        EXPECT_EQ(Finish(Start({.dir = scratch.path, .args = {"--script", "replay.txt"}}), 60), 0)
            << ReadFile(scratch / "stderr.txt");
        EXPECT_FALSE(fs::exists(scratch / "injected.png"));
        EXPECT_EQ(ReadFile(scratch / "stderr.txt"), "");
    }
}

}  // namespace
