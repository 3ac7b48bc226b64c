// The colour display's 16 colours, which the attribute byte's colour
// numbers stand for: the terminal sends them as 24-bit colours where it can,
// the Windows console loads them into its colour table.
#pragma once

#include <array>
#include <cstdint>

namespace kalendrix {

// Indexed by colour number, as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kCgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace kalendrix
