// Direct console output of one byte, as the console driver of the PC did it:
// with standard output on the console the byte is placed at the console's
// cursor in the colours already in the cell (a line end at the last row moves
// the whole screen up, the bell byte sounds the bell); with standard output
// redirected the byte is written there.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"

namespace kalendrix {

void DirectConsoleOutput(Platform& platform, std::uint8_t byte);
void DirectConsoleOutput(Platform& platform, std::string_view bytes);

}  // namespace kalendrix
