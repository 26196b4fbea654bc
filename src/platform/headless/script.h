// script.h — the headless backend's input: a script of timed commands, read, checked and run.
#pragma once

#include <cstdint>
#include <string>

// Reads and checks a whole script, kept as text: its commands are read
// from it again as they fall due. 0 or the exit status after a message.
int Script_Load(const std::string &path);
// Checks script text; errors name `label` and the line. 0 or status 2.
int Script_LoadText(const std::string &text, const std::string &label);
// Program time at which the next command falls due; -1 when none is left.
long Script_NextDue();
// Carries out every command due at or before `now`, in order. The end of
// the script ends the program (I_Exit(0)).
void Script_RunDue(long now);
// Set-1 make code for a script key name ("A", "Pg Up", "LShift", "0x1E",
// "E0:Up", case ignored). Returns false for an unknown name.
bool Script_KeyCode(const std::string &name, uint8_t *code, bool *enhanced);
// The name Script_KeyCode reads back as this key ("A", "E0:Up", "0x54").
std::string Script_KeyName(uint8_t code, bool enhanced);
// The seed a script's `seed N` line gives; false when it has none.
bool Script_Seed(unsigned *seed);
