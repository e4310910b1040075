// The title bar the Wayland window draws itself where the compositor leaves decorations to its
// clients (weston, GNOME): drawn as GNOME draws the frame of a window of its own, in the desktop's
// light or dark style: the bar's shading and height as the GNOME it runs under has them, the title
// bold and centred (shortened with an ellipsis where it does not fit), the buttons the desktop's
// button-layout names (close, minimise), rounded top corners. It is drawn into the window's own
// buffers above the client area, so the first picture committed already has it. Nothing here
// speaks Wayland.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/desktop/desktop_settings.h"
#include "app/picture_area.h"

namespace kerrowind::title_bar {

/// GNOME's frames round a window of X's, which the bar is drawn as: until GNOME 43 mutter drew
/// them from its theme (37 px, a light edge along the top); from GNOME 44 on a client of its own
/// draws them with GTK 4 (39 px, no edge). Their colours are alike.
enum class Frames { kGnome43, kGnome44 };

/// The radius of its rounded top corners, in window pixels.
inline constexpr int kCornerRadius = 8;

struct Rect {
    int x, y, width, height;
};

using desktop_settings::Button;

/// The bar as the desktop draws it: its frames and the buttons its button-layout names. Its
/// geometry in window pixels, from the bar's top-left (the bar is the client area's width).
struct Bar {
    Frames frames = Frames::kGnome43;
    desktop_settings::Buttons buttons = desktop_settings::DefaultButtons();
    bool operator==(const Bar&) const = default;

    int Height() const { return frames == Frames::kGnome44 ? 39 : 37; }
    /// Its height in device pixels at `scale`: what it adds to the window's device height, so
    /// that the bar and the client area together are round((384 + Height()) s) high.
    int DeviceHeight(double scale) const;
    /// Where `button` answers the pointer (its glyph is 8 px square in its middle); a box of no
    /// size where the bar has no such button. The buttons sit 36 px apart, those of the right
    /// side from its end inwards (the last named outermost), the left side's from its start.
    Rect ButtonBox(Button button) const;
    /// The button a pointer at (x, y) is over, if any.
    std::optional<Button> ButtonAt(double x, double y) const;
    /// The title's room, between the buttons: where it is centred when it fits, and where it is
    /// shortened to when it does not.
    int TitleRoomLeft() const;
    int TitleRoomRight() const;
};

/// The desktop's style, which the bar follows.
enum class Style { kLight, kDark };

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
/// sans-serif font, at `scale`, for `bar` (rasterised for the default bar: moved to the middle of
/// another's height, and cut where its room is narrower); empty where the build has none at that
/// scale. The first picture carries it while the system's font is still being opened.
TitleText BuiltInTitleText(double scale, const Bar& bar);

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

    /// Rasterises `title` (UTF-8) for `bar` at `scale`, bold at GNOME's title size: centred on the
    /// bar where it fits in the title's room, else as much of it as fits there with an ellipsis.
    virtual TitleText Render(std::string_view title, double scale, const Bar& bar) const = 0;
};

/// Draws `bar` at `scale` into the rows `pixels` points at (`stride` pixels apart, each at least
/// round(512 s) wide), as premultiplied ARGB: the bar in `style`, as it looks while the window is
/// `active` or not, the title and the buttons' glyphs (a cross to close, a bar to minimise);
/// outside the rounded corners, nothing (transparent).
void Draw(std::uint32_t* pixels, int stride, double scale, const Bar& bar, bool active, Style style,
          const TitleText& title);

}  // namespace kerrowind::title_bar
