#include "app/wayland/title_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/display_scale.h"
#include "app/module_beside.h"

namespace kerrowind::title_bar {
namespace {

/// The colours of GNOME's window frame (as mutter draws it round a window of X's), by style and
/// by whether the window has the keyboard.
struct Palette {
    std::uint32_t edge;           // the light line along the bar's top
    std::uint32_t top, bottom;    // the shading, from below the edge to above the border
    std::uint32_t border;         // the line between the bar and the client area
    std::uint32_t text;           // the title and the close cross
};
constexpr Palette kLightActive{0xf8f7f7, 0xe1dedb, 0xdad6d2, 0xbfb8b1, 0x2e3436};
constexpr Palette kLightInactive{0xfbfbfa, 0xf6f5f4, 0xf6f5f4, 0xd5d0cc, 0x929595};
constexpr Palette kDarkActive{0x383838, 0x2b2b2b, 0x262626, 0x070707, 0xeeeeec};
constexpr Palette kDarkInactive{0x3a3a3a, 0x353535, 0x353535, 0x202020, 0x919190};

constexpr std::uint32_t kOpaque = 0xff000000;

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, unsigned weight_b /* of 255 */) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned ca = a >> shift & 0xff, cb = b >> shift & 0xff;
        out |= ((ca * (255 - weight_b) + cb * weight_b + 127) / 255) << shift;
    }
    return out;
}

/// `rgb` covering `coverage` (0 to 1) of its pixel, as premultiplied ARGB.
std::uint32_t Covering(std::uint32_t rgb, double coverage) {
    const auto alpha = static_cast<unsigned>(std::lround(std::clamp(coverage, 0.0, 1.0) * 255));
    return Mix(0, rgb, alpha) | alpha << 24;
}

/// How much of device pixel (x, y), counted from the bar's top-left, lies inside the bar once its
/// top-left corner is rounded with radius `r`; the top-right corner is its mirror image.
double CornerCoverage(int x, int y, double r) {
    // Four samples a pixel: enough for a corner of a few pixels to look round, not stepped.
    double inside = 0;
    for (const double dy : {0.25, 0.75}) {
        for (const double dx : {0.25, 0.75}) {
            const double ux = x + dx - r, uy = y + dy - r;
            inside += ux >= 0 || uy >= 0 || ux * ux + uy * uy <= r * r;
        }
    }
    return inside / 4;
}

}  // namespace

bool OverCloseButton(double x, double y) {
    return x >= kCloseButton.x && x < kCloseButton.x + kCloseButton.width && y >= kCloseButton.y &&
           y < kCloseButton.y + kCloseButton.height;
}

std::unique_ptr<TitleFont> TitleFont::Load() {
    auto open = EntryBeside<TitleFont* (*)()>(reinterpret_cast<void*>(&TitleFont::Load), "kerrowind-title-font.so",
                                              "kerrowind_open_title_font");
    return std::unique_ptr<TitleFont>(open ? open() : nullptr);
}

int DeviceHeight(double scale) {
    return DevicePixels(kHeight + picture_area::kClientHeight, scale) - DeviceClientHeight(scale);
}

void Draw(std::uint32_t* pixels, int stride, double scale, bool active, Style style, const TitleText& title) {
    const Palette& p = style == Style::kDark ? (active ? kDarkActive : kDarkInactive)
                                              : (active ? kLightActive : kLightInactive);
    const int width = DeviceClientWidth(scale), height = DeviceHeight(scale);
    const int line = std::max(1, DevicePixels(1, scale));
    const int shaded = std::max(1, height - 2 * line);
    for (int y = 0; y < height; ++y) {
        std::uint32_t c = p.border;
        if (y < line) {
            c = p.edge;
        } else if (y < height - line) {
            c = Mix(p.top, p.bottom, static_cast<unsigned>((y - line) * 255 / std::max(1, shaded - 1)));
        }
        std::fill_n(pixels + static_cast<std::ptrdiff_t>(y) * stride, width, c | kOpaque);
    }
    for (int y = 0; y < title.height && title.top + y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(title.top + y) * stride + title.left;
        const std::uint8_t* coverage = title.coverage.data() + static_cast<std::ptrdiff_t>(y) * title.width;
        for (int x = 0; x < title.width && title.left + x < width; ++x) {
            if (coverage[x]) row[x] = Mix(row[x], p.text, coverage[x]) | kOpaque;
        }
    }

    // The close cross: two strokes a window pixel and a half wide corner to corner of its box.
    const double cx0 = kCloseCross.x * scale, cy0 = kCloseCross.y * scale;
    const double size = kCloseCross.width * scale, half_stroke = 0.75 * scale;
    for (int y = static_cast<int>(cy0) - 1; y < static_cast<int>(std::ceil(cy0 + size)) + 1; ++y) {
        for (int x = static_cast<int>(cx0) - 1; x < static_cast<int>(std::ceil(cx0 + size)) + 1; ++x) {
            // The device pixel's centre against both diagonals, and against the strokes' ends.
            const double u = x + 0.5 - cx0, v = y + 0.5 - cy0;
            if (u < -half_stroke * 0.5 || u > size + half_stroke * 0.5 || v < -half_stroke * 0.5 ||
                v > size + half_stroke * 0.5) {
                continue;
            }
            const double d = std::min(std::abs(u - v), std::abs(u + v - size)) / std::sqrt(2.0);
            const double coverage = std::clamp(half_stroke + 0.5 - d, 0.0, 1.0);
            std::uint32_t& at = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
            if (coverage > 0) at = Mix(at, p.text, static_cast<unsigned>(std::lround(coverage * 255))) | kOpaque;
        }
    }

    // The rounded top corners: what lies outside them is left to the desktop behind.
    const double r = kCornerRadius * scale;
    const int corner = static_cast<int>(std::ceil(r));
    for (int y = 0; y < std::min(corner, height); ++y) {
        for (int x = 0; x < corner; ++x) {
            const double coverage = CornerCoverage(x, y, r);
            if (coverage == 1) continue;
            for (const int column : {x, width - 1 - x}) {
                std::uint32_t& at = pixels[static_cast<std::ptrdiff_t>(y) * stride + column];
                at = Covering(at & 0xffffff, coverage);
            }
        }
    }
}

}  // namespace kerrowind::title_bar
