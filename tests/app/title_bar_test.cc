// The title bar the Wayland window draws itself: its size at each scale, where its close button
// is and answers the pointer, the title fitting beside it, and what lands in the rows given.
#include "app/wayland/title_bar.h"
#include "app/wayland/title_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/display_scale.h"
#include "app/picture_area.h"

namespace kerrowind {
namespace {

namespace tb = title_bar;

TEST(TitleBarTest, TheBarAndTheClientAreaTogetherAreTheWindowsDeviceHeight) {
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(tb::DeviceHeight(scale) + DeviceClientHeight(scale), std::lround((384 + 37) * scale));
        EXPECT_NEAR(tb::DeviceHeight(scale), 37 * scale, 1.0);
    }
}

TEST(TitleBarTest, TheCloseButtonAnswersOnlyWithinItsEdges) {
    const struct {
        double x, y;
        bool over;
    } cases[] = {
        {481, 6, true},     {504.9, 29.9, true}, {493, 18, true},  // its corners and middle
        {480.9, 18, false}, {505, 18, false},                      // just left and right of it
        {493, 5.9, false},  {493, 30, false},                      // just above and below it
        {100, 18, false},                                          // the title
    };
    for (const auto& c : cases) EXPECT_EQ(tb::OverCloseButton(c.x, c.y), c.over) << c.x << ", " << c.y;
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
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const int room_left = static_cast<int>(std::lround(tb::kTitleRoomLeft * scale));
        const int room_right = static_cast<int>(std::lround(tb::kTitleRoomRight * scale));
        // The window's title is longer than the room: it starts at the room's left and is cut
        // with an ellipsis before the close button.
        const tb::TitleText title = font->Render(kWindowTitle, scale);
        ASSERT_FALSE(title.empty());
        EXPECT_EQ(title.left, room_left);
        EXPECT_LE(title.left + title.width, room_right);
        EXPECT_GT(title.left + title.width, room_right - 24 * scale) << "it should fill its room";
        EXPECT_LE(title.top + title.height, tb::DeviceHeight(scale));
        // A short one is whole, its ink centred on the bar.
        const tb::TitleText short_title = font->Render("kerrowind", scale);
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
        const tb::TitleText built_in = tb::BuiltInTitleText(scale);
        ASSERT_FALSE(built_in.empty());
        EXPECT_TRUE(built_in == font->Render(kWindowTitle, scale));
    }
    for (double scale : {1.25, 1.5, 3.0}) EXPECT_TRUE(tb::BuiltInTitleText(scale).empty()) << scale;
}

TEST(TitleBarTest, DrawsGnomesFrameInEitherStyleWithRoundCornersWithinItsRows) {
    const auto font = tb::OpenSystemTitleFont();
    // The edge, the shading's first and last rows, the border and the text, active and not.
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
    for (double scale : {1.0, 1.5, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << scale << (c.style == tb::Style::kDark ? " dark" : " light")
                                            << (c.active ? " active" : " inactive"));
            const int width = DeviceClientWidth(scale), height = tb::DeviceHeight(scale), stride = width + 3;
            constexpr std::uint32_t kUntouched = 0x123456;
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride) * (height + 1), kUntouched);
            const tb::TitleText title = font ? font->Render(kWindowTitle, scale) : tb::TitleText{};
            tb::Draw(pixels.data(), stride, scale, c.active, c.style, title);
            auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * stride + x]; };
            constexpr std::uint32_t kOpaque = 0xff000000;

            // Down a column clear of the title and the cross: the edge, the shading, the border.
            const int line = std::max(1, static_cast<int>(std::lround(scale)));
            const int x = static_cast<int>((tb::kCloseButton.x + 1) * scale);
            EXPECT_EQ(at(x, 0), c.edge | kOpaque);
            EXPECT_EQ(at(x, line), c.top | kOpaque);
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
            // The close cross's middle, in the text's colour.
            EXPECT_EQ(at(static_cast<int>((tb::kCloseCross.x + 4) * scale), static_cast<int>((tb::kCloseCross.y + 4) * scale)),
                      c.text | kOpaque);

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
