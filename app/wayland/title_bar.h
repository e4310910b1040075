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

struct FT_LibraryRec_;
struct FT_FaceRec_;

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
};

/// The system's sans-serif font (fontconfig's choice), opened.
class TitleFont {
  public:
    /// Null where no font can be found or opened (the bar is then drawn without its text). Takes a
    /// few milliseconds (fontconfig reads its configuration and caches): run it where it does not
    /// hold up the first picture.
    static std::unique_ptr<TitleFont> Open();
    ~TitleFont();
    TitleFont(const TitleFont&) = delete;
    TitleFont& operator=(const TitleFont&) = delete;

    /// Rasterises `title` (UTF-8) for a bar at `scale`: at the largest size up to 12 window pixels
    /// at which it fits beside the close button whole, else at the smallest, cut.
    TitleText Render(std::string_view title, double scale) const;

  private:
    TitleFont(FT_LibraryRec_* library, FT_FaceRec_* face) : library_(library), face_(face) {}
    FT_LibraryRec_* library_;
    FT_FaceRec_* face_;
};

/// Draws the bar at `scale` into the rows `pixels` points at (`stride` pixels apart, each at least
/// round(512 s) wide): the caption's gradient (grey where the window is not `active`), the title
/// and the close button.
void Draw(std::uint32_t* pixels, int stride, double scale, bool active, const TitleText& title);

}  // namespace kerrowind::title_bar
