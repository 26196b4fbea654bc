// test_hostile_files.cpp — every file the headless game writes, tried from
// outside: the in-place rewrite of the settings, a script's snap, stale
// temporary files, the settings directory, stderr on a closed pipe and the
// quit signals. All through the real binary.
#include "support/hostile_run.h"

#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>

namespace {

using namespace hostile;

const std::string TO_MENU = "wait 300\nkey Escape tap\nwait 500\nmove 310 20\nwait 100\n";
const std::string SAVE = "key A tap\nwait 1500\n";  // "Save Settings" by its key

// The horizontal mouse speed typed into its editor.
std::string SetSpeed(int speed)
{
    std::string s = "key M tap\nwait 100\n";
    for (char c : std::to_string(speed))
        s += std::string("key ") + c + " tap\n";
    return s + "key Enter tap\nwait 100\n";
}

// "a b" with nothing but white space around: a settings file that is
// wholly one version, not a new line with an old tail.
bool ReadsAs(const std::string &text, int *a, int *b)
{
    std::smatch m;
    if (!std::regex_match(text, m, std::regex("\\s*(\\d+)\\s+(\\d+)\\s*")))
        return false;
    *a = std::stoi(m[1]);
    *b = std::stoi(m[2]);
    return true;
}

// ---- The in-place rewrite (a read-only directory, writable files) -------------------

struct InPlaceCase {
    const char *name;
    std::string mouseBefore;
    std::string script;      // after TO_MENU, before the save
    long limit;              // file-size limit in bytes
    std::string mouseAfter;  // what a whole save writes
    bool mayBeNew;           // the limit leaves room for the new line
};

TEST(HostileFiles, InPlaceRewriteUnderAFileSizeLimitLeavesTheOldFileOrTheNewOneNeverAMix)
{
    const InPlaceCase cases[] = {
        {"no byte may be written", "  0040    0060  \n", "", 0, "40 60\n", false},
        {"cut inside the new line", "  0040    0060  \n", "", 3, "40 60\n", false},
        {"cut after the new line's length", "  0040    0060  \n", "", 8, "40 60\n", true},
        {"a longer new line, cut", "7 8\n", SetSpeed(100), 5, "100 8\n", false},
        {"a longer new line, cut at its end", "7 8\n", SetSpeed(100), 6, "100 8\n", true},
        {"room for everything", "  0040    0060  \n", "", 1 << 20, "40 60\n", true},
    };
    for (const InPlaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        OpenScratch scratch;
        fs::path run = scratch / "run";
        fs::create_directory(run);
        WriteFile(run / "mouse.dat", c.mouseBefore);
        WriteFile(run / "game.dat", "  0005    0015  \n");
        WriteFile(scratch / "script.txt", TO_MENU + c.script + SAVE);
        MakeReadOnlyForThePlayer(run);
        RunResult ran = RunGame({.dir = run,
                                 .args = {"--script", (scratch / "script.txt").string()},
                                 .log = scratch.path,
                                 .fileLimit = c.limit,
                                 .asPlayer = true});
        EXPECT_EQ(ran.status, 0) << ran.err;
        std::string mouse = ReadFile(run / "mouse.dat"), game = ReadFile(run / "game.dat");
        if (c.limit >= 1 << 20) {
            EXPECT_EQ(mouse, c.mouseAfter);
            EXPECT_EQ(game, "5 15\n");
        } else {
            EXPECT_TRUE(mouse == c.mouseBefore || (c.mayBeNew && mouse == c.mouseAfter)) << "'" << mouse << "'";
            EXPECT_TRUE(game == "  0005    0015  \n" || (c.mayBeNew && game == "5 15\n")) << "'" << game << "'";
        }
        EXPECT_EQ(Names(run), (std::vector<std::string>{"game.dat", "mouse.dat"}));
    }
}

// ---- Kills at random moments ------------------------------------------------------

// A place where kill rounds run one after another, each in the state the
// last one left; lanes run side by side.
struct Lane {
    std::shared_ptr<support::ScratchDir> scratch;  // shared: it deletes an OpenScratch as one
    fs::path run;
    int watch = -1;  // inotify: the game's first write here starts the round's clock
    pid_t pid = -1;
    int round = -1;
    bool writing = false;
    std::chrono::steady_clock::time_point until{};  // the kill, or the deadline for the first write
    ~Lane()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (watch >= 0)
            close(watch);
    }
};

struct KillRounds {
    std::function<void(Lane &)> prepare;  // the files put back before a start
    std::function<pid_t(Lane &)> start;
    // After the kill: empty when all is well, else what is wrong.
    std::function<std::string(Lane &)> check;
    uint32_t watchMask = 0;  // what counts as the game's first write in run
    std::vector<int> pauses;  // per round: ms from its first write to the kill
};

// Lanes side by side: a round keeps a core busy most of its time, so one
// more than the cores this process may use, at most MOST_LANES; more would
// only starve a test beside them that keeps a pace.
size_t Lanes()
{
    constexpr int MOST_LANES = 6;
    cpu_set_t cpus;
    int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return size_t(std::clamp(usable + 1, 1, MOST_LANES));
}

// Each round: the game started, its first write waited for (it has got
// past its start-up), then the round's pause and a SIGKILL. The pause
// counts from that write, not from the start, so that a slow start on a
// busy machine cannot move the kills out of the writes. Stops at the
// first round that finds something wrong. The number killed by SIGKILL.
int RunKillRounds(std::vector<Lane> &lanes, const KillRounds &how)
{
    using clock = std::chrono::steady_clock;
    constexpr auto FIRST_WRITE = std::chrono::seconds(30);
    size_t next = 0;
    int kills = 0;
    for (Lane &lane : lanes) {
        lane.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (lane.watch < 0 || inotify_add_watch(lane.watch, lane.run.c_str(), how.watchMask) < 0) {
            ADD_FAILURE() << "no inotify watch on " << lane.run << ": " << std::strerror(errno);
            return kills;
        }
    }
    auto drain = [](int fd) {
        char buf[4096];
        while (read(fd, buf, sizeof buf) > 0) {
        }
    };
    for (;;) {
        bool busy = false;
        for (Lane &lane : lanes) {
            if (lane.pid < 0 && next < how.pauses.size()) {
                lane.round = int(next++);
                how.prepare(lane);
                drain(lane.watch);  // the test's own writes
                lane.pid = how.start(lane);
                lane.writing = false;
                lane.until = clock::now() + FIRST_WRITE;
            }
            busy = busy || lane.pid > 0;
        }
        if (!busy)
            return kills;
        std::vector<pollfd> fds;
        auto soonest = clock::now() + FIRST_WRITE;
        for (Lane &lane : lanes)
            if (lane.pid > 0) {
                soonest = std::min(soonest, lane.until);
                if (!lane.writing)
                    fds.push_back({lane.watch, POLLIN, 0});
            }
        auto wait = std::max(clock::duration(0), soonest - clock::now());
        timespec ts{long(std::chrono::duration_cast<std::chrono::seconds>(wait).count()),
                    long((wait % std::chrono::seconds(1)) / std::chrono::nanoseconds(1))};
        ppoll(fds.data(), fds.size(), &ts, nullptr);
        for (Lane &lane : lanes) {
            if (lane.pid < 0)
                continue;
            if (!lane.writing) {
                char buf[4096];
                if (read(lane.watch, buf, sizeof buf) > 0) {
                    lane.writing = true;
                    lane.until = clock::now() + std::chrono::milliseconds(how.pauses[size_t(lane.round)]);
                    continue;
                }
                if (clock::now() >= lane.until) {
                    ADD_FAILURE() << "round " << lane.round << ": the game wrote nothing in " << lane.run
                                  << " in 30 s";
                    return kills;
                }
                continue;
            }
            if (clock::now() < lane.until)
                continue;
            kill(lane.pid, SIGKILL);
            kills += Finish(lane.pid, 10) == 128 + SIGKILL;
            lane.pid = -1;
            if (std::string wrong = how.check(lane); !wrong.empty()) {
                ADD_FAILURE() << "round " << lane.round << ": " << wrong;
                return kills;
            }
        }
    }
}

// Saves of lines of two lengths, one after another; kills land at random
// moments. Each file must read wholly as one of the versions.
TEST(HostileFiles, KillsDuringInPlaceRewritesLeaveOneWholeVersion)
{
    constexpr int ROUNDS = 230;
    std::string script = TO_MENU;
    for (int i = 0; i < 400; ++i)
        script += SetSpeed(i % 2 ? 100 : 1) + SAVE;
    std::vector<Lane> lanes(Lanes());
    for (Lane &lane : lanes) {
        lane.scratch = std::make_shared<OpenScratch>();
        lane.run = lane.scratch->path / "run";
        fs::create_directory(lane.run);
        WriteFile(lane.run / "mouse.dat", "100 50\n");
        WriteFile(lane.run / "game.dat", "3 3\n");
        WriteFile(lane.scratch->path / "script.txt", script);
        MakeReadOnlyForThePlayer(lane.run);
    }
    KillRounds how;
    how.prepare = [](Lane &) {};
    how.start = [](Lane &lane) {
        return Start({.dir = lane.run,
                      .args = {"--script", (lane.scratch->path / "script.txt").string()},
                      .log = lane.scratch->path,
                      .asPlayer = true});
    };
    how.check = [](Lane &lane) {
        std::string mouse = ReadFile(lane.run / "mouse.dat"), game = ReadFile(lane.run / "game.dat");
        int a = 0, b = 0;
        if (!(ReadsAs(mouse, &a, &b) && (a == 1 || a == 100) && b == 50))
            return "mouse.dat '" + mouse + "'";
        if (game != "3 3\n")
            return "game.dat '" + game + "'";
        return std::string();
    };
    how.watchMask = IN_MODIFY;  // the in-place rewrites of mouse.dat and game.dat
    std::mt19937 random(20261222);
    for (int round = 0; round < ROUNDS; ++round)
        how.pauses.push_back(int(3 + random() % 60));
    int kills = RunKillRounds(lanes, how);
    EXPECT_GE(kills, 200);
    for (Lane &lane : lanes)
        EXPECT_EQ(Names(lane.run), (std::vector<std::string>{"game.dat", "mouse.dat"}));
}

// ---- A script's snap -------------------------------------------------------------------

struct SnapCase {
    const char *name;
    void (*setUp)(const fs::path &run, const fs::path &scratch);
    long limit;
    bool asPlayer;      // in a directory the player may not write in
    int status;
    // out.png (or what it links to) afterwards: "" for a whole snapshot,
    // "fifo"/"dir"/"link" for the trap left as it was, else its old bytes.
    std::string after;
};

const std::string OLD_PICTURE = "an old picture, not to be lost\n";

void Nothing(const fs::path &, const fs::path &) {}
void OldPicture(const fs::path &run, const fs::path &) { WriteFile(run / "out.png", OLD_PICTURE); }

const SnapCase SNAP_CASES[] = {
    {"a FIFO nobody reads", [](const fs::path &run, const fs::path &) { mkfifo((run / "out.png").c_str(), 0644); },
     -1, false, 2, "fifo"},
    {"a link to a FIFO",
     [](const fs::path &run, const fs::path &) {
         mkfifo((run / "fifo").c_str(), 0644);
         fs::create_symlink("fifo", run / "out.png");
     },
     -1, false, 2, "link"},
    {"a directory", [](const fs::path &run, const fs::path &) { fs::create_directory(run / "out.png"); }, -1, false,
     2, "dir"},
    {"a link to a device", [](const fs::path &run, const fs::path &) { fs::create_symlink("/dev/null", run / "out.png"); },
     -1, false, 2, "link"},
    {"an old file under a file-size limit", OldPicture, 2048, false, 1, OLD_PICTURE},
    {"a link to an old file elsewhere, under a file-size limit",
     [](const fs::path &run, const fs::path &scratch) {
         fs::create_directory(scratch / "elsewhere");
         WriteFile(scratch / "elsewhere" / "target.png", OLD_PICTURE);
         fs::create_symlink(scratch / "elsewhere" / "target.png", run / "out.png");
     },
     2048, false, 1, OLD_PICTURE},
    {"a dangling link", [](const fs::path &run, const fs::path &scratch) {
         fs::create_directory(scratch / "elsewhere");
         fs::create_symlink(scratch / "elsewhere" / "target.png", run / "out.png");
     },
     -1, false, 0, ""},
    {"a writable old file in a read-only directory", OldPicture, -1, true, 1, OLD_PICTURE},
    {"nothing there yet", Nothing, -1, false, 0, ""},
};

TEST(HostileFiles, SnapRefusesTrapsAtOnceAndAFailureLeavesTheOldFile)
{
    for (const SnapCase &c : SNAP_CASES) {
        SCOPED_TRACE(c.name);
        OpenScratch scratch;
        fs::path run = scratch / "run";
        fs::create_directory(run);
        c.setUp(run, scratch.path);
        WriteFile(scratch / "script.txt", TO_MENU + "snap out.png\n");
        if (c.asPlayer)
            MakeReadOnlyForThePlayer(run);
        RunResult ran = RunGame({.dir = run,
                                 .args = {"--script", (scratch / "script.txt").string()},
                                 .log = scratch.path,
                                 .fileLimit = c.limit,
                                 .asPlayer = c.asPlayer,
                                 .seconds = 20});
        const std::string &err = ran.err;
        EXPECT_EQ(ran.status, c.status) << err << (ran.status == HUNG ? "(it hung)" : "");
        if (c.status != 0) {
            EXPECT_NE(err.find("cannot write 'out.png'"), std::string::npos) << err;
        }
        fs::path target = fs::is_symlink(run / "out.png") ? fs::read_symlink(run / "out.png") : fs::path("out.png");
        if (target.is_relative())
            target = run / target;
        if (c.after == "fifo")
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(run / "out.png")));
        else if (c.after == "dir")
            EXPECT_TRUE(fs::is_directory(run / "out.png") && fs::is_empty(run / "out.png"));
        else if (c.after == "link")
            EXPECT_TRUE(fs::is_symlink(run / "out.png"));
        else if (c.after.empty())
            EXPECT_TRUE(WholeSnapshot(target)) << target;
        else
            EXPECT_TRUE(ReadFile(target) == c.after) << target << " holds " << ReadFile(target).size() << " bytes";
        EXPECT_EQ(Temporaries(run), std::vector<std::string>{});
        if (c.after != "link") {
            EXPECT_EQ(Temporaries(target.parent_path()), std::vector<std::string>{});
        }
    }
}

TEST(HostileFiles, SnapOnAFullDiskLeavesTheOldFile)
{
    OpenScratch scratch;
    FullDisk disk(scratch / "run", {{"out.png", OLD_PICTURE}});
    if (!disk.mounted)
        GTEST_SKIP() << disk.why;
    WriteFile(scratch / "script.txt", TO_MENU + "snap out.png\n");
    RunResult ran =
        RunGame({.dir = disk.where, .args = {"--script", (scratch / "script.txt").string()}, .log = scratch.path});
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_EQ(ReadFile(disk.where / "out.png"), OLD_PICTURE);
    EXPECT_EQ(Names(disk.where), (std::vector<std::string>{"filler", "out.png"}));
}

// Snapshots of changing screens, over and over, into one file; kills land
// at random moments. The file holds the old bytes or a whole picture.
TEST(HostileFiles, KillsDuringSnapsLeaveTheOldFileOrAWholePicture)
{
    constexpr int ROUNDS = 230;
    std::string script = "snap out.png\nsnap linked.png\n" + TO_MENU;
    for (int i = 0; i < 1500; ++i)
        script += (i % 2 ? "move 250 100\n" : "move 300 150\n") + std::string("wait 20\nsnap out.png\nsnap linked.png\n");
    std::vector<Lane> lanes(Lanes());
    for (Lane &lane : lanes) {
        lane.scratch = std::make_shared<support::ScratchDir>();
        lane.run = lane.scratch->path / "run";
        fs::create_directory(lane.run);
        fs::create_directory(lane.scratch->path / "elsewhere");
        WriteFile(lane.scratch->path / "script.txt", script);
    }
    KillRounds how;
    how.prepare = [](Lane &lane) {
        const fs::path &scratch = lane.scratch->path;
        WriteFile(lane.run / "out.png", OLD_PICTURE);
        WriteFile(scratch / "elsewhere" / "target.png", OLD_PICTURE);
        fs::remove(lane.run / "linked.png");
        fs::create_symlink(scratch / "elsewhere" / "target.png", lane.run / "linked.png");
    };
    how.start = [](Lane &lane) {
        return Start({.dir = lane.run,
                      .args = {"--script", (lane.scratch->path / "script.txt").string()},
                      .log = lane.scratch->path});
    };
    how.check = [](Lane &lane) {
        for (const fs::path &p : {lane.run / "out.png", lane.scratch->path / "elsewhere" / "target.png"}) {
            std::string bytes = ReadFile(p);
            if (!(bytes == OLD_PICTURE || WholeSnapshot(p)))
                return p.string() + " holds " + std::to_string(bytes.size()) + " bytes of neither";
        }
        if (!fs::is_symlink(lane.run / "linked.png"))
            return std::string("linked.png is no link any more");
        return std::string();
    };
    how.watchMask = IN_CREATE | IN_MODIFY;  // the first snap: its temporary file, or out.png itself
    std::mt19937 random(19);
    for (int round = 0; round < ROUNDS; ++round)
        how.pauses.push_back(int(2 + random() % 40));
    EXPECT_GE(RunKillRounds(lanes, how), 200);
}

// ---- Stale temporary files -------------------------------------------------------------

TEST(HostileFiles, ASaveRemovesOnlyItsOwnTemporaryFilesOlderThanTenMinutes)
{
    struct Leftover {
        const char *name;
        int minutesOld;
        bool removed;
        const char *kind;  // "file", "link", "dir", "other" (a file of someone else, as root)
    } leftovers[] = {
        {"game.dat.ab12c3", 11, true, "file"},   {"mouse.dat.zz9zz0", 60 * 24, true, "file"},
        {"game.dat.ab12c4", 5, false, "file"},    // a save under way in another copy
        {"game.dat.backup", 60, false, "file"},   // a word, not the form
        {"game.dat.ab12c5", 60, false, "link"},  {"game.dat.ab12c6", 60, false, "dir"},
        {"sphere.dat.ab12c7", 60, false, "file"}, {"game.dat.ab12c3x", 60, false, "file"},
        {"game.dat.AB12C8", 60, false, "file"},  {"game.dat.ab12c9", 60, false, "other"},
    };
    support::ScratchDir dir;
    WriteFile(dir / "victim", "kept\n");
    WriteFile(dir / "game.dat", "4  7\n");  // the settings are here
    for (const Leftover &l : leftovers) {
        fs::path p = dir / l.name;
        if (std::string(l.kind) == "link")
            fs::create_symlink("victim", p);
        else if (std::string(l.kind) == "dir")
            fs::create_directory(p);
        else
            WriteFile(p, "4 7\n");
        if (std::string(l.kind) == "other" && (!Root() || lchown(p.c_str(), NOBODY, NOBODY) != 0))
            fs::remove(p);
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= l.minutesOld * 60;
        times[1] = times[0];
        utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    WriteFile(dir / "script.txt", TO_MENU + SAVE);
    RunResult ran = RunGame({.dir = dir.path, .args = {"--script", "script.txt"}});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ReadFile(dir / "game.dat"), "4 7\n");
    for (const Leftover &l : leftovers) {
        if (std::string(l.kind) == "other" && !Root())
            continue;
        EXPECT_EQ(!fs::exists(fs::symlink_status(dir / l.name)), l.removed) << l.name;
    }
    EXPECT_EQ(ReadFile(dir / "victim"), "kept\n");
}

// ---- The settings directory -------------------------------------------------------------

TEST(HostileFiles, OnlyTheMissingPartsOfTheSettingsDirectoryAreMadeAndNeverTheHome)
{
    struct Case {
        const char *name;
        std::vector<std::string> env;  // "@" is the scratch directory
        std::vector<std::string> existing;
        std::vector<std::string> made;  // each 0700, holding the settings in the last
        std::vector<std::string> absent;
    } cases[] = {
        {"a home without .config", {"XDG_CONFIG_HOME", "HOME=@/home"}, {"home"},
         {"home/.config", "home/.config/pimbly"}, {}},
        {"a home with .config", {"XDG_CONFIG_HOME", "HOME=@/home"}, {"home", "home/.config"},
         {"home/.config/pimbly"}, {}},
        {"a home that is not there", {"XDG_CONFIG_HOME", "HOME=@/gone"}, {}, {}, {"gone"}},
        {"XDG_CONFIG_HOME below a home that is not there", {"XDG_CONFIG_HOME=@/gone/.config", "HOME=@/gone"}, {}, {},
         {"gone"}},
        {"XDG_CONFIG_HOME not there yet", {"XDG_CONFIG_HOME=@/xdg/new", "HOME=@/home"}, {"home"},
         {"xdg", "xdg/new", "xdg/new/pimbly"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        support::ScratchDir dir;
        fs::create_directory(dir / "run");
        for (const std::string &d : c.existing)
            fs::create_directory(dir / d);
        std::vector<std::string> env;
        for (std::string e : c.env) {
            if (size_t at = e.find('@'); at != std::string::npos)
                e.replace(at, 1, dir.path.string());
            env.push_back(e);
        }
        WriteFile(dir / "script.txt", TO_MENU + SAVE);
        RunResult ran =
            RunGame({.dir = dir / "run",
                     .args = {"--script", (dir / "script.txt").string()},
                     .env = env,
                     .log = dir.path});
        EXPECT_EQ(ran.status, 0) << ran.err;
        for (const std::string &d : c.made) {
            EXPECT_TRUE(fs::is_directory(dir / d)) << d;
            EXPECT_EQ(fs::status(dir / d).permissions() & fs::perms::all, fs::perms::owner_all) << d;
        }
        if (!c.made.empty()) {
            EXPECT_EQ(ReadFile(dir / c.made.back() / "game.dat"), "3 3\n");
        }
        for (const std::string &d : c.absent)
            EXPECT_FALSE(fs::exists(dir / d)) << d;
        EXPECT_FALSE(fs::exists(dir / "run" / "game.dat"));
    }
}

// ---- stderr on a pipe nobody reads any more -------------------------------------------

TEST(HostileFiles, AClosedPipeUnderStderrIsNoDeath)
{
    struct Case {
        const char *name;
        std::string script;
        int status;
    } cases[] = {
        {"a malformed script", "frobnicate 3\n", 2},
        {"a snap that cannot be written", TO_MENU + "snap no/such/dir/out.png\n", 1},
        {"a snap refused", TO_MENU + "snap .\n", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        support::ScratchDir dir;
        WriteFile(dir / "script.txt", c.script);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        close(pipeFds[0]);  // the reader is gone before the game says anything
        pid_t pid = Start({.dir = dir.path, .args = {"--script", "script.txt"}, .errFd = pipeFds[1]});
        close(pipeFds[1]);
        EXPECT_EQ(Finish(pid, 20), c.status) << "128 + 13 is SIGPIPE";
    }
}

// ---- Quit signals ------------------------------------------------------------------------

// The game (past its exec) asleep in a timed pause: an idle headless game's wait.
bool NappingGame(pid_t pid)
{
    std::error_code ec, ec2;
    const std::string proc = "/proc/" + std::to_string(pid);
    fs::path exe = fs::read_symlink(proc + "/exe", ec), game = fs::canonical(support::GameBinary(), ec2);
    return !ec && !ec2 && exe == game && ProcessState(pid) == 'S'
           && ReadFile(proc + "/wchan").find("nanosleep") != std::string::npos;
}

TEST(HostileFiles, HangUpIsAQuitLikeTermAndIntEverywhere)
{
    std::string saves = TO_MENU;
    for (int i = 0; i < 3000; ++i)
        saves += SAVE;
    struct Situation {
        const char *name;
        std::vector<std::string> args;
        int status;
        // The game has got there.
        bool (*there)(pid_t pid, const fs::path &dir);
    } situations[] = {
        {"waiting headless", {"--headless"}, 0, [](pid_t pid, const fs::path &) { return NappingGame(pid); }},
        // No display: the message, then the fatal error's wait.
        {"in a fatal error's wait", {}, 1,
         [](pid_t, const fs::path &dir) {
             return ReadFile(dir / "stdout.txt").find("requires VGA graphics") != std::string::npos;
         }},
        // The first save made mouse.dat; thousands follow.
        {"saving again and again", {"--script", "script.txt"}, 0,
         [](pid_t, const fs::path &dir) { return fs::exists(dir / "mouse.dat"); }},
    };
    // Each case its own game in its own directory: all started at once,
    // each signalled as soon as it is where its case needs it.
    struct Case {
        const Situation *s;
        int sig;
        std::string name;
        std::unique_ptr<support::ScratchDir> dir;
        pid_t pid = -1;
        bool signalled = false;
        bool endedFirst = false;  // then the signal tested nothing
    };
    std::vector<Case> cases;
    for (const Situation &s : situations)
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            Case c{&s, sig, std::string(s.name) + ", signal " + std::to_string(sig),
                   std::make_unique<support::ScratchDir>()};
            const fs::path &dir = c.dir->path;
            WriteFile(dir / "script.txt", saves);
            WriteFile(dir / "game.dat", "4 7\n");  // the saves go here
            c.pid = Start({.dir = dir, .args = s.args});
            cases.push_back(std::move(c));
        }
    WaitUntil([&] {
        bool all = true;
        for (Case &c : cases) {
            if (c.signalled)
                continue;
            if (ProcessState(c.pid) == 'Z') {
                c.endedFirst = c.signalled = true;
                continue;
            }
            if (c.s->there(c.pid, c.dir->path)) {
                kill(c.pid, c.sig);
                c.signalled = true;
            } else {
                all = false;
            }
        }
        return all;
    });
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.signalled) << "in 30 s the game never got there";
        EXPECT_FALSE(c.endedFirst) << "it ended by itself before the signal came";
        EXPECT_EQ(Finish(c.pid, 20), c.s->status) << ReadFile(c.dir->path / "stderr.txt");
        EXPECT_EQ(Temporaries(c.dir->path), std::vector<std::string>{});
    }
}

}  // namespace
