// fuzz_settings.cpp — libFuzzer target: the game.dat / mouse.dat reader against a plain "%d %d" reading.
//
// The oracle is the C library's own scanf, saturated to the 16-bit range
// the game's numbers have, plus the clamping rules of the two files, written
// out here again rather than taken from the game.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "board.h"

namespace {

std::string path;

long long Saturate(long long v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; }

[[noreturn]] void Mismatch(const char *what, long long got, long long want)
{
    std::fprintf(stderr, "mismatch: %s is %lld, a plain %%d %%d reading gives %lld\n", what, got, want);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char name[] = "/tmp/pimbly-fuzz-settings-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    path = name;
    std::atexit([] { unlink(path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();

    // The oracle.
    file = std::fopen(path.c_str(), "r");
    long long a = 0, b = 0;
    int read = std::fscanf(file, "%lld %lld", &a, &b);
    std::fclose(file);
    a = Saturate(a), b = Saturate(b);

    // game.dat: 3 and 3 unless read; 4 and 5 when the first item is no
    // number; then the size into 3..5 and the steps into its range,
    // comparing as unsigned 16-bit.
    static const unsigned lo[6] = {0, 0, 0, 3, 4, 6}, hi[6] = {0, 0, 0, 7, 7, 15};
    unsigned wantsize = 3, wantsteps = 3;
    if (read == 0)
        wantsize = 4, wantsteps = 5;
    if (read >= 1)
        wantsize = uint16_t(a);
    if (read >= 2)
        wantsteps = uint16_t(b);
    wantsize = wantsize > 5 ? 5 : wantsize < 3 ? 3 : wantsize;
    wantsteps = wantsteps > hi[wantsize] ? hi[wantsize] : wantsteps;
    wantsteps = wantsteps < lo[wantsize] ? lo[wantsize] : wantsteps;
    ReadGameSettings(path.c_str());
    if (boardsize != wantsize)
        Mismatch("board size", boardsize, wantsize);
    if (steps != wantsteps)
        Mismatch("puzzle steps", steps, wantsteps);

    // mouse.dat: whatever is read, unclamped; 50 for what is not.
    int first = 50, second = 50;
    int count = ScanTwoNumbers(path.c_str(), &first, &second);
    long long wantx = read >= 1 ? a : 50, wanty = read >= 2 ? b : 50;
    if ((count >= 1 ? first : 50) != wantx)
        Mismatch("mouse x speed", count >= 1 ? first : 50, wantx);
    if ((count >= 2 ? second : 50) != wanty)
        Mismatch("mouse y speed", count >= 2 ? second : 50, wanty);
    if ((count >= 1) != (read >= 1) || (count >= 2) != (read >= 2))
        Mismatch("numbers read", count, read);
    return 0;
}
