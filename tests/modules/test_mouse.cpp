// test_mouse.cpp — the mouse commands, the pointer drawn over its saved block, and the speeds from mouse.dat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphica.h"
#include "graphics.h"
#include "mouse.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

using Page = std::array<uint8_t, SCREENBYTES>;

// The pointer as the player sees it: 'o' outline, '#' fill, hot spot at column 5 of row 0.
const char *const PICTURE[8] = {
    "....oo.oo.oo....", "...o##o##o##o...", ".ooo#########o..", "o##o#########o..",
    "o############o..", ".o###########o..", "..o#########o...", "...ooooooooo....",
};
// These come to 192 and 255, both above the 50 that Background can reach, so a pointer pixel
// cannot pass for a background pixel in a page comparison.
constexpr uint8_t OUTLINE = 3 * 64, FILL = 3 * 64 + 63;  // colour 3 at intensity 0 and 100

// Values run from 1 to 50, so 0 never occurs, and stepping one column or one row always changes
// the value. A block put back one pixel off therefore shows up. Pixel (15, 15) gives 1 + 60 % 50 =
// 11.
uint8_t Background(int x, int y) { return uint8_t(1 + (x + 3 * y) % 50); }

Page BackgroundPage()
{
    Page p;
    for (int y = 0; y < SCREENHEIGHT; ++y)
        for (int x = 0; x < SCREENWIDTH; ++x)
            p[y * SCREENWIDTH + x] = Background(x, y);
    return p;
}

Page Filled(uint8_t colour)
{
    Page p;
    p.fill(colour);
    return p;
}

// The background with the pointer's hot spot at (hx, hy), cut at the screen's edges.
Page WithPointer(int hx, int hy)
{
    Page p = BackgroundPage();
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j) {
            // Picture column 5 lands on hx. With hx = 2, columns 0 to 2 fall at x = -3 to -1 and
            // are dropped; without the x tests their index would land in the row above. The top
            // edge is not tested, so hy must not be negative.
            int x = hx - 5 + j, y = hy + i;
            if (x < 0 || x >= SCREENWIDTH || y >= SCREENHEIGHT || PICTURE[i][j] == '.')
                continue;
            p[y * SCREENWIDTH + x] = PICTURE[i][j] == 'o' ? OUTLINE : FILL;
        }
    return p;
}

// Copies SCREENBYTES bytes with no check of its own, so the page must be at least that large.
void Load(uint8_t *page, const Page &p) { std::copy(p.begin(), p.end(), page); }

// Compares whole pages, naming the first pixel that differs.
::testing::AssertionResult PageIs(const uint8_t *page, const Page &expected)
{
    for (int i = 0; i < SCREENBYTES; ++i)
        if (page[i] != expected[i])
            return ::testing::AssertionFailure() << "pixel (" << i % SCREENWIDTH << ", " << i / SCREENWIDTH
                                                 << ") is " << int(page[i]) << ", expected " << int(expected[i]);
    return ::testing::AssertionSuccess();
}

// Each test gets its own temporary working directory, because mouse.dat is looked up in the
// current one. The mouse state is global and outlives a test, so it is reset at both ends.
class MouseTest : public ::testing::Test {
protected:
    void SetUp() override { Start(false); }

    // Kept apart from SetUp so that a test can tear down and start again without a mouse. A failed
    // ASSERT leaves only this function, not the test that called it.
    void Start(bool noMouse)
    {
        PlatformOptions o;
        o.headless = true;
        o.noMouse = noMouse;
        ASSERT_EQ(I_Init(o), 0);
        Mouse_ResetLayer();
        ASSERT_EQ(AllocBufSpace(), 1);
        ResetClipRect();
        SetVideoPage(0);
        Load(VScreenPage, BackgroundPage());
        Load(VBufferPage, BackgroundPage());
        oldDir = fs::current_path();
        // The process id keeps test programs running at the same time out of each other's
        // directory; the removal below clears what an earlier process with the same id may have
        // left.
        dir = fs::temp_directory_path() / ("pimbly-mouse-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        KillMouse();
    }

    void TearDown() override
    {
        KillMouse();
        usemouse = 0;
        SetVideoPage(0);
        // Leave the directory before deleting it: the next Start asks for the current path, which
        // fails once that directory is gone.
        fs::current_path(oldDir);
        fs::remove_all(dir);
    }

    int Init()
    {
        // Starts at -1, a count no mouse has, so an InitMouse that leaves it unset is noticed.
        int buttons = -1;
        int result = InitMouse(&buttons);
        lastButtons = buttons;
        return result;
    }

    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before Init reads it.
    void WriteMouseDat(const std::string &text) { std::ofstream(dir / "mouse.dat") << text; }

    fs::path oldDir, dir;
    int lastButtons = 0;
};

// ---- Start-up ---------------------------------------------------------------

TEST_F(MouseTest, InitFindsMouseCentresItAndSavesTopLeftBlock)
{
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(usemouse, 1);
    EXPECT_EQ(lastButtons, 2);
    int x, y, b;
    Mouse(3, &x, &y, &b);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    ASSERT_NE(Screen, nullptr);
    // The saved block opens with its width and height, two bytes each, high byte first; the pixels
    // follow from byte 4, row by row. The last of 16 x 16 is at 4 + 15 * 16 + 15 = 259.
    EXPECT_EQ(Screen[0] * 256 + Screen[1], 16);
    EXPECT_EQ(Screen[2] * 256 + Screen[3], 16);
    EXPECT_EQ(Screen[4 + 15 * 16 + 15], Background(15, 15));
    EXPECT_TRUE(PageIs(VScreenPage, BackgroundPage()));  // not drawn yet
}

TEST_F(MouseTest, SpeedsFromMouseDat)
{
    struct Case { const char *content; int x, y; } cases[] = {
        {nullptr, 50, 50},            // no file
        {"200 0\n", 200, 0},          // taken as is, not clamped
        {"75\n", 75, 50},
        {"word 3\n", 50, 50},
        {"", 50, 50},
        {"  -3\n\n 101 junk", -3, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(none)");
        fs::remove(dir / "mouse.dat");
        if (c.content)
            WriteMouseDat(c.content);
        // Every case must start from the defaults again: "75" expects a vertical speed of 50
        // although the case before it left 0.
        KillMouse();
        ASSERT_EQ(Init(), 1);
        EXPECT_EQ(mousexspeed, c.x);
        EXPECT_EQ(mouseyspeed, c.y);
        int xs, ys, threshold;
        I_MouseGetSpeed(&xs, &ys, &threshold);  // handed to the driver too
        EXPECT_EQ(xs, c.x);
        EXPECT_EQ(ys, c.y);
        EXPECT_EQ(threshold, 100);
    }
}

TEST_F(MouseTest, UnreadableMouseDatKeepsDefaults)
{
    // A directory of that name exists but cannot be read as a file, even by root, whom permission
    // bits would not stop.
    fs::create_directory(dir / "mouse.dat");
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(mousexspeed, 50);
    EXPECT_EQ(mouseyspeed, 50);
}

TEST_F(MouseTest, NoMouseMeansEveryCommandDoesNothing)
{
    // SetUp has already started with a mouse, so that start is undone by hand; the framework's own
    // TearDown then pairs with the second Start.
    TearDown();
    Start(true);
    WriteMouseDat("10 20\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No mouse found.\n.");
    EXPECT_EQ(usemouse, 0);
    EXPECT_EQ(mousexspeed, 50);  // the file is not read without a driver
    EXPECT_EQ(Screen, nullptr);
    for (int command : {1, 2, 1000, 1001, 0, 3})
        EXPECT_EQ(Mouse(command), 0) << command;
    int x = -1, y = -1, b = -1;
    EXPECT_EQ(Mouse(3, &x, &y, &b), 0);
    EXPECT_EQ(Mouse(4, 10, 10), 0);
    EXPECT_EQ(Mouse(26, 10, 10, 100), 0);
    EXPECT_EQ(mousexspeed, 50);
    ShowMouse();
    HideMouse();
    EXPECT_TRUE(PageIs(VScreenPage, BackgroundPage()));
    KillMouse();
    KillMouse();
}

// ---- The pointer ------------------------------------------------------------

TEST_F(MouseTest, PointerDrawnAndErasedWithoutTrace)
{
    // The block spans columns x - 5 to x + 10 and 16 rows from y, though the picture has only 8.
    // For x = 2 that is -3 to 12, cut to 0 to 12, so 13 wide. For (318, 198) columns 313 to 319
    // and rows 198 to 199 remain, so 7 by 2.
    struct Case { int x, y, savedWidth, savedHeight; } cases[] = {
        {100, 50, 16, 16},
        {2, 50, 13, 16},     // cut at the left: the block starts at column 0
        {0, 0, 11, 16},
        {318, 198, 7, 2},    // cut at column 319 and row 199
        {5, 184, 16, 16},
    };
    ASSERT_EQ(Init(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        Mouse(4, c.x, c.y);
        EXPECT_EQ(Mouse(1), 1);
        EXPECT_EQ(lastshowx, c.x);
        EXPECT_EQ(lastshowy, c.y);
        EXPECT_TRUE(PageIs(VScreenPage, WithPointer(c.x, c.y)));
        EXPECT_EQ(Screen[0] * 256 + Screen[1], c.savedWidth);
        EXPECT_EQ(Screen[2] * 256 + Screen[3], c.savedHeight);
        EXPECT_EQ(Mouse(2), 1);
        EXPECT_TRUE(PageIs(VScreenPage, BackgroundPage()));
        EXPECT_EQ(Mouse(2), 1);  // erasing twice puts the same block back
        EXPECT_TRUE(PageIs(VScreenPage, BackgroundPage()));
    }
}

TEST_F(MouseTest, PointerKeepsToTheClipRectangle)
{
    ASSERT_EQ(Init(), 1);
    SetClipRect(0, 0, 99, 199);
    Mouse(4, 100, 20);
    Mouse(1);
    Page expected = WithPointer(100, 20);
    // With the hot spot at 100 the picture begins at column 95, so only columns 95 to 99 lie
    // inside the clip; from 100 on the background must be untouched.
    for (int y = 0; y < SCREENHEIGHT; ++y)
        for (int x = 100; x < SCREENWIDTH; ++x)
            expected[y * SCREENWIDTH + x] = Background(x, y);
    EXPECT_TRUE(PageIs(VScreenPage, expected));
    Mouse(2);
    EXPECT_TRUE(PageIs(VScreenPage, BackgroundPage()));
}

TEST_F(MouseTest, RefreshOnBufferRedrawsAndShowsOnlyAfterMovement)
{
    ASSERT_EQ(Init(), 1);
    SetVideoPage(1);
    Mouse(4, 100, 50);
    Mouse(1);
    // A flat colour on the visible page reveals any copy from the buffer.
    Load(VScreenPage, Filled(7));
    EXPECT_EQ(Mouse(1001), 1);  // not moved: nothing drawn, nothing shown
    EXPECT_TRUE(PageIs(VScreenPage, Filled(7)));
    EXPECT_TRUE(PageIs(VBufferPage, WithPointer(100, 50)));

    I_InjectMouseMove(120, 60);  // the player moves the mouse
    EXPECT_EQ(Mouse(1001), 1);
    EXPECT_TRUE(PageIs(VBufferPage, WithPointer(120, 60)));
    // The 7s are gone everywhere, so the whole buffer was shown and not just the pointer's block.
    EXPECT_TRUE(PageIs(VScreenPage, WithPointer(120, 60)));

    Mouse(4, 30, 40);  // moved by the program
    Load(VScreenPage, Filled(7));
    Mouse(1001);
    EXPECT_TRUE(PageIs(VBufferPage, WithPointer(30, 40)));
    EXPECT_TRUE(PageIs(VScreenPage, WithPointer(30, 40)));
}

TEST_F(MouseTest, RefreshOnScreenDrawsThereWithoutCopyingBuffer)
{
    ASSERT_EQ(Init(), 1);
    Load(VBufferPage, Filled(9));
    Mouse(4, 120, 60);
    Mouse(1);
    Mouse(4, 30, 40);
    // Command 4 changes the position only; the picture moves at the next draw.
    EXPECT_TRUE(PageIs(VScreenPage, WithPointer(120, 60)));  // stays until drawn again
    EXPECT_EQ(Mouse(1001), 1);
    EXPECT_TRUE(PageIs(VScreenPage, WithPointer(30, 40)));
    EXPECT_TRUE(PageIs(VBufferPage, Filled(9)));
}

// ---- Driver commands ---------------------------------------------------------

TEST_F(MouseTest, WholeScreenRangeStopsShortOfLastColumnAndRow)
{
    ASSERT_EQ(Init(), 1);
    Mouse(7, 204, 315);
    Mouse(8, 4, 195);
    int x, y, b;
    // The position is held to the range set above, 204 to 315 across and 4 to 195 down, so (0, 0)
    // becomes (204, 4).
    I_InjectMouseMove(0, 0);
    Mouse(3, &x, &y, &b);
    EXPECT_EQ(x, 204);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(Mouse(1000), 1);
    I_InjectMouseMove(319, 199);
    Mouse(3, &x, &y, &b);
    EXPECT_EQ(x, 318);
    EXPECT_EQ(y, 198);
    I_InjectMouseMove(-20, -20);
    Mouse(3, &x, &y, &b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// The platform lets a key or button change at most once in 32 ms of
// program time (so a quick tap is still seen): let that pass first.
void Later() { I_Delay(40); }

TEST_F(MouseTest, ButtonsPressesAndReleases)
{
    ASSERT_EQ(Init(), 1);
    int x, y, b;
    Later();
    I_InjectMouseButton(1, true);  // right only
    Mouse(3, &x, &y, &b);
    // The state is a bit mask, 1 for left and 2 for right, while injected buttons are numbered 0
    // and 1.
    EXPECT_EQ(b, 2);
    Later();
    I_InjectMouseButton(1, false);

    I_InjectMouseMove(10, 20);
    Later();
    I_InjectMouseButton(0, true);
    Later();
    I_InjectMouseButton(0, false);
    I_InjectMouseMove(30, 40);
    Later();
    I_InjectMouseButton(0, true);
    Mouse(3, &x, &y, &b);
    EXPECT_EQ(b, 1);
    Later();
    I_InjectMouseButton(0, false);
    int button = 0;
    // The last argument goes in as a button number and comes back as a count. Left was released
    // twice, at (10, 20) and (30, 40), and the position reported is that of the latest release.
    EXPECT_EQ(Mouse(6, &x, &y, &button), 0);  // nothing held now
    EXPECT_EQ(button, 2);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    button = 0;
    Mouse(6, &x, &y, &button);
    EXPECT_EQ(button, 0);  // counted since the last query

    I_InjectMouseMove(50, 60);
    Later();
    I_InjectMouseButton(1, true);
    button = 1;
    // Returns the mask of buttons held now, here right. Presses are counted per button and apart
    // from releases, so the queries for left releases have not cleared them.
    EXPECT_EQ(Mouse(5, &x, &y, &button), 2);
    EXPECT_EQ(button, 2);  // both right presses of this test
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    Later();
    I_InjectMouseButton(1, false);
}

TEST_F(MouseTest, SpeedsAndMotion)
{
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(Mouse(26, 30, 70, 100), 26);
    EXPECT_EQ(mousexspeed, 30);
    EXPECT_EQ(mouseyspeed, 70);
    // Spoils the globals, so that 30 and 70 can only come back from the driver.
    mousexspeed = mouseyspeed = 1;
    int xs = 0, ys = 0;
    Mouse(27, &xs, &ys);
    EXPECT_EQ(xs, 30);
    EXPECT_EQ(ys, 70);
    EXPECT_EQ(mousexspeed, 30);
    EXPECT_EQ(mouseyspeed, 70);

    int dx, dy, dz = -1;
    // This first call uses up any motion so far, so the next one reports only the step from the
    // centre: 170 - 160 = 10 and 95 - 100 = -5.
    Mouse(11, &dx, &dy, &dz);
    I_InjectMouseMove(170, 95);
    Mouse(11, &dx, &dy, &dz);
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, -5);
    EXPECT_EQ(dz, 0);

    for (int command : {9, 10, 12, 999})  // no driver to pass these to
        EXPECT_EQ(Mouse(command), 0) << command;
    EXPECT_EQ(Mouse(12, 1, 2), 0);
}

}  // namespace
