// test_input_queue.cpp — the input queue at the headless seam: the pointer
// keeps its place behind queued changes, and key presses go one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/shared/input.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/testhooks.h"

namespace {

std::vector<uint8_t> bytes;
void Record(uint8_t b) { bytes.push_back(b); }

class InputQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions opts;
        opts.headless = true;
        ASSERT_EQ(I_Init(opts), 0);
        int buttons;
        I_MouseReset(&buttons);
        bytes.clear();
        I_SetKeyHandler(Record);
    }
    void TearDown() override
    {
        I_SetKeyHandler(nullptr);
        Input_CountAskedTime(-1);
    }
};

struct Seen {
    int x, y, buttons;
    bool operator==(const Seen &o) const { return x == o.x && y == o.y && buttons == o.buttons; }
};
std::ostream &operator<<(std::ostream &out, const Seen &s)
{
    return out << "(" << s.x << "," << s.y << " buttons " << s.buttons << ")";
}

// What the game reads, one pump on.
Seen Read()
{
    Seen s{};
    I_MouseGetPos(&s.x, &s.y, &s.buttons);
    return s;
}

// Reads until the left button reads up; every reading before, and that one.
std::vector<Seen> ReadUntilUp()
{
    std::vector<Seen> seen;
    for (int i = 0; i < 100; ++i) {
        seen.push_back(Read());
        if (!(seen.back().buttons & 1))
            break;
    }
    return seen;
}

TEST_F(InputQueue, APressAndReleaseKeepThePointerWhereTheyWereMade)
{
    // A click of no length, the pointer gone on at once: the game sees it
    // held where it was made, let go there, and only then the pointer moves.
    I_InjectMouseMove(30, 40);
    I_InjectMouseButton(0, true);
    I_InjectMouseButton(0, false);
    I_InjectMouseMove(200, 150);
    std::vector<Seen> seen = ReadUntilUp();
    ASSERT_GE(seen.size(), 20u) << "the press is held for a whole pass";
    for (std::size_t i = 0; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i], (Seen{30, 40, 1})) << "reading " << i;
    EXPECT_EQ(seen.back(), (Seen{30, 40, 0})) << "let go where it was made";
    EXPECT_EQ(Read(), (Seen{200, 150, 0})) << "then the pointer goes on";
    int count, x, y;
    I_MousePresses(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    I_MouseReleases(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);

    // A drag made in one millisecond: the motion before the release is the
    // game's to see while the button is still down.
    I_Delay(40);
    I_InjectMouseMove(30, 40);
    I_InjectMouseButton(0, true);
    I_InjectMouseMove(90, 60);
    I_InjectMouseButton(0, false);
    I_InjectMouseMove(200, 150);
    seen = ReadUntilUp();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), (Seen{90, 60, 1})) << "dragged on, the button held";
    EXPECT_EQ(seen.back(), (Seen{90, 60, 0}));
    I_MouseReleases(0, &count, &x, &y);
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(Read(), (Seen{200, 150, 0}));
}

TEST_F(InputQueue, TheGameMovingThePointerMovesWhatWaits)
{
    I_InjectMouseMove(30, 40);
    I_InjectMouseButton(0, true);
    I_InjectMouseButton(0, false);
    EXPECT_EQ(Read(), (Seen{30, 40, 1}));
    I_MouseSetPos(100, 100);  // as keyboard play and the game's screens do
    EXPECT_EQ(Read(), (Seen{100, 100, 1})) << "the game sees its own move at once";
    I_InjectMouseMove(120, 110);  // the player's motion after it waits its turn
    std::vector<Seen> seen = ReadUntilUp();
    EXPECT_EQ(seen.back(), (Seen{100, 100, 0}));
    EXPECT_EQ(Read(), (Seen{120, 110, 0}));
    int count, x, y;
    I_MouseReleases(0, &count, &x, &y);
    EXPECT_EQ(x, 30) << "the release is recorded where it was made";
    EXPECT_EQ(y, 40);
}

TEST_F(InputQueue, KeyPressesGoOneAtATime)
{
    constexpr uint8_t A = 0x1E, B = 0x30, C = 0x2E;
    I_InjectKey(A, false, true);
    I_InjectKey(B, false, true);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{A}));
    for (int i = 0; i < 10; ++i)
        I_Pump();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{A})) << "B waits: A may still be taken";
    EXPECT_GT(Input_DueIn(), 0);
    I_KeyTaken();
    EXPECT_EQ(Input_DueIn(), 0) << "once A is taken, B goes at the next pump";
    I_Pump();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{A, B}));

    // A release and a press made together: the press waits, so that a take
    // answering the release cannot take it; untaken, 32 ms later.
    I_Delay(40);
    I_Pump();
    I_InjectKey(A, false, false);
    I_InjectKey(C, false, true);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{A, B, A | 0x80}));
    long from = Headless_Now();
    while (bytes.size() < 4 && Headless_Now() - from < 100)
        I_Pump();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{A, B, A | 0x80, C}));
    EXPECT_GE(Headless_Now() - from, 32);
    EXPECT_LE(Headless_Now() - from, 33);

    // Motion waits behind a key change too: a key tapped with no time held,
    // then the pointer moved.
    I_Delay(40);
    I_Pump();
    I_InjectMouseMove(50, 50);
    I_InjectKey(C, false, false);
    I_InjectKey(C, false, true);
    I_InjectMouseMove(250, 150);
    EXPECT_EQ(Read(), (Seen{50, 50, 0}));
    for (int i = 0; i < 40; ++i)
        I_Pump();
    EXPECT_EQ(bytes.back(), C) << "pressed again after 32 ms";
    EXPECT_EQ(Read(), (Seen{250, 150, 0}));
}

// A starved loop on a real clock: 100 ms go by between two pumps, more than
// a change is held for, and the game looks once a pass of 20 pumps (the
// busiest loop's). A tap and a click made just after a look must still be
// there at a later one: a pump counts 1 ms of the 32 a change is held.
TEST_F(InputQueue, OnAStarvedRealClockATapIsSeenByTheNextPass)
{
    constexpr uint8_t D = 0x20;
    constexpr int PASS = 20;
    Input_CountAskedTime(1);
    I_Delay(100);
    I_InjectKey(D, false, true);
    I_InjectKey(D, false, false);
    I_InjectMouseButton(0, true);
    I_InjectMouseButton(0, false);
    int keySeen = 0, clickSeen = 0;
    for (int pass = 0; pass < 10 && Input_DueIn() >= 0; ++pass) {
        for (int i = 0; i < PASS - 1; ++i) {
            Headless_Delay(99);
            I_Pump();
        }
        Headless_Delay(99);
        keySeen += bytes.size() == 1;          // Keyboard[] as the pass reads it
        clickSeen += (Read().buttons & 1) != 0;  // the pass's own mouse read
    }
    EXPECT_EQ(bytes, (std::vector<uint8_t>{D, D | 0x80}));
    EXPECT_GE(keySeen, 1) << "D was pressed and let go between two looks";
    EXPECT_GE(clickSeen, 1) << "the click was made and let go between two looks";
    EXPECT_EQ(Read().buttons & 1, 0);
}

// A loop that pauses a frame between looks (a pause counts its length): a
// tap is seen in a frame or two, not held for 32 frames.
TEST_F(InputQueue, OnARealClockAPausingLoopSeesATapForAFrame)
{
    constexpr uint8_t D = 0x20;
    Input_CountAskedTime(1);
    I_Delay(100);
    I_InjectKey(D, false, true);
    I_InjectKey(D, false, false);
    int looks = 0, seen = 0;
    for (; looks < 100 && Input_DueIn() >= 0; ++looks) {
        seen += bytes.size() == 1;
        I_Delay(55);
    }
    EXPECT_EQ(bytes, (std::vector<uint8_t>{D, D | 0x80}));
    EXPECT_GE(seen, 1);
    EXPECT_LE(seen, 2);
}

}  // namespace
