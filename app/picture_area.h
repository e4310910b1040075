// Geometry of the main window and its picture area, its colours, the picture area's coordinate
// scale and the double-click rule. Every window layer draws and reads the pointer through
// these, so they behave alike.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "frames/picture.h"
#include "input/input_event.h"

namespace kerrowind {

inline constexpr char kWindowTitle[] =
    "HovartiVVA KerrowindVersion     Use: SpaceBar + - / * mouse , .    ESC to Quit";

}  // namespace kerrowind

namespace kerrowind::picture_area {

/// The window's client area: exactly one frame.
inline constexpr int kClientWidth = 512;
inline constexpr int kClientHeight = 384;

/// The picture area sits at the client's top-left. It is twice as high as the client, so
/// its lower part, bottom border included, lies outside the window and is never seen.
inline constexpr int kOuterWidth = 512;
inline constexpr int kOuterHeight = 768;
inline constexpr int kBorder = 2;
inline constexpr int kInsideLeft = kBorder;
inline constexpr int kInsideTop = kBorder;
inline constexpr int kInsideWidth = kOuterWidth - 2 * kBorder;    // 508
inline constexpr int kInsideHeight = kOuterHeight - 2 * kBorder;  // 764

/// The part of the inside that the window shows: 508 columns by the top 382 rows.
inline constexpr int kVisibleInsideWidth = kInsideWidth;
inline constexpr int kVisibleInsideHeight = kClientHeight - kInsideTop;

/// The picture area's scale: 512 units across the inside, 384 units down its full height.
inline constexpr double kUnitsAcross = 512.0;
inline constexpr double kUnitsDown = 384.0;

/// True when client position (x, y), in pixels, whole or not, is over the part of the picture
/// area's inside that the window shows (not its border, not outside the window).
constexpr bool IsOverInside(double x, double y) {
    return x >= kInsideLeft && x < kInsideLeft + kVisibleInsideWidth && y >= kInsideTop &&
           y < kInsideTop + kVisibleInsideHeight;
}

/// Client position (x, y), anywhere (even outside the window), in picture units: the origin at
/// the inside's top-left, one unit across is 508/512 pixel, one unit down 764/384 pixel. The
/// position keeps whatever precision the platform gives (a fraction of a pixel on Wayland and
/// in a browser), so a move up by less than a pixel is a move up.
constexpr PointerMove ToPictureUnits(double x, double y) {
    return {static_cast<float>((x - kInsideLeft) * kUnitsAcross / kInsideWidth),
            static_cast<float>((y - kInsideTop) * kUnitsDown / kInsideHeight)};
}

/// What the picture area shows: a reference to one frame, or none before the first.
struct PictureArea {
    const Picture* current = nullptr;
};

/// A rectangle of client pixels filled with one colour, 0xRRGGBB.
struct FilledRect {
    int x, y, width, height;
    std::uint32_t rgb;
};

/// The face colour the picture area shows before its first picture.
inline constexpr std::uint32_t kFace = 0xD4D0C8;
// The classic two-tone sunken edge: dark lines above and left, light lines below and right.
inline constexpr std::uint32_t kShadow = 0x808080;
inline constexpr std::uint32_t kDarkShadow = 0x404040;
inline constexpr std::uint32_t kLight = 0xD4D0C8;
inline constexpr std::uint32_t kHighlight = 0xFFFFFF;

namespace detail {
/// One ring of the edge, `inset` pixels in from the outer rectangle: top and left lines
/// first, then bottom and right over the two far corners.
constexpr std::array<FilledRect, 4> Ring(int inset, std::uint32_t top_left, std::uint32_t bottom_right) {
    const int x0 = inset, y0 = inset;
    const int x1 = kOuterWidth - 1 - inset, y1 = kOuterHeight - 1 - inset;
    return {{{x0, y0, x1 - x0, 1, top_left},
             {x0, y0, 1, y1 - y0, top_left},
             {x0, y1, x1 - x0 + 1, 1, bottom_right},
             {x1, y0, 1, y1 - y0 + 1, bottom_right}}};
}
}  // namespace detail

/// The client area before any picture, in painting order: the face, then the sunken border.
/// Rectangles below the client area are cut off by the window.
inline constexpr std::array<FilledRect, 9> kBackground = [] {
    const auto outer = detail::Ring(0, kShadow, kHighlight);
    const auto inner = detail::Ring(1, kDarkShadow, kLight);
    std::array<FilledRect, 9> all{};
    all[0] = {0, 0, kClientWidth, kClientHeight, kFace};
    for (int i = 0; i < 4; ++i) all[1 + i] = outer[i], all[5 + i] = inner[i];
    return all;
}();

/// Two presses of the left button make a double-click when the second comes within this many
/// milliseconds of the first and lies within kDoubleClickDistance pixels of it each way. These
/// are the values of the system the program was made for (500 ms, a 4 x 4 pixel box), so a
/// quick click, move and click in scrub mode leaves scrub mode rather than quitting.
inline constexpr std::uint32_t kDoubleClickMs = 500;
inline constexpr int kDoubleClickDistance = 2;

/// Tells which left-button presses over the picture's inside complete a double-click.
class DoubleClickRule {
  public:
    /// Presses pair within `distance` pixels each way (a finger's taps are paired further apart).
    explicit constexpr DoubleClickRule(double distance = kDoubleClickDistance) : distance_(distance) {}

    /// A left press over the inside at client (x, y), at `time_ms` on a millisecond clock
    /// that may wrap. True when it completes a double-click with the press before it.
    bool Press(std::uint32_t time_ms, double x, double y) {
        const bool completes = armed_ && time_ms - last_time_ <= kDoubleClickMs &&
                               std::abs(x - last_x_) <= distance_ && std::abs(y - last_y_) <= distance_;
        // A completed double-click starts no new one: a third press is a first press again.
        armed_ = !completes;
        last_time_ = time_ms, last_x_ = x, last_y_ = y;
        return completes;
    }
    /// A left press anywhere else breaks the pair.
    void PressElsewhere() { armed_ = false; }

  private:
    double distance_;
    bool armed_ = false;
    std::uint32_t last_time_ = 0;
    double last_x_ = 0, last_y_ = 0;
};

}  // namespace kerrowind::picture_area
