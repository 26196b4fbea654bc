// test_help.cpp — the help screen, its topic pages and the guided demo, played
// headless through the game binary and judged from its snapshots.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

// ---- Running the game -----------------------------------------------------

// Page 0 as palette indices.
using Shot = support::Snapshot;

// One run of the game in a directory of its own, removed afterwards.
struct GameRun {
    support::ScratchDir dir;
    int status = -1;
    std::map<std::string, Shot> shots;

    GameRun(const std::string &script, const std::string &gamedat)
    {
        if (dir.path.empty())
            return;
        if (!gamedat.empty())
            support::WriteFile(dir / "game.dat", gamedat);
        status = support::RunScript(dir, script, {.seconds = 60}).status;
    }

    // The snapshot the script wrote as NAME.png; a failed check if it is missing.
    const Shot &Get(const std::string &name)
    {
        auto it = shots.find(name);
        if (it == shots.end())
            it = shots.emplace(name, support::LoadSnapshot(dir / (name + ".png"))).first;
        return it->second;
    }
};

// From the start of the program (past the intro) to the main menu, and on
// to the help menu opened from there.
const char *const ToMainMenu = "wait 500\nkey Space tap\nwait 3000\n";
const char *const ToHelp = "wait 500\nkey Space tap\nwait 3000\nkey H tap\nwait 1500\n";

// ---- Reading the picture ------------------------------------------------

// Palette spans: red 0..63, green 64..127, yellow 128..191, grey 192..255.
// A face is told by the span most of its bright pixels belong to:
// 'Y' smiling, 'G' knocked out, 'W' pressed (surprised), '?' unclear.
// The pointer's own two shades (192 and 255) are left out of the count.
char FaceAt(const Shot &s, int cx, int cy, int r)
{
    std::array<int, 4> count{};
    int total = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            uint8_t v = s.At(x, y);
            if (v == 192 || v == 255 || v % 64 < 4)
                continue;
            ++count[v / 64];
            ++total;
        }
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (count[i] > count[best])
            best = i;
    if (total < (2 * r + 1) * (2 * r + 1) / 3 || count[best] * 10 < total * 8)
        return '?';
    return "RGYW"[best];
}

// The board as rows of face letters, "YGY/GGY/YYY/".
std::string BoardOf(const Shot &s, int size)
{
    const int w = support::CellWidth(size);
    std::string rows;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            rows += FaceAt(s, x * w + w / 2, y * w + w / 2, w / 5);
        rows += '/';
    }
    return rows;
}

// The faces of a 5 x 5 board that the help panel leaves in view: column 0
// (left of x = 30) and row 4 (below y = 179). Sampled small, to stay clear of
// the panel.
std::string VisibleHelpFaces(const Shot &s)
{
    std::string faces;
    for (int y = 0; y < 5; ++y)
        faces += FaceAt(s, 20, y * 40 + 20, 6);
    for (int x = 1; x < 5; ++x)
        faces += FaceAt(s, x * 40 + 20, 192, 5);
    return faces;
}
std::string VisibleHelpFaces(const std::string &board)
{
    std::string faces;
    for (int y = 0; y < 5; ++y)
        faces += board[std::size_t(y) * 6];
    for (int x = 1; x < 5; ++x)
        faces += board[4 * 6 + std::size_t(x)];
    return faces;
}

// Letters to support.h's rows (bit x of row y set for a smiling face) and
// back: the move rule and the solver are support.h's.
std::vector<unsigned> Rows(const std::string &board, int size)
{
    std::vector<unsigned> rows(std::size_t(size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (board[std::size_t(y * (size + 1) + x)] == 'Y')
                rows[std::size_t(y)] |= 1u << x;
    return rows;
}

std::string Letters(const std::vector<unsigned> &rows, int size)
{
    std::string board;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            board += rows[std::size_t(y)] >> x & 1u ? 'Y' : 'G';
        board += '/';
    }
    return board;
}

// The board after a click on face (x, y).
std::string Click(const std::string &board, int size, int x, int y)
{
    std::vector<unsigned> rows = Rows(board, size);
    support::Click(rows, size, x, y);
    return Letters(rows, size);
}

// Fewest clicks that knock out every face of a 5 x 5 board.
int FewestClicks(const std::string &board) { return int(support::ShortestSolution(Rows(board, 5), 5).size()); }

// The pointer: outline shade 192, fill 255, hot spot at column 5 of row 0.
// Returns the hot spots of every place where the whole picture is drawn.
std::vector<std::pair<int, int>> PointersIn(const Shot &s)
{
    static const uint16_t mask[8] = {0x0DB0, 0x1248, 0x7004, 0x9004,
                                     0x8004, 0x4004, 0x2008, 0x1FF0};
    static const uint16_t fill[8] = {0x0000, 0x0DB0, 0x0FF8, 0x6FF8,
                                     0x7FF8, 0x3FF8, 0x1FF0, 0x0000};
    std::vector<std::pair<int, int>> found;
    for (int top = 0; top + 8 <= 200; ++top)
        for (int left = 0; left + 16 <= 320; ++left) {
            bool match = true;
            for (int i = 0; i < 8 && match; ++i)
                for (int j = 0; j < 16 && match; ++j) {
                    uint16_t bit = uint16_t(0x8000 >> j);
                    uint8_t v = s.At(left + j, top + i);
                    if (mask[i] & bit)
                        match = v == 192;
                    else if (fill[i] & bit)
                        match = v == 255;
                }
            if (match)
                found.emplace_back(left + 5, top);
        }
    return found;
}

bool SameRegion(const Shot &a, const Shot &b, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

// Raised plates and buttons have a light top-left corner (grey at 100 %,
// shade 255) and a dark bottom-right one (grey at 40 %, shade 217).
bool RaisedPlateAt(const Shot &s, int x1, int y1, int x2, int y2)
{
    return s.At(x1, y1) == 255 && s.At(x2, y2) == 217;
}
// A panel: a raised plate with those corners and no grey just outside its
// sides (the grey span starts at 192).
bool PanelAt(const Shot &s, int x1, int y1, int x2, int y2)
{
    int mid = (y1 + y2) / 2;
    return RaisedPlateAt(s, x1, y1, x2, y2) && (x1 == 0 || s.At(x1 - 1, mid) < 192)
           && (x2 == 319 || s.At(x2 + 1, mid) < 192);
}
bool HelpMenuShown(const Shot &s) { return PanelAt(s, 30, 20, 289, 179); }
bool DemoShown(const Shot &s) { return PanelAt(s, 200, 0, 319, 199); }

// ---- Help opened from the two screens ------------------------------------

TEST(HelpScreen, FromTheGameGivesBackTheSameBoardAndStart)
{
    std::string script = std::string(ToMainMenu) + R"(
key S tap               # Start: a 3 x 3 puzzle of 5 steps
wait 500
move 310 195            # the pointer out of the way, into the panel corner
wait 100
snap start.png
click 33 33             # knock face (0, 0) and its neighbours
move 310 195
wait 300
snap moved.png
key H tap               # help, where the board is 5 x 5 ...
wait 1500
key O tap               # ... the objectives page builds the big faces ...
wait 3000
key D tap
wait 500
key P tap               # ... and the demo clicks and makes puzzles
wait 3000
key D tap
wait 500
key D tap               # back to the game
wait 500
move 310 195
wait 300
snap after.png
key R tap               # Restart this board
wait 500
snap restarted.png
)";
    GameRun run(script, "3 5\n");
    ASSERT_EQ(run.status, 0);

    std::string start = BoardOf(run.Get("start"), 3);
    ASSERT_EQ(start.find('?'), std::string::npos) << start;
    ASSERT_EQ(BoardOf(run.Get("moved"), 3), Click(start, 3, 0, 0));
    // The whole screen: board, 66-pixel faces, steps and counters, pointer.
    EXPECT_TRUE(SameRegion(run.Get("after"), run.Get("moved"), 0, 0, 319, 199));
    // The start position kept as well: restarting goes back to it.
    EXPECT_TRUE(SameRegion(run.Get("restarted"), run.Get("start"), 0, 0, 199, 199));
}

TEST(HelpScreen, FromTheMainMenuKeepsSizeAndSteps)
{
    std::string script = std::string(ToMainMenu) + R"(
snap menu.png
key H tap
wait 1500
key P tap               # the demo, which makes 5 x 5 puzzles of its own
wait 3000
key D tap
wait 500
key D tap
wait 500
snap back.png
)";
    GameRun run(script, "4 7\n");
    ASSERT_EQ(run.status, 0);
    const Shot &menu = run.Get("menu"), &back = run.Get("back");

    // The value boxes of board size and steps, and the steps' range beside them.
    EXPECT_TRUE(SameRegion(menu, back, 220, 110, 248, 120));
    EXPECT_TRUE(SameRegion(menu, back, 220, 140, 248, 150));
    EXPECT_TRUE(SameRegion(menu, back, 265, 125, 318, 135));
    // The board behind the menu is 4 x 4 again: 50-pixel faces whose
    // cells meet in black corners (40-pixel faces cover those points).
    for (const Shot *s : {&menu, &back}) {
        EXPECT_EQ(BoardOf(*s, 4).find('?'), std::string::npos) << BoardOf(*s, 4);
        for (int y = 50; y < 200; y += 50)
            for (int x = 50; x < 200; x += 50)
                EXPECT_EQ(s->At(x, y), 0) << x << "," << y;
    }
}

// ---- Topic pages ------------------------------------------------------------

struct TopicCase {
    const char *key;
    int x1, y1, x2, y2;  // the page's plate
};

void PrintTo(const TopicCase &c, std::ostream *os) { *os << "key " << c.key; }

class TopicPage : public testing::TestWithParam<TopicCase> {};

TEST_P(TopicPage, OpensAndReturnsOnDone)
{
    const TopicCase &page = GetParam();
    std::string script = std::string(ToHelp) + "snap menu.png\nkey " + page.key + R"( tap
wait 300
key D tap               # while the text is still being written: ignored
wait 4000
snap page.png
key D tap
wait 300
snap menu2.png
)";
    GameRun run(script, "");
    ASSERT_EQ(run.status, 0);
    const Shot &shot = run.Get("page");

    EXPECT_TRUE(PanelAt(shot, page.x1, page.y1, page.x2, page.y2));
    EXPECT_FALSE(HelpMenuShown(shot));
    // "Done" below the text, its D in red (colour 0 at 100 %, shade 63).
    EXPECT_TRUE(RaisedPlateAt(shot, 145, 160, 168, 170));
    EXPECT_EQ(shot.At(148, 165), 63);
    // The menu comes back drawn anew over the same help board.
    EXPECT_TRUE(SameRegion(run.Get("menu2"), run.Get("menu"), 0, 0, 319, 199));
}

INSTANTIATE_TEST_SUITE_P(HelpScreen, TopicPage,
                         testing::Values(TopicCase{"M", 20, 20, 299, 179},
                                         TopicCase{"G", 20, 20, 299, 179},
                                         TopicCase{"O", 20, 10, 299, 179},
                                         TopicCase{"H", 10, 20, 309, 179}),
                         [](const testing::TestParamInfo<TopicCase> &p) {
                             return std::string("Key") + p.param.key;
                         });

TEST(HelpScreen, ObjectivesShowTheThreeFacesInTheirFrames)
{
    GameRun run(std::string(ToHelp) + "key O tap\nwait 3000\nsnap page.png\n", "");
    ASSERT_EQ(run.status, 0);
    const Shot &s = run.Get("page");
    const char expected[] = {'Y', 'G', 'W'};
    for (int i = 0; i < 3; ++i) {
        int left = 75 + 60 * i;  // faces 51 x 51 from left .. left + 50
        EXPECT_EQ(FaceAt(s, left + 25, 60, 8), expected[i]) << "face " << i;
        // The sunken frame around it is whole: the face kept inside it.
        EXPECT_EQ(s.At(left - 2, 33), 192 + 25) << "frame " << i;
        EXPECT_EQ(s.At(left - 1, 60), 192 + 34) << "frame " << i;
        EXPECT_EQ(s.At(left + 51, 60), 192 + 53) << "frame " << i;
        EXPECT_EQ(s.At(left + 52, 87), 192 + 63) << "frame " << i;
    }
}

// ---- The demo -------------------------------------------------------------
// After "key P tap" the clock stands 60 ms past P's release, when the demo
// began. A click step then writes its intro (~0.2 s), glides (17 ticks,
// ~0.9 s), holds the pressed face (0.5 s), clicks and explains (~0.8 s) and
// waits; 3 s after it began it is waiting for a key.

TEST(HelpDemo, RunsToTheEndAndLeavesTheSolvedBoard)
{
    std::string script = std::string(ToHelp) + R"(
key P tap
wait 440
snap glide.png          # 0.5 s: the corner step's glide
wait 2500
snap corner.png
key N tap
wait 2880
snap edge.png
key N tap
wait 2880
snap middle.png
key N tap
wait 2880
snap twice.png
key N tap               # the solution step, on a fresh puzzle
wait 580
snap puzzle.png         # 0.7 s in: the first glide, nothing clicked yet
wait 14000
snap solved.png
key N tap
wait 200
move 300 150
wait 100
snap menu.png
)";
    GameRun run(script, "");
    ASSERT_EQ(run.status, 0);

    std::string b0 = BoardOf(run.Get("glide"), 5);
    ASSERT_EQ(b0.find('?'), std::string::npos) << b0;
    std::string b1 = Click(b0, 5, 0, 0), b2 = Click(b1, 5, 2, 0), b3 = Click(b2, 5, 2, 2);
    EXPECT_EQ(BoardOf(run.Get("corner"), 5), b1);
    EXPECT_EQ(BoardOf(run.Get("edge"), 5), b2);
    EXPECT_EQ(BoardOf(run.Get("middle"), 5), b3);
    // Clicking the middle again undoes it.
    EXPECT_EQ(BoardOf(run.Get("twice"), 5), b2);

    std::string puzzle = BoardOf(run.Get("puzzle"), 5);
    ASSERT_EQ(puzzle.find('?'), std::string::npos) << puzzle;
    EXPECT_EQ(FewestClicks(puzzle), 10) << puzzle;
    EXPECT_EQ(BoardOf(run.Get("solved"), 5), "GGGGG/GGGGG/GGGGG/GGGGG/GGGGG/");

    // Help comes back over the board the demo left; the pointer roams freely.
    const Shot &menu = run.Get("menu");
    EXPECT_TRUE(HelpMenuShown(menu));
    EXPECT_EQ(VisibleHelpFaces(menu), "GGGGGGGGG");
    EXPECT_EQ(PointersIn(menu), (std::vector<std::pair<int, int>>{{300, 150}}));
}

// The corner step's pointer, sampled every 11 ms: 17 places 5 pixels apart,
// one per clock tick (~55 ms), then the pressed face for the 500 ms hold.
TEST(HelpDemo, GlideAndHoldKeepTheirPace)
{
    constexpr int Every = 11, Samples = 180;
    std::string script = std::string(ToHelp) + "key P tap\n";
    for (int i = 0; i < Samples; ++i)
        script += "snap s" + std::to_string(i) + ".png\nwait " + std::to_string(Every) + "\n";
    GameRun run(script, "");
    ASSERT_EQ(run.status, 0);

    std::vector<std::pair<int, int>> places;  // in order, each once
    std::vector<int> held;                    // samples at each place
    // The glide ends on the corner, where the face is then held down.
    int pressed = 0;
    for (int i = 0; i < Samples; ++i) {
        const Shot &s = run.Get("s" + std::to_string(i));
        if (FaceAt(s, 20, 20, 8) == 'W')
            ++pressed;
        auto at = PointersIn(s);
        if (at.empty() && pressed == 1)
            continue;  // taken between drawing the pressed face and the pointer on it
        ASSERT_EQ(at.size(), 1u) << "sample " << i;
        if (places.empty() || places.back() != at[0]) {
            places.push_back(at[0]);
            held.push_back(0);
        }
        ++held.back();
    }
    ASSERT_EQ(places.size(), 17u);
    for (int c = 0; c < 17; ++c)
        EXPECT_EQ(places[std::size_t(c)], std::make_pair(100 - 5 * c, 100 - 5 * c)) << c;
    for (int c = 1; c < 16; ++c)
        EXPECT_TRUE(held[std::size_t(c)] >= 4 && held[std::size_t(c)] <= 6)
            << "place " << c << " held for " << held[std::size_t(c)] << " samples";
    // The hold is counted in whole ticks: 500 ms or the tick after it.
    EXPECT_GE(pressed * Every, 500 - Every);
    EXPECT_LE(pressed * Every, 500 + 55 + Every);
    EXPECT_EQ(FaceAt(run.Get("s" + std::to_string(Samples - 1)), 20, 20, 8), 'Y')
        << "the corner was clicked after the hold";
}

// Redo repeats a click step on the board as it is, and makes a new puzzle in
// the solution step.
TEST(HelpDemo, RedoRepeatsTheStep)
{
    std::string script = std::string(ToHelp) + R"(
key P tap
wait 2940
snap corner.png
key N tap
wait 2880
snap edge.png
key R tap               # the edge step again: (2, 0) clicked a second time
wait 2880
snap redone.png
key N tap
wait 2880
key N tap
wait 2880
key N tap               # the solution step
wait 580
snap puzzle1.png
key R tap               # during its first glide: another puzzle
wait 580
snap puzzle2.png
)";
    GameRun run(script, "");
    ASSERT_EQ(run.status, 0);

    std::string b1 = BoardOf(run.Get("corner"), 5);
    ASSERT_EQ(b1.find('?'), std::string::npos) << b1;
    EXPECT_EQ(BoardOf(run.Get("edge"), 5), Click(b1, 5, 2, 0));
    EXPECT_EQ(BoardOf(run.Get("redone"), 5), b1);
    // The same explanation ("... a total of 4 faces.") stands in the panel.
    EXPECT_TRUE(SameRegion(run.Get("redone"), run.Get("edge"), 200, 0, 319, 199));

    std::string p1 = BoardOf(run.Get("puzzle1"), 5), p2 = BoardOf(run.Get("puzzle2"), 5);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(FewestClicks(p1), 10) << p1;
    EXPECT_EQ(FewestClicks(p2), 10) << p2;
}

TEST(HelpDemo, NextDuringTheGlideSkipsTheClick)
{
    std::string script = std::string(ToHelp) + R"(
key P tap
wait 240
snap glide.png
key N tap               # 0.3 s: the corner step is gliding
wait 2880
snap edge.png
)";
    GameRun run(script, "");
    ASSERT_EQ(run.status, 0);
    std::string b0 = BoardOf(run.Get("glide"), 5);
    ASSERT_EQ(b0.find('?'), std::string::npos) << b0;
    EXPECT_EQ(BoardOf(run.Get("edge"), 5), Click(b0, 5, 2, 0));
}

// D ends the demo when it goes up, wherever the demo is; the help menu is
// back at once over the board as it was.
enum class Left { Start, Clicked, AsHeld };  // the board D leaves behind
struct DoneCase {
    const char *name;
    const char *before;  // script from 0.3 s into the demo to just before D
    bool pressed;        // face (0, 0) shown pressed when D goes down
    Left left;
};

void PrintTo(const DoneCase &c, std::ostream *os) { *os << c.name; }

class DoneInDemo : public testing::TestWithParam<DoneCase> {};

TEST_P(DoneInDemo, EndsItAtTheRelease)
{
    const DoneCase &c = GetParam();
    std::string script = std::string(ToHelp) + "key P tap\nwait 240\nsnap start.png\n" + c.before + R"(
key D down
wait 50
snap held.png
key D up
wait 30
snap menu.png
)";
    GameRun run(script, "");
    ASSERT_EQ(run.status, 0);

    std::string b0 = BoardOf(run.Get("start"), 5);
    ASSERT_EQ(b0.find('?'), std::string::npos) << b0;
    const Shot &held = run.Get("held");
    ASSERT_TRUE(DemoShown(held)) << "the demo goes on while D is down";
    EXPECT_EQ(FaceAt(held, 20, 20, 8) == 'W', c.pressed);

    const Shot &menu = run.Get("menu");
    ASSERT_TRUE(HelpMenuShown(menu));
    std::string left = c.left == Left::Start     ? b0
                       : c.left == Left::Clicked ? Click(b0, 5, 0, 0)
                                                 : BoardOf(held, 5);
    ASSERT_EQ(left.find('?'), std::string::npos) << left;
    EXPECT_EQ(VisibleHelpFaces(menu), VisibleHelpFaces(left));
}

INSTANTIATE_TEST_SUITE_P(
    HelpDemo, DoneInDemo,
    testing::Values(DoneCase{"Glide", "wait 300\n", false, Left::Start},
                    DoneCase{"Hold", "wait 1000\n", true, Left::Start},
                    DoneCase{"Wait", "wait 2500\n", false, Left::Clicked},
                    // In the second glide of the solution's playback.
                    DoneCase{"Solution",
                             "wait 2700\nkey N tap\nwait 2880\nkey N tap\nwait 2880\n"
                             "key N tap\nwait 2880\nkey N tap\nwait 1700\n",
                             false, Left::AsHeld}),
    [](const testing::TestParamInfo<DoneCase> &p) { return std::string(p.param.name); });

TEST(HelpDemo, PointerKeepsLeftOfThePanelUntilItEnds)
{
    std::string script = std::string(ToHelp) + R"(
key P tap
wait 2940               # the corner step waits for a key
move 319 100            # as far right as the player can push
wait 100
key D tap               # help draws the pointer where the mouse is
wait 100
snap during.png
move 300 150
wait 100
snap after.png
)";
    GameRun run(script, "");
    ASSERT_EQ(run.status, 0);
    using Spots = std::vector<std::pair<int, int>>;
    EXPECT_EQ(PointersIn(run.Get("during")), (Spots{{200, 100}}));
    EXPECT_EQ(PointersIn(run.Get("after")), (Spots{{300, 150}}));
}

}  // namespace
