// result.h — the result of a finished board, as one line of plain text to
// share, offered while the game-over dialog shows (I_OfferResult).
#pragma once

#include <string>

struct BoardResult {
    std::string id;     // the board's ID ("4-C75B")
    std::string label;  // what the game calls it ("board 4-C75B", "board of the day, 2026-12-24")
    int moves = 0, shortest = 0, retries = 0;
};

// The result offered now; false when none is (no dialog up, or a board
// the game did not name).
bool Result_Offered(BoardResult *result);
// Counts the offers made and withdrawn, for a backend that shows them.
long Result_Changes();
// "Pimbly board 4-C75B: 7 moves (shortest 5), 1 retry - LINK", without
// " - LINK" when `link` is empty.
std::string Result_Line(const BoardResult &result, const std::string &link);
// The window's way to play a board: "pimbly --board 4-C75B".
std::string Result_Command(const std::string &id);
