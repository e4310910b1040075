// One decoded frame, the block of memory that holds all 24, and the fixed shape of the
// animation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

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
/// pixels. The block asks for huge pages and is faulted in a picture at a time, just before
/// that picture is decoded: filling 19 MB of fresh memory a 4 kB page at a time costs
/// thousands of page faults, and filling it all before frame 0 made start-up wait for memory
/// only later frames use.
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
    /// Makes the memory of picture `frame` ready to be written, in one call rather than a page
    /// fault at a time while it is decoded. Nothing else of the block is touched.
    void FaultIn(int frame);

  private:
    void* block_ = nullptr;
    std::size_t bytes_ = 0;
    std::array<Picture, kFrameCount> pictures_{};
};

/// The frame holders Image1 to Image24 as loading reads them: holder i + 1 carries the picture
/// of frame i.
class FrameHolders {
  public:
    virtual ~FrameHolders() = default;
    /// The picture of frame `frame` (0 to 23). It may be made the first time it is asked for;
    /// null when it cannot be, with `err` set to one line naming the frame and the fault.
    virtual const Picture* PictureOf(int frame, std::string* err) = 0;
};

}  // namespace kerrowind
