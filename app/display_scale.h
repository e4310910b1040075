// The desktop's scale: how many device pixels stand for one of the window's pixels on a dense
// screen, and the picture drawn at it. The window keeps its visual size at every scale: its
// client area is round(512 s) x round(384 s) device pixels, the border is drawn at that scale,
// and the picture fills the picture area's visible inside. At whole scales every picture pixel is
// an exact s x s block; at fractional ones each device pixel shows the picture's average over
// the part of it that the device pixel covers, so a picture pixel keeps its colour wherever it
// covers a device pixel whole and only the device pixels across its edges mix two (no row or
// column is doubled, which would make the turning assembly shimmer). Pointer positions are
// divided by the scale before they become picture units, so they mean the same at every scale.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/picture_area.h"
#include "frames/picture.h"

namespace kerrowind {

/// The program's own setting for the scale on X, beside the desktop's.
inline constexpr char kScaleSetting[] = "KERROWIND_SCALE";
/// The range the setting takes.
inline constexpr double kSmallestScaleSetting = 1.0;
inline constexpr double kLargestScaleSetting = 3.0;
/// The largest scale followed from a desktop; one that asks for more gets this (the picture is
/// then enlarged by the display as well).
inline constexpr double kLargestScale = 8.0;

/// The scale a desktop's dots per inch ask for, 96 being 100 %: exactly dpi / 96 (120 dpi is
/// 1.25), never below 1 (the picture is never shown smaller than its pixels) nor above
/// kLargestScale. Unknown (0 or less, or not a number) is 1.
double ScaleForDpi(double dpi);

/// The value of KERROWIND_SCALE, a decimal number from 1 to 3 ("1.25", "2"); 0 when it is not
/// set or empty; -1 when it names no scale.
double ScaleSettingValue(const char* value);

/// A length of `window_pixels` window pixels in device pixels, rounded to the nearest.
inline int DevicePixels(double window_pixels, double scale) {
    return static_cast<int>(std::lround(window_pixels * scale));
}

/// The client area's size in device pixels.
inline int DeviceClientWidth(double scale) { return DevicePixels(picture_area::kClientWidth, scale); }
inline int DeviceClientHeight(double scale) { return DevicePixels(picture_area::kClientHeight, scale); }

/// The background (face and sunken border) at `scale`, as rectangles of device pixels cut to
/// the client area, in painting order: each edge goes to the nearest device pixel, so
/// rectangles that meet in window pixels meet on the screen too.
std::vector<picture_area::FilledRect> DeviceBackground(double scale);

/// Copies the left `width` x `height` pixels of `picture` from row `first_row` on to `out` (rows
/// `out_stride` words apart), each as a `scale` x `scale` block of the same colour (at scale 1,
/// as they are).
void EnlargeInto(const Picture& picture, int width, int height, int scale, std::uint32_t* out, int out_stride,
                 int first_row = 0);

/// Draws the part of a picture that the picture area's inside shows, at one scale: the tables
/// of which picture pixels each device pixel takes from, made once for the scale, and the
/// drawing itself, SIMD where the machine has it.
class PictureScaler {
  public:
    /// For the left `width` x `height` picture pixels (both at least 2) at `scale` (at least 1).
    PictureScaler(double scale, int width, int height);
    /// For what the picture area shows of a frame: its inside's visible 508 x 382.
    explicit PictureScaler(double scale)
        : PictureScaler(scale, picture_area::kVisibleInsideWidth, picture_area::kVisibleInsideHeight) {}

    double scale() const { return scale_; }
    /// Where the drawn picture goes in the client area, in device pixels, and its size.
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }

    /// Draws device rows `first_row` to `first_row + rows - 1` of the scaled picture into
    /// `out`, whose row 0 takes `first_row`, rows `out_stride` words apart. At a whole scale
    /// `first_row` is a multiple of it. `picture` is at least the size the scaler was made for.
    void Draw(const Picture& picture, std::uint32_t* out, int out_stride, int first_row, int rows) const;
    /// Draws the whole scaled picture.
    void Draw(const Picture& picture, std::uint32_t* out, int out_stride) const {
        Draw(picture, out, out_stride, 0, height());
    }

    /// A device pixel takes picture pixel `index` and the one after it, the latter by
    /// `weight` 256ths.
    struct Tap {
        int index;
        std::uint16_t weight;
    };

  private:
    static std::vector<Tap> Taps(double scale, int first_device, int device_count, int count);
    /// One picture row, `from`, resampled across into `to`.
    void Across(const std::uint32_t* from, std::uint32_t* to) const;
    /// Picture row `row` resampled across, kept while the next rows are drawn.
    const std::uint32_t* AcrossRow(const Picture& picture, int row) const;

    double scale_;
    int whole_;  // the scale when it is whole, else 0
    int source_width_;
    int left_, top_;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint16_t> column_weights_;  // per device column: 256 - w four times, w four times
    // Two picture rows resampled across (even and odd rows), and which rows they are.
    mutable std::array<std::vector<std::uint32_t>, 2> across_;
    mutable std::array<int, 2> across_rows_{-1, -1};
};

}  // namespace kerrowind
