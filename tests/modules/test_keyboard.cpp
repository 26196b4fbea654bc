// test_keyboard.cpp — the key table and its one-slot press record, installing the handler, and scan-code conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keyboard.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

namespace {

// Key bytes as the handler receives them: going down sends the bare code, coming up sends the same
// code with the high bit set, so releasing A arrives as 0x1E | 0x80 = 0x9E. UP is shared by the
// cursor-block key and its keypad counterpart; only a 0xE0 byte in front tells them apart.
constexpr uint8_t A = 0x1E, B = 0x30, UP = 0x48;
constexpr uint8_t BREAK = 0x80;

// Calls the handler directly, without going through the platform layer, so each byte takes effect
// at once and no test using it has to wait out the 32 ms spacing of injected keys.
void Feed(std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        KeyService(b);
}

class KeyboardTest : public ::testing::Test {
protected:
    // The order matters. Killing first drops any installation still active, since InitKeyboard
    // keeps the owner it saved earlier when it is already installed. Only then is the platform
    // handler cleared, so the fresh installation has no handler to put back.
    void SetUp() override
    {
        PlatformOptions o;
        o.headless = true;
        ASSERT_EQ(I_Init(o), 0);
        KillKeyboard();
        I_SetKeyHandler(nullptr);
        InitKeyboard();
    }
    // Clearing the script matters for tests that end with steps outstanding, such as the long wait
    // in the WaitKey test.
    void TearDown() override
    {
        KillKeyboard();
        Script_Clear();
    }
};

// ---- The byte handler ------------------------------------------------------

TEST_F(KeyboardTest, HeldKeyRepeatingCountsAsOnePress)
{
    Feed({A, A, A});
    // Taking the press empties the slot but leaves the table alone: the second GetKey returns 0
    // while Keyboard[A] is still True. A new press is recorded only after a release has cleared
    // that entry.
    EXPECT_EQ(GetKey(), A);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(Keyboard[A], True);
    Feed({A | BREAK});
    EXPECT_EQ(Keyboard[A], False);
    EXPECT_EQ(GetKey(), 0);
    Feed({A});
    EXPECT_EQ(GetKey(), A);
}

TEST_F(KeyboardTest, SecondKeyOverwritesUntakenPressBothStayHeld)
{
    // There is one slot and no queue, so A's press is lost as soon as B goes down. The table keeps
    // an entry per key, which is why both still read as held.
    Feed({A, B});
    EXPECT_EQ(GetKey(), B);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(Keyboard[A], True);
    EXPECT_EQ(Keyboard[B], True);
    Feed({A | BREAK});
    EXPECT_EQ(Keyboard[A], False);
    EXPECT_EQ(Keyboard[B], True);
    Feed({B | BREAK});
    EXPECT_EQ(Keyboard[B], False);
}

TEST_F(KeyboardTest, PrefixedKeysShareTheirCounterpartsEntry)
{
    // The prefix only raises the flag and leaves the press record untouched; the next byte
    // consumes the flag, whether it is a press or a release.
    Feed({0xE0});
    EXPECT_EQ(special, True);
    EXPECT_EQ(LastScanCode, 0);
    Feed({UP});
    EXPECT_EQ(special, False);
    EXPECT_EQ(LastScanCode, UP);
    EXPECT_EQ(Keyboard[UP], True);
    // The keypad key while the cursor-block key is held is a repeat, not a press.
    EXPECT_EQ(GetKey(), UP);
    Feed({UP});
    EXPECT_EQ(GetKey(), 0);
    // A prefixed release clears the same entry that the unprefixed press would set, because the
    // prefix plays no part in choosing the index.
    Feed({0xE0, UP | BREAK});
    EXPECT_EQ(Keyboard[UP], False);
    EXPECT_EQ(special, False);
}

TEST_F(KeyboardTest, BreakWithoutMakeClearsEntryKeepsPendingPress)
{
    Feed({A});
    Keyboard[B] = True;  // as if held before the handler saw it go down
    // Neither release has a matching press. 0xC5 is 0x45 with the high bit set, and its entry was
    // already False. Releases do not write LastScanCode, so A's press is still there to be taken.
    Feed({B | BREAK, 0xC5});
    EXPECT_EQ(Keyboard[B], False);
    EXPECT_EQ(Keyboard[0x45], False);
    EXPECT_EQ(LastScanCode, A);
}

TEST_F(KeyboardTest, GetKeyWithNothingPendingChangesNothing)
{
    Feed({A, A | BREAK, B});
    ASSERT_EQ(GetKey(), B);
    // An empty read must not touch the table; B is still down and has to stay True.
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(Keyboard[A], False);
    EXPECT_EQ(Keyboard[B], True);
}

int hookCalls;
void CountHook() { ++hookCalls; }

TEST_F(KeyboardTest, HookRunsAfterEveryByteButThePrefix)
{
    hookCalls = 0;
    SetKeyHook(CountHook);
    Feed({A, A, 0xE0});
    EXPECT_EQ(hookCalls, 2);  // the repeat counts, the prefix does not
    // Four more calls would mean the prefix was counted. UP going down, UP coming up and A coming
    // up add three, taking the total from 2 to 5.
    Feed({UP, 0xE0, UP | BREAK, A | BREAK});
    EXPECT_EQ(hookCalls, 5);
    InitKeyboard();  // a new installation starts without a hook
    Feed({B});
    EXPECT_EQ(hookCalls, 5);
}

// ---- Installing and removing ------------------------------------------------

std::vector<uint8_t> otherBytes;
// Plays the part of a handler that was there before the keyboard module, keeping the raw bytes so
// the test can see who received them.
void OtherHandler(uint8_t byte) { otherBytes.push_back(byte); }

TEST_F(KeyboardTest, InstallRestoreAndRepeatedKill)
{
    // The fixture has already installed the keyboard, so it must be removed before OtherHandler
    // goes in; otherwise InitKeyboard would not take OtherHandler as the owner to restore.
    KillKeyboard();
    I_SetKeyHandler(OtherHandler);
    EXPECT_FALSE(KeyboardInstalled());
    KillKeyboard();  // not installed: nothing to put back
    EXPECT_EQ(I_GetKeyHandler(), OtherHandler);

    InitKeyboard();
    EXPECT_TRUE(KeyboardInstalled());
    EXPECT_EQ(I_GetKeyHandler(), KeyService);
    InitKeyboard();  // installing over ourselves must still restore the first owner
    KillKeyboard();
    EXPECT_FALSE(KeyboardInstalled());
    EXPECT_EQ(I_GetKeyHandler(), OtherHandler);
    KillKeyboard();
    EXPECT_EQ(I_GetKeyHandler(), OtherHandler);

    otherBytes.clear();
    I_InjectKey(A, false, true);
    I_Delay(40);  // a key changes at most once in 32 ms
    I_InjectKey(A, false, false);
    EXPECT_EQ(otherBytes, (std::vector<uint8_t>{A, A | BREAK}));
    // Still zero from the last InitKeyboard, which shows that the injected bytes went to
    // OtherHandler alone.
    EXPECT_EQ(LastScanCode, 0);
}

TEST_F(KeyboardTest, ReinstallStartsClean)
{
    I_InjectKey(A, false, true);
    I_Delay(40);  // a second press waits until a key is taken or 32 ms pass
    I_InjectKey(UP, true, true);
    ASSERT_EQ(Keyboard[A], True);
    ASSERT_EQ(LastScanCode, UP);
    KillKeyboard();
    InitKeyboard();
    EXPECT_EQ(GetKey(), 0);
    // The high bit of a byte marks a release, so key codes run from 0 to 127.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(Keyboard[i], False) << i;
    I_InjectKey(A, false, false);
    I_InjectKey(UP, true, false);
}

TEST_F(KeyboardTest, WaitKeyPumpsUntilScriptedPressArrives)
{
    // B goes down only after 40 ms of script time, so WaitKey has to keep the platform running
    // while it waits. The long final wait leaves the script unfinished when WaitKey returns.
    ASSERT_EQ(Script_LoadText("wait 40\nkey B down\nwait 100000\n", "t.txt"), 0);
    long before = Headless_Now();
    EXPECT_EQ(WaitKey(), B);
    EXPECT_GE(Headless_Now() - before, 40);
    EXPECT_EQ(LastScanCode, 0);
    // The key that answered is used up: still held, it is no hot key for what follows.
    EXPECT_EQ(Keyboard[B], False);
    // Each change is held 32 ms before the next of the same key goes on.
    auto settle = [] {
        I_Delay(40);
        I_Pump();
    };
    // The script left B down, so it has to come up before a new press can count.
    I_InjectKey(B, false, false);
    settle();
    EXPECT_EQ(Keyboard[B], False);
    I_InjectKey(B, false, true);
    settle();
    EXPECT_EQ(Keyboard[B], True) << "pressed afresh, it counts again";
    I_InjectKey(B, false, false);
    settle();
}

// ---- Characters ------------------------------------------------------------

TEST(ScanCodes, CodeToCharacter)
{
    // Codes above 100 stand for the shifted key: 30 is 'a' and 30 + 100 = 130 is 'A'. Shift
    // changes nothing for space (57, 157) or keypad 1 (79, 179). Keys without a character, such as
    // Enter at 28, give 0.
    struct Case { ScanCode code; char expected; } cases[] = {
        {30, 'a'}, {130, 'A'}, {2, '1'}, {102, '!'}, {40, '\''}, {140, '"'}, {41, '`'}, {141, '~'},
        {43, '\\'}, {143, '|'}, {86, '\\'}, {186, '|'}, {57, ' '}, {157, ' '}, {79, '1'}, {179, '1'},
        {55, '*'}, {28, 0}, {0, 0}, {87, 0}, {88, 0}, {90, 0}, {99, 0}, {187, 0}, {200, 0}, {255, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanCodeToAscii(c.code), c.expected) << int(c.code);
}

TEST(ScanCodes, CharacterToCodeTakesFirstMatch)
{
    // Several characters have more than one key, and the lowest code wins: '7' gives 8 rather than
    // keypad 71, '\\' gives 43 rather than 86, and '*' gives 109 rather than 55. The last case is
    // negative where char is signed and must still give 0.
    struct Case { char letter; ScanCode expected; } cases[] = {
        {'A', 130}, {'a', 30}, {'*', 109}, {'~', 141}, {'+', 113}, {'0', 11}, {'7', 8}, {'-', 12},
        {'.', 52}, {'/', 53}, {' ', 57}, {'\\', 43}, {'|', 143}, {'"', 140}, {0, 0}, {'\t', 0},
        {'\n', 0}, {char(0xE9), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AsciiToScanCode(c.letter), c.expected) << int(c.letter);
}

TEST(ScanCodes, EveryCharacterComesBackFromItsCode)
{
    // The counter is an int because an 8-bit one would wrap before reaching 256.
    for (int code = 0; code < 256; ++code) {
        char c = ScanCodeToAscii(ScanCode(code));
        if (c != 0) {
            // Characters are compared, not codes, since the code may change on the way: 55 gives
            // '*', which maps back to 109.
            EXPECT_EQ(ScanCodeToAscii(AsciiToScanCode(c)), c) << code;
        }
    }
}

TEST(ScanCodes, DigitsMainRowAndKeypad)
{
    // A value of 0 is ambiguous: 11 really is the digit zero, while 102 is '!' and merely has no
    // value. Only ScanCodeIsNum separates them. Shifted keypad digits (179, 182) still count as
    // digits.
    struct Case { ScanCode code; int isnum, value; } cases[] = {
        {2, 1, 1}, {10, 1, 9}, {11, 1, 0}, {71, 1, 7}, {82, 1, 0}, {179, 1, 1}, {182, 1, 0},
        {102, 0, 0}, {111, 0, 0}, {74, 0, 0}, {83, 0, 0}, {12, 0, 0}, {0, 0, 0}, {255, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ScanCodeIsNum(c.code), c.isnum) << int(c.code);
        EXPECT_EQ(ScanCodeToInt(c.code), c.value) << int(c.code);
    }
}

TEST(ScanCodes, KeyNames)
{
    // Names belong to unshifted codes only, so 130 is INVALID although it has a character. So is
    // 86, which types a backslash but has no name.
    struct Case { ScanCode code; const char *name; } cases[] = {
        {42, "INVALID"}, {0, "INVALID"}, {130, "INVALID"}, {14, "Backspc"}, {1, "Escape"},
        {43, "\\"}, {40, "'"}, {72, "Up"}, {73, "Pg Up"}, {86, "INVALID"}, {87, "F11"}, {88, "F12"},
        {89, "INVALID"}, {255, "INVALID"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(GetCharName(c.code), c.name) << int(c.code);
}

// ---- Strings ---------------------------------------------------------------

std::vector<int> Codes(const ScanCode *s)
{
    // Reads up to the terminating 0 and leaves it out of the result.
    std::vector<int> v;
    while (*s)
        v.push_back(*s++);
    return v;
}

TEST(ScanStrings, IntToScanString)
{
    // Digits 1 to 9 are codes 2 to 10, zero is 11 and minus is 12, so -5 becomes 12, 6. -32768 is
    // the awkward value, because its positive counterpart does not fit in 16 bits.
    struct Case { int16_t num; std::vector<int> codes; } cases[] = {
        {0, {11}}, {100, {2, 11, 11}}, {-5, {12, 6}}, {-32768, {12, 4, 3, 8, 7, 9}},
        {32767, {4, 3, 8, 7, 8}}, {-32767, {12, 4, 3, 8, 7, 8}}, {10000, {2, 11, 11, 11, 11}},
        {9, {10}}, {-10, {12, 2, 11}},
    };
    for (const Case &c : cases) {
        ScanString s = IntToScanString(c.num);
        EXPECT_EQ(Codes(s), c.codes) << c.num;
        // Each conversion returns a string the caller owns and must release with I_Free.
        I_Free(s);
    }
}

TEST(ScanStrings, LongToScanString)
{
    struct Case { int32_t num; std::vector<int> codes; } cases[] = {
        {1005, {2, 11, 11, 6}}, {0, {11}}, {-2147483647 - 1, {12, 3, 2, 5, 8, 5, 9, 4, 7, 5, 9}},
        {2147483647, {3, 2, 5, 8, 5, 9, 4, 7, 5, 8}}, {1000000000, {2, 11, 11, 11, 11, 11, 11, 11, 11, 11}},
        {-7, {12, 8}},
    };
    for (const Case &c : cases) {
        ScanString s = LongToScanString(c.num);
        EXPECT_EQ(Codes(s), c.codes) << c.num;
        I_Free(s);
    }
}

TEST(ScanStrings, ScanStringToInt)
{
    // Five nines give 99999, which wraps by 2 * 65536 to -31073. Reading stops at the first code
    // that is neither a digit nor a leading minus, so 3, 102, 3 yields just 2, and a second minus
    // ends the number before any digit.
    struct Case { std::vector<ScanCode> codes; int16_t value; } cases[] = {
        {{12, 0}, 0},
        {{74, 0}, 0},
        {{2, 3, 4, 5, 6, 7, 0}, 12345},            // five digits at most
        {{12, 4, 3, 8, 7, 9, 0}, -32768},          // the smallest value comes out exactly
        {{4, 3, 8, 7, 9, 0}, -32768},              // 32768 wraps
        {{10, 10, 10, 10, 10, 0}, int16_t(99999 - 131072)},
        {{79, 80, 0}, 12},                         // keypad digits
        {{179, 180, 0}, 12},                       // keypad digits with Shift
        {{74, 3, 0}, -2},                          // keypad minus
        {{112, 3, 0}, 0},                          // a plus sign is not recognised
        {{3, 102, 3, 0}, 2},                       // a shifted main-row code is a symbol
        {{12, 12, 3, 0}, 0},
        {{0}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanStringToInt(c.codes.data()), c.value) << ::testing::PrintToString(c.codes);
}

TEST(ScanStrings, ScanStringToLong)
{
    // The limit here is ten digits, so the eleventh code in the third case is ignored. 32768 fits
    // and comes out unchanged, unlike in the 16-bit version.
    struct Case { std::vector<ScanCode> codes; int32_t value; } cases[] = {
        {{12, 3, 2, 5, 8, 5, 9, 4, 7, 5, 9, 0}, -2147483647 - 1},
        {{3, 2, 5, 8, 5, 9, 4, 7, 5, 9, 0}, -2147483647 - 1},  // wraps
        {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 0}, 1234567890},    // ten digits at most
        {{4, 3, 8, 7, 9, 0}, 32768},
        {{74, 79, 0}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanStringToLong(c.codes.data()), c.value) << ::testing::PrintToString(c.codes);
}

TEST(ScanStrings, NumbersRoundTrip)
{
    for (int32_t v : {1, -1, 42, -999, 12345, -12345, 32767, -32768}) {
        ScanString s = IntToScanString(int16_t(v));
        EXPECT_EQ(ScanStringToInt(s), v);
        I_Free(s);
    }
    for (int32_t v : {7, -2000000000, 2147483647, -2147483647 - 1, 1000000001}) {
        ScanString s = LongToScanString(v);
        EXPECT_EQ(ScanStringToLong(s), v);
        I_Free(s);
    }
}

TEST(ScanStrings, ScanStringToAsciiStopsAtFirstCodeWithoutCharacter)
{
    // Conversion ends at the first code that has no character, even if more follow: 30, 255, 30
    // gives "a", not "aa".
    struct Case { std::vector<ScanCode> codes; std::string text; } cases[] = {
        {{28, 30, 0}, ""},                 // Enter first: a new empty string
        {{0}, ""},
        {{135, 18, 38, 38, 24, 0}, "Hello"},
        {{30, 255, 30, 0}, "a"},           // the cursor placeholder ends it
        {{30, 90, 30, 0}, "a"},
        {{57, 179, 0}, " 1"},
    };
    for (const Case &c : cases) {
        char *s = ScanStringToAscii(c.codes.data());
        // Checked before use, because building a std::string from a null pointer is undefined.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s), c.text);
        I_Free(s);
    }
}

TEST(ScanStrings, AsciiStringToScanCode)
{
    // Empty text gives a null pointer here, whereas ScanStringToAscii returns an allocated empty
    // string.
    EXPECT_EQ(AsciiStringToScanCode(""), nullptr);
    ScanString s = AsciiStringToScanCode("Hi 5!");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Codes(s), (std::vector<int>{135, 23, 57, 6, 102}));
    I_Free(s);
    // A character no key makes becomes 0 and ends the string early.
    s = AsciiStringToScanCode("ab\tcd");
    EXPECT_EQ(Codes(s), (std::vector<int>{30, 48}));
    I_Free(s);
    // The text comes back as typed.
    s = AsciiStringToScanCode("Pimbly: 3x3 (v1.0) ~ok?");
    char *back = ScanStringToAscii(s);
    EXPECT_STREQ(back, "Pimbly: 3x3 (v1.0) ~ok?");
    I_Free(back);
    I_Free(s);
}

TEST(ScanStrings, MissingStringReadsAsEmpty)
{
    // Null has to be accepted because AsciiStringToScanCode returns it for empty text, and that
    // result may be passed straight to these functions.
    EXPECT_EQ(ScanStringToInt(nullptr), 0);
    EXPECT_EQ(ScanStringToLong(nullptr), 0);
    // Even for null the result is a string of its own, which must be freed.
    char *s = ScanStringToAscii(nullptr);
    EXPECT_STREQ(s, "");
    I_Free(s);
}

}  // namespace
