// test_hostile_text.cpp — outside text in the game's messages: arguments, the
// environment, a script's words and board IDs with control bytes, bytes that
// are no UTF-8 and floods, on stderr and in the window's title.
#include "support/hostile_run.h"
#include "support/xvfb.h"

#include "board.h"

namespace {

using namespace hostile;

const std::string TO_MENU = "wait 300\nkey Escape tap\nwait 1000\n";

// Where `text` holds a byte a terminal acts on (a control byte but the line
// end, DEL, a C1 control) or one that is no part of valid UTF-8; npos if none.
size_t RawByte(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return i;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return i;
        if ((n == 1 && ((c < 0x20 && c != '\n') || c == 0x7F)) || (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0))
            return i;
        i += n;
    }
    return std::string::npos;
}

struct TextCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string script;  // written as script.txt and run when not empty
    int status;
    std::string said;    // part of stderr
};

// Every message is clear, short and holds nothing raw, with the status
// that says what went wrong.
TEST(HostileText, OutsideTextIsShownEscapedAndCut)
{
    const std::string flood(10000, 'A'), digits(10000, '1');
    const TextCase cases[] = {
        {"an ID that retitles the terminal", {"--board", "\x1b]0;pwned\a4-1"}, {}, "", 2,
         "board ID '\\x1b]0;pwned\\x074-1': not a board ID"},
        {"a 10,000-character ID", {"--board", "4-" + flood}, {}, "", 2, "board ID '4-AAAAAAAA"},
        {"a 10,000-digit size", {"--board", digits + "-1"}, {}, "", 2, "there is no board of size 1111"},
        {"PIMBLY_TODAY that clears the screen", {"--daily"}, {"PIMBLY_TODAY=\x1b[2J"}, "", 2,
         "PIMBLY_TODAY is '\\x1b[2J', not a date"},
        {"a scale in red", {"--scale", "\x1b[31mx"}, {}, "", 2, "(sharp, nearest or square): '\\x1b[31mx'"},
        {"a seed that is no UTF-8", {"--seed", "\xff"}, {}, "", 2, "not a seed (a number 0..4294967295): '\\xff'"},
        {"an unknown option", {"--\x1b[2J"}, {}, "", 2, "unknown argument '--\\x1b[2J'"},
        {"a script path with an escape", {"--script", "no\x1bsuch.txt"}, {}, "", 2,
         "script no\\x1bsuch.txt: cannot read it: No such file or directory"},
        {"a script's command that clears the screen", {}, {}, "\x1b[2J\n", 2,
         "script script.txt:1: unknown command '\\x1b[2J'\n"},
        {"a NUL in a command", {}, {}, std::string("wa\0it 5\n", 8), 2, "unknown command 'wa\\x00it'\n"},
        {"a 10,000-byte key name", {}, {}, "key " + flood + " tap\n", 2, "unknown key name 'AAAAAAAA"},
        {"a board line with an escape", {}, {}, "board 4-C7\x1b[31m5B\n" + TO_MENU, 0,
         "board ID '4-C7\\x1b[31m5B': not a board ID: '\\x1b' is no hexadecimal digit"},
        {"a board line with a lone 0xFF", {}, {}, "board 3-1\xff\n" + TO_MENU, 0,
         "board ID '3-1\\xff': not a board ID: '\\xff' is no hexadecimal digit"},
        {"a pasted fullwidth digit", {}, {}, "board 5-\xef\xbc\x91\n" + TO_MENU, 0,
         "board ID '5-\xef\xbc\x91': not a board ID: '\\xef' is no hexadecimal digit"},
        // The newest one wins; the first is not passed over unsaid.
        {"two boards in one moment", {}, {}, "board 3-0\nboard 3-1\n" + TO_MENU, 0, "board ID '3-0'"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        support::ScratchDir dir;
        std::vector<std::string> args = c.args;
        if (!c.script.empty()) {
            WriteFile(dir / "script.txt", c.script);
            args.insert(args.end(), {"--script", "script.txt"});
        }
        EXPECT_EQ(Finish(Start({.dir = dir.path, .args = args, .env = c.env}), 60), c.status);
        std::string err = ReadFile(dir / "stderr.txt");
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(RawByte(err), std::string::npos) << err;
        EXPECT_LT(err.size(), 1000u) << "a flood repeated";
    }
}

TEST(HostileText, AnUnreadableScriptSaysWhy)
{
    support::ScratchDir dir;
    WriteFile(dir / "file", "");
    EXPECT_EQ(Finish(Start({.dir = dir.path, .args = {"--script", "file/script.txt"}}), 60), 2);
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), "script file/script.txt: cannot read it: Not a directory\n");
}

// ---- The window's title ------------------------------------------------------------

// In a child with its window on `display`: a board refused, then `pasted`
// refused, each as the main menu takes it; then it waits to be killed.
[[noreturn]] void RefuseInTheWindow(const std::string &display, const std::string &pasted)
{
    OpenXvfbWindow(display);
    I_RequestBoard("3-0");
    TakeBoardRequest();
    I_Delay(200);
    I_RequestBoard(pasted);
    TakeBoardRequest();
    for (;;)
        I_Delay(50);
}

// The title takes UTF-8 only: a reason that repeats a byte of the paste
// must still show, not leave the last note (or none) in its place.
TEST(HostileText, TheTitleShowsEveryRefusal)
{
    if (!HaveTool("Xvfb") || !HaveTool("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (packages xvfb, xdotool) to read the title";
    for (const char *pasted : {"4-C75B\xc3\xa9", "5-\xef\xbc\x91", "3-1\xff"}) {
        SCOPED_TRACE(pasted);
        Xvfb x;
        ASSERT_TRUE(x.Start());
        pid_t pid = fork();
        if (pid == 0)
            RefuseInTheWindow(x.display, pasted);
        std::string name;
        for (int i = 0; i < 200 && name.find("hexadecimal") == std::string::npos; ++i) {
            Pause(50);
            std::string id = x.Run("xdotool search --name '^Pimbly'");
            name = id.empty() ? "" : x.Run("xdotool getwindowname " + id.substr(0, id.find('\n')));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        EXPECT_NE(name.find("Pimbly - board ID refused: not a board ID: '\\x"), std::string::npos) << name;
        EXPECT_NE(name.find("' is no hexadecimal digit"), std::string::npos) << name;
    }
}

}  // namespace
