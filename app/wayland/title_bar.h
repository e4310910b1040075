// The title bar the Wayland window draws itself where the compositor leaves decorations to its
// clients (weston, GNOME): the title in the system's sans-serif font on the program's caption
// colours, and a close button. It is drawn into the window's own buffers above the client area, so
// the first picture committed already has it. Nothing here speaks Wayland.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/picture_area.h"

namespace kerrowind::title_bar {

/// The bar's height in window pixels.
inline constexpr int kHeight = 20;

/// The close button, in window pixels from the bar's top-left (the bar is the client area's width).
struct Rect {
    int x, y, width, height;
};
inline constexpr Rect kCloseButton{picture_area::kClientWidth - 2 - 16, 3, 16, 14};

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

    /// Rasterises `title` (UTF-8) for a bar at `scale`: at the largest size up to 12 window pixels
    /// at which it fits beside the close button whole, else at the smallest, cut.
    virtual TitleText Render(std::string_view title, double scale) const = 0;
};

/// Draws the bar at `scale` into the rows `pixels` points at (`stride` pixels apart, each at least
/// round(512 s) wide): the caption's gradient (grey where the window is not `active`), the title
/// and the close button.
void Draw(std::uint32_t* pixels, int stride, double scale, bool active, const TitleText& title);

}  // namespace kerrowind::title_bar
