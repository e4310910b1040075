#include "app/wayland/title_bar.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/display_scale.h"

namespace kerrowind::title_bar {
namespace {

// The caption's colours, as on the web page's title bar: a gradient from the left, white text;
// greyed while another window has the keyboard.
constexpr std::uint32_t kActiveLeft = 0x0a246a, kActiveRight = 0xa6caf0, kActiveText = 0xffffff;
constexpr std::uint32_t kInactiveLeft = 0x808080, kInactiveRight = 0xc0c0c0, kInactiveText = 0xd4d0c8;
// The close button: a raised face in the picture area's colours, with a cross.
constexpr std::uint32_t kCross = 0x000000;

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, unsigned weight_b /* of 255 */) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned ca = a >> shift & 0xff, cb = b >> shift & 0xff;
        out |= ((ca * (255 - weight_b) + cb * weight_b + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

bool OverCloseButton(double x, double y) {
    return x >= kCloseButton.x && x < kCloseButton.x + kCloseButton.width && y >= kCloseButton.y &&
           y < kCloseButton.y + kCloseButton.height;
}

std::unique_ptr<TitleFont> TitleFont::Load() {
    // Beside the module this code is in.
    Dl_info here{};
    if (dladdr(reinterpret_cast<void*>(&TitleFont::Load), &here) == 0 || !here.dli_fname) return nullptr;
    const std::string loaded_from = here.dli_fname;
    const std::string file = loaded_from.substr(0, loaded_from.rfind('/') + 1) + "kerrowind-title-font.so";
    // Never unloaded: the font's code is in it.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    auto open = reinterpret_cast<TitleFont* (*)()>(dlsym(module, "kerrowind_open_title_font"));
    return std::unique_ptr<TitleFont>(open ? open() : nullptr);
}

int DeviceHeight(double scale) {
    return DevicePixels(kHeight + picture_area::kClientHeight, scale) - DeviceClientHeight(scale);
}

void Draw(std::uint32_t* pixels, int stride, double scale, bool active, const TitleText& title) {
    const int width = DeviceClientWidth(scale), height = DeviceHeight(scale);
    const std::uint32_t left = active ? kActiveLeft : kInactiveLeft, right = active ? kActiveRight : kInactiveRight;
    const std::uint32_t text = active ? kActiveText : kInactiveText;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t c = Mix(left, right, static_cast<unsigned>(x * 255 / std::max(1, width - 1)));
        for (int y = 0; y < height; ++y) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = c;
    }
    for (int y = 0; y < title.height && title.top + y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(title.top + y) * stride + title.left;
        const std::uint8_t* coverage = title.coverage.data() + static_cast<std::ptrdiff_t>(y) * title.width;
        for (int x = 0; x < title.width && title.left + x < width; ++x) {
            if (coverage[x]) row[x] = Mix(row[x], text, coverage[x]);
        }
    }

    // The close button: its face, a raised edge (light above and left, shadows below and right,
    // each line a device pixel per window pixel), and a cross two window pixels thick.
    const int x0 = DevicePixels(kCloseButton.x, scale), y0 = DevicePixels(kCloseButton.y, scale);
    const int x1 = DevicePixels(kCloseButton.x + kCloseButton.width, scale);
    const int y1 = DevicePixels(kCloseButton.y + kCloseButton.height, scale);
    const int line = std::max(1, DevicePixels(1, scale));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint32_t c = picture_area::kFace;
            if (x >= x1 - line || y >= y1 - line) {
                c = picture_area::kDarkShadow;
            } else if (x < x0 + line || y < y0 + line) {
                c = picture_area::kHighlight;
            } else if (x >= x1 - 2 * line || y >= y1 - 2 * line) {
                c = picture_area::kShadow;
            }
            pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = c;
        }
    }
    // The cross spans 8 x 7 window pixels in the face's middle, shifted up-left by one as the
    // face's edges are uneven.
    const double cx0 = (kCloseButton.x + 4) * scale, cy0 = (kCloseButton.y + 3) * scale;
    const double cw = 8 * scale, ch = 7 * scale, half_thickness = std::max(1.0, scale) * 0.75;
    for (int y = static_cast<int>(cy0); y < static_cast<int>(std::ceil(cy0 + ch)); ++y) {
        for (int x = static_cast<int>(cx0); x < static_cast<int>(std::ceil(cx0 + cw)); ++x) {
            // The device pixel's centre against both diagonals of the cross's box.
            const double u = (x + 0.5 - cx0) / cw, v = (y + 0.5 - cy0) / ch;
            if (u < 0 || u > 1 || v < 0 || v > 1) continue;
            const double across = std::sqrt(cw * cw + ch * ch);
            const double d1 = std::abs((u - v) * cw * ch) / across, d2 = std::abs((u + v - 1) * cw * ch) / across;
            if (std::min(d1, d2) <= half_thickness) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = kCross;
        }
    }
}

}  // namespace kerrowind::title_bar
