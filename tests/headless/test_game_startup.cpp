// test_game_startup.cpp — how the real game starts, and how it refuses to:
// no title picture, no sphere map, no mouse, no display.
#include "support/support.h"

using namespace support;

namespace {

TEST(GameStartup, WithoutTheTitlePictureGoesStraightToTheMenu)
{
    // Only sphere.dat is listed, so the game has no intro.dat to show. The script sends no key, so
    // a menu after 300 ms means nothing waited for one.
    Install game({"sphere.dat"});
    RunResult run = game.Script("wait 300\nsnap menu.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    Snapshot snap = LoadSnapshot(game.run / "menu.png");
    EXPECT_TRUE(HasText(snap, 208, 8, "Start", 5, BLACK, RED)) << "the menu, with no key pressed";
    EXPECT_TRUE(HasText(snap, 245, 182, "Pimbly 1.0"));
    EXPECT_TRUE(HasText(snap, 245, 189, "(c) 2026"));
}

TEST(GameStartup, WithTheTitlePictureWaitsForAKey)
{
    if (!fs::exists(fs::path(PIMBLY_SOURCE_DIR) / "data" / "intro.dat"))
        GTEST_SKIP() << "no intro.dat to ship";
    Install game({"sphere.dat", "intro.dat"});
    RunResult run = game.Script("wait 3000\nsnap title.png\nkey Space tap\nwait 500\nsnap menu.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // The same probe is used on both pictures. Its absence after three seconds shows the title
    // still waiting, and its presence after Space proves that the probe can find the menu.
    EXPECT_FALSE(HasText(LoadSnapshot(game.run / "title.png"), 208, 8, "Start", 5, BLACK, RED));
    EXPECT_TRUE(HasText(LoadSnapshot(game.run / "menu.png"), 208, 8, "Start", 5, BLACK, RED));
}

TEST(GameStartup, WithoutTheSphereMapShowsWhyAndFails)
{
    Install game;
    // The snapshot catches the message while it is up. The long wait behind it keeps the script
    // from running out first, so the status comes from the game giving up by itself.
    RunResult run = game.Script("wait 3000\nsnap message.png\nwait 60000\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(HasText(LoadSnapshot(game.run / "message.png"), 32, 50, "File \"sphere.dat\" missing. ", 8,
                        2 * 64 + 63));
}

TEST(GameStartup, WithoutAMouseShowsTheThreeLinesAndFails)
{
    Install game({"sphere.dat"});
    RunResult run = game.Script("wait 1000\nsnap message.png\nwait 60000\n", {.seed = 1, .args = {"--no-mouse"}});
    EXPECT_EQ(run.status, 1);
    // The comparison is exact, down to the lone full stop after the line break.
    EXPECT_EQ(run.out, "No mouse found.\n.");
    Snapshot snap = LoadSnapshot(game.run / "message.png");
    EXPECT_TRUE(HasText(snap, 10, 10, "This game requires the use of a mouse. Make sure that", 5, WHITE));
    EXPECT_TRUE(HasText(snap, 10, 17, "your mouse is correctly connected and that the mouse", 5, WHITE));
    EXPECT_TRUE(HasText(snap, 10, 24, "driver is loaded before running this game.", 5, WHITE));
}

TEST(GameStartup, WithoutADisplaySaysSoAndFails)
{
    Install game({"sphere.dat"});
    // RunGame is called directly, with no script among its arguments, so the game has to open a
    // display itself.
    RunResult run = RunGame({.dir = game.run, .binary = game.binary});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "Unable to initialize VGA graphics mode.\nThis game requires VGA graphics to run.\n");
    EXPECT_GE(run.seconds, 1.9) << "the message stays for two seconds";
}

// The game itself, away from the data beside the build: it stops during
// start-up with status 1 when there is no sphere map.
TEST(FacesGame, StartsNotWithoutSphereData)
{
    Install game;
    WriteFile(game.run / "idle.txt", "wait 600000\n");  // scripted: program time, not wall time
    RunResult run = RunGame(
        {.dir = game.run, .args = {"--headless", "--script", "idle.txt"}, .binary = game.binary, .seconds = 60});
    // A status outside 0 to 127 means a crash or a kill, so it is ruled out before the exact value
    // is compared.
    ASSERT_TRUE(run.status >= 0 && run.status < 128) << "no exit of its own: " << run.status;
    EXPECT_EQ(run.status, 1) << run.err;
}

}  // namespace
