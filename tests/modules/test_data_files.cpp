// test_data_files.cpp — the shipped sphere.dat and intro.dat: their form, and
// what the game reads from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphics.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

// A shipped data file's bytes.
std::string ReadFile(const char *name) { return support::ReadFile(std::string(PIMBLY_SOURCE_DIR "/data/") + name); }

// Splits at CR/LF pairs only, so a lone line feed stays inside its line where a test can find it.
// Whatever follows the last pair is added too: a file ending in CR/LF gives a final empty string.
std::vector<std::string> Lines(const std::string &file)
{
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = file.find("\r\n", start)) != std::string::npos) {
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(file.substr(start));
    return lines;
}

int Words(const std::string &line)
{
    std::istringstream in(line);
    std::string word;
    int n = 0;
    while (in >> word)
        ++n;
    return n;
}

TEST(DataFiles, SphereFileForm)
{
    std::string file = ReadFile("sphere.dat");
    ASSERT_FALSE(file.empty());
    // One CR/LF line per map row, the header in front of the first.
    std::vector<std::string> lines = Lines(file);
    // 201 map rows plus the empty string after the last CR/LF.
    ASSERT_EQ(lines.size(), 202u);
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[0].rfind("0 201 0 201 ", 0), 0u);
    EXPECT_EQ(Words(lines[0]), 4 + 201);
    // Row 0 is checked above because it also carries the four header numbers.
    for (int row = 1; row < 201; ++row) {
        EXPECT_EQ(Words(lines[row]), 201) << "row " << row;
        EXPECT_EQ(lines[row].find('\n'), std::string::npos);
        EXPECT_EQ(lines[row].find("  "), std::string::npos);  // one separator only
        EXPECT_NE(lines[row].front(), ' ');
        EXPECT_NE(lines[row].back(), ' ');
    }
}

TEST(DataFiles, IntroFileForm)
{
    std::string file = ReadFile("intro.dat");
    ASSERT_FALSE(file.empty());
    EXPECT_LT(file.size(), 65536u);
    EXPECT_NE(file[0], ' ');
    int values = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        char c = file[i];
        if (c >= '0' && c <= '9') {
            // A value is counted at its last digit, when a non-digit follows. Digits at the very
            // end of the file are not counted, so a file without a closing space comes out one
            // short below.
            if (i + 1 < file.size() && (file[i + 1] < '0' || file[i + 1] > '9')) {
                ++values;
                ASSERT_EQ(file[i + 1], ' ') << "a value not followed by a space at " << i;
            }
        } else if (c == '\r') {
            // The three bytes around the CR are compared at once, covering both the space before
            // it and the line feed after it.
            ASSERT_EQ(file.substr(i - 1, 3), " \r\n") << "a line break not after a space at " << i;
        } else if (c == ' ') {
            ASSERT_TRUE(i + 1 == file.size() || file[i + 1] != ' ') << "two spaces at " << i;
        } else if (c != '\n') {
            FAIL() << "byte " << int(c) << " at " << i;
        }
    }
    // 19881 pixels and the four header numbers, 19885 in all.
    EXPECT_EQ(values, 141 * 141 + 4);
    EXPECT_EQ(file.rfind("0 141 0 141 ", 0), 0u);
}

class ShippedData : public ::testing::Test {
protected:
    // Runs once for the suite. The directory change must come before InitIntensitySphere, which
    // reads sphere.dat from the current directory.
    static void SetUpTestSuite()
    {
        PlatformOptions options;
        options.headless = true;
        ASSERT_EQ(I_Init(options), 0);
        ASSERT_EQ(chdir(PIMBLY_SOURCE_DIR "/data"), 0);
        InitIntensitySphere();
    }
    // Skips the four header bytes, then 201 bytes a row: the middle (100, 100) is at index 20204.
    static int Map(int x, int y) { return VIntensitySphere[4 + y * 201 + x]; }
};

TEST_F(ShippedData, SphereIsLitFromTheUpperLeft)
{
    const unsigned char header[4] = {0, 201, 0, 201};
    EXPECT_EQ(std::memcmp(VIntensitySphere, header, 4), 0);
    int brightest = -1;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x) {
            int dx = x - 100, dy = y - 100;
            // Map values above 100 mark points off the sphere. (170, 170) gives 4900 + 4900 =
            // 9800, still inside, so the 0 expected there at the end means black and not
            // background.
            bool inside = dx * dx + dy * dy <= 100 * 100;
            ASSERT_EQ(Map(x, y) <= 100, inside) << x << "," << y;
            if (inside)
                brightest = std::max(brightest, Map(x, y));
        }
    // Brightest where the surface faces (-2, -5, 15): around the point 12.5
    // and 31.4 pixels left of and above the middle.
    double sx = 0, sy = 0;
    // Brightness is stored in whole numbers, so several pixels can share the maximum; their
    // average position is compared with the computed point.
    int count = 0;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x)
            if (Map(x, y) == brightest) {
                sx += x;
                sy += y;
                ++count;
            }
    EXPECT_GE(brightest, 99);
    // The light vector has length sqrt(4 + 25 + 225), about 15.94, so on a radius of 100 its x
    // part is 200 / 15.94 = 12.5 and its y part 500 / 15.94 = 31.4.
    EXPECT_NEAR(sx / count, 100 - 12.5, 1);
    EXPECT_NEAR(sy / count, 100 - 31.4, 1);
    // Facing the viewer: the cosine between (0, 0, 1) and the light.
    EXPECT_EQ(Map(100, 100), int(100 * 15 / std::sqrt(254.0)));
    // Turned away from the light: no ambient term, so black.
    EXPECT_EQ(Map(170, 170), 0);
}

}  // namespace
