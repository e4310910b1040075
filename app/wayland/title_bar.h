// The title bar the Wayland window draws itself where the compositor leaves decorations to its
// clients (weston, GNOME): drawn as GNOME draws the frame of a window of its own, in the desktop's
// light or dark style: the bar's shading, the title bold and centred (shortened with an ellipsis
// where it does not fit), a close cross, rounded top corners. It is drawn into the window's own
// buffers above the client area, so the first picture committed already has it. Nothing here
// speaks Wayland.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/picture_area.h"

namespace kerrowind::title_bar {

/// The bar's height in window pixels: GNOME's (its light top edge, its shading, its border below).
inline constexpr int kHeight = 37;
/// The radius of its rounded top corners, in window pixels.
inline constexpr int kCornerRadius = 8;

/// The close button, in window pixels from the bar's top-left (the bar is the client area's width):
/// where it answers the pointer, the cross in its middle.
struct Rect {
    int x, y, width, height;
};
inline constexpr Rect kCloseButton{picture_area::kClientWidth - 31, 6, 24, 24};
inline constexpr Rect kCloseCross{picture_area::kClientWidth - 23, 14, 8, 8};
/// The title's room, in window pixels from the bar's left: where it is centred when it fits,
/// and where it is shortened to when it does not.
inline constexpr int kTitleRoomLeft = 4, kTitleRoomRight = kCloseButton.x - 3;

/// The desktop's style, which the bar follows.
enum class Style { kLight, kDark };

/// Whether a pointer at (x, y) in window pixels from the bar's top-left is over the close button.
bool OverCloseButton(double x, double y);

/// The bar's height in device pixels at `scale`: what it adds to the window's device height, so
/// that the bar and the client area together are round((384 + 20) s) high.
int DeviceHeight(double scale);

/// The title's coverage (0 to 255 a pixel), ready to be laid over the bar.
struct TitleText {
    int width = 0, height = 0;
    /// Where it goes, in device pixels from the bar's top-left.
    int left = 0, top = 0;
    std::vector<std::uint8_t> coverage;
    bool empty() const { return coverage.empty(); }
    bool operator==(const TitleText&) const = default;
};

/// The title as the program's build rasterised it (tools/title_raster) with the build machine's
/// sans-serif font, at `scale`; empty where the build has none at that scale. The first picture
/// carries it while the system's font is still being opened.
TitleText BuiltInTitleText(double scale);

/// One title rasterised at build time, as the generated source lists them.
struct BuiltInTitle {
    double scale;
    struct Box {
        int width, height, left, top;
    } box;
    const std::uint8_t* coverage;  // width x height, a row after another
};

/// The system's sans-serif font (fontconfig's choice), opened.
class TitleFont {
  public:
    /// Opens it through the title font's own module (kerrowind-title-font.so, beside the Wayland
    /// module), so that fontconfig and FreeType are loaded on the thread that opens the font
    /// rather than before the first picture. Null where the module or a font cannot be found or
    /// opened (the bar then keeps the built-in title, or is drawn without text). Takes several
    /// milliseconds (fontconfig reads its configuration): run it where it does not hold up the
    /// first picture.
    static std::unique_ptr<TitleFont> Load();
    virtual ~TitleFont() = default;

    /// Rasterises `title` (UTF-8) for a bar at `scale`, bold at GNOME's title size: centred on the
    /// bar where it fits in the title's room, else as much of it as fits there with an ellipsis.
    virtual TitleText Render(std::string_view title, double scale) const = 0;
};

/// Draws the bar at `scale` into the rows `pixels` points at (`stride` pixels apart, each at least
/// round(512 s) wide), as premultiplied ARGB: the bar in `style`, as it looks while the window is
/// `active` or not, the title and the close cross; outside the rounded corners, nothing
/// (transparent).
void Draw(std::uint32_t* pixels, int stride, double scale, bool active, Style style, const TitleText& title);

}  // namespace kerrowind::title_bar
