// The window's icon: the assembly on a transparent background, embedded at build time from
// data/icons/kerrowind-64x64.rgba (made by the frames renderer with the other icons).
#pragma once

#include <cstdint>
#include <span>

namespace kerrowind {

inline constexpr int kWindowIconSize = 64;

/// 64 x 64 pixels, 4 bytes each in the order red, green, blue, alpha; rows top to bottom.
std::span<const std::uint8_t> WindowIconPixels();

}  // namespace kerrowind
