// shown.cpp — outside text made safe to repeat in a message.
#include "platform/shared/shown.h"

#include "platform/platform.h"

namespace {
bool Continues(std::string_view text, std::size_t at, unsigned char lo = 0x80, unsigned char hi = 0xBF)
{
    if (at >= text.size())
        return false;
    unsigned char c = static_cast<unsigned char>(text[at]);
    return c >= lo && c <= hi;
}

// The length of the well-formed UTF-8 character at `at`, 0 when the byte
// there starts none (a lone continuation byte, an overlong form, a
// surrogate, a sequence cut short, past U+10FFFF).
std::size_t CharLength(std::string_view text, std::size_t at)
{
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return Continues(text, at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        bool second = c == 0xE0   ? Continues(text, at + 1, 0xA0, 0xBF)
                      : c == 0xED ? Continues(text, at + 1, 0x80, 0x9F)
                                  : Continues(text, at + 1);
        return second && Continues(text, at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        bool second = c == 0xF0   ? Continues(text, at + 1, 0x90, 0xBF)
                      : c == 0xF4 ? Continues(text, at + 1, 0x80, 0x8F)
                                  : Continues(text, at + 1);
        return second && Continues(text, at + 2) && Continues(text, at + 3) ? 4 : 0;
    }
    return 0;
}

// A character a terminal or a title acts on instead of showing.
bool IsControl(std::string_view text, std::size_t at, std::size_t length)
{
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (length == 1)
        return c < 0x20 || c == 0x7F;
    return length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;  // U+0080..U+009F
}

void Escape(std::string *shown, std::string_view bytes)
{
    static const char HEX[] = "0123456789abcdef";
    for (char b : bytes) {
        unsigned char c = static_cast<unsigned char>(b);
        *shown += "\\x";
        *shown += HEX[c >> 4];
        *shown += HEX[c & 15];
    }
}
}  // namespace

std::string Shown_Text(std::string_view text, std::size_t limit)
{
    std::string shown;
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size(); ++count) {
        if (count == limit)
            return shown + "...";
        std::size_t length = CharLength(text, at);
        if (length == 0)
            Escape(&shown, text.substr(at, 1));
        else if (IsControl(text, at, length))
            Escape(&shown, text.substr(at, length));
        else
            shown.append(text, at, length);
        at += length ? length : 1;
    }
    return shown;
}

std::string I_Shown(const std::string &text) { return Shown_Text(text, SHOWN_CHARS); }
std::string I_ShownPath(const std::string &path) { return Shown_Text(path, SHOWN_PATH_CHARS); }
