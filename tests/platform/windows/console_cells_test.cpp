// How display memory shows in the console: the glyphs and colours of its
// cells and the cursor's size for each shape the program sets.
#include "platform/windows/console_cells.hpp"

#include <gtest/gtest.h>

namespace kalendrix {
namespace {

TEST(ConsoleCells, GlyphsAndColours) {
  struct Case {
    Cell cell;
    wchar_t glyph;
    WORD attributes;
  } const cases[] = {
      {{'A', 0x1F}, L'A', 0x1F},        // bright white on blue
      {{0x01, 0x07}, L'\u263A', 0x07},  // a control byte shows its glyph
      {{0xB0, 0x1F}, L'\u2591', 0x1F},
      {{0x00, 0x1F}, L' ', 0x1F},  // the byte 0 is a blank
      {{0xFF, 0x1F}, L'\u00A0', 0x1F},
      // The blink bit shows as a bright background.
      {{'*', 0x9F}, L'*', 0x0F | BACKGROUND_BLUE | BACKGROUND_INTENSITY},
  };
  for (const Case& c : cases) {
    const CHAR_INFO info = ConsoleCell(c.cell);
    EXPECT_EQ(info.Char.UnicodeChar, c.glyph) << int(c.cell.character);
    EXPECT_EQ(info.Attributes, c.attributes) << int(c.cell.character);
  }
}

TEST(ConsoleCells, CursorSizeOfEachShape) {
  struct Case {
    std::uint16_t shape;
    DWORD size;
    bool visible;
  } const cases[] = {
      {kCursorUnderline, 13, true},  // overwrite mode: the bottom line
      {kCursorBlock, 50, true},      // insert mode: the lower half
      {kCursorHidden, 13, false},   {0x0007, 100, true},  // the whole cell
      {0x0700, 100, true},  // start below the end: wraps round, whole cell
  };
  for (const Case& c : cases) {
    const CONSOLE_CURSOR_INFO info = ConsoleCursor(c.shape);
    EXPECT_EQ(info.dwSize, c.size) << std::hex << c.shape;
    EXPECT_EQ(info.bVisible != 0, c.visible) << std::hex << c.shape;
  }
}

}  // namespace
}  // namespace kalendrix
