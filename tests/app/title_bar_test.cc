// The title bar the Wayland window draws itself: its size at each scale for GNOME's frames of
// either generation, where its buttons are and answer the pointer as the desktop's button-layout
// names them, the title fitting between them, and what lands in the rows given.
#include "app/wayland/title_bar.h"
#include "app/wayland/title_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/display_scale.h"
#include "app/picture_area.h"

namespace kerrowind {
namespace {

namespace tb = title_bar;

using desktop_settings::Button;
using desktop_settings::Buttons;

TEST(TitleBarTest, TheBarAndTheClientAreaTogetherAreTheWindowsDeviceHeight) {
    for (const auto& [frames, height] : {std::pair{tb::Frames::kGnome43, 37}, std::pair{tb::Frames::kGnome44, 39}}) {
        const tb::Bar bar{frames};
        EXPECT_EQ(bar.Height(), height);
        for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << height << " px at " << scale);
            EXPECT_EQ(bar.DeviceHeight(scale) + DeviceClientHeight(scale), std::lround((384 + height) * scale));
            EXPECT_NEAR(bar.DeviceHeight(scale), height * scale, 1.0);
        }
    }
}

TEST(TitleBarTest, TheButtonsAreWhereTheLayoutNamesThemAndAnswerOnlyWithinTheirEdges) {
    struct Case {
        const char* layout;
        tb::Frames frames;
        double x, y;
        std::optional<Button> over;
    };
    const Case cases[] = {
        // GNOME's default, close alone at the right: its corners and middle, just outside it.
        {"appmenu:close", tb::Frames::kGnome43, 481, 6, Button::kClose},
        {"appmenu:close", tb::Frames::kGnome43, 504.9, 29.9, Button::kClose},
        {"appmenu:close", tb::Frames::kGnome43, 480.9, 18, std::nullopt},
        {"appmenu:close", tb::Frames::kGnome43, 505, 18, std::nullopt},
        {"appmenu:close", tb::Frames::kGnome43, 493, 5.9, std::nullopt},
        {"appmenu:close", tb::Frames::kGnome43, 493, 30, std::nullopt},
        {"appmenu:close", tb::Frames::kGnome43, 457, 18, std::nullopt},  // no minimise button
        // The newer frames' taller bar: the buttons a pixel lower.
        {"appmenu:close", tb::Frames::kGnome44, 493, 6.9, std::nullopt},
        {"appmenu:close", tb::Frames::kGnome44, 493, 30.9, Button::kClose},
        // Minimise beside close, 36 px in from it; the other way round; on the left.
        {"appmenu:minimize,close", tb::Frames::kGnome44, 457, 19, Button::kMinimise},
        {"appmenu:minimize,close", tb::Frames::kGnome44, 493, 19, Button::kClose},
        {"appmenu:close,minimize", tb::Frames::kGnome44, 457, 19, Button::kClose},
        {"appmenu:close,minimize", tb::Frames::kGnome44, 493, 19, Button::kMinimise},
        {"close,minimize:appmenu", tb::Frames::kGnome44, 19, 19, Button::kClose},
        {"close,minimize:appmenu", tb::Frames::kGnome44, 55, 19, Button::kMinimise},
        {"close,minimize:appmenu", tb::Frames::kGnome44, 493, 19, std::nullopt},
        // Maximise is never offered for a window of fixed size.
        {"appmenu:minimize,maximize,close", tb::Frames::kGnome44, 457, 19, Button::kMinimise},
        {"appmenu:maximize,close", tb::Frames::kGnome44, 457, 19, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " at " << c.x << ", " << c.y);
        const tb::Bar bar{c.frames, desktop_settings::ParseButtonLayout(c.layout)};
        EXPECT_EQ(bar.ButtonAt(c.x, c.y), c.over);
    }
}

TEST(TitleBarTest, TheButtonLayoutKeepsMinimiseAndCloseOnceEachAndSurvivesBeingPacked) {
    struct Case {
        const char* layout;
        Buttons buttons;
    };
    const Case cases[] = {
        {"appmenu:close", {{}, {Button::kClose}}},
        {"appmenu:minimize,maximize,close", {{}, {Button::kMinimise, Button::kClose}}},
        {"close:", {{Button::kClose}, {}}},
        {"close,minimize:appmenu", {{Button::kClose, Button::kMinimise}, {}}},
        {"close", {{}, {Button::kClose}}},  // no colon: all on the right
        {"", {}},                           // no buttons at all
        {"close,close:close,minimize,minimize", {{Button::kClose}, {Button::kMinimise}}},
        {"menu:spacer,icon,appmenu", {}},
        {":::minimize", {{}, {}}},  // the second colon is part of the right side's one name
        {"Close,MINIMIZE", {}},     // names are GNOME's, exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const Buttons parsed = desktop_settings::ParseButtonLayout(c.layout);
        EXPECT_EQ(parsed, c.buttons);
        EXPECT_EQ(desktop_settings::UnpackButtons(desktop_settings::PackButtons(parsed)), parsed);
    }
    EXPECT_EQ(desktop_settings::UnpackButtons(desktop_settings::kNotYet), desktop_settings::DefaultButtons());
}

/// The leftmost and rightmost columns of `title` with ink, -1 where it has none.
std::pair<int, int> Ink(const tb::TitleText& title) {
    int left = -1, right = -1;
    for (int y = 0; y < title.height; ++y) {
        for (int x = 0; x < title.width; ++x) {
            if (title.coverage[static_cast<std::size_t>(y * title.width + x)] > 128) {
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

TEST(TitleBarTest, TheTitleIsCentredWhereItFitsAndShortenedWithinItsRoomWhereItDoesNot) {
    const auto font = tb::OpenSystemTitleFont();
    if (!font) GTEST_SKIP() << "fontconfig finds no sans-serif font here";
    const tb::Bar bars[] = {
        {tb::Frames::kGnome43, desktop_settings::DefaultButtons()},
        {tb::Frames::kGnome44, desktop_settings::ParseButtonLayout("appmenu:minimize,close")},
        {tb::Frames::kGnome44, desktop_settings::ParseButtonLayout("close,minimize:")},
    };
    for (const tb::Bar& bar : bars)
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(testing::Message() << bar.Height() << " px, room " << bar.TitleRoomLeft() << " to "
                                        << bar.TitleRoomRight() << ", at " << scale);
        const int room_left = static_cast<int>(std::lround(bar.TitleRoomLeft() * scale));
        const int room_right = static_cast<int>(std::lround(bar.TitleRoomRight() * scale));
        // The window's title is longer than the room: it starts at the room's left and is cut
        // with an ellipsis before the buttons.
        const tb::TitleText title = font->Render(kWindowTitle, scale, bar);
        ASSERT_FALSE(title.empty());
        EXPECT_EQ(title.left, room_left);
        EXPECT_LE(title.left + title.width, room_right);
        EXPECT_GT(title.left + title.width, room_right - 24 * scale) << "it should fill its room";
        EXPECT_LE(title.top + title.height, bar.DeviceHeight(scale));
        // A short one is whole, its ink centred on the bar.
        const tb::TitleText short_title = font->Render("kerrowind", scale, bar);
        const auto [left, right] = Ink(short_title);
        ASSERT_GE(left, 0);
        EXPECT_NEAR(short_title.left + (left + right + 1) / 2.0, DeviceClientWidth(scale) / 2.0, 2 * scale);
        EXPECT_LT(short_title.width, 100 * scale);
    }
}

TEST(TitleBarTest, TheBuiltInTitleIsTheSystemFontsAtWholeScalesOneAndTwoAndAbsentElsewhere) {
    const auto font = tb::OpenSystemTitleFont();
    if (!font) GTEST_SKIP() << "fontconfig finds no sans-serif font here";
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const tb::TitleText built_in = tb::BuiltInTitleText(scale, tb::Bar{});
        ASSERT_FALSE(built_in.empty());
        EXPECT_TRUE(built_in == font->Render(kWindowTitle, scale, tb::Bar{}));
        // On the taller bar, in its middle.
        const tb::Bar taller{tb::Frames::kGnome44};
        EXPECT_EQ(tb::BuiltInTitleText(scale, taller).top, font->Render(kWindowTitle, scale, taller).top);
    }
    for (double scale : {1.25, 1.5, 3.0}) EXPECT_TRUE(tb::BuiltInTitleText(scale, tb::Bar{}).empty()) << scale;
}

TEST(TitleBarTest, DrawsGnomesFrameInEitherStyleWithRoundCornersWithinItsRows) {
    const auto font = tb::OpenSystemTitleFont();
    // The edge (GNOME 43's frames have one, the newer ones shade from the top), the shading's
    // first and last rows, the border and the text, active and not.
    struct Case {
        tb::Style style;
        bool active;
        std::uint32_t edge, top, bottom, border, text;
    };
    const Case cases[] = {
        {tb::Style::kLight, true, 0xf8f7f7, 0xe1dedb, 0xdad6d2, 0xbfb8b1, 0x2e3436},
        {tb::Style::kLight, false, 0xfbfbfa, 0xf6f5f4, 0xf6f5f4, 0xd5d0cc, 0x929595},
        {tb::Style::kDark, true, 0x383838, 0x2b2b2b, 0x262626, 0x070707, 0xeeeeec},
        {tb::Style::kDark, false, 0x3a3a3a, 0x353535, 0x353535, 0x202020, 0x919190},
    };
    const tb::Bar bars[] = {
        {tb::Frames::kGnome43, desktop_settings::DefaultButtons()},
        {tb::Frames::kGnome44, desktop_settings::ParseButtonLayout("appmenu:minimize,close")},
    };
    for (const tb::Bar& bar : bars)
    for (double scale : {1.0, 1.5, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bar.Height() << " px at " << scale
                                            << (c.style == tb::Style::kDark ? " dark" : " light")
                                            << (c.active ? " active" : " inactive"));
            const int width = DeviceClientWidth(scale), height = bar.DeviceHeight(scale), stride = width + 3;
            constexpr std::uint32_t kUntouched = 0x123456;
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride) * (height + 1), kUntouched);
            const tb::TitleText title = font ? font->Render(kWindowTitle, scale, bar) : tb::TitleText{};
            tb::Draw(pixels.data(), stride, scale, bar, c.active, c.style, title);
            auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * stride + x]; };
            constexpr std::uint32_t kOpaque = 0xff000000;

            // Down a column clear of the title and the buttons: the edge, the shading, the border.
            const int line = std::max(1, static_cast<int>(std::lround(scale)));
            const tb::Rect close = bar.ButtonBox(Button::kClose);
            const int x = static_cast<int>((close.x + 1) * scale);
            const bool edged = bar.frames == tb::Frames::kGnome43;
            EXPECT_EQ(at(x, 0), (edged ? c.edge : c.top) | kOpaque);
            EXPECT_EQ(at(x, edged ? line : 0), c.top | kOpaque);
            EXPECT_EQ(at(x, height - line - 1), c.bottom | kOpaque);
            EXPECT_EQ(at(x, height - 1), c.border | kOpaque);
            // Nothing past the bar's width or below it.
            for (int y = 0; y < height; ++y) EXPECT_EQ(at(width, y), kUntouched);
            for (int x = 0; x < width; ++x) EXPECT_EQ(at(x, height), kUntouched);
            // Round top corners: clear at the very corners, opaque below them.
            const int radius = static_cast<int>(std::ceil(tb::kCornerRadius * scale));
            EXPECT_EQ(at(0, 0), 0u);
            EXPECT_EQ(at(width - 1, 0), 0u);
            EXPECT_EQ(at(0, radius) >> 24, 0xffu);
            EXPECT_EQ(at(width - 1, radius) >> 24, 0xffu);
            EXPECT_GT(at(radius / 3, radius / 3) >> 24, 0u) << "the corner's curve is part of the bar";
            // The close cross's middle, in the text's colour; the minimise bar's, where it has one,
            // and the bar's shading above it.
            EXPECT_EQ(at(static_cast<int>((close.x + 12) * scale), static_cast<int>((close.y + 12) * scale)),
                      c.text | kOpaque);
            const tb::Rect minimise = bar.ButtonBox(Button::kMinimise);
            if (minimise.width > 0) {
                EXPECT_EQ(at(static_cast<int>((minimise.x + 12) * scale), static_cast<int>((minimise.y + 15) * scale)),
                          c.text | kOpaque);
                EXPECT_NE(at(static_cast<int>((minimise.x + 12) * scale), static_cast<int>((minimise.y + 10) * scale)),
                          c.text | kOpaque);
            }

            // The title's letters: their solid pixels in the text's colour.
            if (font) {
                int letters = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) letters += at(x, y) == (c.text | kOpaque);
                }
                EXPECT_GT(letters, 40 * scale * scale);
            }
        }
    }
}

}  // namespace
}  // namespace kerrowind
