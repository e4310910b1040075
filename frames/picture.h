// One decoded frame, the block of memory that holds all 24, and the fixed shape of the
// animation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kerrowind {

inline constexpr int kFrameCount = 24;
inline constexpr int kFrameWidth = 512;
inline constexpr int kFrameHeight = 384;

/// A still picture as 32-bit pixels, 0x00RRGGBB in native byte order, rows top to bottom
/// with no padding, so the window layer can show it without converting it. In the web build
/// each pixel is the bytes red, green, blue, 255 instead: what a canvas takes. The pixels belong
/// to a FrameSet (or, in tests, to whatever made the picture).
struct Picture {
    int width = 0;
    int height = 0;
    std::span<std::uint32_t> pixels;
};

/// The 24 frame pictures, 512 x 384 each, and the one block of memory that holds all their
/// pixels. The block asks for huge pages: filling 19 MB of fresh memory a 4 kB page at a time
/// costs thousands of page faults, which made start-up wait several times longer than the
/// decoding itself.
class FrameSet {
  public:
    FrameSet();
    ~FrameSet();
    FrameSet(FrameSet&& other) noexcept;
    FrameSet& operator=(FrameSet&& other) noexcept;
    FrameSet(const FrameSet&) = delete;
    FrameSet& operator=(const FrameSet&) = delete;

    /// False when the memory could not be had; the pictures are then empty.
    bool ok() const { return block_ != nullptr; }
    std::array<Picture, kFrameCount>& pictures() { return pictures_; }
    const std::array<Picture, kFrameCount>& pictures() const { return pictures_; }

  private:
    void* block_ = nullptr;
    std::size_t bytes_ = 0;
    std::array<Picture, kFrameCount> pictures_{};
};

}  // namespace kerrowind
