// test_hostile_settings.cpp — reading and saving the settings files among traps: FIFOs, links,
// leftovers, read-only places, a full disk, a file-size limit and kills in the middle of a save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board.h"
#include "menu.h"
#include "mouse.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

using support::BecomePlayer;
using support::InChild;
using support::ReadFile;
using support::WriteFile;

// Fixture for the saving and reading tests. They name files relative to the working directory,
// which is `dir`, and they take what a save writes from the settings globals: where a test leaves
// those alone, mouse.dat must read "49 50" and game.dat "4 7".
class HostileSettings : public SettingsDirTest {
protected:
    // WriteSettings in a child, so that a hang fails the test instead of stopping it.
    int SaveInChild(bool asPlayer = false)
    {
        // The child hands back WriteSettings' own result as its exit status, so callers see 1 for
        // saved, 0 for a failure and -1 when the child hung or was killed. _exit skips the exit
        // handlers and buffers copied from the test process.
        return InChild([&] {
            // The switch of user happens in the child alone, so the test itself keeps the rights
            // to change modes and clean up. It has to come before the save, since root is not held
            // back by permission bits.
            if (asPlayer)
                BecomePlayer();
            _exit(WriteSettings());
        });
    }
};

// ---- Reading -----------------------------------------------------------------

TEST_F(HostileSettings, NoPlainFileIsReadAndNoneMakesTheReaderWait)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    fs::create_directory("folder");
    fs::create_symlink("fifo", "link-to-fifo");
    const char *const traps[] = {"fifo", "folder", "link-to-fifo", "/dev/null", "/dev/zero"};
    for (const char *trap : traps) {
        // Opening a FIFO that nobody writes blocks for good and /dev/zero never ends, so each read
        // gets a child that can be given up on.
        int status = InChild([&] {
            // 11 and 12 are marks: with a result of -2 they must come back unchanged, which shows
            // a refused file does not touch the caller's values.
            int first = 11, second = 12;
            int read = ScanTwoNumbers(trap, &first, &second);
            _exit(read == -2 && first == 11 && second == 12 ? 0 : 1);
        });
        EXPECT_EQ(status, 0) << trap << ": -1 means it hung";
        // ReadGameSettings changes only the child's copy of the globals, so what one trap does to
        // them cannot hide a failure at the next.
        status = InChild([&] {
            ReadGameSettings(trap);
            _exit(boardsize == 3 && steps == 3 ? 0 : 1);
        });
        EXPECT_EQ(status, 0) << trap << ": the built-in 3 and 3, or -1 for a hang";
    }
    // A link to a plain file is read like the file.
    WriteFile("real", "5 9\n");
    fs::create_symlink("real", "game.dat");
    // This one runs in the test process, because the expectations below look at the globals it
    // sets.
    ReadGameSettings("game.dat");
    EXPECT_EQ(boardsize, 5);
    EXPECT_EQ(steps, 9);
}

// ---- Saving among traps ----------------------------------------------------------

TEST_F(HostileSettings, TrapsAtTheOldTemporaryNamesAreLeftAlone)
{
    // The link at mouse.dat.tmp leads here. A save that opened that fixed name for writing would
    // overwrite this file, and one that opened the FIFO at game.dat.tmp would wait for a reader.
    WriteFile("victim", "do not touch\n");
    ASSERT_EQ(mkfifo("game.dat.tmp", 0644), 0);
    fs::create_symlink(dir / "victim", "mouse.dat.tmp");
    WriteFile("game.dat", "3 3\n");
    EXPECT_EQ(SaveInChild(), 1) << "-1 means the save hung";
    EXPECT_EQ(ReadFile("mouse.dat"), "49 50\n");
    EXPECT_EQ(ReadFile("game.dat"), "4 7\n");
    EXPECT_EQ(ReadFile("victim"), "do not touch\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status("game.dat.tmp")));
    EXPECT_TRUE(fs::is_symlink("mouse.dat.tmp"));
    // The exact listing also shows that the save left no temporary file of its own.
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "game.dat.tmp", "mouse.dat", "mouse.dat.tmp",
                                                 "victim"}));
}

TEST_F(HostileSettings, SettingsFilesThatAreNoPlainFilesAreRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo("game.dat", 0644), 0);
    EXPECT_EQ(SaveInChild(), 0) << "-1 means the save hung";
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status("game.dat")));
    // The two files are saved independently: the status is 0 because game.dat was refused, yet
    // mouse.dat has its new content.
    EXPECT_EQ(ReadFile("mouse.dat"), "49 50\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "mouse.dat"}));
}

TEST_F(HostileSettings, LinkedSettingsFilesAreWrittenThroughTheirLinks)
{
    fs::create_directories("real/deeper");
    fs::create_directory("elsewhere");
    WriteFile("real/deeper/game.dat", "3 3\n");
    // Mode 0600 differs from the 0644 a new file gets under the usual umask, so the check after
    // the save can tell a kept mode from a fresh one.
    fs::permissions("real/deeper/game.dat", fs::perms::owner_read | fs::perms::owner_write);
    // A relative target counts from the link's own directory: game.dat leads to real/game.dat, and
    // "deeper/game.dat" there means real/deeper/game.dat.
    fs::create_symlink("deeper/game.dat", "real/game.dat");  // a chain of two, relative
    fs::create_symlink("real/game.dat", "game.dat");
    // The target is missing but its directory exists, so the save must create the file there and
    // leave the link a link.
    fs::create_symlink(dir / "elsewhere" / "mouse.dat", "mouse.dat");  // dangling, absolute
    EXPECT_EQ(SaveInChild(), 1);
    EXPECT_TRUE(fs::is_symlink("game.dat"));
    EXPECT_TRUE(fs::is_symlink("mouse.dat"));
    EXPECT_EQ(ReadFile("real/deeper/game.dat"), "4 7\n");
    EXPECT_EQ(ReadFile("elsewhere/mouse.dat"), "49 50\n");
    EXPECT_EQ(fs::status("real/deeper/game.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing may stay behind beside the targets, in the directories the links lead to.
    EXPECT_EQ(Names("real/deeper"), (std::vector<std::string>{"game.dat"}));
    EXPECT_EQ(Names("elsewhere"), (std::vector<std::string>{"mouse.dat"}));

    // A loop of links is no file to save into.
    fs::remove("game.dat");
    fs::create_symlink("loop-b", "game.dat");
    fs::create_symlink("game.dat", "loop-b");
    EXPECT_EQ(SaveInChild(), 0);
}

TEST_F(HostileSettings, NewFilesTakeTheUsualModeUnderTheUmask)
{
    // The expected modes are 0666 without the umask's bits: 022 leaves 0644 and 077 leaves 0600.
    struct Case {
        mode_t umask;
        fs::perms expected;
    } cases[] = {
        {022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
        {077, fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const Case &c : cases) {
        // Both files must be gone first: a file that exists keeps its mode over a save, and the
        // umask would then play no part.
        fs::remove("game.dat");
        fs::remove("mouse.dat");
        EXPECT_EQ(InChild([&] {
                      // The umask belongs to the process, so setting it in the child keeps it from
                      // the next case and the other tests.
                      umask(c.umask);
                      _exit(WriteSettings());
                  }),
                  1);
        // A failure prints the mask in decimal: 022 shows as 18 and 077 as 63.
        EXPECT_EQ(fs::status("game.dat").permissions() & fs::perms::all, c.expected) << c.umask;
        EXPECT_EQ(fs::status("mouse.dat").permissions() & fs::perms::all, c.expected) << c.umask;
    }
}

// ---- Read-only places, as the player ---------------------------------------------------

TEST_F(HostileSettings, ReadOnlyDirectoryWithWritableFilesIsWrittenInPlace)
{
    WriteFile("mouse.dat", "60 60\n");
    // Longer than the new "4 7" line on purpose: writing in place without cutting the file would
    // leave the old tail behind it.
    WriteFile("game.dat", "3 3 and more than the new line\n");
    // Files made by root would not be writable for the child once it has become the player.
    // Without root the files already belong to the user running the test.
    if (geteuid() == 0) {
        ASSERT_EQ(chown("mouse.dat", 65534, 65534), 0);
        ASSERT_EQ(chown("game.dat", 65534, 65534), 0);
    }
    // Without write permission on the directory no file can be created or renamed in it, so a
    // temporary file is out and only opening the existing files can work.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(SaveInChild(true), 1);
    EXPECT_EQ(ReadFile("mouse.dat"), "49 50\n");
    EXPECT_EQ(ReadFile("game.dat"), "4 7\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "mouse.dat"}));
}

TEST_F(HostileSettings, ReadOnlyDirectoryAndFilesIsAFailureAndNothingChanges)
{
    WriteFile("mouse.dat", "60 60\n");
    WriteFile("game.dat", "3 3\n");
    fs::permissions("mouse.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions("game.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(SaveInChild(true), 0);
    EXPECT_EQ(ReadFile("mouse.dat"), "60 60\n");
    EXPECT_EQ(ReadFile("game.dat"), "3 3\n");
    // Where nothing is there yet, nothing can be written either.
    fs::permissions(dir, fs::perms::all);
    // Removing needs write permission on the directory, not on the files, so it is opened for this
    // and closed again before the save.
    fs::remove("mouse.dat");
    fs::remove("game.dat");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(SaveInChild(true), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// ---- No room -------------------------------------------------------------------------

// A file-size limit: the write fails instead of the signal killing the game.
TEST_F(HostileSettings, FileSizeLimitIsAFailureNotADeath)
{
    WriteFile("mouse.dat", "60 60\n");
    WriteFile("game.dat", "3 3\n");
    int status = InChild([] {
        PlatformOptions options;
        options.headless = true;
        // Must come before the limit: by default a write past RLIMIT_FSIZE raises SIGXFSZ, which
        // kills the process. Status 98 keeps a failed start apart from the save's 0 or 1.
        if (I_Init(options) != 0)
            _exit(98);
        // With a limit of 0 not one byte can be added to a regular file. It is set in the child so
        // that the test process can still write.
        rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        _exit(WriteSettings());
    });
    EXPECT_EQ(status, 0) << "-1 means SIGXFSZ killed it";
    EXPECT_EQ(ReadFile("mouse.dat"), "60 60\n");
    EXPECT_EQ(ReadFile("game.dat"), "3 3\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "mouse.dat"}));
}

// A really full file system: a small tmpfs filled to the last byte.
TEST_F(HostileSettings, FullDiskIsAFailureAndTheOldFilesStay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    fs::create_directory("small");
    if (mount("pimbly-test", "small", "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        ~Unmount() { umount2("small", MNT_DETACH); }
    } unmount;
    fs::current_path("small");
    WriteFile("mouse.dat", "60 60\n");
    WriteFile("game.dat", "3 3\n");
    {
        int fd = open("filler", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        char block[4096] = {};
        // Whole blocks first, then single bytes for whatever room is left, so that not even a
        // short settings file fits.
        while (write(fd, block, sizeof block) > 0) {
        }
        while (write(fd, block, 1) > 0) {
        }
        // Checked before any other call can change errno; it proves the loops stopped for lack of
        // room and not for another error.
        ASSERT_EQ(errno, ENOSPC);
        close(fd);
    }
    EXPECT_EQ(SaveInChild(), 0);
    EXPECT_EQ(ReadFile("mouse.dat"), "60 60\n");
    EXPECT_EQ(ReadFile("game.dat"), "3 3\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"filler", "game.dat", "mouse.dat"}));
    // With room again, the same save goes through.
    fs::remove("filler");
    EXPECT_EQ(SaveInChild(), 1);
    EXPECT_EQ(ReadFile("mouse.dat"), "49 50\n");
    // "small" is relative to `dir`, so the working directory must be back there before `unmount`
    // is destroyed.
    fs::current_path(dir);
}

// ---- Kills in the middle of saving ------------------------------------------------------

// Each save writes version v as "v v" and "v v+1": a file that does not
// read so is torn. Kills land at random moments of a save loop.
TEST_F(HostileSettings, KillsDuringRepeatedSavesLeaveOneCompleteVersionEach)
{
    // A kill can land before the first save has finished, so the starting files already have the
    // form the checks demand.
    WriteFile("mouse.dat", "0 0\n");
    WriteFile("game.dat", "0 1\n");
    const std::regex line("(\\d+) (\\d+)\n");
    // A fixed seed repeats the same delays; where each kill lands still depends on scheduling.
    std::mt19937 random(20261222);
    int kills = 0;
    for (int round = 0; round < 220; ++round) {
        pid_t pid = fork();
        if (pid == 0) {
            // The loop has no end, so the child leaves it only by being killed and never runs on
            // into the test's own code. Each round starts at its own number, round 3 at 3000.
            for (int v = round * 1000;; ++v) {
                mousexspeed = mouseyspeed = v;
                // Both are cut to 16 bits: v = 66000 is saved as "464 465", and v = 65535 as
                // "65535 0".
                boardsize = uint16_t(v), steps = uint16_t(v + 1);
                WriteSettings();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        kills += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        std::smatch m;
        // The submatches in `m` point into these strings, so they must outlive the checks. The
        // files are compared each with itself, not with one another: a kill between the two writes
        // may leave them at different versions.
        std::string mouse = ReadFile("mouse.dat"), game = ReadFile("game.dat");
        ASSERT_TRUE(std::regex_match(mouse, m, line)) << "mouse.dat torn: '" << mouse << "'";
        ASSERT_EQ(m[1], m[2]) << mouse;
        ASSERT_TRUE(std::regex_match(game, m, line)) << "game.dat torn: '" << game << "'";
        // The modulo follows the 16-bit wrap, so that "65535 0" counts as whole.
        ASSERT_EQ((std::stoul(m[1]) + 1) % 65536, std::stoul(m[2])) << game;
    }
    EXPECT_GE(kills, 200);
    // What a kill leaves behind is only our own temporary files, and they
    // stand in the way of no later save.
    for (const std::string &name : Names()) {
        if (name == "game.dat" || name == "mouse.dat")
            continue;
        EXPECT_TRUE(std::regex_match(name, std::regex("(game|mouse)\\.dat\\.[a-z0-9]{6}"))) << name;
    }
    mousexspeed = mouseyspeed = 7;
    EXPECT_EQ(SaveInChild(), 1);
    EXPECT_EQ(ReadFile("mouse.dat"), "7 7\n");
}

// ---- Signals --------------------------------------------------------------------

// A quit signal cuts short a call the program is blocked in (here the
// open of a FIFO nobody writes), and the next pump ends the program.
TEST_F(HostileSettings, QuitSignalEndsAProgramBlockedInACall)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    for (int sig : {SIGTERM, SIGINT}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // If the quit signal does not end the child, SIGALRM does after 20 seconds, and
            // waitpid below cannot wait forever.
            alarm(20);
            PlatformOptions options;
            options.headless = true;
            if (I_Init(options) != 0)
                _exit(98);
            // Tells the parent that I_Init is done. A signal sent earlier could meet the default
            // action and kill the child.
            if (write(ready[1], "!", 1) != 1)
                _exit(95);
            // Blocks until the signal interrupts it and should then return -1. Status 97 means the
            // FIFO was opened after all, 96 that I_Pump returned instead of ending the program.
            int fd = open("fifo", O_RDONLY);
            if (fd >= 0)
                _exit(97);
            I_Pump();
            _exit(96);
        }
        char byte;
        // With the parent's write end closed, a child that dies early gives the read below an end
        // of file instead of a wait without end.
        close(ready[1]);
        ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the handlers are in, the open is next
        close(ready[0]);
        // The child cannot report that it is already blocked, so this leaves it time to reach the
        // open. A signal handled before that would interrupt nothing, and the open would block
        // until the alarm.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << ": still blocked when the alarm came";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig;
    }
}

}  // namespace
