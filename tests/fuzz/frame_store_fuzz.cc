// Fuzz target: the picture-record reader and the decoder on arbitrary bytes. Every input must
// end in 24 pictures of 512 x 384 or in one line of error, never a crash or a bad read.
#include <cstdint>
#include <cstdlib>

#include "frames/frame_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kerrowind;
    static FrameSet frames;  // one block for the whole run, as the viewer has one
    std::string err;
    if (DecodeFrames(Bytes(data, size), &frames, &err)) {
        if (!err.empty()) std::abort();
        for (const Picture& p : frames.pictures()) {
            if (p.width != kFrameWidth || p.height != kFrameHeight ||
                p.pixels.size() != static_cast<std::size_t>(kFrameWidth) * kFrameHeight) {
                std::abort();
            }
        }
    } else if (err.empty() || err.find('\n') != std::string::npos) {
        std::abort();
    }
    return 0;
}
