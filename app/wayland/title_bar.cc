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

int Bar::DeviceHeight(double scale) const {
    return DevicePixels(Height() + picture_area::kClientHeight, scale) - DeviceClientHeight(scale);
}

Rect Bar::ButtonBox(Button button) const {
    constexpr int kSize = 24, kApart = 36, kRightmost = picture_area::kClientWidth - 31, kLeftmost = 7;
    const int y = (Height() - kSize) / 2;
    const auto& right = buttons.right;
    for (std::size_t i = 0; i < right.size(); ++i) {
        if (right[i] == button) return {kRightmost - kApart * static_cast<int>(right.size() - 1 - i), y, kSize, kSize};
    }
    const auto& left = buttons.left;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] == button) return {kLeftmost + kApart * static_cast<int>(i), y, kSize, kSize};
    }
    return {0, 0, 0, 0};
}

std::optional<Button> Bar::ButtonAt(double x, double y) const {
    for (Button b : {Button::kClose, Button::kMinimise}) {
        const Rect r = ButtonBox(b);
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return b;
    }
    return std::nullopt;
}

int Bar::TitleRoomLeft() const {
    int left = 4;
    for (Button b : buttons.left) left = std::max(left, ButtonBox(b).x + ButtonBox(b).width + 3);
    return left;
}

int Bar::TitleRoomRight() const {
    int right = picture_area::kClientWidth - 4;
    for (Button b : buttons.right) right = std::min(right, ButtonBox(b).x - 3);
    return right;
}

std::unique_ptr<TitleFont> TitleFont::Load() {
    auto open = EntryBeside<TitleFont* (*)()>(reinterpret_cast<void*>(&TitleFont::Load), "kerrowind-title-font.so",
                                              "kerrowind_open_title_font");
    return std::unique_ptr<TitleFont>(open ? open() : nullptr);
}

namespace {

/// The close cross: two strokes a window pixel and a half wide, corner to corner of the 8 px
/// glyph box at (x, y) in window pixels.
void DrawCross(std::uint32_t* pixels, int stride, double scale, int x_at, int y_at, std::uint32_t colour) {
    const double cx0 = x_at * scale, cy0 = y_at * scale;
    const double size = 8 * scale, half_stroke = 0.75 * scale;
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
            if (coverage > 0) at = Mix(at, colour, static_cast<unsigned>(std::lround(coverage * 255))) | kOpaque;
        }
    }
}

/// The minimise glyph: a bar along the bottom of the 8 px glyph box at (x, y), 2 px high, its
/// edges covered as far as they reach into their device pixels.
void DrawMinimise(std::uint32_t* pixels, int stride, double scale, int x_at, int y_at, std::uint32_t colour) {
    const double x0 = x_at * scale, x1 = (x_at + 8) * scale, y0 = (y_at + 6) * scale, y1 = (y_at + 8) * scale;
    for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y) {
        const double cover_y = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
            const double cover = cover_y * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
            std::uint32_t& at = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
            if (cover > 0) at = Mix(at, colour, static_cast<unsigned>(std::lround(cover * 255))) | kOpaque;
        }
    }
}

}  // namespace

void Draw(std::uint32_t* pixels, int stride, double scale, const Bar& bar, bool active, Style style,
          const TitleText& title) {
    const Palette& p = style == Style::kDark ? (active ? kDarkActive : kDarkInactive)
                                              : (active ? kLightActive : kLightInactive);
    const int width = DeviceClientWidth(scale), height = bar.DeviceHeight(scale);
    const int line = std::max(1, DevicePixels(1, scale));
    // GNOME 43's frames have a light edge along the top; its newer ones shade from the top.
    const int edge = bar.frames == Frames::kGnome43 ? line : 0;
    const int shaded = std::max(1, height - edge - line);
    for (int y = 0; y < height; ++y) {
        std::uint32_t c = p.border;
        if (y < edge) {
            c = p.edge;
        } else if (y < height - line) {
            c = Mix(p.top, p.bottom, static_cast<unsigned>((y - edge) * 255 / std::max(1, shaded - 1)));
        }
        std::fill_n(pixels + static_cast<std::ptrdiff_t>(y) * stride, width, c | kOpaque);
    }
    // The title, never past its room (a built-in one was laid out for the default bar's).
    const int room_right = DevicePixels(bar.TitleRoomRight(), scale);
    for (int y = 0; y < title.height && title.top + y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(title.top + y) * stride + title.left;
        const std::uint8_t* coverage = title.coverage.data() + static_cast<std::ptrdiff_t>(y) * title.width;
        for (int x = 0; x < title.width && title.left + x < std::min(width, room_right); ++x) {
            if (coverage[x]) row[x] = Mix(row[x], p.text, coverage[x]) | kOpaque;
        }
    }

    for (Button b : {Button::kClose, Button::kMinimise}) {
        const Rect box = bar.ButtonBox(b);
        if (box.width == 0) continue;
        const int gx = box.x + (box.width - 8) / 2, gy = box.y + (box.height - 8) / 2;
        if (b == Button::kClose) {
            DrawCross(pixels, stride, scale, gx, gy, p.text);
        } else {
            DrawMinimise(pixels, stride, scale, gx, gy, p.text);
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
