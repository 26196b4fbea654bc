// test_main_menu.cpp — the real game's main menu headless: board size and
// steps with their bounds, number entry, saving the settings and reading
// them back, and saving where the files cannot be written.
#include <sys/stat.h>

#include "solutions.h"
#include "support/support.h"

using namespace support;

namespace {

// Past the title screen, with the pointer on the empty row of the panel.
const char *const PAST_TITLE = "wait 300\nkey Escape tap\nwait 500\nmove 310 20\nwait 100\n";
// The snapshot comes five seconds after the click, so its file can exist only if the program
// outlived "Exit"; the tests take its absence as proof of the exit. It has to stay last in a
// script, since nothing after it would run.
const char *const EXIT_AND_MARK = "click 208 175\n"  // "Exit"
                                  "wait 5000\nsnap still-running.png\n";

// The step range is passed in by the caller, not worked out from the size, so a wrong bound in the
// game cannot be copied here. Each check is an EXPECT, so one bad snapshot reports every value
// that differs.
void ExpectMenuValues(const Snapshot &snap, int xspeed, int yspeed, int size, int steps, int minsteps,
                      int maxsteps)
{
    EXPECT_TRUE(HasText(snap, 223, 53, std::to_string(xspeed), 5, WHITE)) << "horizontal speed";
    EXPECT_TRUE(HasText(snap, 223, 83, std::to_string(yspeed), 5, WHITE)) << "vertical speed";
    EXPECT_TRUE(HasText(snap, 223, 113, std::to_string(size), 5, WHITE)) << "board size";
    EXPECT_TRUE(HasText(snap, 223, 143, std::to_string(steps), 5, WHITE)) << "puzzle steps";
    // The brackets and dash are one string, and the two bounds are drawn into its gaps, so the
    // three are looked for together.
    EXPECT_TRUE(HasTexts(snap, {{275, 128, "(  -   )"},
                                {278, 128, std::to_string(minsteps)},
                                {292, 128, std::to_string(maxsteps)}}))
        << "step range";
}

// Faces of the right width: each covers most of its cell, and the strip
// right of the last column stays black.
void ExpectFaceSize(const Snapshot &snap, int size)
{
    int w = CellWidth(size);
    for (int cy = 0; cy < size; ++cy)
        for (int cx = 0; cx < size; ++cx) {
            // Counts the pixels that are not black. Multiplying before dividing keeps the
            // threshold exact enough in integers: a cell 40 wide would need more than 1600 * 6 /
            // 10 = 960.
            int area = 0;
            for (int y = cy * w; y < cy * w + w; ++y)
                for (int x = cx * w; x < cx * w + w; ++x)
                    area += snap.At(x, y) != 0;
            EXPECT_GT(area, w * w * 6 / 10) << "cell " << cx << "," << cy << " of size " << size;
        }
    // Has nothing to check when the columns fill all 200 pixels. The ASSERT leaves this helper at
    // the first stray pixel instead of reporting thousands, but the calling test goes on.
    for (int x = size * w; x < 200; ++x)
        for (int y = 0; y < 200; ++y)
            ASSERT_EQ(snap.At(x, y), 0) << x << "," << y;
}

// The pause after each click keeps repeated clicks on one button apart. Callers add a longer wait
// before a snapshot.
std::string Clicks(int x, int y, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 100\n";
    return s;
}

TEST(GameMenu, SizeAndStepsKeepToTheirBoundsAndSaveReadsBack)
{
    ScratchDir dir;
    // Starts at the largest size with its most steps. There is no mouse.dat, so both speeds begin
    // at 50; game.dat being here is also what makes the save land in this directory.
    WriteFile(dir / "game.dat", "5 15\n");
    // One session: each snapshot depends on all the clicks before it, so a step added or removed
    // shifts every later expectation.
    std::string script = std::string(PAST_TITLE) + "snap m0.png\n" +
                         Clicks(208, 115, 1) + "wait 300\nsnap m1.png\n" +   // size - : 4, steps 7
                         Clicks(208, 115, 1) + "wait 300\nsnap m2.png\n" +   // size - : 3
                         Clicks(208, 115, 1) + Clicks(258, 145, 1) +         // at 3 and at 7
                         "wait 300\nsnap m3.png\n" +
                         Clicks(208, 145, 5) + "wait 300\nsnap m4.png\n" +   // steps down to 3
                         Clicks(258, 115, 1) + "wait 300\nsnap m5.png\n" +   // size 4 lifts steps
                         Clicks(258, 115, 2) + Clicks(258, 145, 20) +        // 5 and 15, then
                         Clicks(258, 115, 1) + "wait 300\nsnap m6.png\n" +   // "+" at 5
                         Clicks(208, 55, 1) +                                // mouse hor. - : 49
                         "key B tap\nkey 6 tap\nkey 4 tap\nkey Enter tap\n"  // 6 refused
                         "wait 300\nsnap m7.png\n"
                         "click 208 160\n"  // "Save Settings"
                         "wait 500\nsnap saved.png\n" +
                         EXIT_AND_MARK;
    RunResult run = RunScript(dir, script);
    // Without a clean run the snapshots may not exist, so there is no point in going on.
    ASSERT_EQ(run.status, 0) << run.err;

    Snapshot snap = LoadSnapshot(dir / "m0.png");
    ExpectMenuValues(snap, 50, 50, 5, 15, 6, 15);
    EXPECT_TRUE(HasTexts(snap, {{265, 98, "( -  )"}, {268, 98, "3"}, {277, 98, "5"}})) << "size range";
    ExpectFaceSize(snap, 5);

    snap = LoadSnapshot(dir / "m1.png");
    // 15 steps are too many for size 4, so they drop to its upper bound, 7.
    ExpectMenuValues(snap, 50, 50, 4, 7, 4, 7);
    ExpectFaceSize(snap, 4);
    snap = LoadSnapshot(dir / "m2.png");
    ExpectMenuValues(snap, 50, 50, 3, 7, 3, 7);
    ExpectFaceSize(snap, 3);
    // "-" at size 3 and "+" at 7 steps both change nothing.
    ExpectMenuValues(LoadSnapshot(dir / "m3.png"), 50, 50, 3, 7, 3, 7);
    // Five clicks down from 7 would reach 2; the count stops at 3.
    ExpectMenuValues(LoadSnapshot(dir / "m4.png"), 50, 50, 3, 3, 3, 7);
    // Size 4 needs at least 4 steps, so the 3 is raised.
    ExpectMenuValues(LoadSnapshot(dir / "m5.png"), 50, 50, 4, 4, 4, 7);
    // Going to size 5 lifts the steps from 4 to 6, nine of the twenty clicks bring them to 15 and
    // the rest do nothing, as does another "+" on the size.
    ExpectMenuValues(LoadSnapshot(dir / "m6.png"), 50, 50, 5, 15, 6, 15);
    snap = LoadSnapshot(dir / "m7.png");
    // The refused 6 leaves the editor open for the 4, and the smaller size cuts the steps from 15
    // to 7 again.
    ExpectMenuValues(snap, 49, 50, 4, 7, 4, 7);
    ExpectFaceSize(snap, 4);
    EXPECT_FALSE(HasText(LoadSnapshot(dir / "saved.png"), 105, 90, "Saving Settings To Disk."))
        << "the menu redraws over the notice";

    EXPECT_FALSE(fs::exists(dir / "still-running.png")) << "\"Exit\" ends the program";
    EXPECT_EQ(ReadFile(dir / "mouse.dat"), "49 50\n");
    EXPECT_EQ(ReadFile(dir / "game.dat"), "4 7\n");
    // rfind with position 0 matches only at the start of a name. The dot at the end of each prefix
    // keeps the settings files themselves from matching.
    for (const auto &entry : fs::directory_iterator(dir.path)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("mouse.dat.", 0) != 0 && name.rfind("game.dat.", 0) != 0)
            << "a temporary file stayed: " << name;
    }

    // The next start reads them back.
    run = RunScript(dir, std::string(PAST_TITLE) + "snap again.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // This script changes no setting, so these values can only have come from the files.
    ExpectMenuValues(LoadSnapshot(dir / "again.png"), 49, 50, 4, 7, 4, 7);
}

// Where the pointer's picture is: its outline and fill, hot spot five
// pixels in from the left of the top row.
std::vector<std::pair<int, int>> FindPointer(const Snapshot &snap)
{
    static const unsigned outline[8] = {0x0DB0, 0x1248, 0x7004, 0x9004, 0x8004, 0x4004, 0x2008, 0x1FF0};
    static const unsigned fill[8] = {0x0000, 0x0DB0, 0x0FF8, 0x6FF8, 0x7FF8, 0x3FF8, 0x1FF0, 0x0000};
    std::vector<std::pair<int, int>> found;
    // The limits keep the whole 16 by 8 picture on the screen: the last x is 309, which reads
    // columns 304 to 319. A pointer cut off by an edge is therefore not found.
    for (int y = 0; y + 8 <= 200; ++y)
        for (int x = 5; x + 11 <= 320; ++x) {
            bool match = true;
            for (int i = 0; i < 8 && match; ++i)
                for (int j = 0; j < 16 && match; ++j) {
                    uint8_t v = snap.At(x - 5 + j, y + i);
                    // The highest bit is the leftmost pixel, so j = 0 tests bit 15. Pixels in
                    // neither mask are skipped, because the background shows through there.
                    if (outline[i] >> (15 - j) & 1u)
                        match = v == 3 * 64;
                    else if (fill[i] >> (15 - j) & 1u)
                        match = v == WHITE;
                }
            // Every match is kept, so comparing with a list of one place also proves that no
            // second pointer was left on the screen.
            if (match)
                found.push_back({x, y});
        }
    return found;
}

TEST(GameMenu, AfterHelpThePointerIsBackInThePanel)
{
    ScratchDir dir;
    RunResult run = RunScript(dir, std::string(PAST_TITLE) +
                                       "key H tap\nwait 1000\n"
                                       "move 50 100\nwait 200\nsnap help.png\n"  // help lets it go
                                       "key D tap\nwait 1000\nsnap back.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    using Places = std::vector<std::pair<int, int>>;
    EXPECT_EQ(FindPointer(LoadSnapshot(dir / "help.png")), (Places{{50, 100}}));
    Snapshot back = LoadSnapshot(dir / "back.png");
    EXPECT_TRUE(HasText(back, 208, 8, "Start", 5, BLACK, RED));
    // Only x is brought back into the panel, from 50 to 260; y stays at 100.
    EXPECT_EQ(FindPointer(back), (Places{{260, 100}}));
}

TEST(GameMenu, ExitFadesToBlackAndEndsWithSuccess)
{
    ScratchDir dir;
    RunResult run = RunScript(dir, std::string(PAST_TITLE) + "snap before.png\nclick 208 175\n"
                                                             "wait 300\nsnap fading.png\n" +
                                       "wait 5000\nsnap still-running.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    Snapshot before = LoadSnapshot(dir / "before.png"), fading = LoadSnapshot(dir / "fading.png");
    // The palette is flat with three components to a colour, so this is the first component of
    // colour 255.
    int white = 3 * 255;
    EXPECT_EQ(before.palette[size_t(white)], 255);
    EXPECT_LT(fading.palette[size_t(white)], 200) << "the palette is on its way to black";
    // Being above zero as well as below 200 shows a fade under way, not a sudden cut to black.
    EXPECT_GT(fading.palette[size_t(white)], 0);
    EXPECT_FALSE(fs::exists(dir / "still-running.png"));
}

// Saving where a file cannot be written: the error box, a key, and the old
// files as they were.
struct SaveFailure {
    const char *blocked;  // made a directory, so that even root cannot write it
    const char *mousedat, *gamedat;  // expected afterwards ("" for the directory)
    // One more than the speed the game started with: 50 when mouse.dat cannot be read, 60 from the
    // file otherwise.
    int xspeed;  // shown after one "+"
};

// GoogleTest finds this by argument type, so it must stay in the struct's namespace; without it a
// failing case would be printed as raw bytes.
void PrintTo(const SaveFailure &f, std::ostream *os) { *os << f.blocked; }

class GameSaveFailure : public ::testing::TestWithParam<SaveFailure> {};

TEST_P(GameSaveFailure, ShowsTheErrorBoxAndKeepsTheOldFiles)
{
    ScratchDir dir;
    WriteFile(dir / "mouse.dat", "60 60\n");
    WriteFile(dir / "game.dat", "4 6\n");
    // The file has to go first, since a directory cannot be made over it.
    fs::remove(dir / GetParam().blocked);
    fs::create_directory(dir / GetParam().blocked);

    std::string script = std::string(PAST_TITLE) + Clicks(258, 55, 1) +  // mouse hor. +
                         "click 208 160\nwait 500\nsnap error.png\n"
                         "key Space tap\nwait 500\nsnap after.png\n" +
                         EXIT_AND_MARK;
    RunResult run = RunScript(dir, script);
    // A failed save is no failure of the program: it still ends with status 0.
    ASSERT_EQ(run.status, 0) << run.err;

    Snapshot snap = LoadSnapshot(dir / "error.png");
    EXPECT_TRUE(HasText(snap, 80, 66, "I was unable to save the settings"));
    EXPECT_TRUE(HasText(snap, 80, 108, "c:\\pimbly) before playing again."));
    EXPECT_TRUE(HasText(snap, 100, 125, "Press any key to continue", 5, RED));
    snap = LoadSnapshot(dir / "after.png");
    EXPECT_FALSE(HasText(snap, 80, 66, "I was unable to save the settings")) << "a key closes it";
    // The blocked file cannot be read at the start either, so its settings show their defaults: 50
    // for the speed, size 3 with 3 steps.
    int yspeed = std::string(GetParam().blocked) == "mouse.dat" ? 50 : 60;
    int size = std::string(GetParam().blocked) == "game.dat" ? 3 : 4;
    // Passing the size as the lower bound works for 3 and 4 only; size 5 starts at 6 steps.
    ExpectMenuValues(snap, GetParam().xspeed, yspeed, size, size == 4 ? 6 : 3, size, 7);

    EXPECT_FALSE(fs::exists(dir / "still-running.png")) << "the menu went on working";
    for (const char *name : {"mouse.dat", "game.dat"}) {
        const char *expected = std::string(name) == "mouse.dat" ? GetParam().mousedat : GetParam().gamedat;
        // One side is a std::string, so this compares the text and not the pointers. The blocked
        // name must still be a directory, neither replaced nor removed.
        if (name == std::string(GetParam().blocked))
            EXPECT_TRUE(fs::is_directory(dir / name));
        else
            EXPECT_EQ(ReadFile(dir / name), expected) << name;
    }
}

// The files are saved independently: with game.dat blocked, mouse.dat still receives the new 61.
INSTANTIATE_TEST_SUITE_P(Blocked, GameSaveFailure,
                         ::testing::Values(SaveFailure{"mouse.dat", "", "4 6\n", 51},
                                           SaveFailure{"game.dat", "61 60\n", "", 61}),
                         [](const ::testing::TestParamInfo<SaveFailure> &param) {
                             // Test names may not contain a dot, so the file names cannot serve.
                             // The names follow the order of the values above, and a third case
                             // would need its own, as duplicates are rejected.
                             return param.index == 0 ? std::string("MouseDat") : std::string("GameDat");
                         });

TEST(GameMenu, GameScreenTypesASpeedAndSavesIt)
{
    ScratchDir dir;
    // The two digits come from the main row and the keypad, so both kinds of key are tried in the
    // editor.
    std::string script = StartGameScript() +
                         "key V tap\nkey 7 tap\nkey Keypad5 tap\nkey Enter tap\n"  // vertical 75
                         "wait 300\nclick 258 100\nwait 100\n"                      // hor. + : 51
                         "click 208 145\nwait 500\n"  // "Save Settings"
                         "move 300 70\nwait 200\nsnap game.png\n";
    RunResult run = RunScript(dir, script);
    ASSERT_EQ(run.status, 0) << run.err;
    Snapshot snap = LoadSnapshot(dir / "game.png");
    EXPECT_TRUE(HasText(snap, 223, 98, "51", 5, WHITE));
    EXPECT_TRUE(HasText(snap, 223, 128, "75", 5, WHITE));
    // Nothing beside it to keep: the settings go to the user's directory.
    EXPECT_EQ(ReadFile(dir / ".config" / "pimbly" / "mouse.dat"), "51 75\n");
    // No size or steps were chosen, so the defaults are written.
    EXPECT_EQ(ReadFile(dir / ".config" / "pimbly" / "game.dat"), "3 3\n");
}

}  // namespace
