// How display memory looks in the console: a cell becomes a CHAR_INFO (the
// character byte's code page 437 glyph, the attribute byte as the console
// attribute), and a cursor shape of scan lines becomes the console's
// cursor size and visibility.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "platform/platform.hpp"

namespace kalendrix {

// The attribute byte is the console attribute as it stands: colour bits 0
// to 3 the foreground, 4 to 6 the background, and bit 7, the blink bit,
// as BACKGROUND_INTENSITY, the bright background that the CGA shows with
// blinking switched off. The byte 0 shows as a blank, like 255.
CHAR_INFO ConsoleCell(Cell cell);
void ConsoleCells(std::span<const Cell> cells, std::span<CHAR_INFO> out);

// A shape with bit 5 of its start line set is hidden. Otherwise its scan
// lines, counted in the colour display's cell of 8 lines, give the share
// of the cell that the console cursor fills: the underline 0707h an eighth
// (13 percent), the insert block 0407h a half.
CONSOLE_CURSOR_INFO ConsoleCursor(std::uint16_t shape);

}  // namespace kalendrix
