// Picture records made and damaged in tests: the embedded ones split back into one record per
// frame, and records built around any stream.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "frames/frame_store.h"

namespace kerrowind::test {

using Buffer = std::vector<std::uint8_t>;

/// `stream` as one picture record.
inline Buffer Record(const Buffer& stream) {
    Buffer r{0x6C, 0x74, 0x00, 0x00};
    auto n = static_cast<std::uint32_t>(stream.size());
    for (int shift = 0; shift < 32; shift += 8) r.push_back(static_cast<std::uint8_t>(n >> shift));
    r.insert(r.end(), stream.begin(), stream.end());
    return r;
}

inline Buffer Concat(const std::vector<Buffer>& parts) {
    Buffer out;
    for (const Buffer& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

/// The embedded records, split back into one record per frame, for damaging copies.
inline std::vector<Buffer> EmbeddedRecordsByFrame() {
    std::array<Bytes, kFrameCount> streams;
    std::string err;
    EXPECT_TRUE(SplitRecords(EmbeddedFrameRecords(), &streams, &err)) << err;
    std::vector<Buffer> records;
    for (Bytes s : streams) records.push_back(Record(Buffer(s.begin(), s.end())));
    return records;
}

}  // namespace kerrowind::test
