// input.h — the input queue: key and button changes held in order with where they were made.
#pragma once

#include <cstdint>
#include <string>

struct KeyCode {
    uint8_t code;  // set-1 make code; 0 for a key the PC keyboard did not have
    bool enhanced;
};
// Resets key, button and queue state (I_Init).
void Input_Reset();
// Every pump (`ms` 1) and pause (its length): the pointer goes on, and held
// changes whose time has come go on.
void Input_Step(unsigned ms);
// The pointer the game sees is held where a change was made (one waits, or
// one was handed over at this pump): the player's motion waits its turn.
bool Input_HoldsPointer();
// The game moved the pointer: changes still waiting show it there.
void Input_PointerWarped(int x, int y);
// Releases every key the game believes held and both mouse buttons (the
// focus went elsewhere, the window closed).
void Input_LetGo();
// Program ms until a held key or button change may reach the game (it
// does at the next pump from then on; 0 when it waits for the game's
// pumps alone); -1 when none waits.
long Input_DueIn();
// How many key and button changes have reached the game so far.
long Input_Delivered();
// The set-1 make code of the US key that bears the letter or digit `ch`
// (either case). False for any other character: such a key keeps its
// position instead. Lets a key act by the letter printed on it.
bool Input_UsKeyForChar(int ch, uint8_t *makecode);
// A backend's key `id` went down as `k`: remembered, so that its release
// comes up as the same key even if Shift or the layout changed what it
// prints meanwhile. A key already down keeps what it went down as.
KeyCode Input_KeyPressedAs(const std::string &id, KeyCode k);
// The key `id` came up: what its press went down as, or `k` when it was
// not seen going down.
KeyCode Input_KeyReleasedAs(const std::string &id, KeyCode k);
