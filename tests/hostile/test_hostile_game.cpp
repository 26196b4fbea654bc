// test_hostile_game.cpp — the real game among hostile files and quits: FIFO settings at start,
// the key that answers "Press any key", quits during a fatal wait, odd scripts, oversized data.
#include <sys/stat.h>

#include "graphica.h"
#include "platform/platform.h"
#include "support/support.h"

using namespace support;

namespace {

constexpr int MiB = 1 << 20;

bool OnMainMenu(const Snapshot &snap) { return HasText(snap, 208, 8, "Start", 5, BLACK, RED); }
bool OnGameScreen(const Snapshot &snap) { return HasText(snap, 208, 8, "Restart this board", 5, BLACK, RED); }
bool ShowsSaveError(const Snapshot &snap) { return HasText(snap, 80, 66, "I was unable to save the settings"); }

bool HaveTitle() { return fs::exists(fs::path(PIMBLY_SOURCE_DIR) / "data" / "intro.dat"); }

TEST(HostileGame, FifoSettingsFilesCountAsMissingAndDoNotHoldUpTheStart)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "game.dat").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "mouse.dat").c_str(), 0644), 0);
    RunResult run = RunScript(dir, "wait 300\nkey Escape tap\nwait 500\nsnap menu.png\n", {.seconds = 60});
    ASSERT_EQ(run.status, 0) << run.err;
    Snapshot snap = LoadSnapshot(dir / "menu.png");
    EXPECT_TRUE(HasText(snap, 223, 53, "50", 5, WHITE)) << "the built-in mouse speeds";
    EXPECT_TRUE(HasText(snap, 223, 113, "3", 5, WHITE)) << "the built-in board size";
}

// Under a file-size limit of 0 a save fails as on a full disk: the error
// box (answered here), the old files, and no death by SIGXFSZ.
TEST(HostileGame, SavingUnderAFileSizeLimitFailsAndTheGameGoesOn)
{
    ScratchDir dir;
    WriteFile(dir / "mouse.dat", "60 60\n");
    WriteFile(dir / "game.dat", "4 6\n");
    WriteFile(dir / "script.txt", "wait 300\nkey Escape tap\nwait 500\nmove 310 20\nclick 258 55\n"
                                  "key A tap\nwait 500\nkey Space tap\nwait 500\nkey A tap\nwait 500\n");
    RunResult run =
        RunGame({.dir = dir.path, .args = {"--headless", "--script", "script.txt"}, .fileLimit = 0, .seconds = 60});
    EXPECT_EQ(run.status, 0) << "128 + N is a death by signal N; " << run.err;
    EXPECT_EQ(ReadFile(dir / "mouse.dat"), "60 60\n");
    EXPECT_EQ(ReadFile(dir / "game.dat"), "4 6\n");
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game.dat", "mouse.dat", "script.txt", "stderr.txt", "stdout.txt"}));
}

// The key that answers "Press any key" is used up; the next screen does
// not see it held. A fresh press works as ever.
struct AnsweringKey {
    const char *name;
    bool saveError;  // answers the save error box, else the title
};

void PrintTo(const AnsweringKey &k, std::ostream *os) { *os << k.name << (k.saveError ? " error box" : " title"); }

class HostileGameKeys : public ::testing::TestWithParam<AnsweringKey> {};

TEST_P(HostileGameKeys, TheAnsweringKeyIsNoHotKeyForTheNextScreen)
{
    if (!GetParam().saveError && !HaveTitle())
        GTEST_SKIP() << "no intro.dat to ship";
    ScratchDir dir;
    std::string key = GetParam().name;
    std::string script = "wait 3000\n";
    if (GetParam().saveError) {
        fs::create_directory(dir / "mouse.dat");  // no save can succeed
        script += "key Escape tap\nwait 500\nmove 310 20\nkey A tap\nwait 500\nsnap box.png\n";
    }
    script += "key " + key + " down\nwait 600\nsnap held.png\nkey " + key +
              " up\nwait 600\nsnap after.png\n"
              "key S tap\nwait 800\nsnap fresh.png\n";
    RunResult run = RunScript(dir, script, {.seconds = 60});
    ASSERT_EQ(run.status, 0) << run.err;
    if (GetParam().saveError) {
        EXPECT_TRUE(ShowsSaveError(LoadSnapshot(dir / "box.png")));
    }
    for (const char *name : {"held.png", "after.png"}) {
        ASSERT_TRUE(fs::exists(dir / name)) << key << " ended the program";
        Snapshot snap = LoadSnapshot(dir / name);
        EXPECT_TRUE(OnMainMenu(snap)) << name << ": " << key << " acted on the menu";
        EXPECT_FALSE(ShowsSaveError(snap)) << name << ": " << key << " saved again";
    }
    EXPECT_TRUE(OnGameScreen(LoadSnapshot(dir / "fresh.png"))) << "a fresh S starts a game";
}

INSTANTIATE_TEST_SUITE_P(Keys, HostileGameKeys,
                         ::testing::Values(AnsweringKey{"E", false}, AnsweringKey{"S", false},
                                           AnsweringKey{"A", true}, AnsweringKey{"E", true}),
                         [](const ::testing::TestParamInfo<AnsweringKey> &p) {
                             return std::string(p.param.saveError ? "ErrorBox" : "Title") + p.param.name;
                         });

// A quit that ends a fatal error's wait keeps the fatal status.
TEST(HostileGame, QuitDuringAFatalWaitStillFails)
{
    {
        Install game;  // no sphere.dat: its message, then 2 s
        RunResult run = game.Script("wait 100\n");
        EXPECT_EQ(run.status, 1) << "the script ended in the sphere message's wait";
    }
    {
        Install game;
        game.Ship("sphere.dat");
        RunResult run = game.Script("wait 100\n", {.seed = 1, .args = {"--no-mouse"}});
        EXPECT_EQ(run.status, 1) << "the script ended in the no-mouse message's wait";
    }
    {
        // Real time and a signal: headless with no script waits for it.
        Install game;
        game.Ship("sphere.dat");
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid =
            Start({.dir = game.run, .args = {"--headless", "--no-mouse"}, .binary = game.binary, .outFd = out[1]});
        close(out[1]);
        // The message comes just before the wait.
        std::string said;
        char chunk[256];
        for (ssize_t n; said.find("No mouse found.") == std::string::npos && (n = read(out[0], chunk, sizeof chunk)) > 0;)
            said.append(chunk, size_t(n));
        close(out[0]);
        ASSERT_NE(said.find("No mouse found."), std::string::npos) << said;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto sent = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "SIGTERM in the no-mouse message's wait";
        // Promptly, not after the rest of the 2-second wait (generously, for a loaded machine).
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1200));
    }
}

TEST(HostileGame, ScriptsThatAreNoPlainFilesAreRefusedWithStatus2)
{
    ScratchDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    for (const char *script : {"folder", "fifo"}) {
        RunResult run = RunGame({.dir = dir.path, .args = {"--headless", "--script", script}, .seconds = 20});
        EXPECT_EQ(run.status, 2) << script;
        EXPECT_NE(run.err.find(std::string("script ") + script + ": "), std::string::npos) << run.err;
        EXPECT_LT(run.seconds, 10) << script;
    }
}

// The real map padded with blanks is still the real map up to 4 MiB; one
// byte more and it is refused before it is read, like a missing one.
TEST(HostileGame, DataFilesAboveFourMebibytesAreRefusedUnread)
{
    std::string sphere = ReadFile(fs::path(PIMBLY_SOURCE_DIR) / "data" / "sphere.dat");
    ASSERT_LT(sphere.size(), size_t(MiB));
    struct Case {
        size_t size;
        int status;
    } cases[] = {{size_t(4 * MiB), 0}, {size_t(4 * MiB) + 1, 1}};
    for (const Case &c : cases) {
        Install game;
        std::string padded = sphere + std::string(c.size - sphere.size(), ' ');
        WriteFile(game.data / "sphere.dat", padded);
        RunResult run = game.Script("wait 3000\nsnap shot.png\n");
        EXPECT_EQ(run.status, c.status) << c.size << " bytes";
        if (c.status == 0) {
            EXPECT_TRUE(OnMainMenu(LoadSnapshot(game.run / "shot.png")));
        } else {
            EXPECT_TRUE(HasText(LoadSnapshot(game.run / "shot.png"), 32, 50, "File \"sphere.dat\" missing. ",
                                8, 2 * 64 + 63));
            EXPECT_NE(run.err.find("sphere.dat refused: larger than 4 MiB"), std::string::npos) << run.err;
        }
    }
    // A sparse gigabyte: refused at once, not read into memory.
    Install game;
    game.Ship("sphere.dat");
    WriteFile(game.data / "intro.dat", "");
    ASSERT_EQ(truncate((game.data / "intro.dat").c_str(), 1L << 30), 0);
    RunResult run = game.Script("wait 300\nsnap menu.png\n", {.seed = 1, .seconds = 60});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(OnMainMenu(LoadSnapshot(game.run / "menu.png"))) << "no title: straight to the menu";
    EXPECT_LT(run.seconds, 20);
}

// An installed copy reads its data from its own data directory, never from
// the current directory (files of those names there may be another
// program's); a copy with data/ beside it reads the current directory's
// first, as ever.
TEST(HostileGame, AnInstalledCopyKeepsAwayFromTheCurrentDirectorysDataFiles)
{
    struct Case {
        const char *name;
        fs::path dataDir;  // under the root, beside bin/
        int status;
    } cases[] = {
        {"installed", fs::path("share") / "pimbly", 0},
        {"installed, Debian's games layout", fs::path("share") / "games" / "pimbly", 0},
        {"run from its own folder", fs::path("bin") / "data", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir root;
        fs::path run = root / "run", data = root / c.dataDir;
        fs::create_directories(root / "bin");
        fs::create_directories(data);
        fs::create_directories(run);
        fs::copy_file(GameBinary(), root / "bin" / "pimbly");
        fs::copy_file(fs::path(PIMBLY_SOURCE_DIR) / "data" / "sphere.dat", data / "sphere.dat");
        WriteFile(run / "sphere.dat", "1 2 3\n");  // someone else's
        WriteFile(run / "intro.dat", "1 2 3\n");
        WriteFile(run / "script.txt", "wait 300\nsnap menu.png\n");
        RunResult r = RunGame({.dir = run, .args = {"--script", "script.txt"}, .binary = (root / "bin" / "pimbly").string(),
                               .seconds = 60});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(OnMainMenu(LoadSnapshot(run / "menu.png"))) << "no title: straight to the menu";
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find("pimbly: sphere.dat refused: too short"), std::string::npos) << r.err;
        }
    }
}

TEST(HostileGame, FadeScreenWithoutABufferDoesNothing)
{
    ASSERT_EQ(VBufferPage, nullptr);
    std::memset(I_Screen, 77, SCREENBYTES);
    SetVideoPage(0);
    FadeScreen();
    SetVideoPage(1);
    FadeScreen();
    EXPECT_EQ(I_Screen[0], 77);
    EXPECT_EQ(I_Screen[SCREENBYTES - 1], 77);
}

}  // namespace
