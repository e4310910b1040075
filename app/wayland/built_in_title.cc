#include "app/wayland/title_bar.h"

namespace kerrowind::title_bar {

// In the source tools/title_raster generates when the program is built.
extern const BuiltInTitle kBuiltInTitles[];
extern const int kBuiltInTitleCount;

TitleText BuiltInTitleText(double scale, const Bar& bar) {
    for (int i = 0; i < kBuiltInTitleCount; ++i) {
        const BuiltInTitle& t = kBuiltInTitles[i];
        if (t.scale != scale) continue;
        TitleText out;
        out.width = t.box.width, out.height = t.box.height, out.left = t.box.left, out.top = t.box.top;
        out.coverage.assign(t.coverage, t.coverage + static_cast<std::ptrdiff_t>(t.box.width) * t.box.height);
        // Laid out for the default bar: in the middle of this one's height (Draw keeps it within
        // this one's room).
        out.top += (bar.DeviceHeight(scale) - Bar{}.DeviceHeight(scale)) / 2;
        return out;
    }
    return {};
}

}  // namespace kerrowind::title_bar
