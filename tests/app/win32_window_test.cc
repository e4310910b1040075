// The Win32 layer's drawing, read back from a bitmap it paints into, and its window: what
// the pump does with posted messages, and that showing a picture handles none of them.
#include "app/win32/win32_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/picture_area.h"

namespace kerrowind {
namespace {

namespace pa = picture_area;

/// A picture whose every pixel differs, so any offset, flip or clipping error shows.
struct Pattern {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kFrameWidth * kFrameHeight);
    Picture picture{kFrameWidth, kFrameHeight, pixels};
    Pattern() {
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) pixels[y * kFrameWidth + x] = static_cast<std::uint32_t>(y << 10 | x);
    }
};

/// A client-sized 32-bit bitmap to paint into, read back as 0xRRGGBB.
class Canvas {
  public:
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = pa::kClientWidth;
        info.bmiHeader.biHeight = -pa::kClientHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
        // Anything left unpainted shows as a colour no painting uses.
        std::fill(bits_, bits_ + pa::kClientWidth * pa::kClientHeight, 0x00ABCDEFu);
    }
    ~Canvas() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    std::uint32_t Pixel(int x, int y) const {
        GdiFlush();
        return bits_[y * pa::kClientWidth + x] & 0xFFFFFFu;
    }

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

TEST(Win32DrawingTest, SunkenBorderAndOnlyBackgroundBeforeTheFirstPicture) {
    Canvas canvas;
    PaintClientArea(canvas.dc(), nullptr);
    struct Probe {
        const char* name;
        int x, y;
        std::uint32_t colour;
    };
    const Probe probes[] = {
        {"outer top", 100, 0, pa::kShadow},         {"outer left", 0, 200, pa::kShadow},
        {"outer top-left corner", 0, 0, pa::kShadow}, {"inner top", 100, 1, pa::kDarkShadow},
        {"inner left", 1, 200, pa::kDarkShadow},    {"inner corner", 1, 1, pa::kDarkShadow},
        {"outer right", 511, 200, pa::kHighlight},  {"outer top-right", 511, 0, pa::kHighlight},
        {"inner right", 510, 200, pa::kLight},      {"inner right top", 510, 1, pa::kLight},
        {"inside top-left", 2, 2, pa::kFace},       {"inside bottom row", 300, 383, pa::kFace},
        {"inside last column", 509, 100, pa::kFace},
        // The bottom border lies below the window: the last row is inside, not border.
        {"bottom-left still left border", 0, 383, pa::kShadow},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(canvas.Pixel(p.x, p.y), p.colour);
    }
}

TEST(Win32DrawingTest, PictureIsDrawnUnscaledAtTheInsideAndClipped) {
    Canvas canvas;
    const Pattern pattern;
    PaintClientArea(canvas.dc(), &pattern.picture);
    for (int y = 0; y < pa::kVisibleInsideHeight; ++y) {
        for (int x = 0; x < pa::kVisibleInsideWidth; ++x) {
            ASSERT_EQ(canvas.Pixel(x + 2, y + 2), pattern.pixels[y * kFrameWidth + x]) << x << "," << y;
        }
    }
    // The border is untouched: the picture's last four columns and two rows are not shown.
    EXPECT_EQ(canvas.Pixel(510, 100), pa::kLight);
    EXPECT_EQ(canvas.Pixel(511, 100), pa::kHighlight);
    EXPECT_EQ(canvas.Pixel(1, 100), pa::kDarkShadow);
    EXPECT_EQ(canvas.Pixel(100, 1), pa::kDarkShadow);
}

class Win32WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string err;
        window_ = Win32Window::Open(&err);
        ASSERT_NE(window_, nullptr) << err;
        // What showing the window left in the queue is none of these tests' business.
        PlaybackState state;
        window_->PumpEvents(state);
    }
    void Post(UINT message, WPARAM wparam, LPARAM lparam = 0) {
        ASSERT_TRUE(PostMessageA(window_->handle(), message, wparam, lparam));
    }

    std::unique_ptr<Win32Window> window_;
};

TEST_F(Win32WindowTest, FixedWindowWithTheTitleAndAClientOfOneFrame) {
    RECT client;
    ASSERT_TRUE(GetClientRect(window_->handle(), &client));
    EXPECT_EQ(client.right - client.left, 512);
    EXPECT_EQ(client.bottom - client.top, 384);
    const LONG style = GetWindowLongA(window_->handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    char title[128] = {};
    GetWindowTextA(window_->handle(), title, sizeof title);
    EXPECT_STREQ(title, kWindowTitle);
}

TEST_F(Win32WindowTest, ShowingAPictureLeavesPostedInputForThePump) {
    const Pattern pattern;
    PlaybackState state;
    state.n = 9;
    Post(WM_CHAR, '+');
    window_->SetCurrentPicture(pattern.picture);
    EXPECT_EQ(state.n, 9);
    EXPECT_TRUE(window_->PumpEvents(state));
    EXPECT_EQ(state.n, 3);
}

TEST_F(Win32WindowTest, EscapeEndsThePumpBeforeLaterMessages) {
    PlaybackState state;
    Post(WM_CHAR, '+');
    Post(WM_CHAR, 27);
    Post(WM_CHAR, '-');
    EXPECT_FALSE(window_->PumpEvents(state));
    EXPECT_EQ(state.n, 3);
}

TEST_F(Win32WindowTest, ADoubleClickEndsThePumpAfterItsClick) {
    PlaybackState state;
    Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    Post(WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    Post(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 100));
    Post(WM_CHAR, '-');
    EXPECT_FALSE(window_->PumpEvents(state));
    EXPECT_EQ(state.nm, 1);  // the click went first
    EXPECT_EQ(state.n, 0);
}

TEST_F(Win32WindowTest, ClosingTheWindowEndsThePumpAfterEarlierInput) {
    PlaybackState state;
    Post(WM_CHAR, '/');
    Post(WM_CLOSE, 0);
    EXPECT_FALSE(window_->PumpEvents(state));
    EXPECT_EQ(state.n, -2);
    EXPECT_TRUE(IsWindow(window_->handle()));  // closing asks; the program ends it
}

}  // namespace
}  // namespace kerrowind
