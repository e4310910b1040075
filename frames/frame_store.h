// The frame store: the 24 JPEG streams carried inside the executable as picture records,
// and their decoding into pictures.
//
// A picture record is the four bytes 6C 74 00 00, the stream's length as a 32-bit
// little-endian number, then the JPEG stream itself. The records follow one another in frame
// order with nothing between or after them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "frames/picture.h"

namespace kerrowind {

using Bytes = std::span<const std::uint8_t>;

/// The records embedded at build time from frames/frame_00.jpg ... frame_23.jpg.
Bytes EmbeddedFrameRecords();

/// Splits `records` into the 24 JPEG streams they carry. On a malformed record, returns false
/// and sets `err` to one line naming the frame and the fault.
bool SplitRecords(Bytes records, std::array<Bytes, kFrameCount>* streams, std::string* err);

/// Splits and decodes all 24 frames, each of which must be 512 x 384, into `frames`. On
/// failure, returns false and sets `err` to one line naming the frame and the fault.
bool DecodeFrames(Bytes records, FrameSet* frames, std::string* err);

/// The frame holders of a set of picture records. A holder's picture is decoded the first time
/// it is asked for, so frame 0 can be on screen after one decode and each later frame's memory
/// is touched only when that frame is decoded.
class DecodingHolders final : public FrameHolders {
  public:
    /// Splits `records` into their 24 streams and readies the decoder and the frames' memory;
    /// decodes nothing. On failure returns null and sets `err` to one line.
    static std::unique_ptr<DecodingHolders> Open(Bytes records, std::string* err);
    ~DecodingHolders() override;
    DecodingHolders(const DecodingHolders&) = delete;
    DecodingHolders& operator=(const DecodingHolders&) = delete;

    /// Frame `frame`'s picture, decoded on the first call, which fails with `err` set to one
    /// line naming the frame and the fault when its stream does not decode to 512 x 384.
    const Picture* PictureOf(int frame, std::string* err) override;

  private:
    DecodingHolders() = default;

    std::array<Bytes, kFrameCount> streams_;
    FrameSet pictures_;
    void* decoder_ = nullptr;  // a TurboJPEG decompressor
    std::array<bool, kFrameCount> decoded_{};
};

}  // namespace kerrowind
