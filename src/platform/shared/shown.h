// shown.h — outside text (an argument, a file's word, the clipboard, the
// environment) as a message on stderr, in the window's title or on the page
// may repeat it: nothing in it can move a terminal about or break a title.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A word or an ID handed in, and a reason that repeats one.
constexpr std::size_t SHOWN_CHARS = 80;
// A path: longer than any a player types, short of a flood.
constexpr std::size_t SHOWN_PATH_CHARS = 1024;

// `text` with every control byte (C0, DEL, and the C1 controls written as
// UTF-8) and every byte that is no part of valid UTF-8 written as \xNN
// (lower-case hex), cut after `limit` characters (an escaped byte counts as
// one) with "..." after it.
std::string Shown_Text(std::string_view text, std::size_t limit = SHOWN_CHARS);
