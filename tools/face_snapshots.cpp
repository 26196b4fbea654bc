// face_snapshots.cpp — draws the faces at every board size, a mixed 5 x 5
// board and the title screen, and writes each as a PNG for a look by eye.
//   face_snapshots DATADIR OUTDIR
#include <cstdio>
#include <string>

#include <unistd.h>

#include "board.h"
#include "graphics.h"
#include "keyboard.h"
#include "platform/platform.h"

namespace {

std::string outdir;

bool Snap(const char *name)
{
    std::string path = outdir + "/" + name;
    if (!I_WriteSnapshot(path.c_str())) {
        std::fprintf(stderr, "face_snapshots: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// The three sprites at their own size along the top, enlarged below.
bool SnapFaces(int size)
{
    boardsize = uint16_t(size);
    MakeSmiles();
    SetVideoPage(0);
    ClearScreen();
    Image faces[3] = {smile, outsmile, surprisedsmile};
    int w = faces[0][1];
    for (int i = 0; i < 3; ++i) {
        PutImage(i * (w + 4), 0, faces[i]);
        PutScaledImage(i * 105, 90, i * 105 + 99, 189, faces[i]);
    }
    std::string name = "faces_" + std::to_string(size) + ".png";
    return Snap(name.c_str());
}

// A 5 x 5 board, mostly knocked out, one face held down.
bool SnapBoard()
{
    static const char *const rows[5] = {"SOOSO", "OSOOO", "OOPSO", "SOOOS", "OSOOO"};
    boardsize = 5;
    MakeSmiles();
    SetVideoPage(0);
    ClearScreen();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            char c = rows[y][x];
            PutImage(x * 40, y * 40, c == 'S' ? smile : c == 'O' ? outsmile : surprisedsmile);
        }
    SetColor(2, 100);
    SetTextSize(16);
    PutText(212, 92, "Pimbly");
    return Snap("board.png");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: face_snapshots DATADIR OUTDIR\n");
        return 2;
    }
    outdir = argv[2];
    std::string keys = outdir + "/intro_keys.txt";
    std::FILE *script = std::fopen(keys.c_str(), "w");
    if (!script)
        return 1;
    std::fputs("wait 4000\nkey Space tap\nwait 60000\n", script);
    std::fclose(script);
    if (chdir(argv[1]) != 0)
        return 1;

    PlatformOptions options;
    options.headless = true;
    options.script = keys;
    if (I_Init(options) != 0)
        return 1;
    boardsize = 5;
    if (!InitGraphics())
        return 1;
    InitKeyboard();
    Intro();
    bool good = Snap("intro.png");
    KillKeyboard();
    for (int size = 3; size <= 5; ++size)
        good = SnapFaces(size) && good;
    good = SnapBoard() && good;
    return good ? 0 : 1;
}
