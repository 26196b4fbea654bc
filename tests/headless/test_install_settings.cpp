// test_install_settings.cpp — the installed game's command line, where its
// settings live, what it says about a missing sphere map, and its icons.
#include "support/support.h"

#include "platform/platform.h"
#include "pimbly_version.h"  // the version --version prints

using namespace support;

namespace {

// Each wait lets the input before it take effect. The pointer ends near the right edge, and the
// closing newline lets further commands be appended directly.
const char *const TO_MENU = "wait 300\nkey Escape tap\nwait 500\nmove 310 20\nwait 100\n";
// Works only after TO_MENU, because the click position belongs to the main menu. The wait leaves
// time for the files to be written or the error box to appear before the script goes on.
const char *const SAVE = "click 208 160\nwait 1500\n";  // "Save Settings"

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ---- Command line ---------------------------------------------------------------

TEST(InstallCommandLine, HelpAndVersionAnswerAndEndWith0)
{
    // All four runs share this directory, so the single check for .config at the end covers each
    // of them.
    ScratchDir dir;
    for (const char *flag : {"--help", "-h"}) {
        RunResult r = RunGame({.dir = dir.path, .args = {flag}});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.err, "") << flag;
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(r.out.rfind("usage: pimbly", 0), 0u) << r.out;
        for (const char *line : {"-h, --help", "-v, --version", "--fullscreen", "--settings DIR", "--headless",
                                 "--script FILE", "--seed N", "--no-mouse", "--scale MODE", "$XDG_CONFIG_HOME/pimbly",
                                 "~/.config/pimbly", "F9", "F11, Alt+Enter", "F12", "Ctrl+F10", "Exit status",
                                 "  2  a bad command line"})
            EXPECT_TRUE(Has(r.out, line)) << flag << " lacks " << line;
        // Each pass measures one line without its newline: for "ab\ncd\n" the spans are 0 to 2 and
        // 3 to 5, both 2 long. Text after the last newline would not be measured.
        for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 79u) << "a line too wide for a terminal: " << r.out.substr(start, end - start);
    }
    for (const char *flag : {"--version", "-v"}) {
        RunResult r = RunGame({.dir = dir.path, .args = {flag}});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.out, std::string("pimbly ") + PIMBLY_VERSION + "\n") << flag;
        EXPECT_EQ(r.err, "") << flag;
    }
    EXPECT_FALSE(fs::exists(dir / ".config")) << "answering starts nothing";
}

TEST(InstallCommandLine, BadOptionsPrintTheUsageToStderrAndEndWith2)
{
    ScratchDir dir;
    // Covers an unknown option, a missing value, an empty value, and a bad option that a later
    // --help does not excuse. -V is refused although -v is accepted.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"}, {"--settings"}, {"--settings", ""}, {"--fullscreen", "-x", "--help"}, {"-V"}};
    for (const auto &args : bad) {
        RunResult r = RunGame({.dir = dir.path, .args = args});
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_TRUE(Has(r.err, "usage: pimbly")) << r.err;
    }
}

// ---- The settings directory -------------------------------------------------------

struct SettingsCase {
    // Also becomes the end of the GoogleTest name, so it must be unique and hold only letters,
    // digits or underscores.
    const char *name;
    std::vector<std::pair<std::string, std::string>> before;  // file (under the scratch dir), text
    // In env, the first @ of an entry is replaced by the scratch directory's path. A bare NAME, as
    // in HomeConfigWithoutXdgConfigHome, takes the variable away instead of setting it.
    std::vector<std::string> args, env;
    // Relative to the scratch directory. It is compared as a path with "run" and with the parents
    // of the files in before, so it must be spelled the same way as they are.
    std::string savedIn;  // where game.dat and mouse.dat are written
    // Where no file was read, these are the defaults the game saves: "3 3" for game.dat and "50
    // 50" for mouse.dat.
    std::string game, mouse;  // what they then hold
    std::vector<std::string> untouched;  // directories that must not appear
};

// Each case starts the game in `run/` of a scratch directory (the harness's
// XDG_CONFIG_HOME is run/.config), saves on the main menu, and ends. Files
// written with odd spacing come back tidy, so a match shows they were read
// and written again.
const SettingsCase SETTINGS_CASES[] = {
    {"GivenDirectoryWinsAndIsMadeWhenSaving",
     {{"run/game.dat", "5  15\n"}, {"run/.config/pimbly/game.dat", "4  7\n"}},
     {"--settings", "mine/deep"}, {}, "run/mine/deep", "3 3\n", "50 50\n", {}},
    {"CurrentDirectoryWithGameDat",
     {{"run/game.dat", "5  15\n"}, {"run/.config/pimbly/mouse.dat", "20 30\n"}},
     {}, {}, "run", "5 15\n", "50 50\n", {}},
    {"CurrentDirectoryWithMouseDat",
     {{"run/mouse.dat", "20  30\n"}}, {}, {}, "run", "3 3\n", "20 30\n", {"run/.config"}},
    {"XdgConfigHomeWhenTheCurrentDirectoryHasNone",
     {{"run/.config/pimbly/game.dat", "4  7\n"}, {"run/.config/pimbly/mouse.dat", "20  30\n"}},
     {}, {}, "run/.config/pimbly", "4 7\n", "20 30\n", {}},
    {"XdgConfigHomeIsMadeWhenSaving", {}, {}, {"XDG_CONFIG_HOME=@/xdg/new"}, "xdg/new/pimbly",
     "3 3\n", "50 50\n", {}},
    {"HomeConfigWithoutXdgConfigHome",
     {{"home/.config/pimbly/game.dat", "4  7\n"}}, {}, {"XDG_CONFIG_HOME", "HOME=@/home"},
     "home/.config/pimbly", "4 7\n", "50 50\n", {}},
    {"RelativeXdgConfigHomeIsIgnored", {{"home/.profile", "# a home the game never makes\n"}}, {},
     {"XDG_CONFIG_HOME=relative", "HOME=@/home"},
     "home/.config/pimbly", "3 3\n", "50 50\n", {"run/relative"}},
};

void PrintTo(const SettingsCase &c, std::ostream *os) { *os << c.name; }

class InstallSettings : public testing::TestWithParam<SettingsCase> {};

// The save writes both files into one directory even if only one was there before. In
// CurrentDirectoryWithGameDat the mouse values come out as 50 50 although .config holds 20 30: one
// directory is chosen for both files, not one for each.
TEST_P(InstallSettings, ReadAndWrittenInOneDirectory)
{
    const SettingsCase &c = GetParam();
    ScratchDir dir;
    fs::path run = dir / "run";
    for (const auto &[file, text] : c.before) {
        fs::create_directories((dir / file).parent_path());
        WriteFile(dir / file, text);
    }
    // Some cases put nothing under run, yet the script is written there and the game starts there,
    // so it has to be made here.
    fs::create_directories(run);
    std::vector<std::string> env;
    // Taken by value because the case is const and the placeholder is replaced in place:
    // "HOME=@/home" becomes "HOME=" followed by the scratch path and "/home".
    for (std::string e : c.env) {
        if (size_t at = e.find('@'); at != std::string::npos)
            e.replace(at, 1, dir.path.string());
        env.push_back(e);
    }
    WriteFile(run / "script.txt", std::string(TO_MENU) + SAVE);
    std::vector<std::string> args = {"--script", "script.txt", "--seed", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunGame({.dir = run, .args = args, .env = env});
    ASSERT_EQ(r.status, 0) << r.err;

    fs::path saved = dir / c.savedIn;
    EXPECT_EQ(ReadFile(saved / "game.dat"), c.game);
    EXPECT_EQ(ReadFile(saved / "mouse.dat"), c.mouse);
    // Every other settings file seen is still as it was.
    for (const auto &[file, text] : c.before) {
        // Files in the directory saved to have been rewritten in tidy form, so only those
        // elsewhere must still match their original text, odd spacing included.
        if (fs::path(file).parent_path() != fs::path(c.savedIn)) {
            EXPECT_EQ(ReadFile(dir / file), text) << file;
        }
    }
    for (const char *name : {"game.dat", "mouse.dat"}) {
        // A settings file may be in run only if the save went there or the case put it there.
        // GivenDirectoryWinsAndIsMadeWhenSaving starts with run/game.dat alone, so game.dat is
        // expected and mouse.dat is not.
        bool expected = fs::path(c.savedIn) == "run";
        for (const auto &[file, text] : c.before)
            expected = expected || file == std::string("run/") + name;
        EXPECT_EQ(fs::exists(run / name), expected) << name << " in the current directory";
    }
    for (const std::string &d : c.untouched)
        EXPECT_FALSE(fs::exists(dir / d)) << d;
}

INSTANTIATE_TEST_SUITE_P(Rule, InstallSettings, testing::ValuesIn(SETTINGS_CASES),
                         [](const testing::TestParamInfo<SettingsCase> &param) { return param.param.name; });

TEST(InstallSettingsDir, StartingAndLeavingCreatesNothing)
{
    // Runs once with the default directory and once with --settings naming one that does not
    // exist. The script leaves the menu without saving, so neither may appear.
    for (bool given : {false, true}) {
        ScratchDir dir;
        std::vector<std::string> extra;
        if (given)
            extra = {"--settings", "new"};
        RunResult r =
            RunScript(dir, std::string(TO_MENU) + "click 208 10\nwait 800\nsnap game.png\n", {.seed = 3, .args = extra});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(fs::exists(dir / ".config")) << given;
        EXPECT_FALSE(fs::exists(dir / "new")) << given;
        EXPECT_FALSE(fs::exists(dir / "game.dat")) << given;
        EXPECT_FALSE(fs::exists(dir / "mouse.dat")) << given;
    }
}

TEST(InstallSettingsDir, ADirectoryThatCannotBeMadeShowsTheErrorBox)
{
    ScratchDir dir;
    // With a regular file as XDG_CONFIG_HOME, no directory can be created beneath it. Unlike
    // withdrawn write permission, this also holds for a privileged user.
    WriteFile(dir / "blocker", "a file, not a directory\n");
    WriteFile(dir / "script.txt", std::string(TO_MENU) + SAVE + "snap error.png\n");
    RunResult r =
        RunGame({.dir = dir.path,
                 .args = {"--script", "script.txt"},
                 .env = {"XDG_CONFIG_HOME=" + (dir / "blocker").string()}});
    // A failed save is reported on the screen and does not end the game, so the script still runs
    // to its end with status 0.
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot snap = LoadSnapshot(dir / "error.png");
    EXPECT_TRUE(HasText(snap, 80, 66, "I was unable to save the settings"));
    EXPECT_TRUE(HasText(snap, 100, 125, "Press any key to continue", 5, RED));
    EXPECT_EQ(ReadFile(dir / "blocker"), "a file, not a directory\n");
}

TEST(InstallSettingsDir, ChoosingInTheProgramFollowsTheRule)
{
    ScratchDir dir;
    // The functions are called inside the test process, so the current directory and the
    // environment change for every later test in it and have to be put back at the end.
    fs::path back = fs::current_path();
    fs::current_path(dir.path);
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);

    EXPECT_EQ(I_SettingsPath("game.dat"), "game.dat") << "before the choice: the current directory";
    EXPECT_EQ(I_ChooseSettingsDir(""), (dir / "cfg" / "pimbly").string());
    EXPECT_EQ(I_SettingsPath("mouse.dat"), (dir / "cfg" / "pimbly" / "mouse.dat").string());
    EXPECT_FALSE(fs::exists(dir / "cfg")) << "choosing makes nothing";
    EXPECT_TRUE(I_MakeSettingsDir());
    EXPECT_TRUE(fs::is_directory(dir / "cfg" / "pimbly"));

    WriteFile(dir / "mouse.dat", "1 2\n");
    // mouse.dat alone is enough to make the current directory win over XDG_CONFIG_HOME. The choice
    // is reported as ".", but the paths built from it carry no "./" in front.
    EXPECT_EQ(I_ChooseSettingsDir(""), ".");
    EXPECT_EQ(I_SettingsPath("game.dat"), "game.dat");
    EXPECT_EQ(I_ChooseSettingsDir("given"), "given");
    EXPECT_EQ(I_SettingsPath("game.dat"), (fs::path("given") / "game.dat").string());
    // Must run while the scratch directory, with its mouse.dat, is still current: the choice then
    // falls on "." again, which gives the same paths as before any choice was made.
    I_ChooseSettingsDir("");

    setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    fs::current_path(back);
}

// ---- Data files --------------------------------------------------------------------

TEST(InstallDataFiles, LookedForBesideTheProgramThenInItsShareDirectories)
{
    // The program running here is the test itself, so the places are worked out from its
    // directory. For /a/bin they are /a/bin/data, /a/share/pimbly and /a/share/games/pimbly.
    fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
    std::vector<std::string> paths = I_DataFileCandidates("x.dat");
    // Stops the test before the indexing below could run past the end; further candidates after
    // the fourth are allowed.
    ASSERT_GE(paths.size(), 4u);
    EXPECT_EQ(paths[0], "x.dat");
    EXPECT_EQ(paths[1], (exe / "data" / "x.dat").string());
    EXPECT_EQ(paths[2], (exe.parent_path() / "share" / "pimbly" / "x.dat").string());
    EXPECT_EQ(paths[3], (exe.parent_path() / "share" / "games" / "pimbly" / "x.dat").string());
    EXPECT_TRUE(I_DataFileCandidates("").empty());
}

// A copy of the game in root/bin with the given sphere.dat in root/share/pimbly.
RunResult RunWithSphere(const ScratchDir &root, const char *sphere)
{
    fs::create_directories(root / "bin");
    fs::create_directories(root / "run");
    fs::copy_file(GameBinary(), root / "bin" / "pimbly");
    // Null leaves the file out altogether, while an empty string still creates an empty one; the
    // two lead to different messages.
    if (sphere) {
        fs::create_directories(root / "share" / "pimbly");
        WriteFile(root / "share" / "pimbly" / "sphere.dat", sphere);
    }
    WriteFile(root / "run" / "script.txt", "wait 60000\n");
    return RunGame({.dir = root / "run", .args = {"--script", "script.txt"}, .binary = root / "bin" / "pimbly"});
}

TEST(InstallDataFiles, AMissingSphereMapNamesEveryPlaceLookedIn)
{
    ScratchDir root;
    RunResult r = RunWithSphere(root, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "pimbly: sphere.dat not found; looked for:\n  sphere.dat\n")) << r.err;
    for (const fs::path &p : {root / "bin" / "data", root / "share" / "pimbly", root / "share" / "games" / "pimbly"})
        EXPECT_TRUE(Has(r.err, "  " + (p / "sphere.dat").string() + "\n")) << r.err;
}

TEST(InstallDataFiles, AnUnusableSphereMapSaysWhyItWasRefused)
{
    struct Case {
        const char *text, *why;
    } cases[] = {
        {"0 201 0 201 9 9\n", "refused: too short, it ends after 6 of its 40405 values"},
        {"0 201 0 201\n7 300 1\n", "refused: value 6 (line 2) is \"300\", not a number 0 to 255"},
        {"0 201\r\n0\n\n12x 5\n", "refused: value 4 (line 4) is \"12x\", not a number 0 to 255"},
        {"", "refused: too short, it ends after 0 of its 40405 values"},
        // A word a terminal would act on is shown escaped.
        {"0 201 \x1b]0;pwned\a 5\n", "refused: value 3 (line 1) is \"\\x1b]0;pwned\\x07\", not a number 0 to 255"},
    };
    for (const Case &c : cases) {
        // A new root for each case, since copy_file fails when the program is already there.
        ScratchDir root;
        RunResult r = RunWithSphere(root, c.text);
        EXPECT_EQ(r.status, 1) << c.text;
        std::string path = (root / "share" / "pimbly" / "sphere.dat").string();
        EXPECT_TRUE(Has(r.err, "pimbly: " + path + " " + c.why + "\n")) << r.err;
    }
}

// ---- Icons ---------------------------------------------------------------------------

TEST(InstallIcons, EverySizeIsOurSmilingFaceOnNothing)
{
    fs::path icons = fs::path(PIMBLY_BINARY).parent_path() / "icons";
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        fs::path file = icons / (std::to_string(size) + "x" + std::to_string(size)) / "pimbly.png";
        Snapshot png;
        ASSERT_TRUE(ReadPng(file, &png)) << file;
        EXPECT_EQ(png.width, size);
        EXPECT_EQ(png.height, size);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGBA);
        EXPECT_EQ(png.bitDepth, 8);

        // Read as RGBA to look at a few places of the face.
        std::FILE *f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_stdio(&image, f));
        // Set after the header is read, because that call fills in the file's own format, and
        // before PNG_IMAGE_SIZE, which depends on it.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
        std::fclose(f);
        // A point of the full-size face (181 pixels across, drawn with a
        // margin of a sixteenth), as the icon shows it.
        int margin = size / 16;
        // For size 64 the margin is 4 and the face 56 across, so (90, 70) lands on pixel (31, 25),
        // whose four bytes start at (25 * 64 + 31) * 4 = 6524. The pointer is into px.
        auto at = [&](double fx, double fy) {
            int x = int(margin + fx / 181 * (size - 2 * margin)), y = int(margin + fy / 181 * (size - 2 * margin));
            return &px[(size_t(y) * size + x) * 4];
        };
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(px[(size_t(y) * size + x) * 4 + 3], 0) << "a see-through corner";
        const uint8_t *middle = at(90, 70);  // between the eyes: lit yellow
        EXPECT_EQ(middle[3], 255);
        EXPECT_GT(middle[0], 150);
        EXPECT_GT(middle[1], 150);
        EXPECT_LT(middle[2], 60);
        if (size >= 32) {
            // The face fills the icon but for the margin.
            EXPECT_EQ(px[(size_t(margin - 1) * size + size / 2) * 4 + 3], 0);
            // At size 32 the margin is 2: row 1 must be empty and row 4 nearly opaque. The rows
            // between are not checked, and the limit of 200 leaves room for a softened edge.
            EXPECT_GT(px[(size_t(margin + 2) * size + size / 2) * 4 + 3], 200);
            const uint8_t *eye = at(52, 62);
            EXPECT_EQ(eye[3], 255);
            EXPECT_LT(eye[0] + eye[1] + eye[2], 120) << "a dark eye";
        }
    }
}

}  // namespace
