// test_hostile_memory.cpp — what a large script costs: a few times its own
// size, not tens (the speed and the 64 MiB figure are the benchmark's; this
// is the bound, at a size a test can afford).
#include "support/hostile_run.h"

#include <sys/resource.h>

namespace {

using namespace hostile;

constexpr long MiB = 1 << 20;
// What a script may cost beyond the game itself: its text, and the same
// again for what reading it needs.
constexpr long ALLOWED_TIMES_ITS_SIZE = 3;

// The game's largest resident size in KiB, and its status, for `script`.
long PeakKib(const support::ScratchDir &dir, const std::string &script, int *status)
{
    WriteFile(dir / "script.txt", script);
    // A sanitizer's quarantine of freed blocks is its cost, not the game's.
    pid_t pid = Start({.dir = dir.path,
                       .args = {"--script", "script.txt", "--seed", "1"},
                       .env = {"ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0"}});
    int raw = 0;
    rusage use{};
    if (wait4(pid, &raw, 0, &use) != pid)
        return -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return use.ru_maxrss;
}

TEST(HostileMemory, AScriptCostsAFewTimesItsSize)
{
    const std::string line = "click 1 1\n";
    const long size = 8 * MiB;
    std::string big;
    big.reserve(size_t(size));
    while (big.size() + line.size() <= size_t(size))
        big += line;
    support::ScratchDir dir;
    int status = -1;
    long small = PeakKib(dir, line, &status);
    ASSERT_EQ(status, 0) << ReadFile(dir / "stderr.txt");
    long large = PeakKib(dir, big, &status);
    ASSERT_EQ(status, 0) << ReadFile(dir / "stderr.txt");
    EXPECT_LT((large - small) * 1024, ALLOWED_TIMES_ITS_SIZE * long(big.size()))
        << "a script of " << big.size() / MiB << " MiB: " << small << " KiB for one line, " << large << " KiB for it";
}

}  // namespace
