// Picture records and decoding: the embedded frames decode, and every kind of damage to a
// copy of them stops with one line naming the frame and the fault.
#include "frames/frame_store.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "frames/records.h"

namespace kerrowind {
namespace {

using test::Buffer;
using test::Concat;
using test::EmbeddedRecordsByFrame;
using test::Record;

/// A real, decodable JPEG of the given size, made for the test.
Buffer MakeJpeg(int width, int height) {
    // The buffer holds three bytes per pixel to match TJPF_RGB below, all set to 90, so the
    // picture is one flat grey. The cast comes first so that the whole product is computed in
    // size_t rather than int.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3, 90);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With jpeg null and size 0, TurboJPEG allocates the output buffer itself, which is why it is
    // released with tjFree. The pitch of 0 means tightly packed rows, width * 3 bytes each.
    EXPECT_EQ(tjCompress2(tj, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size,
                          TJSAMP_420, 75, 0),
              0);
    // The bytes are copied out here because the library's buffer is gone after tjFree.
    Buffer out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

TEST(FrameStoreTest, EmbeddedFramesDecodeToTwentyFourPictures) {
    FrameSet frames;
    std::string err;
    ASSERT_TRUE(DecodeFrames(EmbeddedFrameRecords(), &frames, &err)) << err;
    for (const Picture& p : frames.pictures()) {
        EXPECT_EQ(p.width, 512);
        EXPECT_EQ(p.height, 384);
        EXPECT_EQ(p.pixels.size(), 512u * 384u);
    }
    // Size checks alone would pass if one picture were written into each slot, so the first two
    // frames must also differ in content.
    const auto& a = frames.pictures()[0].pixels;
    const auto& b = frames.pictures()[1].pixels;
    EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin()));
}

TEST(FrameStoreTest, MalformedRecordsFailNamingFrameAndFault) {
    struct Case {
        const char* name;
        std::function<void(std::vector<Buffer>&)> damage;
        const char* message;
    };
    // A record is four magic bytes, a four-byte little-endian length, then the stream from offset
    // 8. Byte 7 is therefore the top byte of the length: setting it to 0x10 adds 268435456, which
    // is why the expected message begins with 268. Cases that go through Record get a correct
    // length again, so their framing is sound and the fault is found only in decoding or in the
    // size check.
    const Case cases[] = {
        {"wrong magic", [](auto& r) { r[7][1] = 0x75; },
         "frame 7: record does not start with 6C 74 00 00"},
        {"length past the end", [](auto& r) { r[23][7] = 0x10; },
         "frame 23: record length 268"},  // the rest names the bytes left
        {"no records at all", [](auto& r) { r.clear(); },
         "frame 0: record header truncated (0 bytes left)"},
        {"missing last frame", [](auto& r) { r.pop_back(); },
         "frame 23: record header truncated (0 bytes left)"},
        {"header cut short", [](auto& r) { r.back().resize(5); },
         "frame 23: record header truncated (5 bytes left)"},
        {"stray bytes after the last record", [](auto& r) { r.push_back({1, 2, 3}); },
         "3 stray bytes after the last frame record"},
        {"stream cut short", [](auto& r) {
             // Skips the 8 header bytes and keeps the first 4000 bytes of the stream, so frame 5
             // must be at least 4008 bytes long as a record.
             Buffer s(r[5].begin() + 8, r[5].begin() + 8 + 4000);
             r[5] = Record(s);
         }, "frame 5: JPEG stream does not decode"},
        {"not a JPEG", [](auto& r) { r[2] = Record(Buffer(300, 0x41)); },
         "frame 2: JPEG stream does not decode"},
        {"empty stream", [](auto& r) { r[9] = Record({}); },
         "frame 9: JPEG stream does not decode"},
        {"wrong size", [](auto& r) { r[11] = Record(MakeJpeg(64, 48)); },
         "frame 11: picture is 64 x 48, not 512 x 384"},
        {"one pixel short", [](auto& r) { r[0] = Record(MakeJpeg(512, 383)); },
         "frame 0: picture is 512 x 383, not 512 x 384"},
    };
    const std::vector<Buffer> good = EmbeddedRecordsByFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so faults do not add up from one case to the next.
        std::vector<Buffer> records = good;
        c.damage(records);
        Buffer bytes = Concat(records);
        FrameSet frames;
        std::string err;
        EXPECT_FALSE(DecodeFrames(bytes, &frames, &err));
        // rfind with position 0 can match only at the start, so this is a prefix test; the message
        // may go on, for example with the number of bytes left.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    }
}

TEST(FrameStoreTest, SplitHandsOutTheStreamsInOrderWithoutCopying) {
    const Buffer a{0xFF, 0xD8, 1}, b{0xFF, 0xD8, 2, 2};
    std::vector<Buffer> parts;
    // Even frames get the 3-byte stream and odd frames the 4-byte one, so a wrong offset or length
    // shows up. Neither is a decodable JPEG, which shows that splitting looks at the framing
    // alone.
    for (int i = 0; i < kFrameCount; ++i) parts.push_back(Record(i % 2 ? b : a));
    Buffer bytes = Concat(parts);
    std::array<Bytes, kFrameCount> streams;
    std::string err;
    ASSERT_TRUE(SplitRecords(bytes, &streams, &err)) << err;
    // Comparing addresses rather than contents proves that the stream is a view into bytes, which
    // must therefore outlive streams.
    EXPECT_EQ(streams[0].data(), bytes.data() + 8);
    EXPECT_EQ(streams[0].size(), 3u);
    // The second stream starts after the first header, the 3-byte stream and the second header: 8
    // + 3 + 8 = 19.
    EXPECT_EQ(streams[1].data(), bytes.data() + 8 + 3 + 8);
    EXPECT_EQ(streams[23].size(), 4u);
}

TEST(FrameStoreTest, HoldersDecodeEachPictureWhenFirstAskedAndOnlyThen) {
    std::vector<Buffer> records = EmbeddedRecordsByFrame();
    // The record keeps a valid header and length, so Open accepts it and the fault appears only
    // when picture 12 is asked for.
    records[12] = Record(Buffer(300, 0x41));
    const Buffer bytes = Concat(records);
    std::string err;
    auto holders = DecodingHolders::Open(bytes, &err);
    ASSERT_NE(holders, nullptr) << err;  // a stream that does not decode is not seen yet

    FrameSet reference;
    ASSERT_TRUE(DecodeFrames(EmbeddedFrameRecords(), &reference, &err)) << err;
    const Picture* first = holders->PictureOf(0, &err);
    ASSERT_NE(first, nullptr) << err;
    // The same pointer on a second request shows that the picture is kept in place, not handed out
    // anew.
    EXPECT_EQ(holders->PictureOf(0, &err), first);
    const auto& want = reference.pictures()[0].pixels;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), first->pixels.begin()));

    EXPECT_EQ(holders->PictureOf(12, &err), nullptr);
    EXPECT_EQ(err.rfind("frame 12: JPEG stream does not decode", 0), 0u) << err;
    err.clear();
    // Frames on both sides of the bad one still decode, so a failure stays with its own frame.
    EXPECT_NE(holders->PictureOf(11, &err), nullptr) << err;
    EXPECT_NE(holders->PictureOf(13, &err), nullptr) << err;
}

}  // namespace
}  // namespace kerrowind
