// boards.cpp — shared boards between the game and the player: the board the
// game names (the window's title, Ctrl+C), boards handed in on their way to
// the main menu (Ctrl+V, --board, a script's `board` line, the page), and
// today's date for the board of the day.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/shared/boards.h"
#include "platform/headless/record.h"
#include "platform/testhooks.h"
#include "platform/platform.h"
#include "platform/shared/shown.h"

namespace {
std::string boardId, boardLabel;
long boardChanges = 0;

bool accepting = true;  // from the start to the main menu's first pass
bool haveRequest = false;
std::string requestText, requestLabel;
std::string note;  // why the last board handed in was turned down

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// What a script line carries as one word: it is written to a recording.
bool IsWord(const std::string &text)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (c <= ' ' || c > '~' || c == '#')
            return false;
    return true;
}

bool IsDigits(const std::string &text, std::size_t from, std::size_t count)
{
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// YYYY-MM-DD of a day that exists, year 1 or later.
bool IsDate(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !IsDigits(text, 0, 4) || !IsDigits(text, 5, 2)
        || !IsDigits(text, 8, 2))
        return false;
    int year = std::atoi(text.substr(0, 4).c_str());
    int month = std::atoi(text.substr(5, 2).c_str());
    int day = std::atoi(text.substr(8, 2).c_str());
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

void SetNote(const std::string &text)
{
    note = text;
    ++boardChanges;
}
}  // namespace

void I_SetBoard(const std::string &id, const std::string &label)
{
    if (id == boardId && label == boardLabel)
        return;
    boardId = id;
    boardLabel = label;
    note.clear();
    ++boardChanges;
}

const std::string &I_BoardId() { return boardId; }
const std::string &I_BoardLabel() { return boardLabel; }
long Platform_BoardChanges() { return boardChanges; }

std::string I_BoardInText(const std::string &text)
{
    std::size_t from = 0, to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    std::string id = text.substr(from, to - from);
    std::string lower = id;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = lower.rfind("board=");
    if (at != std::string::npos) {
        id = id.substr(at + 6);
        id = id.substr(0, id.find_first_of("&# \t\r\n"));
    }
    return id;
}

bool I_RequestBoard(const std::string &text, const std::string &label)
{
    if (!accepting) {
        std::fprintf(stderr, "pimbly: a board ID is taken on the main menu only\n");
        SetNote("a board ID is taken on the main menu only");
        return false;
    }
    // The newest one wins; the one it pushes aside is named, or a refusal
    // of it would go unsaid.
    if (haveRequest)
        std::fprintf(stderr, "pimbly: board ID '%s' passed over: a newer one came before the main menu took it\n",
                     Shown_Text(requestText).c_str());
    requestText = I_BoardInText(text);
    requestLabel = label;
    haveRequest = true;
    // Anything else is no ID, and the game refuses it whether replayed or not.
    if (IsWord(requestText))
        Record_Board(requestText);
    return true;
}

void I_AcceptBoardRequests(bool accept)
{
    accepting = accept;
    if (!accept)
        haveRequest = false;
}

bool I_TakeBoardRequest(std::string *text, std::string *label)
{
    if (!haveRequest)
        return false;
    haveRequest = false;
    *text = requestText;
    *label = requestLabel;
    return true;
}

void I_BoardRefused(const std::string &text, const std::string &why)
{
    // The reason may repeat what was handed in (a byte of it, a size of
    // any length): the title and the page take valid UTF-8 only.
    std::string shownWhy = Shown_Text(why);
    std::fprintf(stderr, "pimbly: board ID '%s': %s\n", Shown_Text(text).c_str(), shownWhy.c_str());
    SetNote("board ID refused: " + shownWhy);
}

const std::string &I_BoardNote() { return note; }

void I_ClearBoardNote()
{
    if (!note.empty())
        SetNote("");
}

bool I_Today(std::string *date)
{
    if (const char *given = std::getenv("PIMBLY_TODAY"); given && *given) {
        *date = given;
        return IsDate(*date);
    }
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[16];
    if (!gmtime_r(&now, &utc) || std::strftime(text, sizeof text, "%Y-%m-%d", &utc) != 10) {
        *date = "";
        return false;
    }
    *date = text;
    return true;
}

void Platform_ResetBoards()
{
    boardId.clear();
    boardLabel.clear();
    ++boardChanges;
    accepting = true;
    haveRequest = false;
    requestText.clear();
    requestLabel.clear();
    note.clear();
}
