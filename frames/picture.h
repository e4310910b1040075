// One decoded frame, and the fixed shape of the animation.
#pragma once

#include <cstdint>
#include <vector>

namespace kerrowind {

inline constexpr int kFrameCount = 24;
inline constexpr int kFrameWidth = 512;
inline constexpr int kFrameHeight = 384;

/// A still picture as 32-bit pixels, 0x00RRGGBB in native byte order, rows top to bottom
/// with no padding, so the window layer can show it without converting it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace kerrowind
