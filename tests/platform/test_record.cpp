// test_record.cpp — what --record writes and what the script runner reads
// back of it: key names, the seed line, the input with its program times.
#include "support/support.h"

#include "platform/shared/input.h"
#include "platform/headless/script.h"
#include "platform/headless/record.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

using namespace support;

namespace {

TEST(Record, EveryKeyNameReadsBackAsItsKey)
{
    for (int code = 1; code < 0x80; ++code)
        for (bool enhanced : {false, true}) {
            std::string name = Script_KeyName(uint8_t(code), enhanced);
            uint8_t back = 0;
            bool e = !enhanced;
            ASSERT_TRUE(Script_KeyCode(name, &back, &e)) << name;
            EXPECT_EQ(back, code) << name;
            EXPECT_EQ(e, enhanced) << name;
        }
    EXPECT_EQ(Script_KeyName(0x1E, false), "A");
    EXPECT_EQ(Script_KeyName(0x48, true), "E0:Up");
    EXPECT_EQ(Script_KeyName(0x2A, false), "LShift");
}

TEST(Record, SeedLines)
{
    struct Case {
        const char *text;
        int status;
        bool seeded;
        unsigned seed;
    };
    const Case cases[] = {
        {"wait 5\n", 0, false, 0},
        {"seed 0\n", 0, true, 0},
        {"wait 5\nseed 4294967295 # the largest\nkey A tap\n", 0, true, 4294967295u},
        {"seed 4294967296\n", 2, false, 0},
        {"seed -1\n", 2, false, 0},
        {"seed 12ab\n", 2, false, 0},
        {"seed\n", 2, false, 0},
        {"seed 1 2\n", 2, false, 0},
        {"seed 1\nseed 1\n", 2, false, 0},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Script_LoadText(c.text, "t.txt"), c.status) << c.text;
        testing::internal::GetCapturedStderr();
        unsigned seed = 99;
        EXPECT_EQ(Script_Seed(&seed), c.seeded) << c.text;
        if (c.seeded) {
            EXPECT_EQ(seed, c.seed) << c.text;
        }
    }
    Script_Clear();
}

// The head names the file for the replay; a long path must not crowd out
// the seed line after it.
TEST(Record, ALongPathKeepsTheSeedLine)
{
    ScratchDir dir;
    fs::path deep = dir.path;
    for (int i = 0; i < 6; ++i)
        deep /= std::string(40, char('a' + i));
    fs::create_directories(deep);
    PlatformOptions opts;
    opts.headless = true;
    ASSERT_EQ(I_Init(opts), 0);
    std::string path = (deep / "rec.txt").string();
    ASSERT_TRUE(Record_Open(path, 77));
    Record_Close();
    std::string text = ReadFile(deep / "rec.txt");
    EXPECT_NE(text.find("#   pimbly --script " + path + "\nseed 77\n"), std::string::npos) << text;
}

// Headless stands in for the window: the recorder writes what reaches the
// platform, with the program time between as `wait` lines.
TEST(Record, WritesTheInputWithItsTimes)
{
    ScratchDir dir;
    PlatformOptions opts;
    opts.headless = true;
    ASSERT_EQ(I_Init(opts), 0);
    std::string path = (dir / "rec.txt").string();
    ASSERT_TRUE(Record_Open(path, 1234));
    I_Delay(100);
    I_InjectKey(0x1E, false, true);
    I_InjectKey(0x1E, false, true);  // key repeat: not written
    I_Delay(50);
    I_InjectKey(0x1E, false, false);
    I_InjectKey(0x48, true, true);
    I_InjectMouseMove(10, 20);
    I_InjectMouseMove(10, 20);  // no motion: not written
    I_InjectMouseButton(0, true);
    I_InjectMouseButton(0, false);  // at once: written at once, the queue is the game's side
    I_Delay(7);
    I_InjectMouseButton(1, true);
    Record_Snap("shot.png");
    I_Delay(3);
    Record_Close();
    Input_LetGo();
    std::string text = ReadFile(dir / "rec.txt");
    EXPECT_EQ(text.substr(text.find("seed")),
              "seed 1234\n"
              "wait 100\nkey A down\n"
              "wait 50\nkey A up\nkey E0:Up down\nmove 10 20\npress\nrelease\n"
              "wait 7\nrpress\nsnap shot.png\n"
              "wait 3\n# end of the session\n");
    EXPECT_EQ(text.rfind("# ", 0), 0u) << "it opens with a comment";
    testing::internal::CaptureStderr();
    int status = Script_LoadText(text, "rec.txt");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    Script_Clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Record_Open((dir / "no/such/dir/rec.txt").string(), 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the recording"), std::string::npos);
}

// The command line, its complaints kept off the test's output.
int Parse(std::vector<std::string> args, PlatformOptions *opts)
{
    testing::internal::CaptureStderr();
    int status = ParseArgs(std::move(args), opts);
    testing::internal::GetCapturedStderr();
    return status;
}

TEST(Record, CommandLine)
{
    PlatformOptions o;
    ASSERT_EQ(Parse({"--record", "bug.txt", "--seed", "5"}, &o), 0);
    EXPECT_EQ(o.record, "bug.txt");
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(Parse({"--record"}, &o), 2);
    EXPECT_EQ(Parse({"--record", ""}, &o), 2);
    EXPECT_EQ(Parse({"--record", "bug.txt", "--headless"}, &o), 2) << "a recording is of the window";
    EXPECT_EQ(Parse({"--script", "s.txt", "--record", "bug.txt"}, &o), 2);
}

}  // namespace
