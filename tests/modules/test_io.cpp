// test_io.cpp — buttons and lists, button and face polling, the editors, and numbers drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "graphica.h"
#include "graphics.h"
#include "io.h"
#include "keyboard.h"
#include "mouse.h"
#include "platform/shared/input.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "platform/testhooks.h"
#include "platform/platform.h"
#include "solutions.h"

namespace {

// An editor that never returns would let the script run out, which ends the
// program "normally": make that a failure instead.
void ScriptRanOut()
{
    std::fprintf(stderr, "the program ended inside a test (an editor did not return)\n");
    std::_Exit(3);
}

void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    PlatformOptions opts;
    opts.headless = true;
    ASSERT_EQ(I_Init(opts), 0);
    ASSERT_EQ(chdir(PIMBLY_SOURCE_DIR "/data"), 0);  // sphere.dat for the faces
    I_SetShutdownHandler(ScriptRanOut);
    ASSERT_EQ(InitGraphics(), 1);
    int buttons = 0;
    ASSERT_EQ(InitMouse(&buttons), 1);
    InitKeyboard();
}

uint8_t Grey(int intensity)
{
    SetColor(3, intensity);
    return VColor;
}

uint8_t At(const uint8_t *page, int x, int y) { return page[y * SCREENWIDTH + x]; }

void Fill(uint8_t *page, int x1, int y1, int x2, int y2, uint8_t color)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            page[y * SCREENWIDTH + x] = color;
}

bool SameRect(const uint8_t *a, const uint8_t *b, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (At(a, x, y) != At(b, x, y))
                return false;
    return true;
}

// Script lines that tap each named key in turn.
std::string Taps(const std::string &names)
{
    std::istringstream in(names);
    std::string out, name;
    while (in >> name)
        out += "key " + name + " tap\n";
    return out;
}

// The platform lets each button change at most once in 32 ms of program
// time (so a quick tap is still seen); these tests change it by hand.
void Button(int button, bool down)
{
    I_Delay(40);
    I_InjectMouseButton(button, down);
}

void RunScript(const std::string &text)
{
    ASSERT_EQ(Script_LoadText(text + "wait 86400000\n", "io"), 0);
}

class Io : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartOnce();
        Script_Clear();
        SetKeyHook(nullptr);
        Input_LetGo();  // keys and buttons a script left down
        ClearKbd();
        I_InjectMouseButton(0, false);
        I_InjectMouseMove(300, 190);
        int x, y, n = 0;
        Mouse(6, &x, &y, &n);  // forget old releases
        Headless_ResetClock();
        std::memset(VScreenPage, 0, SCREENBYTES);
        std::memset(VBufferPage, 0, SCREENBYTES);
        SetVideoPage(0);
        Mouse(1);  // a clean saved block under the pointer
        Mouse(2);
        SetTextSize(5);
        SetColor(3, 100);
        SetBackgroundColor(0, 0);
    }
    void TearDown() override
    {
        Script_Clear();
        DestroyButtons(list);
    }
    ButtonList list = nullptr;
};

// ===== Buttons ===========================================================

TEST_F(Io, SizingRuleAtBothFontSizes)
{
    // "Start" in the small font: S 4, T 3, A 4, R 4, T 3, each plus a gap.
    list = CreateButton(205, 5, 0, 0, "Start", 0, 7);
    EXPECT_EQ(list->left, 205);
    EXPECT_EQ(list->top, 5);
    EXPECT_EQ(list->right, 205 + 23 + 4);
    EXPECT_EQ(list->bottom, 15);
    EXPECT_EQ(list->textsize, 5);
    EXPECT_EQ(list->index, 7);
    EXPECT_EQ(list->pushed, 0);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_STREQ(list->string, "Start");

    SetTextSize(8);
    const char caption[] = "Exit";
    list->next = CreateButton(10, 20, 0, 0, caption, 0, 2);
    EXPECT_NE(list->next->string, caption);  // a private copy
    EXPECT_EQ(list->next->right, 10 + 32 + 4);
    EXPECT_EQ(list->next->bottom, 20 + 13);
    EXPECT_EQ(list->next->textsize, 8);

    // A rectangle larger than the caption is kept.
    list->next->next = CreateButton(10, 40, 200, 90, "Exit", 0, 3);
    EXPECT_EQ(list->next->next->right, 200);
    EXPECT_EQ(list->next->next->bottom, 90);
}

TEST_F(Io, HotKeyScanCodes)
{
    struct Case {
        const char *caption;
        int keychar;
        int keyscan;
    } cases[] = {
        {"Start", 0, 31},              // s
        {"Main Menu Options", 0, 50},  // upper case: the plain M key
        {"Puzzle Steps", 1, 22},       // u
        {"Help 1", 5, 2},              // a digit key
        {"Exit", -1, 255},
        {"Exit", 4, 255},              // at the end of the caption
        {"Exit", 40, 255},
        {"Why?", 3, 255},              // "?" needs Shift
        {"A+B", 1, 255},               // so does "+"
        {"Bell\x07", 4, 255},          // no key makes it
    };
    for (const Case &c : cases) {
        ButtonList b = CreateButton(0, 0, 0, 0, c.caption, c.keychar, 1);
        EXPECT_EQ(b->keyscan, c.keyscan) << c.caption << " at " << c.keychar;
        EXPECT_EQ(b->keychar, c.keychar);
        DestroyButtons(b);
    }
}

TEST_F(Io, DrawButtonsUsesEachButtonsSizeAndEraseRestoresColour)
{
    list = CreateButton(10, 10, 0, 0, "Small", 0, 1);
    SetTextSize(8);
    list->next = CreateButton(10, 40, 0, 0, "Big", 0, 2);
    SetTextSize(5);
    SetVideoPage(0);
    DrawButtons(list);
    EXPECT_EQ(VTextSize, 8);  // left at the last button's size
    uint8_t dark = Grey(40), face = Grey(70);
    // The outer bottom rows lie where each button's own size put them.
    EXPECT_EQ(At(VScreenPage, 30, 20), dark);
    EXPECT_EQ(At(VScreenPage, 30, 21), 0);
    EXPECT_EQ(At(VScreenPage, 30, 53), dark);
    EXPECT_EQ(At(VScreenPage, 30, 54), 0);
    EXPECT_EQ(At(VScreenPage, list->next->right - 2, 42), face);

    SetColor(1, 50);
    uint8_t drawing = VPixelColor;
    SetBackgroundColor(2, 30);
    EraseButtons(list);
    EXPECT_EQ(VPixelColor, drawing);
    for (button *b = list; b; b = b->next)
        for (int y = b->top; y <= b->bottom; ++y)
            for (int x = b->left; x <= b->right; ++x)
                ASSERT_EQ(At(VScreenPage, x, y), VBackColor) << x << "," << y;
    EXPECT_EQ(At(VScreenPage, list->right + 1, 12), 0);

    // Empty lists do nothing.
    std::vector<uint8_t> before(VScreenPage, VScreenPage + SCREENBYTES);
    DrawButtons(nullptr);
    EraseButtons(nullptr);
    DestroyButtons(nullptr);
    EXPECT_EQ(std::memcmp(before.data(), VScreenPage, SCREENBYTES), 0);
}

// ===== Button polling ====================================================

// A screen as the menus build it: buttons drawn in the buffer, the pointer
// drawn there, the buffer shown.
class ButtonPolling : public Io {
protected:
    void SetUp() override
    {
        Io::SetUp();
        list = CreateButton(20, 20, 120, 40, "First", 0, 1);
        list->next = CreateButton(20, 50, 120, 70, "Second", 0, 2);
        list->next->next = CreateButton(20, 80, 120, 100, "Done", 0, 3);
        list->next->next->next = CreateButton(150, 20, 250, 40, "Done", 0, 4);
        SetVideoPage(1);
        DrawButtons(list);
        Mouse(1);
        ShowBuffer();
    }
    button *Nth(int n)
    {
        button *b = list;
        while (--n > 0)
            b = b->next;
        return b;
    }
    // +1 raised, -1 sunken, 0 neither; read away from the pointer's corner.
    static int Bevel(const uint8_t *page, const button *b)
    {
        int x = b->right - 10;
        uint8_t top = At(page, x, b->top), inner = At(page, x, b->bottom - 1),
                bottom = At(page, x, b->bottom), right = At(page, b->right, b->bottom - 3);
        if (top == Grey(100) && inner == Grey(55) && bottom == Grey(40) && right == Grey(40))
            return 1;
        if (top == Grey(40) && inner == Grey(85) && bottom == Grey(100) && right == Grey(100))
            return -1;
        return 0;
    }
    // The bevel the player sees and the one the next ShowBuffer would show.
    void ExpectBevel(int n, int state)
    {
        EXPECT_EQ(Bevel(VScreenPage, Nth(n)), state) << "screen, button " << n;
        EXPECT_EQ(Bevel(VBufferPage, Nth(n)), state) << "buffer, button " << n;
    }
    static void MoveTo(int x, int y) { I_InjectMouseMove(x, y); }
    static void Left(bool down) { Button(0, down); }
};

TEST_F(ButtonPolling, PressAndReleaseOnAButton)
{
    ExpectBevel(2, 1);
    MoveTo(30, 55);
    Left(true);
    EXPECT_EQ(CheckButtonInput(list), 0);
    EXPECT_EQ(Nth(2)->pushed, 2);
    ExpectBevel(2, -1);
    EXPECT_EQ(GetVideoPage(), 1);
    EXPECT_EQ(CheckButtonInput(list), 0);  // still held
    ExpectBevel(2, -1);
    Left(false);
    EXPECT_EQ(CheckButtonInput(list), 2);
    EXPECT_EQ(Nth(2)->pushed, 0);
    ExpectBevel(2, 1);
    EXPECT_EQ(CheckButtonInput(list), 0);  // reported once
    // The pointer is back on both pages after the feedback.
    EXPECT_EQ(At(VScreenPage, 30 - 1, 55), Grey(0));
    EXPECT_EQ(At(VBufferPage, 30 - 1, 55), Grey(0));
}

TEST_F(ButtonPolling, DragOffPopsUpWithoutChoosing)
{
    MoveTo(30, 25);
    Left(true);
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(1, -1);
    MoveTo(200, 150);
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(1, 1);
    EXPECT_EQ(Nth(1)->pushed, 0);
    Left(false);
    EXPECT_EQ(CheckButtonInput(list), 0);

    // Pressing again works, and so does dragging off and back on.
    MoveTo(30, 25);
    Left(true);
    EXPECT_EQ(CheckButtonInput(list), 0);
    MoveTo(130, 25);
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(1, 1);
    MoveTo(35, 28);
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(1, -1);
    Left(false);
    EXPECT_EQ(CheckButtonInput(list), 1);
    ExpectBevel(1, 1);
}

TEST_F(ButtonPolling, ReleasedOutsideBetweenPollsChoosesNothing)
{
    MoveTo(30, 85);
    Left(true);
    EXPECT_EQ(CheckButtonInput(list), 0);
    MoveTo(200, 150);
    Left(false);
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(3, 1);
    EXPECT_EQ(Nth(3)->pushed, 0);
}

TEST_F(ButtonPolling, DragOntoANeighbour)
{
    MoveTo(30, 25);
    Left(true);
    EXPECT_EQ(CheckButtonInput(list), 0);
    MoveTo(30, 60);
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(1, 1);
    ExpectBevel(2, -1);  // pushed in the same call
    EXPECT_EQ(Nth(2)->pushed, 2);
    Left(false);
    EXPECT_EQ(CheckButtonInput(list), 2);
    ExpectBevel(2, 1);
}

TEST_F(ButtonPolling, HotKeyChoosesOnReleaseAndTakesThePress)
{
    KeyService(0x1F);  // S goes down
    EXPECT_EQ(CheckButtonInput(list), 0);
    EXPECT_EQ(Nth(2)->pushed, 1);
    ExpectBevel(2, -1);
    KeyService(0x1F);  // the keyboard repeats
    EXPECT_EQ(CheckButtonInput(list), 0);
    EXPECT_EQ(LastScanCode, 0x1F);  // not taken while held
    KeyService(0x1F | 0x80);
    EXPECT_EQ(CheckButtonInput(list), 2);
    EXPECT_EQ(LastScanCode, 0);
    ExpectBevel(2, 1);
    EXPECT_EQ(CheckButtonInput(list), 0);
}

TEST_F(ButtonPolling, SharedHotKeyPushesTheFirstInListOrder)
{
    KeyService(0x20);  // D
    EXPECT_EQ(CheckButtonInput(list), 0);
    EXPECT_EQ(Nth(3)->pushed, 1);
    EXPECT_EQ(Nth(4)->pushed, 0);
    ExpectBevel(4, 1);
    KeyService(0x20 | 0x80);
    EXPECT_EQ(CheckButtonInput(list), 3);
}

TEST_F(ButtonPolling, EmptyListDrawsNothing)
{
    MoveTo(30, 25);
    Left(true);
    std::vector<uint8_t> screen(VScreenPage, VScreenPage + SCREENBYTES);
    std::vector<uint8_t> buffer(VBufferPage, VBufferPage + SCREENBYTES);
    EXPECT_EQ(CheckButtonInput(nullptr), 0);
    EXPECT_EQ(std::memcmp(screen.data(), VScreenPage, SCREENBYTES), 0);
    EXPECT_EQ(std::memcmp(buffer.data(), VBufferPage, SCREENBYTES), 0);
}

TEST_F(ButtonPolling, SnapshotOfButtonStates)
{
    SetVideoPage(1);
    SetTextSize(8);
    list->next->next->next->next = CreateButton(150, 60, 0, 0, "Big", 0, 5);
    SetTextSize(5);
    list->next->next->next->next->next = CreateButton(150, 90, 0, 0, "Puzzle Steps", 1, 6);
    Mouse(2);
    DrawButtons(list);
    Mouse(1);
    ShowBuffer();
    KeyService(0x20);  // "Done" chosen by its key: down, then up again
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(3, -1);
    KeyService(0x20 | 0x80);
    EXPECT_EQ(CheckButtonInput(list), 3);
    MoveTo(40, 60);  // "Second" held by the mouse
    Left(true);
    EXPECT_EQ(CheckButtonInput(list), 0);
    ExpectBevel(2, -1);
    ExpectBevel(3, 1);
    ExpectBevel(1, 1);
    const button *big = Nth(5);  // a face pushed directly, as the help pages do
    PushButton(big->left, big->top, big->right, big->bottom);
    ShowBuffer();
    // A name of this run's own: another user's run, or one at the same time, has its own.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("pimbly_io_buttons-" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(I_WriteSnapshot(path.c_str()));
    std::printf("snapshot: %s\n", path.c_str());
}

// ===== Face polling ======================================================

class FacePolling : public Io {
protected:
    void SetUp() override
    {
        Io::SetUp();
        ASSERT_EQ(boardsize, 3);  // the faces were made for size 3
        const uint16_t rows[5] = {5, 2, 7, 0, 0};
        std::memcpy(board, rows, sizeof rows);
        SetVideoPage(1);
        DrawBoard();
        SetColor(3, 70);
        Bar(200, 0, 319, 199);  // the panel
        Mouse(1);
        ShowBuffer();
    }
    static constexpr int W = 66;
    static void Centre(int column, int row) { I_InjectMouseMove(column * W + 33, row * W + 33); }
    // Does cell (column, row) of the buffer show this image? The pointer's
    // box at the mouse position is left out.
    static bool Shows(int column, int row, Image image)
    {
        int mx, my, buttons;
        I_MouseGetPos(&mx, &my, &buttons);
        int width = image[0] << 8 | image[1], height = image[2] << 8 | image[3];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int px = column * W + x, py = row * W + y;
                if (px >= mx - 5 && px <= mx + 10 && py >= my && py <= my + 7)
                    continue;
                if (At(VBufferPage, px, py) != image[4 + y * width + x])
                    return false;
            }
        return true;
    }
    static Image Face(int column, int row) { return (board[row] >> column & 1) ? smile : outsmile; }
    int lastx = -1, lasty = -1;
};

TEST_F(FacePolling, OnlyTheFacesThemselvesRespond)
{
    ASSERT_EQ(At(VBufferPage, W + 1, W + 1), 0);  // a corner of a cell
    I_InjectMouseMove(W + 1, W + 1);
    Button(0, true);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_EQ(lastx, -1);
    EXPECT_EQ(lasty, -1);
    EXPECT_TRUE(Shows(1, 1, Face(1, 1)));
    Centre(1, 1);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_EQ(lastx, 1);
    EXPECT_EQ(lasty, 1);
    EXPECT_TRUE(Shows(1, 1, surprisedsmile));
    EXPECT_EQ(std::memcmp(VScreenPage, VBufferPage, SCREENBYTES), 0);  // shown at once
    // Back onto the gap lets the face up; onto the face again presses it.
    I_InjectMouseMove(W + 1, W + 1);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_EQ(lastx, -1);
    EXPECT_EQ(lasty, -1);
    EXPECT_TRUE(Shows(1, 1, Face(1, 1)));
    Centre(1, 1);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_TRUE(Shows(1, 1, surprisedsmile));
    Button(0, false);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 1);
    EXPECT_EQ(lastx, 1);
    EXPECT_EQ(lasty, 1);
}

TEST_F(FacePolling, DragFromFaceToFace)
{
    Centre(0, 0);
    Button(0, true);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_TRUE(Shows(0, 0, surprisedsmile));
    Centre(2, 1);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_EQ(lastx, 2);
    EXPECT_EQ(lasty, 1);
    EXPECT_TRUE(Shows(2, 1, surprisedsmile));
    EXPECT_TRUE(Shows(0, 0, Face(0, 0)));  // only one face is down
    Button(0, false);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 1);
    EXPECT_EQ(lastx, 2);
    EXPECT_EQ(lasty, 1);
}

TEST_F(FacePolling, DragOntoThePanelCancels)
{
    Centre(1, 2);
    Button(0, true);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_TRUE(Shows(1, 2, surprisedsmile));
    I_InjectMouseMove(260, 100);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
    EXPECT_EQ(lastx, -1);
    EXPECT_EQ(lasty, -1);
    EXPECT_TRUE(Shows(1, 2, Face(1, 2)));
    Button(0, false);
    EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
}

TEST_F(FacePolling, TheStripPastSizeThreeIsNotOnTheBoard)
{
    // Paint the 2-pixel strip so that only the column and row check keeps
    // a face from being pushed there.
    Fill(VBufferPage, 198, 0, 199, 199, Grey(90));
    Fill(VBufferPage, 0, 198, 199, 199, Grey(90));
    Mouse(2);
    std::vector<uint8_t> before(VBufferPage, VBufferPage + SCREENBYTES);
    Mouse(1);
    struct {
        int x, y;
    } spots[] = {{198, 40}, {199, 150}, {40, 198}, {150, 199}};
    for (auto s : spots) {
        I_InjectMouseMove(s.x, s.y);
        Button(0, true);
        EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
        EXPECT_EQ(lastx, -1) << s.x << "," << s.y;
        EXPECT_EQ(lasty, -1);
        Button(0, false);
        EXPECT_EQ(CheckGameInput(&lastx, &lasty), 0);
        Mouse(2);
        EXPECT_EQ(std::memcmp(before.data(), VBufferPage, SCREENBYTES), 0) << s.x << "," << s.y;
        Mouse(1);
    }
}

// ===== Editors ===========================================================

constexpr int FX = 223, FY = 53;  // where the screens put their fields

// The field as the number editors leave it on the screen: cleared three
// slots wide, the digits in slots 6 pixels apart. Drawn on the buffer for
// comparison.
void PrefillField(uint8_t *page, uint8_t color) { Fill(page, FX - 1, FY - 1, FX + 15, FY + 4, color); }

void ExpectField(const char *shown, uint8_t prefill)
{
    std::vector<uint8_t> saved(VBufferPage, VBufferPage + SCREENBYTES);
    int page = GetVideoPage();
    SetVideoPage(1);
    Fill(VBufferPage, FX - 1, FY - 1, FX + 40, FY + 6, 0);
    PrefillField(VBufferPage, prefill);
    Fill(VBufferPage, FX, FY, FX + 15, FY + 4, 0);
    SetColor(3, 100);
    for (int i = 0; shown[i]; ++i)
        PutChar(FX + 6 * i, FY, shown[i]);
    EXPECT_TRUE(SameRect(VScreenPage, VBufferPage, FX - 1, FY - 1, FX + 40, FY + 6)) << shown;
    std::memcpy(VBufferPage, saved.data(), SCREENBYTES);
    SetVideoPage(page);
}

TEST_F(Io, NumberEntryCases)
{
    struct Case {
        uint32_t minnum, maxnum;
        const char *keys;
        uint32_t result;
        const char *shown;
    } cases[] = {
        {1, 100, "1 0 0 0 Enter", 100, "100"},       // a fourth digit would pass 100
        {1, 100, "0 5 Enter", 5, "5"},               // no leading zero
        {1, 100, "Enter 7 Enter", 7, "7"},           // empty is below 1
        {0, 100, "Backspc Enter", 0, ""},            // empty is 0 when 0 is allowed
        {3, 5, "6 4 5 Enter", 4, "4"},
        {3, 5, "2 Enter Backspc 3 Enter", 3, "3"},   // Enter below the minimum
        {1, 100, "End Insert Enter", 10, "10"},      // keypad 1 and 0
        {1, 100, "- A Escape Tab 4 2 E0:Enter", 42, "42"},
        {1, 100, "9 9 Backspc 1 Enter", 91, "91"},
    };
    for (const Case &c : cases) {
        SetUp();
        PrefillField(VScreenPage, 77);  // an old value
        RunScript(Taps(c.keys));
        EXPECT_EQ(InputNum(FX, FY, c.minnum, c.maxnum), c.result) << c.keys;
        EXPECT_EQ(GetVideoPage(), 0);
        ExpectField(c.shown, 77);
        Script_Clear();
    }
}

TEST_F(Io, WideRangesAreNeverWrong)
{
    RunScript(Taps("4 2 9 4 9 6 7 2 9 5 Enter"));  // 4294967295
    EXPECT_EQ(InputNum(FX, FY, 0, 4294967295u), 4294967295u);
    Script_Clear();
    SetUp();
    // 5000000000 does not fit: the tenth digit is refused.
    RunScript(Taps("5 0 0 0 0 0 0 0 0 0 Enter"));
    EXPECT_EQ(InputNum(FX, FY, 40000, 4294967295u), 500000000u);
    Script_Clear();
    SetUp();
    RunScript(Taps("3 9 Enter Backspc Backspc 4 0 0 0 0 Enter"));
    EXPECT_EQ(InputNum(FX, FY, 40000, 65535), 40000u);
}

TEST_F(Io, HeldBackspaceRemovesOneAtOnceThenOneEvery150ms)
{
    // A removal at once, then one each time the clock (in ticks of
    // 1000/18.2 ms) has moved on by 150 ms while the key stays down.
    struct Case {
        int holdms;
        const char *then;
        uint32_t result;
    } cases[] = {
        {100, "Enter", 10},
        {250, "Enter", 1},
        {600, "7 Enter", 7},
    };
    for (const Case &c : cases) {
        SetUp();
        RunScript(Taps("1 0 0") + "key Backspc down\nwait " + std::to_string(c.holdms) +
                  "\nkey Backspc up\n" + Taps(c.then));
        EXPECT_EQ(InputNum(FX, FY, 1, 100), c.result) << c.holdms;
        Script_Clear();
    }
}

// The cursor, sampled when a key without a character goes down or up.
std::vector<std::pair<long, bool>> samples;
uint8_t cursorcolor;
void SampleCursor()
{
    // The underscore's only row, in slot 0.
    samples.push_back({Headless_Now(), At(VScreenPage, FX + 2, FY + 4) == cursorcolor});
}

TEST_F(Io, CursorBlinksEvery150ms)
{
    samples.clear();
    cursorcolor = Grey(100);
    SetKeyHook(SampleCursor);
    RunScript("wait 100\nkey F12 down\nwait 150\nkey F12 up\nwait 150\nkey F12 down\n"
              "wait 150\nkey F12 up\nkey Enter tap\n");
    SetColor(3, 100);
    EXPECT_EQ(InputNum(FX, FY, 0, 100), 0u);
    SetKeyHook(nullptr);
    ASSERT_GE(samples.size(), 4u);
    // On at the third tick (165 ms), off at the sixth, on at the ninth.
    EXPECT_FALSE(samples[0].second) << samples[0].first;
    EXPECT_TRUE(samples[1].second) << samples[1].first;
    EXPECT_FALSE(samples[2].second) << samples[2].first;
    EXPECT_TRUE(samples[3].second) << samples[3].first;
    EXPECT_NE(At(VScreenPage, FX + 2, FY + 4), Grey(100));  // off when the editor ends
}

TEST_F(Io, PendingKeyIsTheFirstKey)
{
    KeyService(0x05);  // 4, pressed before the field was chosen
    KeyService(0x05 | 0x80);
    RunScript("wait 10\n" + Taps("Enter"));  // one slot: a later key would replace it
    EXPECT_EQ(InputNum(FX, FY, 1, 100), 4u);
}

TEST_F(Io, BufferPageGetsTheValueAndThePointer)
{
    I_InjectMouseMove(100, 150);
    SetVideoPage(1);
    Mouse(1);
    ShowBuffer();
    RunScript(Taps("4 2 Enter"));
    EXPECT_EQ(InputNum(FX, FY, 1, 100), 42u);
    EXPECT_EQ(GetVideoPage(), 1);
    ExpectField("42", 0);  // the screen: slots
    // The buffer: the value as text, and the pointer drawn again.
    std::vector<uint8_t> expected(SCREENBYTES, 0);
    std::swap_ranges(expected.begin(), expected.end(), VScreenPage);
    SetVideoPage(0);
    SetColor(3, 100);
    PutText(FX, FY, "42");
    std::swap_ranges(expected.begin(), expected.end(), VScreenPage);
    EXPECT_TRUE(SameRect(VBufferPage, expected.data(), FX - 1, FY - 1, FX + 40, FY + 6));
    EXPECT_EQ(At(VBufferPage, 100 - 1, 150), Grey(0));  // an outline pixel of the pointer
    EXPECT_EQ(At(VScreenPage, 100 - 1, 150), 0);        // hidden on the screen
}

TEST_F(Io, TextEntryStopsAtMaxLengthAndKeepsShift)
{
    RunScript("key LShift down\n" + Taps("A") + "key LShift up\n" + Taps("B - D Enter"));
    ScanString s = InputScanString(FX, FY, 3);
    const ScanCode expected[] = {130, 48, 12, 0};
    EXPECT_EQ(std::memcmp(s, expected, sizeof expected), 0);
    I_Free(s);
    ExpectField("AB-", 0);
}

TEST_F(Io, ChangeScanStringStartsAfterTheTextAndEndsOnTab)
{
    ScanCode text[6] = {30, 48, 0};
    RunScript(Taps("C Tab"));
    ChangeScanString(FX, FY, 5, text);
    const ScanCode expected[] = {30, 48, 46, 0};
    EXPECT_EQ(std::memcmp(text, expected, sizeof expected), 0);
    ExpectField("  C", 0);  // drawn in slot 2

    SetUp();
    RunScript(Taps("Backspc Backspc X Enter"));
    ChangeScanString(FX, FY, 5, text);
    const ScanCode edited[] = {30, 45, 0};
    EXPECT_EQ(std::memcmp(text, edited, sizeof edited), 0);
}

TEST_F(Io, MainInputNumAnimatesTheBoardAndKeepsTheField)
{
    ASSERT_EQ(boardsize, 3);
    std::memset(board, 0, sizeof board);
    std::memset(clicked, 0, sizeof clicked);
    // The panel as the main menu leaves it on the screen, the pointer in it.
    for (int y = 0; y < 200; ++y)
        for (int x = 200; x < 320; ++x)
            VScreenPage[y * SCREENWIDTH + x] = uint8_t(1 + (x + y) % 40);
    std::memcpy(VBufferPage, VScreenPage, SCREENBYTES);
    std::vector<uint8_t> panel(VScreenPage, VScreenPage + SCREENBYTES);
    SetVideoPage(1);
    I_InjectMouseMove(300, 20);
    Mouse(1);
    SeedRandom(42);
    RunScript("wait 1000\n" + Taps("4 Enter"));
    EXPECT_EQ(MainInputNum(FX, FY, 3, 5), 4u);
    EXPECT_EQ(GetVideoPage(), 1);

    // Three changes in about 1.1 s: one every six ticks (330 ms). Replayed
    // from the seed, each count of changes leaves its own click record.
    uint16_t seen[5], seenclicked[5];
    std::memcpy(seen, board, sizeof seen);
    std::memcpy(seenclicked, clicked, sizeof seenclicked);
    std::memset(board, 0, sizeof board);
    std::memset(clicked, 0, sizeof clicked);
    SeedRandom(42);
    std::vector<std::vector<uint16_t>> records;
    for (int changes = 0; changes <= 6; ++changes) {
        records.emplace_back(clicked, clicked + 5);
        if (changes == 3) {
            EXPECT_EQ(std::memcmp(seen, board, sizeof seen), 0);
            EXPECT_EQ(std::memcmp(seenclicked, clicked, sizeof seenclicked), 0);
        }
        ChangeRandom();
    }
    for (int i = 0; i < 7; ++i)
        for (int j = i + 1; j < 7; ++j)
            ASSERT_NE(records[i], records[j]) << "pick another seed";
    std::memcpy(board, seen, sizeof seen);

    // The screen shows the last board; the panel is untouched but for the field.
    DrawBoard();
    EXPECT_TRUE(SameRect(VScreenPage, VBufferPage, 0, 0, 199, 199));
    Fill(panel.data(), FX, FY, FX + 15, FY + 4, 0);
    SetVideoPage(0);
    std::swap_ranges(panel.begin(), panel.end(), VScreenPage);
    SetColor(3, 100);
    PutChar(FX, FY, '4');
    std::swap_ranges(panel.begin(), panel.end(), VScreenPage);
    EXPECT_TRUE(SameRect(VScreenPage, panel.data(), 200, 0, 319, 199));
}

// ===== Numbers and scan strings drawn ====================================

TEST_F(Io, NumbersAndScanCharsDrawAsText)
{
    struct Case {
        int32_t num;
        bool islong;
        const char *text;
    } cases[] = {
        {-32768, false, "-32768"}, {0, false, "0"},           {100, false, "100"},
        {-5, false, "-5"},         {1005, true, "1005"},      {INT32_MIN, true, "-2147483648"},
    };
    for (const Case &c : cases) {
        std::memset(VScreenPage, 0, SCREENBYTES);
        std::memset(VBufferPage, 0, SCREENBYTES);
        SetVideoPage(0);
        if (c.islong)
            PutLong(10, 10, c.num);
        else
            PutInt(10, 10, int16_t(c.num));
        SetVideoPage(1);
        PutText(10, 10, c.text);
        EXPECT_EQ(std::memcmp(VScreenPage, VBufferPage, SCREENBYTES), 0) << c.text;
    }
    std::memset(VScreenPage, 0, SCREENBYTES);
    SetVideoPage(0);
    PutScanChar(10, 10, 255);
    PutScanChar(20, 10, 90);
    PutScanChar(30, 10, 28);
    std::vector<uint8_t> blank(SCREENBYTES, 0);
    EXPECT_EQ(std::memcmp(VScreenPage, blank.data(), SCREENBYTES), 0);
    PutScanChar(10, 10, 130);
    SetVideoPage(1);
    std::memset(VBufferPage, 0, SCREENBYTES);
    PutChar(10, 10, 'A');
    EXPECT_EQ(std::memcmp(VScreenPage, VBufferPage, SCREENBYTES), 0);
}

}  // namespace
