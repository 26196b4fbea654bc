// test_scripts.cpp — scripts through the real game: a bad command line or
// script ends with status 2 before anything is done, the same seed and
// script give the same snapshots, and a script's seed line chooses the boards.
#include "support/support.h"

using namespace support;

namespace {

class PlatformBinary : public testing::Test {
protected:
    ScratchDir dir;
    RunResult RunHere(const std::vector<std::string> &args) { return RunGame({.dir = dir.path, .args = args}); }
    void Write(const char *name, const char *text) { WriteFile(dir / name, text); }
};

TEST_F(PlatformBinary, BadArgumentsAndScriptsEndWithStatus2BeforeAnythingIsDone)
{
    RunResult r = RunHere({"--fast"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown argument '--fast'"), std::string::npos) << r.err;

    Write("bad.txt", "snap first.png\nwait 10\n\nkey Sapce tap\n");
    r = RunHere({"--script", "bad.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("script bad.txt:4: unknown key name 'Sapce'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "first.png")) << "the run stopped before its first command";
}

TEST_F(PlatformBinary, SameSeedAndScriptGiveTheSameSnapshots)
{
    Write("run.txt", "wait 3000\nkey Space tap\nwait 1500\nclick 30 30\nwait 1000\nsnap a.png\n");
    ASSERT_EQ(RunHere({"--headless", "--script", "run.txt", "--seed", "11"}).status, 0);
    std::string first = ReadFile(dir / "a.png");
    ASSERT_FALSE(first.empty());
    fs::remove(dir / "a.png");
    ASSERT_EQ(RunHere({"--script", "run.txt", "--seed", "11"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "a.png"), first);
}

// A script's seed line gives the same boards as --seed; the command line wins.
TEST(Record, TheScriptsSeedChoosesTheBoards)
{
    ScratchDir dir;
    std::string play = StartGameScript() + "snap board.png\n";
    auto board = [&](const std::string &script, std::vector<std::string> args) {
        WriteFile(dir / "s.txt", script);
        args.insert(args.begin(), {"--script", "s.txt"});
        RunResult run = RunGame({.dir = dir.path, .args = args});
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadFile(dir / "board.png");
    };
    std::string bySeed12 = board(play, {"--seed", "12"});
    std::string bySeed13 = board(play, {"--seed", "13"});
    ASSERT_NE(bySeed12, bySeed13) << "two seeds, two boards";
    EXPECT_EQ(board("seed 12\n" + play, {}), bySeed12);
    EXPECT_EQ(board("seed 12\n" + play, {"--seed", "13"}), bySeed13);
}

}  // namespace
