// result.cpp — the result the game-over dialog offers to share, and its line.
#include "platform/shared/result.h"

#include "platform/platform.h"

namespace {
bool offered = false;
BoardResult current;
long changes = 0;

std::string Count(int n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

int I_OfferResult(int moves, int shortest, int retries, int (*dialog)())
{
    // Every board the game plays has its ID; without one there is nothing to share.
    offered = !I_BoardId().empty();
    current = BoardResult{I_BoardId(), I_BoardLabel(), moves, shortest, retries};
    ++changes;
    int choice = dialog();
    offered = false;
    ++changes;
    return choice;
}

bool Result_Offered(BoardResult *result)
{
    if (offered && result)
        *result = current;
    return offered;
}

long Result_Changes() { return changes; }

std::string Result_Line(const BoardResult &r, const std::string &link)
{
    // The game names its boards itself; shown as outside text all the same.
    std::string line = "Pimbly " + I_Shown(r.label.empty() ? "board " + r.id : r.label) + ": " +
                       Count(r.moves, "move", "moves") + " (shortest " + std::to_string(r.shortest) + "), " +
                       Count(r.retries, "retry", "retries");
    return link.empty() ? line : line + " - " + link;
}

std::string Result_Command(const std::string &id) { return "pimbly --board " + id; }
