// record.h — --record FILE: the player's input written as a script, each command at its time.
#pragma once

#include <cstdint>
#include <string>

// All do nothing unless a recording was opened.
// Opens FILE without waiting (a FIFO nobody reads is refused) and writes
// its head (the seed); false after a message. Each line goes out in one
// write: a kill leaves whole lines. A write that fails says so on stderr,
// ends the recording there (a part line is cut off) and the program's
// status becomes RECORD_FAILED_STATUS.
bool Record_Open(const std::string &path, unsigned seed);
constexpr int RECORD_FAILED_STATUS = 3;
// RECORD_FAILED_STATUS once a write failed, else 0.
int Record_Status();
void Record_Key(uint8_t makecode, bool enhanced, bool down);
void Record_Button(int button, bool down);
// The pointer as the player's motion left it (screen pixels).
void Record_Move(int x, int y);
void Record_Snap(const std::string &file);
// A board handed in (I_RequestBoard), as a `board` line.
void Record_Board(const std::string &text);
// Writes the time of the end and closes the file.
void Record_Close();
