// record.cpp — --record FILE: the player's input in the window written as
// a script that --script FILE replays headless to the same screens.
//
// Each command is written when it reaches the platform, after a `wait` for
// the program time since the one before; the file starts with the seed.
// The window keeps a headless-like program clock while it records (see
// sdl.cpp), so the replay meets every command at the same point of the
// game's run. Lines are flushed as they come: a crash leaves a script that
// replays up to it.
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {
std::FILE *out = nullptr;
long lastAt = 0;  // program time of the last command written

void Line(const std::string &command)
{
    if (!out)
        return;
    long now = Platform_Now();
    if (now > lastAt)
        std::fprintf(out, "wait %ld\n", now - lastAt);
    lastAt = now;
    std::fprintf(out, "%s\n", command.c_str());
    std::fflush(out);
}
}  // namespace

bool Record_Open(const std::string &path, unsigned seed)
{
    Record_Close();
    out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "pimbly: cannot write the recording '%s'\n", path.c_str());
        return false;
    }
    lastAt = 0;
    std::fprintf(out, "# Pimbly session, recorded with --record. Replay it with\n"
                      "#   pimbly --script %s\n"
                      "seed %u\n",
                 path.c_str(), seed);
    std::fflush(out);
    return true;
}

void Record_Key(uint8_t makecode, bool enhanced, bool down)
{
    if (out)
        Line("key " + Script_KeyName(makecode, enhanced) + (down ? " down" : " up"));
}

void Record_Button(int button, bool down)
{
    if (out)
        Line(std::string(button ? "r" : "") + (down ? "press" : "release"));
}

void Record_Move(int x, int y)
{
    if (out)
        Line("move " + std::to_string(x) + " " + std::to_string(y));
}

void Record_Snap(const std::string &file)
{
    if (out)
        Line("snap " + file);
}

void Record_Board(const std::string &text)
{
    if (out)
        Line("board " + text);
}

void Record_Close()
{
    if (!out)
        return;
    long now = Platform_Now();
    if (now > lastAt)
        std::fprintf(out, "wait %ld\n", now - lastAt);
    std::fprintf(out, "# end of the session\n");
    std::fclose(out);
    out = nullptr;
}
