// The frame store: the 24 JPEG streams carried inside the executable as picture records,
// and their decoding into pictures.
//
// A picture record is the four bytes 6C 74 00 00, the stream's length as a 32-bit
// little-endian number, then the JPEG stream itself. The records follow one another in frame
// order with nothing between or after them.
#pragma once

#include <array>
#include <cstdint>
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

}  // namespace kerrowind
