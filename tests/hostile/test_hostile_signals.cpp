// test_hostile_signals.cpp — every way the program ends before its start is
// done (a refused option, a refused start board, --help) with nobody reading
// its stderr or stdout: the documented status, never death by SIGPIPE.
#include "support/hostile_run.h"

namespace {

using namespace hostile;

struct EarlyCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool onStdout;  // the answer goes to stdout (else to stderr)
    int status;
};

TEST(HostileSignals, EveryEarlyEndSurvivesAPipeNobodyReads)
{
    const EarlyCase cases[] = {
        {"a refused start board", {"--board", "3-0"}, {}, false, 2},
        {"a board ID that is none", {"--board", "x"}, {}, false, 2},
        {"a refused scale", {"--scale", "x"}, {}, false, 2},
        {"a refused seed", {"--seed", "-1"}, {}, false, 2},
        {"an unknown option", {"--frobnicate"}, {}, false, 2},
        {"--board and --daily", {"--board", "4-C75B", "--daily"}, {}, false, 2},
        {"--daily with a date that is none", {"--daily"}, {"PIMBLY_TODAY=2026-02-30"}, false, 2},
        {"--help", {"--help"}, {}, true, 0},
        {"--version", {"--version"}, {}, true, 0},
    };
    for (const EarlyCase &c : cases) {
        SCOPED_TRACE(c.name);
        support::ScratchDir dir;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        close(pipeFds[0]);  // the reader is gone before the game says anything
        pid_t pid = Start({.dir = dir.path,
                           .args = c.args,
                           .env = c.env,
                           .outFd = c.onStdout ? pipeFds[1] : -1,
                           .errFd = c.onStdout ? -1 : pipeFds[1]});
        close(pipeFds[1]);
        EXPECT_EQ(Finish(pid, 20), c.status) << "128 + 13 is SIGPIPE";
    }
}

}  // namespace
