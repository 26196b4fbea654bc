// test_files.cpp — the file service: plain files read whole under a cap, files replaced whole (or why not), and the caps its callers set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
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
    std::string why;
    for (const std::string &bytes : {std::string("new\0bytes", 9), std::string(), std::string("4 7\n")}) {
        ASSERT_TRUE(I_ReplaceFile(path.c_str(), bytes, &why)) << why;
        EXPECT_EQ(ReadFile(path), bytes);
    }
    EXPECT_TRUE(I_SettingsSaved());
    int entries = 0;
    for (const auto &e : fs::directory_iterator(dir.path))
        entries += e.path().filename() != "f.dat";
    EXPECT_EQ(entries, 0) << "a temporary file was left beside it";
    // A directory by that name is no file to replace.
    fs::create_directory(dir / "d.dat");
    EXPECT_FALSE(I_ReplaceFile((dir / "d.dat").c_str(), "x", &why));
    EXPECT_TRUE(fs::is_directory(dir / "d.dat"));
}

// `body` in a child; the text it returns comes back through a pipe. The
// status is 0, 77 where the child gave up, -1 when it hung.
struct ChildText {
    int status;
    std::string text;
};
ChildText TextInChild(const std::function<std::string()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {-2, "no pipe"};
    int status = support::InChild([&] {
        close(fds[0]);
        std::string text = body();
        _exit(write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
    });
    close(fds[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, std::size_t(n));
    close(fds[0]);
    return {status, text};
}

// Why the file was not replaced, or "replaced".
std::string WhyNotReplaced(const fs::path &path)
{
    std::string why;
    return I_ReplaceFile(path.c_str(), "49 50\n", &why) ? "replaced" : why;
}

// In a child: a mount namespace of its own, through a user namespace
// where the test is not root, with a tmpfs of 64 KiB at `where`. False
// where the system allows neither.
bool MountSmallDisk(const fs::path &where)
{
    if (geteuid() != 0) {
        const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // Mapped to root inside, so that files may be made there.
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1\n";
        std::ofstream("/proc/self/setgroups") << "deny\n";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1\n";
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && mount("pimbly-test", where.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// The reasons the save's error line gives, each as the system or the file
// service words it: the player reads them after "cannot save FILE: ".
TEST(Files, ReplacingSaysWhyNot)
{
    ScratchDir dir;
    fs::permissions(dir.path, fs::perms::all);  // the player, not root, must reach it
    ASSERT_EQ(mkfifo((dir / "fifo.dat").c_str(), 0644), 0);
    fs::create_symlink("fifo.dat", dir / "link.dat");
    fs::create_directory(dir / "d.dat");
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                        | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        const char *what;
        fs::path path;
        bool asPlayer;  // root may write anywhere
        const char *why;
    } cases[] = {
        {"a FIFO", dir / "fifo.dat", false, "not a plain file"},
        {"a link to a FIFO", dir / "link.dat", false, "not a plain file"},
        {"a directory", dir / "d.dat", false, "Is a directory"},
        {"a directory the player may not write", dir / "locked" / "new.dat", true, "Permission denied"},
    };
    for (const Case &c : cases) {
        ChildText got = TextInChild([&] {
            if (c.asPlayer)
                support::BecomePlayer();
            return WhyNotReplaced(c.path);
        });
        EXPECT_EQ(got.status, 0) << c.what << " (-1: it hung)";
        EXPECT_EQ(got.text, c.why) << c.what;
    }

    // A full disk: a small file system of the test's own, filled to the last byte.
    fs::create_directory(dir / "small");
    ChildText full = TextInChild([&] {
        if (!MountSmallDisk(dir / "small"))
            _exit(77);
        int fd = open((dir / "small" / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[4096] = {};
        while (fd >= 0 && write(fd, block, sizeof block) > 0) {
        }
        while (fd >= 0 && write(fd, block, 1) > 0) {
        }
        if (fd < 0 || errno != ENOSPC)
            return std::string("the disk would not fill");
        return WhyNotReplaced(dir / "small" / "mouse.dat");
    });
    if (full.status == 77)
        GTEST_SKIP() << "no small file system here: it takes root or user namespaces";
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.text, "No space left on device");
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
