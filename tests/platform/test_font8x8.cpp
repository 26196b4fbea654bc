// test_font8x8.cpp — the form of our 8x8 character font.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

const uint8_t *Glyph(int code) { return I_Font8x8() + code * 8; }

bool Blank(int code) {
  for (int r = 0; r < 8; ++r)
    if (Glyph(code)[r] != 0) return false;
  return true;
}

std::string Name(int code) { return "code " + std::to_string(code) + " '" + char(code) + "'"; }

TEST(Font8x8, ControlCodesDeleteAndSpaceAreBlank) {
  for (int code = 0; code <= 32; ++code) EXPECT_TRUE(Blank(code)) << "code " << code;
  EXPECT_TRUE(Blank(127));
}

TEST(Font8x8, EveryVisibleCharacterHasPixels) {
  for (int code = 33; code <= 126; ++code) EXPECT_FALSE(Blank(code)) << Name(code);
}

TEST(Font8x8, EveryCharacterHasItsOwnGlyph) {
  for (int a = 32; a <= 126; ++a)
    for (int b = a + 1; b <= 126; ++b)
      EXPECT_NE(std::memcmp(Glyph(a), Glyph(b), 8), 0) << Name(a) << " and " << Name(b);
}

// The blank right-hand column is the gap between letters; only the
// underscore fills it, so a run of them draws one unbroken line.
TEST(Font8x8, OnlyTheUnderscoreReachesTheRightColumn) {
  for (int code = 32; code <= 126; ++code) {
    bool uses = false;
    for (int r = 0; r < 8; ++r) uses |= (Glyph(code)[r] & 0x01) != 0;
    EXPECT_EQ(uses, code == '_') << Name(code);
  }
}

// The bottom row is the descender row: the gap between lines of text.
TEST(Font8x8, OnlyDescendersUseTheBottomRow) {
  const std::string descenders = ",;_gjpqy";
  for (int code = 32; code <= 126; ++code) {
    bool uses = Glyph(code)[7] != 0;
    EXPECT_EQ(uses, descenders.find(char(code)) != std::string::npos) << Name(code);
  }
}

// Row 0 is the top, bit 7 the leftmost pixel: a table stored upside down
// or mirrored fails here.
TEST(Font8x8, RowsRunTopDownAndBitSevenIsLeft) {
  for (int r = 4; r < 8; ++r) EXPECT_EQ(Glyph('^')[r], 0) << "caret row " << r;
  for (int r = 0; r < 7; ++r) EXPECT_EQ(Glyph('_')[r], 0) << "underscore row " << r;
  EXPECT_NE(Glyph('_')[7], 0);
  for (int r = 1; r < 4; ++r) {
    EXPECT_EQ(Glyph('L')[r] & 0x0F, 0) << "L stem, row " << r;
    EXPECT_EQ(Glyph('J')[r] & 0xF0, 0) << "J stem, row " << r;
  }
  EXPECT_NE(Glyph('L')[6] & 0x0F, 0) << "L foot";
}

}  // namespace
