// What both floor programs do with the embedded frames: split the records and decode a frame
// into plain memory of their own, with TurboJPEG and nothing of the viewer's.
#pragma once

#include <turbojpeg.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frames/frame_store.h"

namespace floor_viewer {

/// The embedded frames' streams, or false.
inline bool Streams(std::array<kerrowind::Bytes, kerrowind::kFrameCount>* streams) {
    std::string err;
    return kerrowind::SplitRecords(kerrowind::EmbeddedFrameRecords(), streams, &err);
}

/// Decodes `stream` into `pixels` as 0x00RRGGBB words, 512 x 384.
inline bool Decode(tjhandle tj, kerrowind::Bytes stream, std::vector<std::uint32_t>* pixels) {
    constexpr int kWidth = kerrowind::kFrameWidth, kHeight = kerrowind::kFrameHeight;
    pixels->resize(std::size_t{kWidth} * kHeight);
    return tjDecompress2(tj, const_cast<unsigned char*>(stream.data()), stream.size(),
                         reinterpret_cast<unsigned char*>(pixels->data()), kWidth, kWidth * 4, kHeight, TJPF_BGRX,
                         0) == 0;
}

}  // namespace floor_viewer
