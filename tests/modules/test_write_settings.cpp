// test_write_settings.cpp — writing the two settings files (whole or not at
// all, failures reported) and the game-over rating.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board.h"
#include "menu.h"
#include "mouse.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

using support::ReadFile;
using support::WriteFile;

// Runs each test in a fresh directory, as the game writes beside itself.
class WriteSettingsTest : public SettingsDirTest {};

TEST_F(WriteSettingsTest, WritesOneLineEachAndReplacesOldFiles)
{
    WriteFile("mouse.dat", "1 2 and a long tail that must go\n");
    WriteFile("game.dat.tmp", "left over from a crash");
    EXPECT_EQ(WriteSettings(), 1);
    EXPECT_EQ(ReadFile("mouse.dat"), "49 50\n");
    EXPECT_EQ(ReadFile("game.dat"), "4 7\n");
    // Someone else's file is neither used nor removed.
    EXPECT_EQ(ReadFile("game.dat.tmp"), "left over from a crash");
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "game.dat.tmp", "mouse.dat"}));

    // What was written reads back as the same settings.
    int first = 0, second = 0;
    EXPECT_EQ(ScanTwoNumbers("mouse.dat", &first, &second), 2);
    EXPECT_EQ(first, 49);
    EXPECT_EQ(second, 50);
}

// As the player, not as root (whom no mode stops): root drops to "nobody"
// in a child; returns WriteSettings' result.
int WriteSettingsAsPlayer(const fs::path &dir)
{
    if (geteuid() != 0)
        return WriteSettings();
    fs::permissions(dir, fs::perms::all);  // the directory stays writable to the player
    return support::InChild([] {
        support::BecomePlayer();
        _exit(WriteSettings());
    });
}

TEST_F(WriteSettingsTest, ReadOnlyFileIsAFailureAndStaysAsItWas)
{
    WriteFile("mouse.dat", "60 60\n");
    WriteFile("game.dat", "3 3\n");
    fs::permissions("mouse.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(WriteSettingsAsPlayer(dir), 0);
    EXPECT_EQ(ReadFile("mouse.dat"), "60 60\n");
    EXPECT_EQ(ReadFile("game.dat"), "3 3\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "mouse.dat"}));
}

TEST_F(WriteSettingsTest, ReplacedFileKeepsItsMode)
{
    WriteFile("game.dat", "3 3\n");
    fs::permissions("game.dat", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(WriteSettings(), 1);
    EXPECT_EQ(ReadFile("game.dat"), "4 7\n");
    EXPECT_EQ(fs::status("game.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WriteSettingsTest, NoMouseFileMeansNeitherFileChanges)
{
    fs::create_directory("mouse.dat");
    WriteFile("game.dat", "3 3\n");
    EXPECT_EQ(WriteSettings(), 0);
    EXPECT_TRUE(fs::is_directory("mouse.dat"));
    EXPECT_EQ(ReadFile("game.dat"), "3 3\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "mouse.dat"}));
}

TEST_F(WriteSettingsTest, NoGameFileKeepsTheOldGameFileAndTheNewMouseFile)
{
    fs::create_directory("game.dat");
    EXPECT_EQ(WriteSettings(), 0);
    EXPECT_EQ(ReadFile("mouse.dat"), "49 50\n");
    EXPECT_TRUE(fs::is_directory("game.dat"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "mouse.dat"}));
}

// A full device is no settings file: saving to it is refused, and one
// left at the old temporary name is not written through.
TEST_F(WriteSettingsTest, FullDeviceIsRefusedAndNotWrittenThrough)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    WriteFile("mouse.dat", "60 60\n");
    fs::create_symlink("/dev/full", "mouse.dat.tmp");
    fs::create_symlink("/dev/full", "game.dat");
    EXPECT_EQ(WriteSettings(), 0);
    EXPECT_EQ(ReadFile("mouse.dat"), "49 50\n");
    EXPECT_TRUE(fs::is_symlink("game.dat"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.dat", "mouse.dat", "mouse.dat.tmp"}));
}

struct RatingCase {
    unsigned moves, steps, retries;
    int rating;
};

TEST(GameRatingTest, ComparesMovesWithSteps)
{
    const RatingCase cases[] = {
        {5, 5, 1, 1},    {5, 5, 0, 2},    {3, 3, 4, 1},    {3, 3, 0, 2},
        {6, 5, 0, 3},    {7, 5, 0, 4},    {8, 5, 0, 5},    {4, 5, 0, 3},  // fewer, after hints
        {4, 3, 0, 4},    {5, 3, 0, 5},    {18, 15, 0, 3},  {19, 15, 2, 4},
        {22, 15, 0, 4},  {23, 15, 0, 5},  {0, 3, 0, 3},    {65000, 15, 65000, 5},
    };
    for (const RatingCase &c : cases)
        EXPECT_EQ(GameRating(c.moves, c.steps, c.retries), c.rating)
            << c.moves << " moves, " << c.steps << " steps, " << c.retries << " retries";
}

}  // namespace
