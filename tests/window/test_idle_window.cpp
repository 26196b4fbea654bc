// test_idle_window.cpp — idle pumps in a real window on a private Xvfb: a
// still loop sleeps until input and a timed one until its moment, a quit
// signal still ends a wait for input, nothing is presented while the window
// is unmapped or covered; and the real game keeps its pace, read from what the X
// server shows: the main menu's board every 330 ms, a Hint's glide a step a
// tick, the title's slow text, a key answered within a frame after a minute
// asleep. Skipped where Xvfb or xdotool is missing.
#include "support/support.h"

#include <SDL.h>


#include <algorithm>

#include "platform/shared/pacer.h"
#include "platform/testhooks.h"
#include "platform/platform.h"
#include "support/xvfb.h"
#include "support/xvfb_screen.h"

using namespace support;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- The platform alone, in a child process ------------------------------------
// The X client libraries keep allocations for the life of a process, which
// the leak checker would lay at our door: the child ends with _exit, after
// printing what went wrong.

struct Checks {
    std::string failed;
    void operator()(bool ok, const std::string &what)
    {
        if (!ok)
            failed += what + "; ";
    }
    [[noreturn]] void End()
    {
        std::fputs(failed.c_str(), stderr);
        _exit(failed.empty() ? 0 : 1);
    }
};

// The window on `display`, with the pointer (and so the keyboard) in it.
void OpenWindow(const std::string &display)
{
    OpenXvfbWindow(display);
    if (std::system(("DISPLAY=" + display + " xdotool mousemove 640 500").c_str()) != 0)
        std::fputs("xdotool could not move the pointer into the window\n", stderr);
    I_Delay(300);  // the window's first events (shown, exposed, focus) are in
}

uint8_t lastByte = 0;
Clock::time_point lastByteAt;
void OnKeyByte(uint8_t byte)
{
    lastByte = byte;
    lastByteAt = Clock::now();
}

// xdotool `args` in the background, `ms` from now.
void XdotoolLater(const std::string &display, int ms, const std::string &args)
{
    std::string cmd = "(sleep " + std::to_string(ms / 1000.0) + "; DISPLAY=" + display + " xdotool " + args +
                      ") >/dev/null 2>&1 &";
    if (std::system(cmd.c_str()) != 0)
        std::fputs("the shell could not start xdotool\n", stderr);
}

[[noreturn]] void StillLoopSession(const std::string &display)
{
    Checks check;
    OpenWindow(display);
    I_SetKeyHandler(OnKeyByte);
    // A key comes in 1.5 s from now; the loop polls the keyboard only, as
    // the title's wait for a key does.
    XdotoolLater(display, 1500, "key a");
    auto start = Clock::now();
    long pumps = 0;
    while (lastByte == 0 && MsSince(start) < 10000) {
        I_Pump();
        ++pumps;
    }
    check(lastByte == 0x1E, "the key came in");
    check(MsSince(start) > 1000, "no key before it was sent");
    // Awake to each tick, 1.5 s would take about 27 naps of 33 pumps each.
    check(pumps < 150, "slept until the key (" + std::to_string(pumps) + " pumps)");
    I_SetKeyHandler(nullptr);
    check.End();
}

[[noreturn]] void TimedLoopSession(const std::string &display)
{
    Checks check;
    OpenWindow(display);
    // A busy machine may wake any sleeper late now and then; a pacer that
    // sleeps to the wrong moment is late every time. So a late wake-up is
    // measured again, up to three waits in all.
    std::string lates;
    bool onTime = false;
    for (int attempt = 0; attempt < 3 && !onTime; ++attempt) {
        long start = I_Clock();
        long until = start + 301;  // the main menu's wait: six ticks on
        long pumps = 0;
        long reached;
        while ((reached = I_Clock()) < until) {
            I_IdleUntil(until);
            ++pumps;
        }
        long late = Pacer_RealMs() - Pacer_ClockReaches(until);
        check(reached == Pacer_TickTime(Pacer_ClockReaches(until)), "the clock reads the tick it waited for");
        check(pumps < 100, "slept until then (" + std::to_string(pumps) + " pumps)");
        onTime = late >= 0 && late < 16;
        lates += (lates.empty() ? "" : ", ") + std::to_string(late);
    }
    check(onTime, "woken at its moment (" + lates + " ms late)");
    check.End();
}

[[noreturn]] void WaitForInputForever(const std::string &display)
{
    OpenWindow(display);
    I_SetShutdownHandler([] { _exit(7); });  // the quit came through I_Exit
    std::fputs("waiting\n", stdout);
    std::fflush(stdout);
    for (;;)
        I_Pump();
}

// The window's pixels as the X server holds them, read from Xvfb's screen file.
using Screen = support::XvfbScreen;  // a 1280x960 window unless told

[[noreturn]] void UnmappedSession(const std::string &display, const std::string &fbdir)
{
    Checks check;
    OpenWindow(display);
    Screen screen;
    check(screen.Open(fbdir), "the server's screen file");
    SDL_Window *window = SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus();
    SDL_GetWindowPosition(window, &screen.originX, &screen.originY);
    std::string xdotool = "DISPLAY=" + display + " xdotool search --name '^Pimbly' ";

    check(std::system((xdotool + "windowunmap").c_str()) == 0, "xdotool windowunmap");
    I_Delay(300);
    long before = Sdl_PresentCount();
    for (int i = 0; i < SCREENBYTES; ++i)
        I_Screen[i] = uint8_t(i % 7);
    I_SetPaletteEntry(3, 63, 0, 0);
    I_Delay(300);
    check(Sdl_PresentCount() == before, "nothing presented while unmapped (" +
                                             std::to_string(Sdl_PresentCount() - before) + " presents)");

    check(std::system((xdotool + "windowmap").c_str()) == 0, "xdotool windowmap");
    I_Delay(300);
    check(Sdl_PresentCount() > before, "presented once mapped");
    bool whole = true;
    for (int y = 0; y < SCREENHEIGHT; y += 13)
        for (int x = 0; x < SCREENWIDTH; x += 11)
            whole = whole && screen.At(x, y) == ((y * SCREENWIDTH + x) % 7 == 3 ? 0xFF0000u : 0u);
    check(whole, "the whole picture shown at once");
    check.End();
}

// The same with another window (xev's) over all of ours.
[[noreturn]] void CoveredSession(const std::string &display, const std::string &fbdir)
{
    Checks check;
    OpenWindow(display);
    Screen screen;
    check(screen.Open(fbdir), "the server's screen file");
    SDL_Window *window = SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus();
    SDL_GetWindowPosition(window, &screen.originX, &screen.originY);

    std::string pid;
    if (FILE *p = popen(("DISPLAY=" + display + " xev -geometry 1280x1024+0+0 >/dev/null 2>&1 & echo $!").c_str(), "r")) {
        char buf[32] = {};
        if (std::fgets(buf, sizeof buf, p))
            pid = buf;
        pclose(p);
    }
    I_Delay(500);
    long before = Sdl_PresentCount();
    for (int i = 0; i < SCREENBYTES; ++i)
        I_Screen[i] = uint8_t(i % 5);
    I_SetPaletteEntry(2, 0, 63, 0);
    I_Delay(300);
    check(Sdl_PresentCount() == before, "nothing presented while covered (" +
                                             std::to_string(Sdl_PresentCount() - before) + " presents)");
    kill(pid_t(std::atol(pid.c_str())), SIGTERM);
    I_Delay(300);
    check(Sdl_PresentCount() > before, "presented once uncovered");
    bool whole = true;
    for (int y = 0; y < SCREENHEIGHT; y += 13)
        for (int x = 0; x < SCREENWIDTH; x += 11)
            whole = whole && screen.At(x, y) == ((y * SCREENWIDTH + x) % 5 == 2 ? 0x00FF00u : 0u);
    check(whole, "the whole picture shown at once");
    check.End();
}

}  // namespace

TEST(IdleWindow, AStillLoopSleepsUntilInput)
{
    NEED_X_TOOLS();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    EXPECT_EXIT(StillLoopSession(x.display), testing::ExitedWithCode(0), "");
}

TEST(IdleWindow, ATimedLoopSleepsUntilItsMoment)
{
    NEED_X_TOOLS();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    EXPECT_EXIT(TimedLoopSession(x.display), testing::ExitedWithCode(0), "");
}

TEST(IdleWindow, NothingIsPresentedWhileUnmappedAndAllOnceMapped)
{
    NEED_X_TOOLS();
    ScratchDir fb;
    Xvfb x;
    x.fbdir = fb.path.string();
    ASSERT_TRUE(x.Start());
    EXPECT_EXIT(UnmappedSession(x.display, x.fbdir), testing::ExitedWithCode(0), "");
}

TEST(IdleWindow, NothingIsPresentedWhileCoveredAndAllOnceUncovered)
{
    NEED_X_TOOLS();
    if (!HaveTool("xev"))
        GTEST_SKIP() << "needs xev (x11-utils) for a window to cover the game's";
    ScratchDir fb;
    Xvfb x;
    x.fbdir = fb.path.string();
    ASSERT_TRUE(x.Start());
    EXPECT_EXIT(CoveredSession(x.display, x.fbdir), testing::ExitedWithCode(0), "");
}

// SDL's wait sleeps on through a signal: the quit must still end it.
TEST(IdleWindow, AQuitSignalEndsAWaitForInput)
{
    NEED_X_TOOLS();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    for (int signal : {SIGTERM, SIGINT}) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            WaitForInputForever(x.display);
        }
        close(out[1]);
        char line[16] = {};
        ASSERT_GT(read(out[0], line, sizeof line - 1), 0) << "the window did not open";
        close(out[0]);
        Pause(500);  // asleep by now
        auto sent = Clock::now();
        kill(pid, signal);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0 && MsSince(sent) < 3000)
            Pause(2);
        double took = MsSince(sent);
        if (took >= 3000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_LT(took, 500) << "signal " << signal;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "signal " << signal << " ended it through I_Exit";
    }
}

// ---- The real game, watched through the X server's screen ------------------------

namespace {

// The game on a private Xvfb whose screen is a file: what it shows, when.
struct WatchedGame {
    Install copy{"sphere.dat"};  // so that it finds no intro.dat beside itself
    ScratchDir fb;
    Xvfb x;
    Screen screen;
    pid_t pid = -1;
    FILE *keys = nullptr;  // one xdotool, started before it is needed

    // `title`: with intro.dat, so the game starts on its title screen.
    // Returns once the window is up, with the pointer (and so the keyboard)
    // in it; the window is looked for only when `wait`: until then its
    // place is taken to be where SDL centres it on this server.
    bool Start(bool title, bool wait = true)
    {
        x.fbdir = fb.path.string();
        if (!x.Start() || !screen.Open(x.fbdir))
            return false;
        if (title)
            copy.Ship("intro.dat");
        pid = support::Start({.dir = copy.run,
                              .args = {"--seed", "1"},
                              .binary = copy.binary,
                              .display = x.display,
                              .env = {"HOME=" + copy.root.path.string()}});
        screen.originX = 0;  // 1280x960 in the middle of 1280x1024
        screen.originY = 32;
        return !wait || FindWindow();
    }
    // Within 30 s: games starting side by side on two busy cores take their time.
    bool FindWindow()
    {
        auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until) {
            std::string where = x.Run("xdotool search --name '^Pimbly' getwindowgeometry --shell");
            size_t px = where.find("X="), py = where.find("Y=");
            if (px != std::string::npos && py != std::string::npos) {
                screen.originX = std::atoi(where.c_str() + px + 2);
                screen.originY = std::atoi(where.c_str() + py + 2);
                // Not inherited ("e"): a game started after it would hold
                // its pipe open, and xdotool would never see its end.
                keys = popen(("DISPLAY=" + x.display + " xdotool - >/dev/null 2>&1").c_str(), "we");
                Send("mousemove 1000 500");  // over the panel; the keyboard follows the pointer
                return keys != nullptr;
            }
            Pause(20);
        }
        return false;
    }
    void Send(const std::string &command)
    {
        std::fprintf(keys, "%s\n", command.c_str());
        std::fflush(keys);
    }
    void Stop()
    {
        if (keys)
            pclose(keys);
        keys = nullptr;
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~WatchedGame() { Stop(); }
};

// When the picture of page 0's x0..x1, y0..y1 changed, in ms from the call,
// watching for `ms`. A present reaches the screen a strip at a time: changes
// less than `apart` ms after the last one are part of it.
std::vector<double> Changes(const Screen &screen, int x0, int y0, int x1, int y1, double ms, double apart = 8)
{
    std::vector<double> at;
    auto start = Clock::now();
    uint64_t last = screen.Digest(x0, y0, x1, y1);
    double lastAt = -1e9;
    while (MsSince(start) < ms) {
        uint64_t now = screen.Digest(x0, y0, x1, y1);
        if (now != last) {
            double t = MsSince(start);
            if (t - lastAt >= apart)
                at.push_back(t);
            lastAt = t;
            last = now;
        }
        Pause(1);
    }
    return at;
}

std::vector<double> Gaps(const std::vector<double> &times)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    return gaps;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string List(const std::vector<double> &v)
{
    std::string s;
    for (double d : v)
        s += std::to_string(int(d + 0.5)) + " ";
    return s;
}

}  // namespace

// The board changes by itself every six ticks, as the window shows it.
// A change is seen some time after it is shown, never before: one seen
// late makes the next gap look short, so "early" is measured against the
// six-tick grid through the promptest change seen before it.
TEST(IdleGame, TheMainMenusBoardChanges330MsApart)
{
    NEED_X_TOOLS();
    constexpr double SIX_TICKS_MS = 329.7;
    constexpr double EARLY_MS = 30;  // earlier than its slot by more: a change out of pace
    // One present seen in strips spread over more than Changes' usual 8 ms
    // (9 ms apart under ASan on two busy cores) is still one change.
    constexpr double ONE_PRESENT_MS = 100;
    WatchedGame game;
    ASSERT_TRUE(game.Start(false));
    // A settling time, not a wait for an event: the first frames of a
    // start may come late, and the pace is timed on a menu under way.
    Pause(1000);
    std::vector<double> at = Changes(game.screen, 0, 0, 199, 199, 4000, ONE_PRESENT_MS);
    std::vector<double> gaps = Gaps(at);
    ASSERT_GE(gaps.size(), 8u) << List(gaps);
    EXPECT_NEAR(Median(gaps), SIX_TICKS_MS, 12) << List(gaps);
    // How late each change is seen against a grid started at the first.
    std::vector<double> late;
    for (size_t k = 0; k < at.size(); ++k)
        late.push_back(at[k] - at[0] - double(k) * SIX_TICKS_MS);
    double promptest = late[0];
    for (size_t k = 1; k < at.size(); ++k) {
        EXPECT_GE(late[k], promptest - EARLY_MS)
            << "change " << k << " came early; ms apart: " << List(gaps) << "; against the grid: " << List(late);
        promptest = std::min(promptest, late[k]);
    }
    std::printf("the board's changes, ms apart: %s\n", List(gaps).c_str());
}

// Hint glides the pointer to its face one step a tick, then presses it.
TEST(IdleGame, AHintGlidesAStepATick)
{
    NEED_X_TOOLS();
    WatchedGame game;
    ASSERT_TRUE(game.Start(false));
    // With no intro the first screen with the credits is the main menu.
    ASSERT_TRUE(WaitUntil([&] { return game.screen.ShowsText({245, 189, "(c) 2026"}); })) << "no main menu";
    game.Send("key s");
    ASSERT_TRUE(WaitUntil([&] { return game.screen.ShowsText({205, 165, "Moves So Far"}); })) << "no game screen";
    // The pointer follows the desktop's to (100, 199), below the faces:
    // every step of the glide to a face's middle moves it on the board.
    const uint64_t board = game.screen.Digest(0, 0, 199, 199);
    game.Send("mousemove " + std::to_string(game.screen.originX + 402) + " " +
              std::to_string(game.screen.originY + 956));
    ASSERT_TRUE(WaitUntil([&] { return game.screen.Digest(0, 0, 199, 199) != board; })) << "the pointer never came";
    game.Send("key i");
    // The glide's ten steps, the pressed face and its flip 300 ms on.
    std::vector<double> moves = Changes(game.screen, 0, 0, 199, 199, 1500);
    ASSERT_GE(moves.size(), 8u) << List(moves);
    std::vector<double> steps = Gaps(std::vector<double>(moves.begin(), moves.begin() + 8));
    EXPECT_NEAR(Median(steps), 54.9, 8) << List(moves);
    std::printf("the board's changes during a hint, ms: %s\n", List(moves).c_str());
}

// "Press any key to continue" comes a letter every 10 ms: 25 letters, the
// last about 240 ms after the first.
TEST(IdleGame, TheTitlesSlowTextKeepsItsPace)
{
    NEED_X_TOOLS();
    WatchedGame game;
    ASSERT_TRUE(game.Start(true, false));
    std::vector<double> changes = Changes(game.screen, 60, 190, 190, 196, 4000);
    ASSERT_TRUE(game.FindWindow());
    ASSERT_EQ(game.screen.originX, 0);
    ASSERT_EQ(game.screen.originY, 32);
    // The text is the last thing drawn there, in one burst (before it the
    // window appeared, and the sprites took their time).
    ASSERT_GE(changes.size(), 5u) << List(changes);
    // A letter drawn late (ASan, a busy machine) may lag its neighbours by
    // a few frames; the pause before the text is longer than that.
    constexpr double BURST_GAP_MS = 100;
    size_t first = changes.size() - 1;
    while (first > 0 && changes[first] - changes[first - 1] < BURST_GAP_MS)
        --first;
    double took = changes.back() - changes[first];
    EXPECT_GT(took, 200) << List(changes);
    // The pace is the letters' usual gap: a letter the machine drew late
    // (another process had the core) does not slow the others.
    std::vector<double> gaps = Gaps(std::vector<double>(changes.begin() + long(first), changes.end()));
    EXPECT_LT(Median(gaps) * double(gaps.size()), 290) << List(changes);
    std::printf("the prompt's letters took %.0f ms\n", took);
}

// When the title, asleep, has been still for a second: it sleeps from then.
Clock::time_point Stilled(const WatchedGame &game)
{
    uint64_t seen = game.screen.Digest(0, 0, 319, 199);
    auto still = Clock::now(), until = still + std::chrono::seconds(30);
    while (MsSince(still) < 1000 && Clock::now() < until) {
        Pause(20);
        uint64_t now = game.screen.Digest(0, 0, 319, 199);
        if (now != seen)
            seen = now, still = Clock::now();
    }
    return Clock::now();
}

// The ms from a key on the title to the menu on the screen; -1 when the
// title stayed.
double Answer(WatchedGame &game)
{
    uint64_t title = game.screen.Digest(0, 0, 319, 199);
    auto sent = Clock::now();
    game.Send("key space");
    while (MsSince(sent) < 2000)
        if (game.screen.Digest(0, 0, 319, 199) != title)
            return MsSince(sent);
    return -1;
}

// The ms from a key on the title, asleep `ms` more, to the menu; -2: no window.
double AnswerAfterSleeping(int ms)
{
    WatchedGame game;
    if (!game.Start(true))
        return -2;
    Stilled(game);
    Pause(ms);
    return Answer(game);
}

// A minute on the title screen, asleep; then a key is answered within one
// display refresh (the menu is drawn) of the time it takes after a short
// sleep: what the machine and the X server add (a busy machine, the
// sanitizers) is in both. The minute is real (the window sleeps in the
// kernel, not on the game's clock), so it runs in one build only: make
// test's normal step asks for it.
TEST(IdleGame, AKeyAfterAMinuteAsleepIsAnsweredWithinAFrame)
{
    NEED_X_TOOLS();
    if (!std::getenv("PIMBLY_LONG_WAITS"))
        GTEST_SKIP() << "a minute's wait: PIMBLY_LONG_WAITS=1 runs it (make test's normal step does)";
    const int minute = 60000, moment = 100;
    const int shorts = 3;  // short sleeps, their median the measure
    // Two busy cores may hold up any one answer (68 ms against 11 once);
    // a game that sleeps too deep holds up every one. So two games sleep
    // the minute side by side, their keys a second apart, and the quicker
    // answer counts. All from this one thread: a process forked while
    // another thread writes its game's copy would hold that file open, and
    // the copy could not be started.
    const auto apart = std::chrono::seconds(1);
    WatchedGame sleepers[2];
    Clock::time_point keyAt[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sleepers[i].Start(true)) << "no window";
        keyAt[i] = Stilled(sleepers[i]) + std::chrono::milliseconds(minute);
    }
    keyAt[1] = std::max(keyAt[1], keyAt[0] + apart);
    // The short sleeps come around the minute's keys, one before and the
    // rest after, so that they meet the machine as busy as the keys do (a
    // build beside them comes and goes). An answered sleeper goes, its
    // menu's board not to busy the ones after.
    constexpr auto BEFORE = std::chrono::seconds(4);  // about one short sleep's time
    std::this_thread::sleep_until(keyAt[0] - BEFORE);
    std::vector<double> quick{AnswerAfterSleeping(moment)};
    double asleep[2];
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_until(keyAt[i]);
        asleep[i] = Answer(sleepers[i]);
    }
    for (WatchedGame &sleeper : sleepers)
        sleeper.Stop();
    while (quick.size() < size_t(shorts))
        quick.push_back(AnswerAfterSleeping(moment));
    for (double q : quick)
        ASSERT_GE(q, 0) << "the title stayed after a short sleep (-2: no window)";
    for (double a : asleep)
        ASSERT_GE(a, 0) << "after a minute asleep the title stayed";
    const double answered = std::min(asleep[0], asleep[1]);
    const double bound = Median(quick) + 1000.0 / 60;
    EXPECT_LT(answered, bound) << "ms from the key to the menu on the screen, after a minute asleep: "
                               << List({asleep[0], asleep[1]}) << "; after a moment: " << List(quick);
    std::printf("key answered after %.1f ms asleep a minute (the quicker of %s), %s ms asleep a moment\n", answered,
                List({asleep[0], asleep[1]}).c_str(), List(quick).c_str());
}
