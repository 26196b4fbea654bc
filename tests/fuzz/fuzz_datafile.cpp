// fuzz_datafile.cpp — libFuzzer target: reading sphere.dat and intro.dat, checked against a plain reading.
//
// Each input is both data files at once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphics.h"
#include "keyboard.h"
#include "platform/headless/script.h"
#include "platform/testhooks.h"

namespace {

[[noreturn]] void Mismatch(const char *what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

// What the reader must give: carriage returns gone, nothing from a Ctrl-Z on.
std::string PlainText(const uint8_t *data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size && data[i] != 26; ++i)
        if (data[i] != '\r')
            text += char(data[i]);
    return text;
}

// The numbers 0..255 the text starts with, each a whole blank-separated
// word; stops at the first word that is not one, or after `most`.
std::vector<uint8_t> PlainNumbers(const std::string &text, size_t most)
{
    std::vector<uint8_t> numbers;
    auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\v' || c == '\f'; };
    size_t end = std::min(text.find('\0'), text.size());
    size_t at = 0;
    while (numbers.size() < most) {
        while (at < end && blank(text[at]))
            ++at;
        size_t stop = at;
        while (stop < end && !blank(text[stop]))
            ++stop;
        if (stop == at)
            break;
        unsigned long value = 0;
        bool number = true;
        for (size_t i = at; i < stop && number; ++i) {
            number = text[i] >= '0' && text[i] <= '9';
            value = std::min(value * 10 + unsigned(text[i] - '0'), 1000ul);
        }
        if (!number || value > 255)
            break;
        numbers.push_back(uint8_t(value));
        at = stop;
    }
    return numbers;
}

void WriteData(const char *name, const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(name, "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char name[] = "/tmp/pimbly-fuzz-data-XXXXXX";
    if (!mkdtemp(name) || chdir(name) != 0)
        std::abort();
    static std::string dir = name;
    std::atexit([] { std::filesystem::remove_all(dir); });
    InitKeyboard();  // the title waits for a key
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteData("sphere.dat", data, size);
    WriteData("intro.dat", data, size);
    std::string plain = PlainText(data, size);

    std::string text;
    if (ReadDataText("sphere.dat", &text) != DATA_OK)
        Mismatch("a plain file of sane size was refused");
    if (text != plain)
        Mismatch("the text read differs from the file");

    std::vector<uint8_t> want = PlainNumbers(plain, SPHEREVALUES);
    std::vector<uint8_t> got(SPHEREVALUES);
    int count = ParseBytes(text.c_str(), got.data(), SPHEREVALUES);
    if (size_t(count) != want.size() || !std::equal(want.begin(), want.end(), got.begin()))
        Mismatch("the numbers parsed differ from a plain reading");

    // A complete map loads (an incomplete one would end the program).
    if (want.size() == size_t(SPHEREVALUES)) {
        InitIntensitySphere();
        if (!std::equal(want.begin(), want.end(), VIntensitySphere))
            Mismatch("the sphere map differs from the file");
    }

    // The title picture: only a complete one with our header is shown.
    FreeImage(IntroData);
    IntroData = nullptr;
    Headless_ResetClock();
    if (Script_LoadText("key Space tap\nwait 86400000\n", "fuzz") != 0)
        std::abort();
    Intro();
    std::vector<uint8_t> picture(want.begin(), want.begin() + std::min(want.size(), size_t(INTROVALUES)));
    bool ours = picture.size() == size_t(INTROVALUES) && picture[0] == 0 && picture[1] == INTROSIZE &&
                picture[2] == 0 && picture[3] == INTROSIZE;
    if (ours != (IntroData != nullptr))
        Mismatch(ours ? "a good title picture was not shown" : "a bad title picture was shown");
    if (ours && !std::equal(picture.begin(), picture.end(), IntroData))
        Mismatch("the title picture differs from the file");
    return 0;
}
