// test_files.cpp — the file service: plain files read whole under a cap, files replaced whole, and the caps its callers set.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "board.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::ScratchDir;

// A file of `size` bytes that starts with `head`, the rest a hole (no disk
// space taken, whatever the size).
std::string Sparse(const ScratchDir &dir, const std::string &name, const std::string &head, off_t size)
{
    std::string path = dir.Write(name, head);
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
}

TEST(Files, ReadsAPlainFileWholeUpToTheCap)
{
    ScratchDir dir;
    const std::string bytes("3 4\r\n\0\x1a tail", 12);
    dir.Write("ten", bytes.substr(0, 10));
    dir.Write("twelve", bytes);
    dir.Write("empty", "");
    fs::create_directory(dir / "sub");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    struct Case {
        std::string path;
        std::size_t cap;
        FileRead want;
        std::string text;
    } cases[] = {
        {(dir / "twelve").string(), 12, FILE_READ, bytes},  // NULs, CRs and Ctrl-Z are the reader's to judge
        {(dir / "ten").string(), 10, FILE_READ, bytes.substr(0, 10)},
        {(dir / "twelve").string(), 11, FILE_TOOBIG, ""},
        {(dir / "empty").string(), 0, FILE_READ, ""},
        {(dir / "none").string(), 100, FILE_MISSING, ""},
        {(dir / "sub").string(), 100, FILE_NOTPLAIN, ""},
        {(dir / "fifo").string(), 100, FILE_NOTPLAIN, ""},  // no writer: opening it must not wait
        {"/dev/null", 100, FILE_NOTPLAIN, ""},
    };
    for (const Case &c : cases) {
        int status = support::InChild([&] {
            std::string text = "old";
            FileRead got = I_ReadFile(c.path.c_str(), c.cap, &text);
            _exit(got == c.want && text == c.text ? 0 : 1 + int(got));
        });
        EXPECT_EQ(status, 0) << c.path << " with a cap of " << c.cap << " (-1: it hung; else 1 + what it gave)";
    }
}

TEST(Files, ReplacesAFileWithExactlyTheBytes)
{
    ScratchDir dir;
    std::string path = dir.Write("f.dat", "a long old content that must all go\n");
    for (const std::string &bytes : {std::string("new\0bytes", 9), std::string(), std::string("4 7\n")}) {
        ASSERT_TRUE(I_ReplaceFile(path.c_str(), bytes));
        EXPECT_EQ(ReadFile(path), bytes);
    }
    EXPECT_TRUE(I_SettingsSaved());
    int entries = 0;
    for (const auto &e : fs::directory_iterator(dir.path))
        entries += e.path().filename() != "f.dat";
    EXPECT_EQ(entries, 0) << "a temporary file was left beside it";
    // A directory by that name is no file to replace.
    fs::create_directory(dir / "d.dat");
    EXPECT_FALSE(I_ReplaceFile((dir / "d.dat").c_str(), "x"));
    EXPECT_TRUE(fs::is_directory(dir / "d.dat"));
}

// A settings file over 4 MiB reads as missing; one of 4 MiB is read.
TEST(Files, SettingsFilesAreReadUpTo4MiB)
{
    ScratchDir dir;
    int first = 0, second = 0;
    std::string at = Sparse(dir, "at.dat", "5 9\n", off_t(4) << 20);
    EXPECT_EQ(ScanTwoNumbers(at.c_str(), &first, &second), 2);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 9);
    std::string over = Sparse(dir, "over.dat", "5 9\n", (off_t(4) << 20) + 1);
    EXPECT_EQ(ScanTwoNumbers(over.c_str(), &first, &second), -2);
}

TEST(Files, AScriptOver64MiBIsRefusedUnread)
{
    ScratchDir dir;
    std::string path = Sparse(dir, "huge.txt", "wait 10\n", (off_t(64) << 20) + 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Script_Load(path), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than 64 MiB"), std::string::npos);
    EXPECT_EQ(Script_NextDue(), -1) << "nothing of it is left to run";
}

}  // namespace
