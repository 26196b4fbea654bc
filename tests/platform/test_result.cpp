// test_result.cpp — the result of a finished board as one line to share:
// its wording, and what the game offers: at its game-over dialog, for a
// board from an ID, the board of the day and a generated one, and nothing
// once the dialog is left or for a board finished by Solve.
#include "support/support.h"

#include "platform/shared/result.h"
#include "support/game_here.h"

using namespace support;

namespace {

TEST(ResultLine, SaysTheBoardTheCountsAndHowToPlayIt)
{
    struct Case {
        BoardResult result;
        std::string link, line;
    };
    const Case cases[] = {
        {{"4-C75B", "board 4-C75B", 7, 5, 1}, Result_Command("4-C75B"),
         "Pimbly board 4-C75B: 7 moves (shortest 5), 1 retry - pimbly --board 4-C75B"},
        {{"5-7327ED", "board of the day, 2026-12-24", 1, 1, 0}, "https://example.org/pimbly/#board=5-7327ED",
         "Pimbly board of the day, 2026-12-24: 1 move (shortest 1), 0 retries - https://example.org/pimbly/#board=5-7327ED"},
        {{"3-1", "board 3-1", 65000, 3, 2}, "", "Pimbly board 3-1: 65000 moves (shortest 3), 2 retries"},
        {{"3-1", "", 3, 3, 0}, "", "Pimbly board 3-1: 3 moves (shortest 3), 0 retries"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Result_Line(c.result, c.link), c.line);
}

// ---- What the game offers, played headless in this process ----------------------

struct Offer {
    bool offered = false;
    BoardResult result;
    long changes = 0;
};

const char *offerPath = nullptr;

// At the end of the script: what is offered then, for the test.
void WriteOffer()
{
    BoardResult r;
    bool offered = Result_Offered(&r);
    std::ofstream out(offerPath);
    out << offered << "\n" << r.id << "\n" << r.label << "\n"
        << r.moves << " " << r.shortest << " " << r.retries << " " << Result_Changes() << "\n";
    out.close();
    EndGameHere();
}

// Plays `script` with game.dat `settings`, the board `board` (an ID and its
// label, as --board and --daily hand it in) waiting for the first "Start".
Offer Play(const ScratchDir &dir, const std::string &settings, const std::string &script,
           const std::string &board = "", const std::string &label = "")
{
    WriteFile(dir / "game.dat", settings);
    WriteFile(dir / "script.txt", script);
    const std::string offer = (dir / "offer.txt").string();
    int status = InChild(
        [&] {
            PlatformOptions options;
            options.headless = true;
            options.script = (dir / "script.txt").string();
            options.haveSeed = true;
            options.seed = 7;
            if (chdir(PIMBLY_SOURCE_DIR "/data") != 0 || I_Init(options) != 0)
                _exit(3);
            I_ChooseSettingsDir(dir.path.string());
            offerPath = offer.c_str();
            I_SetShutdownHandler(WriteOffer);
            if (!board.empty())
                I_RequestBoard(board, label);
            if (!StartGameHere(7))
                _exit(4);
            PlayGameHere();
        },
        120);
    EXPECT_EQ(status, 0);
    Offer o;
    std::istringstream in(ReadFile(offer));
    std::string flag, counts;
    std::getline(in, flag);
    std::getline(in, o.result.id);
    std::getline(in, o.result.label);
    in >> o.result.moves >> o.result.shortest >> o.result.retries >> o.changes;
    o.offered = flag == "1";
    return o;
}

// A board's rows from its ID (bit y * size + x of the number for column x, row y).
std::vector<unsigned> RowsOf(const std::string &id)
{
    int size = id[0] - '0';
    unsigned long faces = std::stoul(id.substr(2), nullptr, 16);
    std::vector<unsigned> rows(size_t(size), 0);
    for (int y = 0; y < size; ++y)
        rows[size_t(y)] = unsigned(faces >> (y * size)) & ((1u << size) - 1);
    return rows;
}

// Past the title, "Start", the clicks that knock the board out, then still.
std::string Solved(const std::vector<unsigned> &rows, int size, const std::string &then = "")
{
    return StartGameScript() + ClickFaces(ShortestSolution(rows, size), size) + "move 5 195\nwait 500\n" + then;
}

TEST(ResultOffered, AtTheGameOverDialogForEveryKindOfBoard)
{
    {
        ScratchDir dir;
        std::vector<unsigned> rows = RowsOf("4-C75B");
        const int shortest = int(ShortestSolution(rows, 4).size());
        // A restart first: the retry is counted.
        Offer o = Play(dir, "3 4\n", StartGameScript() + "key R tap\nwait 300\n" +  // "Restart this board"
                                         ClickFaces(ShortestSolution(rows, 4), 4) + "move 5 195\nwait 500\n",
                       "4-C75B");
        EXPECT_TRUE(o.offered) << "a board from an ID";
        EXPECT_EQ(o.result.id, "4-C75B");
        EXPECT_EQ(o.result.label, "board 4-C75B");
        EXPECT_EQ(o.result.moves, shortest);
        EXPECT_EQ(o.result.shortest, shortest);
        EXPECT_EQ(o.result.retries, 1);
        EXPECT_EQ(Result_Line(o.result, ""), "Pimbly board 4-C75B: " + std::to_string(shortest) + " moves (shortest " +
                                                 std::to_string(shortest) + "), 1 retry");
    }
    {
        ScratchDir dir;
        WriteFile(dir / "game.dat", "5 8\n");
        ReadGameSettings((dir / "game.dat").c_str());  // the day's board is made for the saved size and steps
        const std::string day = GetDailyBoardId(20261224);
        Offer o = Play(dir, "5 8\n", Solved(RowsOf(day), 5), day, "board of the day, 2026-12-24");
        EXPECT_TRUE(o.offered) << "the board of the day";
        EXPECT_EQ(o.result.id, day);
        EXPECT_EQ(o.result.label, "board of the day, 2026-12-24");
        EXPECT_EQ(o.result.moves, 8);
        EXPECT_EQ(o.result.shortest, 8);
        EXPECT_EQ(o.result.retries, 0);
    }
    {
        ScratchDir dir;
        WriteFile(dir / "game.dat", "3 4\n");
        std::vector<unsigned> rows = FirstBoard(dir, 3, 7);
        // Two clicks on one face first: two moves more than the shortest.
        auto clicks = ShortestSolution(rows, 3);
        clicks.insert(clicks.begin(), 2, clicks.front());
        Offer o = Play(dir, "3 4\n", StartGameScript() + ClickFaces(clicks, 3) + "move 5 195\nwait 500\n");
        uint16_t start[5] = {};
        for (size_t r = 0; r < rows.size(); ++r)
            start[r] = uint16_t(rows[r]);
        EXPECT_TRUE(o.offered) << "a generated board";
        EXPECT_EQ(o.result.id, GetBoardId(3, start));
        EXPECT_EQ(o.result.label, "board " + GetBoardId(3, start));
        EXPECT_EQ(o.result.moves, 6);
        EXPECT_EQ(o.result.shortest, 4);
        EXPECT_EQ(o.changes, 1) << "offered once";
    }
}

TEST(ResultOffered, NoneOnceTheDialogIsLeftOrForABoardSolvedBySolve)
{
    {
        ScratchDir dir;
        Offer o = Play(dir, "3 4\n", Solved(RowsOf("4-C75B"), 4, "click 193 155\nwait 1000\n"), "4-C75B");
        EXPECT_FALSE(o.offered) << "back on the main menu";
        EXPECT_EQ(o.changes, 2) << "offered, then withdrawn";
    }
    {
        ScratchDir dir;
        const std::string snap = (dir / "solved.png").string();  // the game runs in the data directory
        Offer o = Play(dir, "3 4\n", StartGameScript() + "key S tap\nwait 15000\nsnap " + snap + "\n", "4-C75B");
        Snapshot solved = LoadSnapshot(dir / "solved.png");
        std::vector<unsigned> rows = DecodeBoard(solved, 4);
        EXPECT_EQ(rows, std::vector<unsigned>(4, 0)) << "Solve knocked every face out";
        EXPECT_FALSE(o.offered);
        EXPECT_EQ(o.changes, 0) << "no result was ever offered";
    }
}

}  // namespace
