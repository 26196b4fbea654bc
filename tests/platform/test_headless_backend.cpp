// test_headless_backend.cpp — the headless platform in-process: clock,
// snapshots, mouse layer, key bytes, command line and scripted input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keyboard.h"
#include "platform/headless/headless.h"
#include "platform/shared/mouselayer.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

void InitHeadless(bool noMouse = false)
{
    PlatformOptions opts;
    opts.headless = true;
    opts.noMouse = noMouse;
    ASSERT_EQ(I_Init(opts), 0);
}

std::string TempPath(const char *name)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

using support::ReadFile;

// ---- Snapshot -----------------------------------------------------------------

TEST(PlatformSnapshot, IndicesAndPaletteRoundTrip)
{
    InitHeadless();
    for (int y = 0; y < SCREENHEIGHT; ++y)
        for (int x = 0; x < SCREENWIDTH; ++x)
            I_Screen[y * SCREENWIDTH + x] = uint8_t((x * 7 + y * 13) ^ (x >> 3));
    for (int i = 0; i < 256; ++i)
        I_SetPaletteEntry(i, i & 63, (i * 5) & 63, 63 - (i >> 2));
    std::string path = TempPath("snap.png");
    ASSERT_TRUE(I_WriteSnapshot(path.c_str()));

    support::Snapshot png;
    ASSERT_TRUE(support::ReadPng(path, &png));
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.paletteCount, 256);
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), I_Screen));
    for (int i = 0; i < 256; ++i) {
        const uint8_t *c = I_Palette() + 3 * i;
        auto widened = [](uint8_t v) { return int(std::lround(v * 255.0 / 63.0)); };
        EXPECT_EQ(png.palette[3 * i], widened(c[0])) << i;
        EXPECT_EQ(png.palette[3 * i + 1], widened(c[1])) << i;
        EXPECT_EQ(png.palette[3 * i + 2], widened(c[2])) << i;
    }
    // Fixed points of the widening, and no time stamp in the bytes.
    EXPECT_EQ(png.palette[3 * 0], 0);
    EXPECT_EQ(png.palette[3 * 63], 255);
    EXPECT_EQ(png.palette[3 * 32], 130);
    std::string first = ReadFile(path);
    ASSERT_TRUE(I_WriteSnapshot(path.c_str()));
    EXPECT_EQ(ReadFile(path), first);
    EXPECT_EQ(first.find("tIME"), std::string::npos);
    std::remove(path.c_str());
}

TEST(PlatformSnapshot, UnwritablePathFails)
{
    InitHeadless();
    EXPECT_FALSE(I_WriteSnapshot("/nonexistent-dir/x.png"));
}

TEST(PlatformPalette, KeepsSixBits)
{
    InitHeadless();
    I_SetPaletteEntry(300, 64 + 5, 255, 63);  // index wraps, high bits dropped
    const uint8_t *p = I_Palette() + 3 * 44;
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 63);
    EXPECT_EQ(p[2], 63);
}

// ---- Clock --------------------------------------------------------------------

TEST(PlatformClock, PumpIsOneMillisecondDelayItsLength)
{
    InitHeadless();
    EXPECT_EQ(Headless_Now(), 0);
    for (int i = 0; i < 10; ++i)
        I_Pump();
    EXPECT_EQ(Headless_Now(), 10);
    I_Delay(300);
    EXPECT_EQ(Headless_Now(), 310);
    I_Sleep(2);
    EXPECT_EQ(Headless_Now(), 2310);
}

TEST(PlatformClock, ReadsInTimerTicks)
{
    InitHeadless();
    // Pumping through the first second: the reading only ever takes the
    // values of whole ticks of 1000/18.2 ms.
    std::vector<long> readings;
    for (int i = 0; i < 1000; ++i) {
        long t = I_Clock();
        if (readings.empty() || readings.back() != t)
            readings.push_back(t);
    }
    std::vector<long> expected = {0, 54, 109, 164, 219, 274, 329, 384, 439, 494,
                                  549, 604, 659, 714, 769, 824, 879, 934, 989};
    EXPECT_EQ(readings, expected);
    I_Delay(54);  // now 1054: tick 19 began at 1043.9
    EXPECT_EQ(I_Clock(), 1043);
}

TEST(PlatformClock, PacedProgramTimeKeepsToRealTime)
{
    // Headless with nothing to drive it: a pause takes its time.
    PlatformOptions opts;
    opts.headless = true;
    opts.paced = true;
    // Real time counts from I_Init: taken after it, `start` would be late.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(I_Init(opts), 0);
    I_Delay(150);
    for (int i = 0; i < 50; ++i)
        I_Pump();
    EXPECT_EQ(Headless_Now(), 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    InitHeadless();  // and a fresh start is virtual again
    start = std::chrono::steady_clock::now();
    I_Delay(100000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(100));
}

// ---- Mouse layer ---------------------------------------------------------------

TEST(PlatformMouse, ResetReportsTwoButtonsOrNoMouse)
{
    InitHeadless();
    int buttons = -1;
    EXPECT_NE(I_MouseReset(&buttons), 0);
    EXPECT_EQ(buttons, 2);
    InitHeadless(true);
    EXPECT_EQ(I_MouseReset(&buttons), 0);
}

TEST(PlatformMouse, RangesClampThePointer)
{
    InitHeadless();
    int buttons, x, y, b;
    I_MouseReset(&buttons);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);

    I_MouseSetXRange(200, 250);  // setting a range pulls the pointer in
    I_MouseSetYRange(150, 120);  // either order
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 120);

    I_InjectMouseMove(500, -10);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 120);
    I_MouseSetPos(0, 199);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);

    I_MouseSetXRange(0, 318);  // what the game asks for
    I_MouseSetYRange(0, 198);
    I_InjectMouseMove(319, 199);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 318);
    EXPECT_EQ(y, 198);
    I_MouseSetXRange(-50, 1000);  // never off the screen
    I_InjectMouseMove(-5, 0);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 0);
    I_InjectMouseMove(400, 0);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 319);
}

// The platform lets a key or button change at most once in 32 ms of
// program time (so a quick tap is still seen): let that pass first.
void Later() { I_Delay(40); }

TEST(PlatformMouse, PressesAndReleasesCountUntilQueried)
{
    InitHeadless();
    int buttons, count, x, y;
    I_MouseReset(&buttons);
    I_InjectMouseMove(10, 20);
    Later();
    I_InjectMouseButton(0, true);
    Later();
    I_InjectMouseButton(0, true);  // already down: not a new press
    Later();
    I_InjectMouseButton(0, false);
    I_InjectMouseMove(30, 40);
    Later();
    I_InjectMouseButton(0, true);
    I_InjectMouseMove(50, 60);
    Later();
    I_InjectMouseButton(0, false);
    Later();
    I_InjectMouseButton(1, true);

    EXPECT_EQ(I_MouseReleases(0, &count, &x, &y), 2);  // right button down
    EXPECT_EQ(count, 2);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    I_MouseReleases(0, &count, &x, &y);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(x, 50);  // the last one's place stays

    I_MousePresses(0, &count, &x, &y);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    I_MousePresses(1, &count, &x, &y);
    EXPECT_EQ(count, 1);
    I_MouseReleases(1, &count, &x, &y);
    EXPECT_EQ(count, 0);

    int b;
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(b, 2);
    Later();
    I_InjectMouseButton(1, false);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(b, 0);
}

TEST(PlatformMouse, MotionCountersResetOnQuery)
{
    InitHeadless();
    int buttons, dx, dy;
    I_MouseReset(&buttons);
    I_InjectMouseMove(170, 90);
    I_InjectMouseMove(165, 95);
    I_MouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -5);
    I_MouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST(PlatformMouse, SpeedScalesRelativeMotion)
{
    struct Case {
        int speed;
        double step;  // relative motion per event at the desktop's speed
        int events;
        int moved;    // pixels the pointer went
    };
    const Case cases[] = {
        {50, 3, 10, 30},    // the desktop's own speed
        {100, 3, 10, 60},   // twice it
        {25, 1, 10, 5},     // half: the halves add up
        {1, 1, 100, 2},     // a fiftieth still moves
        {0, 1, 100, 2},     // below the scale: as slow as 1
        {-7, 1, 100, 2},
        {200, 1, 50, 100},  // above the scale: as fast as 100
    };
    for (const Case &c : cases) {
        InitHeadless();
        int buttons, x, y, b, threshold;
        I_MouseReset(&buttons);
        I_MouseSetPos(0, 0);
        I_MouseSetSpeed(c.speed, c.speed, 100);
        for (int i = 0; i < c.events; ++i)
            Mouse_MoveBy(c.step, c.step);
        I_MouseGetPos(&x, &y, &b);
        EXPECT_EQ(x, c.moved) << "speed " << c.speed;
        EXPECT_EQ(y, c.moved) << "speed " << c.speed;
        int xs, ys;
        I_MouseGetSpeed(&xs, &ys, &threshold);
        EXPECT_EQ(xs, c.speed);  // kept as set
        EXPECT_EQ(ys, c.speed);
        EXPECT_EQ(threshold, 100);
    }
    // The two axes have their own speeds.
    InitHeadless();
    int buttons, x, y, b;
    I_MouseReset(&buttons);
    I_MouseSetPos(100, 100);
    I_MouseSetSpeed(100, 25, 100);
    Mouse_MoveBy(-10, -10);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 95);
}

// ---- Key bytes -----------------------------------------------------------------

std::vector<uint8_t> keyBytes;
void RecordByte(uint8_t b) { keyBytes.push_back(b); }

TEST(PlatformKeys, MakeBreakAndPrefix)
{
    InitHeadless();
    keyBytes.clear();
    I_SetKeyHandler(RecordByte);
    Later();
    I_InjectKey(0x1E, false, true);
    Later();
    I_InjectKey(0x1E, false, true);   // repeat: no new make code
    Later();
    I_InjectKey(0x1E, false, false);
    Later();
    I_InjectKey(0x48, true, true);
    Later();
    I_InjectKey(0x48, false, true);   // the keypad key is a key of its own
    Later();
    I_InjectKey(0x48, true, false);
    Later();
    I_InjectKey(0x30, false, false);  // up without down: nothing
    I_SetKeyHandler(nullptr);
    Later();
    I_InjectKey(0x30, false, true);   // detached: dropped
    EXPECT_EQ(keyBytes, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x48, 0x48, 0xE0, 0xC8}));
}

// ---- Command line ----------------------------------------------------------------

using support::ParseArgs;

TEST(PlatformArgs, GoodCommandLines)
{
    PlatformOptions o;
    ASSERT_EQ(ParseArgs({}, &o), 0);
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.haveSeed);
    EXPECT_FALSE(o.noMouse);

    ASSERT_EQ(ParseArgs({"--headless", "--seed", "4294967295", "--no-mouse"}, &o), 0);
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.paced);  // nothing drives it: real time
    EXPECT_TRUE(o.haveSeed);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_TRUE(o.noMouse);

    ASSERT_EQ(ParseArgs({"--script", "run.txt", "--seed", "0"}, &o), 0);
    EXPECT_TRUE(o.headless);  // implied
    EXPECT_FALSE(o.paced);
    EXPECT_EQ(o.script, "run.txt");
    EXPECT_TRUE(o.haveSeed);
    EXPECT_EQ(o.seed, 0u);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.settingsDir, "");

    ASSERT_EQ(ParseArgs({"--fullscreen", "--settings", "my dir"}, &o), 0);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.settingsDir, "my dir");
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.answered);
    EXPECT_EQ(o.scale, Scale::Sharp);

    for (auto [name, scale] : {std::pair{"sharp", Scale::Sharp}, std::pair{"nearest", Scale::Nearest},
                               std::pair{"square", Scale::Square}}) {
        ASSERT_EQ(ParseArgs({"--scale", name}, &o), 0) << name;
        EXPECT_EQ(o.scale, scale) << name;
    }
}

TEST(PlatformArgs, BadCommandLinesEndWithStatus2)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--window"}, {"-help"}, {"extra"}, {"--script"}, {"--script", ""}, {"--seed"},
        {"--seed", "x"}, {"--seed", "-1"}, {"--seed", "12ab"}, {"--seed", "4294967296"},
        {"--seed", ""}, {"--headless=1"}, {"--scale"}, {"--scale", "big"}, {"--scale", "Sharp"},
        {"--scale=sharp"},
    };
    for (const auto &args : bad) {
        PlatformOptions o;
        testing::internal::CaptureStderr();
        int status = ParseArgs(args, &o);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << args[0];
        EXPECT_NE(err.find("usage: pimbly"), std::string::npos) << args[0];
    }
}

// ---- Script ------------------------------------------------------------------------

TEST(PlatformScript, KeyNames)
{
    struct Case {
        const char *name;
        uint8_t code;
        bool enhanced;
    };
    const Case good[] = {
        {"A", 0x1E, false},       {"a", 0x1E, false},        {"Enter", 0x1C, false},
        {"BACKSPC", 0x0E, false}, {"F1", 0x3B, false},       {"F10", 0x44, false},
        {"F11", 0x57, false},     {"F12", 0x58, false},      {"Space", 0x39, false},
        {"Up", 0x48, false},      {"E0:Up", 0x48, true},     {"e0:pg down", 0x51, true},
        {"Keypad*", 0x37, false}, {"Pg Up", 0x49, false},    {"LShift", 0x2A, false},
        {"rshift", 0x36, false},  {"0x1E", 0x1E, false},     {"E0:0x48", 0x48, true},
        {"0X7f", 0x7F, false},    {"\\", 0x2B, false},       {"0", 0x0B, false},
        {"~", 0x29, false},       {"Control", 0x1D, false},  {"E0:Enter", 0x1C, true},
    };
    for (const Case &c : good) {
        uint8_t code = 0;
        bool enhanced = !c.enhanced;
        EXPECT_TRUE(Script_KeyCode(c.name, &code, &enhanced)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(enhanced, c.enhanced) << c.name;
    }
    for (const char *name : {"INVALID", "Shift", "Foo", "0x", "0x00", "0x80", "0x1G", "E0:", "E0:E0:Up",
                             "PgUp", "1x", "F13", ""}) {
        uint8_t code;
        bool enhanced;
        EXPECT_FALSE(Script_KeyCode(name, &code, &enhanced)) << name;
    }
}

// The script runner keeps its own copy of the key names (the platform sits
// below the game); it must read every name the game gives as that key.
TEST(PlatformScript, KeyNamesAgreeWithTheGames)
{
    for (int code = 1; code < 89; ++code) {
        std::string name = GetCharName(ScanCode(code));
        if (name == "INVALID")
            continue;
        uint8_t read = 0;
        bool enhanced = true;
        EXPECT_TRUE(Script_KeyCode(name, &read, &enhanced)) << name;
        EXPECT_EQ(read, code) << name;
        EXPECT_FALSE(enhanced) << name;
    }
}

TEST(PlatformScript, MalformedLineStopsWithItsNumber)
{
    struct Case {
        const char *line;
        const char *complaint;
    };
    const Case cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"Wait 3", "unknown command 'Wait'"},
        {"wait", "missing argument"},
        {"wait x", "bad number"},
        {"wait -5", "bad number"},
        {"wait 1.5", "bad number"},
        {"wait 10 20", "too many arguments"},
        {"key", "missing argument"},
        {"key A", "missing argument"},
        {"key Foo tap", "unknown key name 'Foo'"},
        {"key A hold", "expected down, up or tap"},
        {"move 10", "missing argument"},
        {"move 320 10", "bad x"},
        {"move 10 200", "bad y"},
        {"click ten 10", "bad x"},
        {"press now", "too many arguments"},
        {"snap", "missing argument"},
        {"snap a.png b.png", "too many arguments"},
        {"board", "missing argument"},
        {"board 4-C75B 3-B", "too many arguments"},
    };
    for (const Case &c : cases) {
        InitHeadless();
        std::string text = std::string("# a comment\n\nwait 10\n") + c.line + "\nkey A tap\n";
        testing::internal::CaptureStderr();
        int status = Script_LoadText(text, "t.txt");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.line;
        EXPECT_EQ(err.rfind("script t.txt:4: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.complaint), std::string::npos) << err;
        EXPECT_EQ(Script_NextDue(), -1) << "nothing is left to do after " << c.line;
    }
}

TEST(PlatformScript, UnreadableFileIsStatus2)
{
    PlatformOptions o;
    o.headless = true;
    o.script = "/nonexistent/script.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(I_Init(o), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/script.txt"), std::string::npos);
}

// The events of a script, logged with their program time, in a child that
// the script's end closes: the shutdown handler runs, then status 0.
long logStart = 0;
void LogByte(uint8_t b) { std::fprintf(stderr, "%ld:%02x ", Headless_Now() - logStart, b); }
void LogCleanup() { std::fprintf(stderr, "cleanup@%ld", Headless_Now() - logStart); }

void RunScript(const char *text)
{
    InitHeadless();
    logStart = Headless_Now();
    if (Script_LoadText(text, "t.txt") != 0)
        std::exit(3);
    I_SetKeyHandler(LogByte);
    I_SetShutdownHandler(LogCleanup);
    I_Delay(100000);  // the script ends inside this pause
    std::exit(4);
}

// The Pg Up press made in the millisecond of the Up release waits for a
// key to be taken or 32 ms: inside this one pause that is the next input
// (its release at 320), and the end comes before the release's own turn.
TEST(PlatformScriptDeathTest, CommandsRunAtTheirTimesThenTheProgramEnds)
{
    EXPECT_EXIT(RunScript("wait 100\n"
                          "key a tap   # comment\n"
                          "key E0:Up down\n"
                          "wait 40\n"
                          "key e0:up up\n"
                          "key Pg  Up tap\n"
                          "wait 7\n"),
                testing::ExitedWithCode(0),
                "^100:1e 160:9e 220:e0 220:48 260:e0 260:c8 320:49 cleanup@387$");
}

void RunMouseScript()
{
    InitHeadless();
    int buttons, count, x, y;
    I_MouseReset(&buttons);
    if (Script_LoadText("move 10 20\nclick 30 40\nrpress\nwait 1\nrrelease\n", "t.txt") != 0)
        std::exit(3);
    I_SetShutdownHandler(LogCleanup);
    I_Delay(58);
    int b = I_MouseReleases(0, &count, &x, &y);  // pumps to 59: still held
    std::fprintf(stderr, "%d/%d ", count, b);
    b = I_MouseReleases(0, &count, &x, &y);  // 60: let go
    std::fprintf(stderr, "%d/%d at %d,%d ", count, b, x, y);
    I_Delay(59);
    b = I_MousePresses(1, &count, &x, &y);  // 120
    std::fprintf(stderr, "right %d/%d at %d,%d ", count, b, x, y);
    I_Pump();  // 121: the right button goes up and the script is done
    std::exit(4);
}

TEST(PlatformScriptDeathTest, MouseCommands)
{
    EXPECT_EXIT(RunMouseScript(), testing::ExitedWithCode(0),
                "^0/1 1/0 at 30,40 right 1/2 at 30,40 cleanup@121$");
}

void SignalThenPump()
{
    InitHeadless();
    I_SetShutdownHandler(LogCleanup);
    std::raise(SIGTERM);  // only sets a flag
    std::fprintf(stderr, "still here ");
    I_Pump();
    std::exit(4);
}

TEST(PlatformScriptDeathTest, SignalEndsAtTheNextPump)
{
    EXPECT_EXIT(SignalThenPump(), testing::ExitedWithCode(0), "^still here cleanup@");
}

// ---- Data files -----------------------------------------------------------------------

TEST(PlatformFiles, CurrentDirectoryThenBesideTheProgram)
{
    EXPECT_EQ(I_FindDataFile("no-such-file.dat"), "");
    EXPECT_EQ(I_FindDataFile(""), "");

    std::string name = "pimbly-find-" + std::to_string(getpid()) + ".dat";
    std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data";
    bool madeDir = std::filesystem::create_directory(beside);
    { std::ofstream(beside / name) << "beside"; }
    EXPECT_EQ(I_FindDataFile(name.c_str()), (beside / name).string());
    { std::ofstream(name) << "here"; }
    EXPECT_EQ(I_FindDataFile(name.c_str()), name);
    std::filesystem::remove(name);
    std::filesystem::remove(beside / name);
    std::error_code ec;
    if (madeDir)
        std::filesystem::remove(beside, ec);
}

}  // namespace
