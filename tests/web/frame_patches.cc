// kerrowind_frame_patches: prints, for each of the 24 frames in turn, a hash of the patch the web
// tests read from the canvas (64 x 64 pixels at 180, 120, red, green and blue bytes row by row,
// FNV-1a), so that they can tell which frame the page shows. With --flash, instead, the share of
// the worst field that flashes when each frame follows each other (24 lines of 24), by which
// they judge the pictures the page shows in turn.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "frames/frame_store.h"
#include "support/flash.h"

int main(int argc, char** argv) {
    kerrowind::FrameSet frames;
    std::string err;
    if (!kerrowind::DecodeFrames(kerrowind::EmbeddedFrameRecords(), &frames, &err)) {
        std::fprintf(stderr, "kerrowind_frame_patches: %s\n", err.c_str());
        return 1;
    }
    if (argc > 1 && std::string_view(argv[1]) == "--flash") {
        for (const kerrowind::Picture& a : frames.pictures()) {
            for (const kerrowind::Picture& b : frames.pictures()) std::printf("%.4f ", flash::WorstFieldShare(a, b));
            std::printf("\n");
        }
        return 0;
    }
    for (const kerrowind::Picture& frame : frames.pictures()) {
        std::uint32_t hash = 2166136261u;
        for (int y = 120; y < 184; ++y) {
            for (int x = 180; x < 244; ++x) {
                const std::uint32_t pixel = frame.pixels[y * frame.width + x];  // 0x00RRGGBB
                for (int shift : {16, 8, 0}) hash = (hash ^ ((pixel >> shift) & 0xFF)) * 16777619u;
            }
        }
        std::printf("%u\n", hash);
    }
    return 0;
}
