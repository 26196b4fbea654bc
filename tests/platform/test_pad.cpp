// test_pad.cpp — the gamepad as both backends feed it: each button as the
// key or mouse change it stands for (as --record writes it, a script that
// replays), the stick's dead zone and speeds, the pad used last acting, a
// pad gone letting go; and the window's watcher that wakes for a pad's news.
#include "support/support.h"

#include <sys/stat.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/headless/record.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "platform/shared/input.h"
#include "platform/shared/mouselayer.h"
#include "platform/shared/pad.h"
#include "platform/testhooks.h"
#include "platform/window/padwake.h"

using namespace support;

namespace {

// Drives the pad code with made-up PadStates and hand-counted millisecond times, and judges it by
// the commands that reach the recorder. The fixture resets the pad, input and mouse layers for
// each test and opens a fresh recording. A test then calls Pad_Update, and Pad_Step where the
// stick should move, and reads Sent(), which also empties the recording, so each check sees only
// what came after the last. The PadWake tests need no fixture: one feeds events straight to
// PadWake_IsNews, the other runs the watcher against a scratch directory and counts its wakes.
class Pad : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string path;

    static void SetUpTestSuite()
    {
        // The platform is set up once for the whole suite, so what a test leaves behind is cleared
        // in SetUp, not here.
        PlatformOptions opts;
        opts.headless = true;
        ASSERT_EQ(I_Init(opts), 0);
    }
    void SetUp() override
    {
        Pad_Reset();
        Input_Reset();
        Mouse_ResetLayer();
        path = (dir / "session.txt").string();
        ASSERT_TRUE(Record_Open(path, 1));
    }
    void TearDown() override { Record_Close(); }

    // What the pad sent since the last call, as the recording's commands.
    std::vector<std::string> Sent()
    {
        // The recording is read only once closed; closing may add a last wait line and an end
        // comment, which the filter below drops along with the seed.
        Record_Close();
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(path));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#' && line.rfind("seed ", 0) != 0 && line.rfind("wait ", 0) != 0)
                lines.push_back(line);
        // Every batch is also loaded as a script, so a command the script reader refuses fails the
        // test that sent it. Script_Clear then drops the script so that it doesn't linger.
        EXPECT_EQ(Script_LoadText(ReadFile(path), "session.txt"), 0) << "the recording replays";
        Script_Clear();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns
        // one.
        EXPECT_TRUE(Record_Open(path, 1));
        return lines;
    }
};

PadState Buttons(uint32_t buttons)
{
    PadState s;
    s.buttons = buttons;
    return s;
}

PadState Stick(double x, double y)
{
    PadState s;
    s.x = x;
    s.y = y;
    return s;
}

TEST_F(Pad, EachButtonIsTheKeyOrMouseButtonItStandsFor)
{
    struct Case {
        const char *what;
        PadState held;
        const char *down, *up;
    };
    PadState lt, rt;
    lt.leftTrigger = 1;
    rt.rightTrigger = 0.6;
    const Case cases[] = {
        {"A", Buttons(PadBit(PAD_A)), "press", "release"},
        {"Start", Buttons(PadBit(PAD_START)), "key Enter down", "key Enter up"},
        {"B", Buttons(PadBit(PAD_B)), "key Backspc down", "key Backspc up"},
        {"X", Buttons(PadBit(PAD_X)), "key N down", "key N up"},
        {"Y", Buttons(PadBit(PAD_Y)), "key R down", "key R up"},
        {"LB", Buttons(PadBit(PAD_LEFTSHOULDER)), "key D down", "key D up"},
        {"RB", Buttons(PadBit(PAD_RIGHTSHOULDER)), "key D down", "key D up"},
        {"up", Buttons(PadBit(PAD_UP)), "key E0:Up down", "key E0:Up up"},
        {"down", Buttons(PadBit(PAD_DOWN)), "key E0:Down down", "key E0:Down up"},
        {"left", Buttons(PadBit(PAD_LEFT)), "key E0:Left down", "key E0:Left up"},
        {"right", Buttons(PadBit(PAD_RIGHT)), "key E0:Right down", "key E0:Right up"},
        {"Back", Buttons(PadBit(PAD_BACK)), "key 0 down", "key 0 up"},
        {"LT", lt, "key 1 down", "key 1 up"},
        {"RT past half", rt, "key 5 down", "key 5 up"},
    };
    // The clock runs on through all cases, 50 ms an update, so time never goes backwards for the
    // pad.
    long now = 0;
    for (const Case &c : cases) {
        Pad_Update(1, c.held, now += 50);
        Pad_Update(1, PadState{}, now += 50);
        EXPECT_EQ(Sent(), (std::vector<std::string>{c.down, c.up})) << c.what;
    }
}

TEST_F(Pad, BothShouldersAreOneDAndAHalfPulledTriggerNothing)
{
    Pad_Update(1, Buttons(PadBit(PAD_LEFTSHOULDER)), 0);
    Pad_Update(1, Buttons(PadBit(PAD_LEFTSHOULDER) | PadBit(PAD_RIGHTSHOULDER)), 10);
    Pad_Update(1, Buttons(PadBit(PAD_RIGHTSHOULDER)), 20);
    Pad_Update(1, PadState{}, 30);
    // D goes down with the first shoulder and up only when neither is held; handing over from LB
    // to RB at 20 sends nothing.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"key D down", "key D up"}));
    PadState half;
    half.leftTrigger = half.rightTrigger = 0.5;
    // Exactly half is still not pulled; the 0.6 of the test above is.
    EXPECT_FALSE(Pad_Differs(PadState{}, half));
    Pad_Update(1, half, 40);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Pad, AStickAtRestOrInItsDeadZoneSendsNothing)
{
    // The dead zone goes by the tilt's length and includes its edge: (-0.17, 0.17) is about 0.24
    // long, (0, -0.25) exactly 0.25.
    for (PadState s : {Stick(0, 0), Stick(0.2, 0.1), Stick(-0.17, 0.17), Stick(0, -0.25)}) {
        EXPECT_FALSE(Pad_Differs(PadState{}, s)) << s.x << "," << s.y;
        Pad_Update(1, s, 0);
        // -1 means no step is due, so nobody has to wake up for the stick.
        EXPECT_EQ(Pad_DueIn(0), -1) << s.x << "," << s.y;
        EXPECT_FALSE(Pad_Step(1000));
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Pad_Differs(PadState{}, Stick(0.3, 0)));
    EXPECT_TRUE(Pad_Differs(Stick(0.5, 0), Stick(0.6, 0))) << "a tilt that changes its speed";
}

// The pointer's travel in `ms` of steps every 10 ms with the stick at (x, y).
int Travel(double x, double y, long ms, int *dy = nullptr)
{
    // Starts near the top left corner so that the longest travel here, about 141 pixels, stays
    // clear of the screen's edges.
    I_MouseSetPos(10, 10);
    Pad_Update(7, Stick(x, y), 0);
    for (long t = 10; t <= ms; t += 10)
        Pad_Step(t);
    // Letting the stick go ends the steps, so the next call can count its time from 0 again.
    Pad_Update(7, PadState{}, ms);
    int px, py;
    Mouse_Peek(&px, &py);
    if (dy)
        *dy = py - 10;
    return px - 10;
}

TEST_F(Pad, TheStickMovesThePointerAtTheMouseSpeeds)
{
    I_MouseSetSpeed(50, 50, 64);  // the desktop's own speed
    int dy = 0;
    int full = Travel(1, 0, 500, &dy);
    EXPECT_NEAR(full, 100, 1) << "all the way over: 200 pixels a second";
    EXPECT_EQ(dy, 0);
    int gentle = Travel(0.625, 0, 500);  // half the way past the dead zone: a quarter of the speed
    // (0.625 - 0.25) / 0.75 is 0.5, and squared 0.25: 50 pixels a second for half a second.
    EXPECT_NEAR(gentle, 25, 1);
    I_MouseSetSpeed(100, 25, 64);
    int x2 = Travel(1, 1, 500, &dy);
    // A corner tilt is cut back to length 1, so each axis gets 1/sqrt(2) of the full 100 pixels:
    // about 71, doubled to 141 for x and halved to 35 for y.
    EXPECT_NEAR(x2, 2 * 100 / std::sqrt(2.0), 2) << "speed 100: twice as fast";
    EXPECT_NEAR(dy, 0.5 * 100 / std::sqrt(2.0), 2) << "speed 25: half as fast";
    std::vector<std::string> sent = Sent();
    // back() below needs at least one command.
    ASSERT_FALSE(sent.empty());
    int px, py;
    Mouse_Peek(&px, &py);
    EXPECT_EQ(sent.back(), "move " + std::to_string(px) + " " + std::to_string(py)) << "recorded as the mouse's motion";
}

TEST_F(Pad, StepsComeEveryTenMillisecondsAndALateOneDoesNotJump)
{
    I_MouseSetSpeed(50, 50, 64);
    I_MouseSetPos(10, 10);
    Pad_Update(1, Stick(1, 0), 1000);
    EXPECT_EQ(Pad_DueIn(1000), 10);
    EXPECT_FALSE(Pad_Step(1005)) << "not yet due";
    EXPECT_EQ(Pad_DueIn(1005), 5);
    EXPECT_TRUE(Pad_Step(3000));  // the pump was away two seconds
    int x, y;
    Mouse_Peek(&x, &y);
    // 50 ms at 200 pixels a second is 10 pixels, from 10 to 20; the whole wait would have been
    // about 400.
    EXPECT_EQ(x, 20) << "a late step moves as 50 ms would";
}

TEST_F(Pad, ThePadUsedLastActs)
{
    Pad_Update(1, Buttons(PadBit(PAD_START)), 0);
    Pad_Update(2, Buttons(PadBit(PAD_X)), 10);  // pad 2 takes over: pad 1's Enter goes up
    Pad_Update(1, PadState{}, 20);              // no longer the one that acts
    Pad_Update(1, Buttons(PadBit(PAD_B)), 30);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"key Enter down", "key Enter up", "key N down", "key N up",
                                                "key Backspc down"}));
    // A button already held when its pad takes over is no press; its stick is.
    Pad_Update(2, Buttons(PadBit(PAD_X) | PadBit(PAD_A)), 40);
    Pad_Update(1, PadState{}, 50);
    Pad_Update(3, Buttons(PadBit(PAD_Y)), 60);  // pad 3 at rest but for a button
    // Only A is new on pad 2, so X sends no N, neither down now nor up when pad 3 takes over.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"key Backspc up", "press", "release", "key R down"}));
    Pad_Update(2, Buttons(PadBit(PAD_X) | PadBit(PAD_A)), 70);  // unchanged: pad 3 still acts
    EXPECT_TRUE(Sent().empty());
    Pad_Update(2, Stick(0.9, 0), 80);  // its stick leaves the dead zone: pad 2 again
    EXPECT_EQ(Sent(), (std::vector<std::string>{"key R up"}));
    EXPECT_GE(Pad_DueIn(80), 0);
}

TEST_F(Pad, APadGoneLetsGo)
{
    // The stick is pushed too, so that the last check shows its steps end with the pad.
    PadState s = Stick(1, 0);
    s.buttons = PadBit(PAD_A) | PadBit(PAD_DOWN);
    Pad_Update(4, s, 0);
    Pad_Remove(5);  // another one: nothing
    EXPECT_EQ(Sent(), (std::vector<std::string>{"press", "key E0:Down down"}));
    Pad_Remove(4);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"release", "key E0:Down up"}));
    EXPECT_EQ(Pad_DueIn(10), -1);
}

// ---- The window's watcher -----------------------------------------------------------

input_event Event(int type, int code, int value)
{
    input_event e{};
    e.type = uint16_t(type);
    e.code = uint16_t(code);
    e.value = value;
    return e;
}

TEST(PadWake, NewsIsAButtonOrAnAxisMovedAnEighthOfItsRange)
{
    PadAxis axes[ABS_CNT];
    // An eighth of this range is about 8192, hence 8000 and 8200 below. The calls depend on their
    // order: a value that is news becomes the one later values are measured from, while one that
    // is not leaves it alone.
    axes[ABS_X] = PadAxis{-32768, 32767, 0};
    axes[ABS_HAT0X] = PadAxis{-1, 1, 0};
    EXPECT_TRUE(PadWake_IsNews(Event(EV_KEY, BTN_SOUTH, 1), axes));
    EXPECT_FALSE(PadWake_IsNews(Event(EV_SYN, SYN_REPORT, 0), axes));
    EXPECT_FALSE(PadWake_IsNews(Event(EV_ABS, ABS_X, 300), axes)) << "a resting stick's tremble";
    EXPECT_FALSE(PadWake_IsNews(Event(EV_ABS, ABS_X, 8000), axes));
    EXPECT_TRUE(PadWake_IsNews(Event(EV_ABS, ABS_X, 8200), axes));
    EXPECT_FALSE(PadWake_IsNews(Event(EV_ABS, ABS_X, 12000), axes)) << "measured from the last news";
    EXPECT_TRUE(PadWake_IsNews(Event(EV_ABS, ABS_X, 0), axes)) << "back to rest";
    // The hat's range is 2, so a single step is well over an eighth.
    EXPECT_TRUE(PadWake_IsNews(Event(EV_ABS, ABS_HAT0X, -1), axes)) << "the D-pad as a hat";
    EXPECT_FALSE(PadWake_IsNews(Event(EV_MSC, MSC_SCAN, 5), axes));
}

std::mutex woke;
std::condition_variable wokeChanged;
// Guarded by woke. It only grows, so a test waits for a total and can't miss a wake that came
// before it began to wait.
int wakes = 0;

void CountWake()
{
    std::lock_guard<std::mutex> hold(woke);
    ++wakes;
    wokeChanged.notify_all();
}

bool AwaitWakes(int n)
{
    std::unique_lock<std::mutex> hold(woke);
    // The condition is checked under the lock, so a spurious wakeup doesn't count; after ten
    // seconds it gives false instead of hanging the test.
    return wokeChanged.wait_for(hold, std::chrono::seconds(10), [n] { return wakes >= n; });
}

TEST(PadWake, ThePadsNewsAndANewDeviceWakeTheWindow)
{
    ScratchDir devices;
    const std::string pad = (devices / "pad").string();
    // A FIFO plays the device: the watcher reads the same input_event records from it, and no real
    // pad is needed.
    ASSERT_EQ(mkfifo(pad.c_str(), 0600), 0);
    int feed = open(pad.c_str(), O_RDWR);  // the pad's side, never waiting for a reader
    ASSERT_GE(feed, 0);
    PadWake_Start(CountWake, devices.path.c_str());
    PadWake_Watch(1, pad.c_str());
    PadWake_Watch(2, nullptr);  // a virtual pad: nothing to watch
    // The report's end follows the button as from a real device, but is no news by itself.
    input_event press[] = {Event(EV_KEY, BTN_SOUTH, 1), Event(EV_SYN, SYN_REPORT, 0)};
    ASSERT_EQ(write(feed, press, sizeof press), ssize_t(sizeof press));
    EXPECT_TRUE(AwaitWakes(1)) << "a button pressed";

    int before = wakes;
    WriteFile(devices / "event7", "");  // a pad plugged in
    EXPECT_TRUE(AwaitWakes(before + 2)) << "at once, and once more when it is set up";
    // The watcher is stopped before the feeding side closes, so it never sees the FIFO end.
    PadWake_Forget(1);
    PadWake_Stop();
    close(feed);
}

}  // namespace
