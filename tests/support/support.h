// support.h — what the tests share: scratch directories, files, children, running the game, its snapshots and boards, two fixtures.
//
// Helpers are in namespace support; the fixtures (PageTest, SettingsDirTest)
// are at the top level, as TEST_F names them.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board.h"
#include "graphics.h"
#include "mouse.h"
#include "platform/platform.h"
#include "support/game.h"

namespace support {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh directory under $TMPDIR, removed again at the end of the test
// (also when a test took the write bit away from something in it).
struct ScratchDir {
    fs::path path;
    ScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "pimbly-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            path = name.data();
        EXPECT_FALSE(path.empty()) << "no scratch directory under " << fs::temp_directory_path();
    }
    ~ScratchDir()
    {
        if (path.empty())
            return;
        if (std::getenv("PIMBLY_KEEP_SCRATCH")) {  // to look at the snapshots
            std::printf("kept %s\n", path.c_str());
            return;
        }
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    fs::path operator/(const std::string &name) const { return path / name; }
    // Writes `bytes` as the file `name` in it; returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const
    {
        WriteFile(path / name, bytes);
        return (path / name).string();
    }
};

// ---- Waits -------------------------------------------------------------------------

// Whether `happened` came to hold within `seconds`, looked at every 10 ms:
// a test waits for the event it needs, never a fixed time.
inline bool WaitUntil(const std::function<bool()> &happened, double seconds = 30)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!happened()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---- Children ---------------------------------------------------------------------

// Runs `body` in a child process (which may end the program, or hang: it is
// killed after `seconds`) and gives its wait status.
inline int WaitStatusOf(const std::function<void()> &body, int seconds = 20)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(unsigned(seconds));
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The same, giving the child's exit status; -1 when it was killed (a hang).
inline int InChild(const std::function<void()> &body, int seconds = 10)
{
    int status = WaitStatusOf(body, seconds);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: go on as the player, not as root (whom no mode stops).
inline void BecomePlayer()
{
    if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
        _exit(99);
}

// I_ParseArgs on `args` (the program name goes in front).
inline int ParseArgs(std::vector<std::string> args, PlatformOptions *opts)
{
    args.insert(args.begin(), "pimbly");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return I_ParseArgs(int(args.size()), argv.data(), *opts);
}

// A run of the game to its end: how it ended and what it said.
struct RunResult {
    int status = HUNG;  // as Finish gives it
    std::string out, err;  // its stdout.txt and stderr.txt
    double seconds = 0;
};

// Starts the game and waits for its end; a hang fails the test.
inline RunResult RunGame(const Launch &l)
{
    RunResult result;
    auto start = std::chrono::steady_clock::now();
    result.status = Finish(Start(l), l.seconds);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.status == HUNG)
        ADD_FAILURE() << "the game did not end within " << l.seconds << " s";
    fs::path log = l.log.empty() ? l.dir : l.log;
    if (l.outFd < 0)
        result.out = ReadFile(log / "stdout.txt");
    if (l.errFd < 0)
        result.err = ReadFile(log / "stderr.txt");
    return result;
}

// A script run headless, with a fixed seed and whatever else it needs.
struct ScriptRun {
    unsigned seed = 7;
    std::vector<std::string> args{};  // after --seed
    std::vector<std::string> env{};   // as Launch's
    double seconds = 120;
    std::string binary = GameBinary();
};

// Writes `script` as dir/script.txt and runs it in `dir`.
inline RunResult RunScript(const fs::path &dir, const std::string &script, const ScriptRun &how = {})
{
    WriteFile(dir / "script.txt", script);
    std::vector<std::string> args = {"--headless", "--script", "script.txt", "--seed", std::to_string(how.seed)};
    args.insert(args.end(), how.args.begin(), how.args.end());
    return RunGame({.dir = dir, .args = args, .binary = how.binary, .env = how.env, .seconds = how.seconds});
}

inline RunResult RunScript(const ScratchDir &dir, const std::string &script, const ScriptRun &how = {})
{
    return RunScript(dir.path, script, how);
}

// A copy of the game in root/bin with a data directory of its own
// (root/bin/data), run from an empty root/run: it finds only the data files
// shipped to it.
struct Install {
    ScratchDir root;
    fs::path binary = root / "bin" / "pimbly", data = root / "bin" / "data", run = root / "run";
    explicit Install(std::initializer_list<const char *> datafiles = {})
    {
        fs::create_directories(data);
        fs::create_directories(run);
        fs::copy_file(GameBinary(), binary);
        for (const char *name : datafiles)
            Ship(name);
    }
    // The source tree's data/NAME into its data directory.
    void Ship(const char *name) { fs::copy_file(fs::path(PIMBLY_SOURCE_DIR) / "data" / name, data / name); }
    // A script run in `run` by this copy (seed 1 unless `how` says).
    RunResult Script(const std::string &script, ScriptRun how = {.seed = 1})
    {
        how.binary = binary.string();
        return RunScript(run, script, how);
    }
};

// ---- Snapshots ---------------------------------------------------------------

struct Snapshot {
    int width = 0, height = 0;
    int bitDepth = 0, colourType = 0, paletteCount = 0;  // as the file states them
    std::vector<uint8_t> pixels;  // palette indices, as the game drew them
    std::vector<uint8_t> palette;  // 256 x (r, g, b), 8-bit
    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Any PNG's header and palette, and its pixels when they are 8-bit palette
// indices; false when the file is missing or broken.
inline bool ReadPng(const fs::path &path, Snapshot *snap)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    snap->colourType = png_get_color_type(png, info);
    snap->bitDepth = png_get_bit_depth(png, info);
    bool indexed = snap->colourType == PNG_COLOR_TYPE_PALETTE && snap->bitDepth == 8;
    snap->width = int(png_get_image_width(png, info));
    snap->height = int(png_get_image_height(png, info));
    snap->pixels.assign(size_t(snap->width) * size_t(snap->height), 0);
    std::vector<png_bytep> rows(size_t(snap->height));
    for (int y = 0; y < snap->height; ++y)
        rows[size_t(y)] = snap->pixels.data() + size_t(y) * size_t(snap->width);
    png_colorp colours = nullptr;
    int count = 0;
    snap->palette.assign(256 * 3, 0);
    snap->paletteCount = 0;
    if (png_get_PLTE(png, info, &colours, &count)) {
        snap->paletteCount = count;
        for (int i = 0; i < count && i < 256; ++i) {
            snap->palette[size_t(3 * i)] = colours[i].red;
            snap->palette[size_t(3 * i + 1)] = colours[i].green;
            snap->palette[size_t(3 * i + 2)] = colours[i].blue;
        }
    }
    if (indexed)
        png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// A snapshot as the game writes them: 320 x 200 palette indices.
inline bool ReadSnapshot(const fs::path &path, Snapshot *snap)
{
    return ReadPng(path, snap) && snap->colourType == PNG_COLOR_TYPE_PALETTE && snap->bitDepth == 8 &&
           snap->width == 320 && snap->height == 200;
}

inline Snapshot LoadSnapshot(const fs::path &path)
{
    Snapshot snap;
    EXPECT_TRUE(ReadSnapshot(path, &snap)) << "no snapshot " << path;
    if (snap.pixels.size() != 64000)
        snap.pixels.assign(64000, 0);
    snap.width = 320;
    snap.height = 200;
    return snap;
}

// ---- Text as the game's own font draws it -------------------------------------

// Palette indices: colour c at intensity i is c * 64 + 63 * i / 100.
constexpr uint8_t BLACK = 0, RED = 63, WHITE = 255;

struct Piece {
    int x, y;
    std::string text;
};

// The title's last words: drawn, the title waits for a key, and the game
// takes keys from then on (one pressed as its window opens is not the game's).
inline const Piece TITLE_PROMPT{60, 190, "Press any key to continue"};

// The pieces drawn with the game's font into a blank page: index 0 marks
// the ink; the box around it, one pixel wider each way (x1 < 0: no ink).
struct InkedPage {
    uint8_t pixels[64000];
    int x0 = 320, y0 = 200, x1 = -1, y1 = -1;
    bool Ink(int x, int y) const { return pixels[y * 320 + x] == 0; }
};
inline const InkedPage &Inked(const std::vector<Piece> &pieces, int size)
{
    static InkedPage page;
    page = InkedPage{};
    std::memset(page.pixels, 1, sizeof page.pixels);
    uint8_t *saved = VPage;
    VPage = page.pixels;
    SetClipRect(0, 0, 319, 199);
    SetTextSize(size);
    SetColor(0, 0);
    for (const Piece &p : pieces)
        PutText(p.x, p.y, p.text.c_str());
    VPage = saved;
    for (int py = 0; py < 200; ++py)
        for (int px = 0; px < 320; ++px)
            if (page.Ink(px, py)) {
                page.x0 = std::min(page.x0, px), page.y0 = std::min(page.y0, py);
                page.x1 = std::max(page.x1, px), page.y1 = std::max(page.y1, py);
            }
    if (page.x1 >= 0) {
        page.x0 = std::max(0, page.x0 - 1), page.y0 = std::max(0, page.y0 - 1);
        page.x1 = std::min(319, page.x1 + 1), page.y1 = std::min(199, page.y1 + 1);
    }
    return page;
}

// Renders the pieces with the game's font into a blank page and says whether
// the snapshot has exactly that ink (pixels equal to `ink`, or to `hotkey`
// where given) in their box and one pixel around it.
inline ::testing::AssertionResult HasTexts(const Snapshot &snap, const std::vector<Piece> &pieces,
                                           int size = 5, uint8_t ink = BLACK, int hotkey = -1)
{
    const InkedPage &page = Inked(pieces, size);
    std::string what = "\"" + pieces.front().text + "\" at (" + std::to_string(pieces.front().x) + "," +
                       std::to_string(pieces.front().y) + ")";
    if (page.x1 < 0)
        return ::testing::AssertionFailure() << "nothing to draw for " << what;
    int wrong = 0;
    std::ostringstream where;
    for (int py = page.y0; py <= page.y1; ++py)
        for (int px = page.x0; px <= page.x1; ++px) {
            uint8_t v = snap.At(px, py);
            bool isInk = v == ink || (hotkey >= 0 && v == hotkey);
            if (isInk != page.Ink(px, py) && wrong++ < 3)
                where << " (" << px << "," << py << ")=" << int(v);
        }
    if (wrong)
        return ::testing::AssertionFailure() << what << ": " << wrong << " pixels differ, e.g." << where.str();
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult HasText(const Snapshot &snap, int x, int y, const std::string &text,
                                          int size = 5, uint8_t ink = BLACK, int hotkey = -1)
{
    return HasTexts(snap, {{x, y, text}}, size, ink, hotkey);
}

// The snapshot shows the title's prompt drawn, in the title's white.
inline ::testing::AssertionResult ShowsTitlePrompt(const Snapshot &snap)
{
    return HasTexts(snap, {TITLE_PROMPT}, 5, WHITE);
}

// ---- The board as the snapshot shows it ---------------------------------------

constexpr int CellWidth(int size) { return 200 / size; }

// Rows of bits, bit x of row y set for a smiling (yellow) face, clear for a
// knocked-out (green) one. Fails the test for a cell that is neither.
inline std::vector<unsigned> DecodeBoard(const Snapshot &snap, int size)
{
    std::vector<unsigned> rows(size_t(size), 0);
    int w = CellWidth(size);
    for (int cy = 0; cy < size; ++cy)
        for (int cx = 0; cx < size; ++cx) {
            int count[4] = {0, 0, 0, 0};
            for (int y = cy * w; y < cy * w + w; ++y)
                for (int x = cx * w; x < cx * w + w; ++x)
                    if (snap.At(x, y))
                        ++count[snap.At(x, y) / 64];
            bool yellow = count[2] > count[1] && count[2] > count[3];
            bool green = count[1] > count[2] && count[1] > count[3];
            EXPECT_TRUE(yellow || green) << "cell " << cx << "," << cy << " shows no face";
            if (yellow)
                rows[size_t(cy)] |= 1u << cx;
        }
    return rows;
}

inline void Click(std::vector<unsigned> &rows, int size, int x, int y)
{
    auto flip = [&](int fx, int fy) {
        if (fx >= 0 && fy >= 0 && fx < size && fy < size)
            rows[size_t(fy)] ^= 1u << fx;
    };
    flip(x, y), flip(x - 1, y), flip(x + 1, y), flip(x, y - 1), flip(x, y + 1);
}

// Every solution follows from its first row (each later row must put out the
// lights left above it), so trying all first rows finds a shortest one.
inline std::vector<std::pair<int, int>> ShortestSolution(const std::vector<unsigned> &start, int size)
{
    std::vector<std::pair<int, int>> best;
    bool found = false;
    for (unsigned first = 0; first < (1u << size); ++first) {
        std::vector<unsigned> rows = start;
        std::vector<std::pair<int, int>> clicks;
        for (int x = 0; x < size; ++x)
            if (first >> x & 1u)
                Click(rows, size, x, 0), clicks.push_back({x, 0});
        for (int y = 1; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (rows[size_t(y - 1)] >> x & 1u)
                    Click(rows, size, x, y), clicks.push_back({x, y});
        if (rows[size_t(size - 1)] == 0 && (!found || clicks.size() < best.size()))
            best = clicks, found = true;
    }
    EXPECT_TRUE(found) << "the board shown has no solution";
    return best;
}

// ---- Scripts --------------------------------------------------------------------

// Past the title screen (a key; on the menu it does nothing) and onto the game screen.
inline std::string StartGameScript()
{
    return "wait 300\n"
           "key Escape tap\n"
           "wait 500\n"
           "click 208 10\n"  // "Start"
           "wait 800\n"
           "move 300 70\n"  // off the board, onto an empty row of the panel
           "wait 200\n";
}

// Clicks on the faces of `clicks`, each at the middle of its cell.
inline std::string ClickFaces(const std::vector<std::pair<int, int>> &clicks, int size)
{
    std::ostringstream s;
    int w = CellWidth(size);
    for (auto [x, y] : clicks)
        s << "click " << x * w + w / 2 << " " << y * w + w / 2 << "\nwait 150\n";
    return s.str();
}

// The board the game screen shows right after "Start" in `dir` (its
// game.dat sets the size) with `seed`.
inline std::vector<unsigned> FirstBoard(const ScratchDir &dir, int size, unsigned seed)
{
    RunResult run = RunScript(dir, StartGameScript() + "snap first.png\n", {.seed = seed});
    EXPECT_EQ(run.status, 0) << run.err;
    return DecodeBoard(LoadSnapshot(dir / "first.png"), size);
}

}  // namespace support

// ---- Fixtures ------------------------------------------------------------------------

// Drawing tests: each starts on a cleared, unclipped page 1.
struct PageTest : testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(AllocBufSpace(), 1);
        ResetClipRect();
        SetVideoPage(1);
        ClearScreen();
    }
    static int At(int x, int y) { return VBufferPage[y * 320 + x]; }
    // Pixels of the page that hold a non-zero index.
    static int Count()
    {
        int n = 0;
        for (int i = 0; i < 64000; ++i)
            n += VBufferPage[i] != 0;
        return n;
    }
    static std::vector<uint8_t> Snapshot() { return {VBufferPage, VBufferPage + 64000}; }
    // Set columns of row y as [first, last], {-1, -1} when empty; checks the run has no gaps.
    static std::pair<int, int> RowRun(int y)
    {
        int first = -1, last = -1, n = 0;
        for (int x = 0; x < 320; ++x)
            if (At(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                ++n;
            }
        EXPECT_TRUE(first < 0 || n == last - first + 1) << "gap in row " << y;
        return {first, last};
    }
};

// Settings tests: each in a fresh current directory with known settings in
// memory, as the game writes its files beside itself.
class SettingsDirTest : public ::testing::Test {
protected:
    std::filesystem::path dir, home;
    void SetUp() override
    {
        home = std::filesystem::current_path();
        scratch = std::make_unique<support::ScratchDir>();
        ASSERT_FALSE(scratch->path.empty());
        dir = scratch->path;
        std::filesystem::current_path(dir);
        mousexspeed = 49, mouseyspeed = 50;
        boardsize = 4, steps = 7;
    }
    void TearDown() override
    {
        std::filesystem::current_path(home);
        scratch.reset();
    }
    // The names in `where`, sorted.
    std::vector<std::string> Names(const std::filesystem::path &where = ".") const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::unique_ptr<support::ScratchDir> scratch;
};
