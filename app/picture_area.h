// Geometry of the main window and its picture area, and the picture area's coordinate scale.
// Everything that turns window pixels into picture units lives here.
#pragma once

#include "input/input_event.h"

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

/// True when client pixel (x, y) is over the part of the picture area's inside that the
/// window shows (not its border, not outside the window).
constexpr bool IsOverInside(int x, int y) {
    return x >= kInsideLeft && x < kInsideLeft + kVisibleInsideWidth && y >= kInsideTop &&
           y < kInsideTop + kVisibleInsideHeight;
}

/// Client pixel (x, y), anywhere (even outside the window), in picture units: the origin at
/// the inside's top-left, one unit across is 508/512 pixel, one unit down 764/384 pixel.
constexpr PointerMove ToPictureUnits(int x, int y) {
    return {static_cast<float>((x - kInsideLeft) * kUnitsAcross / kInsideWidth),
            static_cast<float>((y - kInsideTop) * kUnitsDown / kInsideHeight)};
}

}  // namespace kerrowind::picture_area
