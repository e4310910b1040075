// GNOME's button-layout, as the desktop's settings module and GNOME's setting module take it.
#include <algorithm>
#include <string_view>

#include "app/desktop/desktop_settings.h"

namespace kerrowind::desktop_settings {

namespace {

// Turns GNOME's layout text into lists of buttons, and those lists into one int and back, so a
// layout fits a single atomic. Packing and unpacking must walk the sides in the same order: left
// in the low 12 bits, right in the next 12. Those 24 bits never make a negative number, which
// leaves kNotYet (-1) distinct.
constexpr int kBitsPerButton = 4;
constexpr int kButtonsPerSide = 3;

}  // namespace

Buttons ParseButtonLayout(std::string_view layout) {
    Buttons buttons;
    const auto colon = layout.find(':');
    // Without a colon the whole text is the right side.
    const std::string_view sides[2] = {colon == std::string_view::npos ? std::string_view{} : layout.substr(0, colon),
                                       colon == std::string_view::npos ? layout : layout.substr(colon + 1)};
    for (int side = 0; side < 2; ++side) {
        std::string_view rest = sides[side];
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const std::string_view name = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            // Names match exactly, so one with a space beside it is skipped.
            if (name != "close" && name != "minimize") continue;
            const Button b = name == "close" ? Button::kClose : Button::kMinimise;
            std::vector<Button>& on = side == 0 ? buttons.left : buttons.right;
            // Both sides are searched: "close:minimize,close" gives close left and minimise alone
            // right.
            const bool named = std::ranges::find(buttons.left, b) != buttons.left.end() ||
                               std::ranges::find(buttons.right, b) != buttons.right.end();
            if (!named && on.size() < kButtonsPerSide) on.push_back(b);
        }
    }
    return buttons;
}

int PackButtons(const Buttons& buttons) {
    // Each side's buttons in its own bits, a button as its number plus one (0: none).
    int packed = 0;
    int shift = 0;
    for (const std::vector<Button>* side : {&buttons.left, &buttons.right}) {
        for (std::size_t i = 0; i < kButtonsPerSide; ++i) {
            // Minimise then close at the right packs as 1 << 12 | 2 << 16, or 135168.
            if (i < side->size()) packed |= (static_cast<int>((*side)[i]) + 1) << (shift + kBitsPerButton * i);
        }
        shift += kBitsPerButton * kButtonsPerSide;
    }
    return packed;
}

Buttons UnpackButtons(int packed) {
    // kNotYet gives the default, whereas 0 unpacks to no buttons.
    if (packed < 0) return DefaultButtons();
    Buttons buttons;
    int shift = 0;
    for (std::vector<Button>* side : {&buttons.left, &buttons.right}) {
        for (int i = 0; i < kButtonsPerSide; ++i) {
            const int b = packed >> (shift + kBitsPerButton * i) & ((1 << kBitsPerButton) - 1);
            if (b == 1 || b == 2) side->push_back(static_cast<Button>(b - 1));
        }
        shift += kBitsPerButton * kButtonsPerSide;
    }
    return buttons;
}

}  // namespace kerrowind::desktop_settings
