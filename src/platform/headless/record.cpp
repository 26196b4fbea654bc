// record.cpp — --record FILE: the player's input in the window written as
// a script that --script FILE replays headless to the same screens.
//
// Each command is written when it reaches the platform, after a `wait` for
// the program time since the one before; the file starts with the seed.
// The window keeps a headless-like program clock while it records (see
// sdl.cpp), so the replay meets every command at the same point of the
// game's run. Each line goes out in one write as it comes: a crash leaves
// a script that replays up to it. A write that fails (a full disk, a
// file-size limit, a pipe whose reader went away) ends the recording with
// whole lines only, and the program's status says it.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/headless/record.h"
#include "platform/backend.h"
#include "platform/shared/system.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "platform/shared/shown.h"

namespace {
int out = -1;
std::string outPath;
off_t written = 0;  // bytes of whole lines in the file
bool plainFile = false;
bool failed = false;
long lastAt = 0;  // program time of the last command written

// Stops the recording: a part of a line written is taken off again.
void Fail(const char *why)
{
    if (plainFile && ftruncate(out, written) != 0) {
        // The lines before it are whole all the same; the replay stops at the part line.
    }
    close(out);
    out = -1;
    failed = true;
    std::fprintf(stderr, "pimbly: the recording '%s' stops here: %s\n", Shown_Text(outPath, SHOWN_PATH_CHARS).c_str(),
                 why);
}

// All of `text`, or false after Fail. A pipe that is full is waited on in
// short steps, so that a quit still ends the program; the quit then ends
// the recording without counting as its failure.
bool Put(const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(out, text.data() + done, text.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Platform_QuitRequested()) {
                Fail("the game was asked to quit while the reader was not reading");
                failed = false;
                return false;
            }
            if (errno != EINTR) {
                pollfd p{out, POLLOUT, 0};
                poll(&p, 1, 100);
            }
            continue;
        }
        Fail(n < 0 ? std::strerror(errno) : "nothing could be written");
        return false;
    }
    written += off_t(text.size());
    return true;
}

std::string Wait()
{
    long now = Platform_Now();
    std::string text = now > lastAt ? "wait " + std::to_string(now - lastAt) + "\n" : "";
    lastAt = now;
    return text;
}

void Line(const std::string &command)
{
    if (out >= 0)
        Put(Wait() + command + "\n");
}
}  // namespace

bool Record_Open(const std::string &path, unsigned seed)
{
    Record_Close();
    failed = false;
    outPath = path;
    // Never waits: a FIFO that nobody reads would hold the game before its window opens.
    out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (out < 0) {
        const char *why = errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno);
        std::fprintf(stderr, "pimbly: cannot write the recording '%s': %s\n",
                     Shown_Text(path, SHOWN_PATH_CHARS).c_str(), why);
        return false;
    }
    struct stat info;
    plainFile = fstat(out, &info) == 0 && S_ISREG(info.st_mode);
    written = 0;
    lastAt = 0;
    // Built whole, whatever the length of the path: the seed line must be
    // there. The path is shown as a message would show it, so that no line
    // end in it can add a command.
    std::string head = "# Pimbly session, recorded with --record. Replay it with\n"
                       "#   pimbly --script " + Shown_Text(path, SHOWN_PATH_CHARS) + "\n"
                       "seed " + std::to_string(seed) + "\n";
    return Put(head) || !failed;
}

int Record_Status() { return failed ? RECORD_FAILED_STATUS : 0; }

void Record_Key(uint8_t makecode, bool enhanced, bool down)
{
    if (out >= 0)
        Line("key " + Script_KeyName(makecode, enhanced) + (down ? " down" : " up"));
}

void Record_Button(int button, bool down)
{
    if (out >= 0)
        Line(std::string(button ? "r" : "") + (down ? "press" : "release"));
}

void Record_Move(int x, int y)
{
    if (out >= 0)
        Line("move " + std::to_string(x) + " " + std::to_string(y));
}

void Record_Snap(const std::string &file)
{
    if (out >= 0)
        Line("snap " + file);
}

void Record_Board(const std::string &text)
{
    if (out >= 0)
        Line("board " + text);
}

void Record_Close()
{
    if (out < 0)
        return;
    if (!Put(Wait() + "# end of the session\n"))
        return;
    // Some file systems report a failed write only here.
    if (close(out) != 0) {
        out = -1;
        failed = true;
        std::fprintf(stderr, "pimbly: the recording '%s' stops here: %s\n", Shown_Text(outPath, SHOWN_PATH_CHARS).c_str(),
                     std::strerror(errno));
    }
    out = -1;
}
