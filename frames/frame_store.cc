// Reads picture records and decodes their streams with TurboJPEG.
#include "frames/frame_store.h"

#include <algorithm>
#include <memory>

#include <turbojpeg.h>

namespace kerrowind {
namespace {

constexpr std::uint8_t kRecordMagic[4] = {0x6C, 0x74, 0x00, 0x00};
constexpr std::size_t kRecordHeaderSize = 8;

// The fourth byte of each pixel comes out opaque (0xFF), so a picture can go as it is where
// alpha counts: a canvas, and the Wayland window whose own title bar has round corners.
#ifdef __EMSCRIPTEN__
// A canvas takes pixels as the bytes red, green, blue, alpha.
constexpr TJPF kPixelFormat = TJPF_RGBA;
#else
// 0xFFRRGGBB words in little-endian memory: what X, Wayland's ARGB8888 and XRGB8888 and a
// Windows DIB hold.
constexpr TJPF kPixelFormat = TJPF_BGRA;
#endif

std::uint32_t ReadLittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string FramePrefix(int frame) { return "frame " + std::to_string(frame) + ": "; }

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

/// Decodes frame `frame` into its picture in `frames`, faulting that picture's memory in first.
bool DecodeOne(tjhandle tj, Bytes stream, int frame, FrameSet* frames, std::string* err) {
    frames->FaultIn(frame);
    Picture* picture = &frames->pictures()[frame];
    auto* data = const_cast<unsigned char*>(stream.data());
    auto size = static_cast<unsigned long>(stream.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, data, size, &width, &height, &subsampling, &colorspace) != 0) {
        *err = FramePrefix(frame) + "JPEG stream does not decode: " + tjGetErrorStr2(tj);
        return false;
    }
    if (width != kFrameWidth || height != kFrameHeight) {
        *err = FramePrefix(frame) + "picture is " + std::to_string(width) + " x " +
               std::to_string(height) + ", not " + std::to_string(kFrameWidth) + " x " +
               std::to_string(kFrameHeight);
        return false;
    }
    // BGRX bytes are 0x00RRGGBB words on the little-endian machines this runs on.
    // A warning (such as a truncated stream) counts as a failure: half a picture is not a frame.
    if (tjDecompress2(tj, data, size, reinterpret_cast<unsigned char*>(picture->pixels.data()),
                      width, width * 4, height, kPixelFormat, 0) != 0) {
        *err = FramePrefix(frame) + "JPEG stream does not decode: " + tjGetErrorStr2(tj);
        return false;
    }
    return true;
}

/// Splits `records` into `streams` and starts a decoder for pictures in `frames`; null on
/// failure, with `err` set to one line.
TjHandle Prepare(Bytes records, const FrameSet& frames, std::array<Bytes, kFrameCount>* streams, std::string* err) {
    if (!SplitRecords(records, streams, err)) return nullptr;
    if (!frames.ok()) {
        *err = "not enough memory for the frames";
        return nullptr;
    }
    TjHandle tj(tjInitDecompress());
    if (!tj) *err = std::string("cannot start the JPEG decoder: ") + tjGetErrorStr2(nullptr);
    return tj;
}

}  // namespace

bool SplitRecords(Bytes records, std::array<Bytes, kFrameCount>* streams, std::string* err) {
    std::size_t offset = 0;
    for (int frame = 0; frame < kFrameCount; ++frame) {
        std::size_t left = records.size() - offset;
        if (left < kRecordHeaderSize) {
            *err = FramePrefix(frame) + "record header truncated (" + std::to_string(left) +
                   " bytes left)";
            return false;
        }
        const std::uint8_t* header = records.data() + offset;
        if (!std::equal(std::begin(kRecordMagic), std::end(kRecordMagic), header)) {
            *err = FramePrefix(frame) + "record does not start with 6C 74 00 00";
            return false;
        }
        std::uint32_t length = ReadLittleEndian32(header + 4);
        left -= kRecordHeaderSize;
        if (length > left) {
            *err = FramePrefix(frame) + "record length " + std::to_string(length) +
                   " runs past the end of the data (" + std::to_string(left) + " bytes left)";
            return false;
        }
        (*streams)[frame] = records.subspan(offset + kRecordHeaderSize, length);
        offset += kRecordHeaderSize + length;
    }
    if (offset != records.size()) {
        *err = std::to_string(records.size() - offset) + " stray bytes after the last frame record";
        return false;
    }
    return true;
}

bool DecodeFrames(Bytes records, FrameSet* frames, std::string* err) {
    std::array<Bytes, kFrameCount> streams;
    TjHandle tj = Prepare(records, *frames, &streams, err);
    if (!tj) return false;
    for (int frame = 0; frame < kFrameCount; ++frame) {
        if (!DecodeOne(tj.get(), streams[frame], frame, frames, err)) return false;
    }
    return true;
}

std::unique_ptr<DecodingHolders> DecodingHolders::Open(Bytes records, std::string* err) {
    std::unique_ptr<DecodingHolders> holders(new DecodingHolders());
    holders->decoder_ = Prepare(records, holders->pictures_, &holders->streams_, err).release();
    if (!holders->decoder_) return nullptr;
    return holders;
}

DecodingHolders::~DecodingHolders() {
    if (decoder_) tjDestroy(decoder_);
}

const Picture* DecodingHolders::PictureOf(int frame, std::string* err) {
    if (!decoded_[frame]) {
        if (!DecodeOne(decoder_, streams_[frame], frame, &pictures_, err)) return nullptr;
        decoded_[frame] = true;
    }
    return &pictures_.pictures()[frame];
}

}  // namespace kerrowind
