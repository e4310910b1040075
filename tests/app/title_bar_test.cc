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
        EXPECT_EQ(tb::DeviceHeight(scale) + DeviceClientHeight(scale), std::lround((384 + 20) * scale));
        EXPECT_NEAR(tb::DeviceHeight(scale), 20 * scale, 1.0);
    }
}

TEST(TitleBarTest, TheCloseButtonAnswersOnlyWithinItsEdges) {
    const struct {
        double x, y;
        bool over;
    } cases[] = {
        {494, 3, true},     {509.9, 16.9, true}, {502, 10, true},  // its corners and middle
        {493.9, 10, false}, {510, 10, false},                      // just left and right of it
        {502, 2.9, false},  {502, 17, false},                      // just above and below it
        {100, 10, false},                                          // the title
    };
    for (const auto& c : cases) EXPECT_EQ(tb::OverCloseButton(c.x, c.y), c.over) << c.x << ", " << c.y;
}

TEST(TitleBarTest, TheWholeTitleFitsBesideTheCloseButtonAtEveryScale) {
    const auto font = tb::OpenSystemTitleFont();
    if (!font) GTEST_SKIP() << "fontconfig finds no sans-serif font here";
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const tb::TitleText title = font->Render(kWindowTitle, scale);
        ASSERT_FALSE(title.empty());
        EXPECT_LE(title.left + title.width, std::lround(tb::kCloseButton.x * scale));
        EXPECT_LE(title.top + title.height, tb::DeviceHeight(scale));
        // Letters run on to the title's last words ("ESC to Quit"), well right of its middle.
        int rightmost = -1;
        for (int y = 0; y < title.height; ++y) {
            for (int x = 0; x < title.width; ++x) {
                if (title.coverage[static_cast<std::size_t>(y * title.width + x)] > 128)
                    rightmost = std::max(rightmost, x);
            }
        }
        EXPECT_GT(rightmost, title.width * 3 / 4);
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

TEST(TitleBarTest, DrawsTheCaptionTheTitleAndARaisedCloseButtonWithinItsRows) {
    const auto font = tb::OpenSystemTitleFont();
    for (double scale : {1.0, 1.5, 2.0}) {
        for (bool active : {true, false}) {
            SCOPED_TRACE(testing::Message() << scale << (active ? " active" : " inactive"));
            const int width = DeviceClientWidth(scale), height = tb::DeviceHeight(scale), stride = width + 3;
            constexpr std::uint32_t kUntouched = 0x123456;
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride) * (height + 1), kUntouched);
            const tb::TitleText title = font ? font->Render(kWindowTitle, scale) : tb::TitleText{};
            tb::Draw(pixels.data(), stride, scale, active, title);
            auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * stride + x]; };

            // The caption's colour at its left end; nothing past the bar's width or below it.
            EXPECT_EQ(at(0, 0), active ? 0x0a246au : 0x808080u);
            for (int y = 0; y < height; ++y) EXPECT_EQ(at(width, y), kUntouched);
            for (int x = 0; x < width; ++x) EXPECT_EQ(at(x, height), kUntouched);

            // The close button: light top-left edge, dark bottom-right edge, the face, a black
            // cross through its middle.
            const int x0 = static_cast<int>(std::lround(tb::kCloseButton.x * scale));
            const int y0 = static_cast<int>(std::lround(tb::kCloseButton.y * scale));
            const int x1 = static_cast<int>(std::lround((tb::kCloseButton.x + tb::kCloseButton.width) * scale));
            const int y1 = static_cast<int>(std::lround((tb::kCloseButton.y + tb::kCloseButton.height) * scale));
            EXPECT_EQ(at(x0, y0), 0xffffffu);
            EXPECT_EQ(at(x1 - 1, y1 - 1), 0x404040u);
            EXPECT_EQ(at(x0 + static_cast<int>(2.5 * scale), y0 + static_cast<int>(2.5 * scale)), 0xd4d0c8u);
            EXPECT_EQ(at(static_cast<int>((tb::kCloseButton.x + 8) * scale),
                         static_cast<int>((tb::kCloseButton.y + 6.5) * scale)),
                      0x000000u);

            // The title's letters: their solid pixels in the caption's text colour.
            if (font) {
                int letters = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < x0; ++x) letters += at(x, y) == (active ? 0xffffffu : 0xd4d0c8u);
                }
                EXPECT_GT(letters, 40 * scale * scale);
            }
        }
    }
}

}  // namespace
}  // namespace kerrowind
