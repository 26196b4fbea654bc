// hostile_run.h — what the hostile tests share: traps to start the game among
// (a full disk, read-only places, files of others) and ways to look at what it left.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"

namespace hostile {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;
using support::WaitUntil;
using support::ProcessState;

using support::Finish;
using support::HUNG;
using support::NOBODY;
using support::RunGame;
using support::RunResult;
using support::Start;

inline bool Root() { return geteuid() == 0; }

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Names in `where`, sorted.
inline std::vector<std::string> Names(const fs::path &where)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(where))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Names of the form the game gives its temporary files.
inline std::vector<std::string> Temporaries(const fs::path &where)
{
    std::vector<std::string> found;
    for (const std::string &name : Names(where))
        if (std::regex_match(name, std::regex(".+\\.[a-z0-9]{6}")))
            found.push_back(name);
    return found;
}

// A whole PNG as the game writes them: its picture readable and its end there.
inline bool WholeSnapshot(const fs::path &path)
{
    support::Snapshot snap;
    std::string bytes = ReadFile(path);
    static const std::string iend("IEND\xae\x42\x60\x82", 8);
    return bytes.size() > iend.size() && bytes.compare(bytes.size() - iend.size(), iend.size(), iend) == 0
           && support::ReadSnapshot(path, &snap);
}

// A small tmpfs at `where`, filled to its last byte (root only); unmounted
// when it goes.
struct FullDisk {
    fs::path where;
    bool mounted = false;
    std::string why;
    FullDisk(const fs::path &at, const std::vector<std::pair<std::string, std::string>> &files) : where(at)
    {
        if (!Root()) {
            why = "mounting a small tmpfs needs root";
            return;
        }
        fs::create_directories(where);
        if (mount("pimbly-test", where.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0) {
            why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted = true;
        for (const auto &[name, text] : files)
            WriteFile(where / name, text);
        int fd = open((where / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[4096] = {};
        while (write(fd, block, sizeof block) > 0) {
        }
        while (write(fd, block, 1) > 0) {
        }
        close(fd);
    }
    ~FullDisk()
    {
        if (mounted)
            umount2(where.c_str(), MNT_DETACH);
    }
};

// A scratch directory others may enter (the game may run as nobody in it).
struct OpenScratch : support::ScratchDir {
    OpenScratch() { fs::permissions(path, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write); }
    ~OpenScratch()
    {
        std::error_code ec;
        for (const auto &entry : fs::recursive_directory_iterator(path, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
};

// A directory the player may not write in, holding files the player may write.
inline void MakeReadOnlyForThePlayer(const fs::path &dir)
{
    for (const std::string &name : Names(dir))
        if (Root() && chown((dir / name).c_str(), NOBODY, NOBODY) != 0)
            ADD_FAILURE() << "cannot give " << name << " to nobody";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace hostile
