// make_sphere.cpp — writes sphere.dat, the intensity map of the faces, and
// proves that the old two-pass 65,000-byte reader would load it too.
//   make_sphere OUTPUT        write the file (fails if the old reader could not take it)
//   make_sphere --check FILE  only tell whether the old reader reads FILE right
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sphere_map.h"

namespace {

constexpr int VALUES = MAPSIZE * MAPSIZE + 4;  // header, then the map
constexpr int FIRSTPASS = 20100;              // values 0..20,099 come from the first read
constexpr long WINDOW = 65000;                // bytes per read of the old reader

std::vector<int> SphereValues()
{
    std::vector<int> values = {0, MAPSIZE, 0, MAPSIZE};
    for (int y = 0; y < MAPSIZE; ++y)
        for (int x = 0; x < MAPSIZE; ++x)
            values.push_back(SphereIntensity(x, y));
    return values;
}

// One line per map row, CR/LF ends, the header in front of row 0.
std::string SphereFile(const std::vector<int> &values)
{
    std::string file;
    for (int k = 0; k < VALUES; ++k) {
        file += std::to_string(values[k]);
        bool rowend = k >= 4 && (k - 4) % MAPSIZE == MAPSIZE - 1;
        file += rowend ? "\r\n" : " ";
    }
    return file;
}

// The old reader's text-mode read: `count` file bytes from `offset`, CRs
// dropped, a Ctrl-Z ends the data.
std::string TextRead(const std::string &file, long offset, long count)
{
    std::string text;
    for (long i = offset; i < offset + count && i < long(file.size()); ++i) {
        if (file[i] == 26)
            break;
        if (file[i] != '\r')
            text += file[i];
    }
    return text;
}

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Parses one number at p (white space skipped) as the old reader did. The
// number and the character after it must lie in what was read: anything past
// that was never loaded. Returns false otherwise.
bool Parse(const std::string &text, long p, int *value)
{
    while (p < long(text.size()) && IsWhite(text[p]))
        ++p;
    long start = p;
    int v = 0;
    while (p < long(text.size()) && text[p] >= '0' && text[p] <= '9')
        v = v * 10 + (text[p++] - '0');
    if (p == start || p >= long(text.size()))
        return false;
    *value = v & 255;
    return true;
}

// Moves p on by one, then on to the next space or line feed.
bool Advance(const std::string &text, long *p)
{
    ++*p;
    while (*p < long(text.size()) && text[*p] != ' ' && text[*p] != '\n')
        ++*p;
    return *p < long(text.size());
}

// Position in the file of the first character of value k (k >= 0).
long ValueOffset(const std::string &file, int k)
{
    long i = 0;
    for (int n = 0; n < k; ++n) {
        while (file[i] >= '0' && file[i] <= '9')
            ++i;
        while (IsWhite(file[i]))
            ++i;
    }
    return i;
}

long DigitCount(const std::string &file, long offset)
{
    long n = 0;
    while (file[offset + n] >= '0' && file[offset + n] <= '9')
        ++n;
    return n;
}

bool Fail(const char *what, int k)
{
    std::fprintf(stderr, "make_sphere: the two-pass reader %s at value %d\n", what, k);
    return false;
}

// Runs the old reader over the file and checks that it gets every value.
bool CheckOldReader(const std::string &file, const std::vector<int> &values)
{
    std::string text = TextRead(file, 0, WINDOW);
    long p = 0;
    for (int k = 0; k < FIRSTPASS; ++k) {
        int v;
        if (!Parse(text, p, &v))
            return Fail("runs out of its first window", k);
        if (v != values[k])
            return Fail("reads a wrong value in its first pass", k);
        if (k != FIRSTPASS - 1 && !Advance(text, &p))
            return Fail("runs out of its first window", k);
    }

    // The skip must end past value 20,099 and not inside value 20,100.
    long skip = p + 102;
    long last = ValueOffset(file, FIRSTPASS - 1);
    long lastend = last + DigitCount(file, last);
    long next = ValueOffset(file, FIRSTPASS);
    if (skip < lastend || skip > next)
        return Fail("skips to the wrong place", FIRSTPASS);

    text = TextRead(file, skip, WINDOW);
    p = 0;
    for (int k = FIRSTPASS; k < VALUES; ++k) {
        int v;
        if (!Parse(text, p, &v))
            return Fail("runs out of its second window", k);
        if (v != values[k])
            return Fail("reads a wrong value in its second pass", k);
        if (!Advance(text, &p))
            return Fail("runs out of its second window", k);
    }
    long firstspare = WINDOW - (lastend + 1);
    long secondspare = skip + WINDOW - long(file.size());
    std::printf("sphere.dat: %zu bytes; the old reader has %ld and %ld bytes to spare\n",
                file.size(), firstspare, secondspare);
    return true;
}

// The values of a file as plain white-space separated numbers.
std::vector<int> PlainValues(const std::string &file)
{
    std::vector<int> values;
    std::istringstream in(file);
    int v;
    while (in >> v)
        values.push_back(v);
    return values;
}

int Check(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::string file = content.str();
    std::vector<int> values = PlainValues(file);
    if (values.size() != VALUES) {
        std::fprintf(stderr, "make_sphere: %s holds %zu values, not %d\n", path, values.size(), VALUES);
        return 1;
    }
    return CheckOldReader(file, values) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--check")
        return Check(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sphere OUTPUT | make_sphere --check FILE\n");
        return 2;
    }
    std::vector<int> values = SphereValues();
    std::string file = SphereFile(values);
    if (!CheckOldReader(file, values))
        return 1;
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_sphere: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
