// render_frames: renders the 24 animation frames as JPEG files, a PNG contact sheet, and the
// program's icon.
//
//   render_frames FRAMES_DIR SHEET_PNG ICONS_DIR
//
// ICONS_DIR receives NxN/kerrowind.png for the desktop's icon theme (192 and 512 for the web
// page's manifest) and kerrowind-64x64.rgba, the raw pixels the window shows as its icon.
//
// Output is deterministic: each pixel is computed on its own, whatever thread takes its row.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "image_files.h"
#include "raymarch.h"

namespace {

constexpr int kFrameCount = 24;
constexpr int kWidth = 512;
constexpr int kHeight = 384;

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

/// Reports the box of pixels brighter than black, so the framing can be checked against the
/// part of the picture the viewer shows.
void ReportExtent(const std::vector<render::Image>& frames) {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (const auto& im : frames) {
        for (int y = 0; y < im.height; ++y) {
            for (int x = 0; x < im.width; ++x) {
                const std::uint8_t* p = &im.rgb[(static_cast<size_t>(y) * im.width + x) * 3];
                if (p[0] + p[1] + p[2] > 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        }
    }
    std::printf("lit pixels span columns %d..%d, rows %d..%d\n", x0, x1, y0, y1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_frames FRAMES_DIR SHEET_PNG ICONS_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    auto start = std::chrono::steady_clock::now();

    std::vector<render::Image> frames;
    for (int i = 0; i < kFrameCount; ++i) {
        frames.push_back(render::RenderFrame(i, kFrameCount, kWidth, kHeight, threads));
        std::vector<std::uint8_t> jpeg;
        std::string err;
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%02d.jpg", i);
        if (!render::EncodeJpeg(frames.back(), &jpeg, &err) || !WriteFile(dir + name, jpeg)) {
            std::fprintf(stderr, "render_frames: frame %d: %s\n", i,
                         err.empty() ? "cannot write file" : err.c_str());
            return 1;
        }
        std::printf("frame %2d: %zu bytes\n", i, jpeg.size());
    }

    std::vector<std::uint8_t> sheet;
    std::string err;
    if (!render::EncodeContactSheet(frames, 6, &sheet, &err) || !WriteFile(argv[2], sheet)) {
        std::fprintf(stderr, "render_frames: contact sheet: %s\n",
                     err.empty() ? "cannot write file" : err.c_str());
        return 1;
    }
    ReportExtent(frames);

    const std::string icons = argv[3];
    const render::Image icon = render::RenderIcon(512, threads);
    for (int size : {16, 24, 32, 48, 64, 128, 192, 256, 512}) {
        render::Image scaled = render::DownscaleRgba(icon, size);
        std::vector<std::uint8_t> png;
        const std::string dir = icons + "/" + std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::create_directories(dir);
        if (!render::EncodePng(scaled, &png, &err) || !WriteFile(dir + "/kerrowind.png", png)) {
            std::fprintf(stderr, "render_frames: icon %d: %s\n", size,
                         err.empty() ? "cannot write file" : err.c_str());
            return 1;
        }
        if (size == 64 && !WriteFile(icons + "/kerrowind-64x64.rgba", scaled.rgb)) {
            std::fprintf(stderr, "render_frames: cannot write the window icon\n");
            return 1;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rendered %d frames and the icon in %.1f s on %d threads\n", kFrameCount, seconds,
                threads);
    return 0;
}
