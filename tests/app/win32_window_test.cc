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
    explicit Canvas(int width = pa::kClientWidth, int height = pa::kClientHeight) : width_(width) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
        // Anything left unpainted shows as a colour no painting uses.
        std::fill(bits_, bits_ + width * height, 0x00ABCDEFu);
    }
    ~Canvas() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    std::uint32_t Pixel(int x, int y) const {
        GdiFlush();
        return bits_[y * width_ + x] & 0xFFFFFFu;
    }

  private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

TEST(Win32DrawingTest, SunkenBorderAndOnlyBackgroundBeforeTheFirstPicture) {
    Canvas canvas;
    ClientPainter().PaintClientArea(canvas.dc(), nullptr);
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
    ClientPainter().PaintClientArea(canvas.dc(), &pattern.picture);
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

TEST(Win32DrawingTest, AtADenserScaleTheBorderAndThePictureAreDrawnAtIt) {
    const Pattern pattern;
    {
        SCOPED_TRACE("200 %: every picture pixel a 2 x 2 block");
        Canvas canvas(1024, 768);
        ClientPainter(2).PaintClientArea(canvas.dc(), &pattern.picture);
        EXPECT_EQ(canvas.Pixel(1, 100), pa::kShadow);
        EXPECT_EQ(canvas.Pixel(3, 100), pa::kDarkShadow);
        EXPECT_EQ(canvas.Pixel(1022, 100), pa::kHighlight);
        for (int y = 0; y < pa::kVisibleInsideHeight; y += 7) {
            for (int x = 0; x < pa::kVisibleInsideWidth; ++x) {
                const std::uint32_t want = pattern.pixels[y * kFrameWidth + x];
                for (int d = 0; d < 4; ++d) ASSERT_EQ(canvas.Pixel(4 + 2 * x + d % 2, 4 + 2 * y + d / 2), want) << x << "," << y;
            }
        }
    }
    {
        SCOPED_TRACE("150 %: the picture resampled, a picture pixel whole where a device pixel lies in it alone");
        Canvas canvas(768, 576);
        ClientPainter(1.5).PaintClientArea(canvas.dc(), &pattern.picture);
        EXPECT_EQ(canvas.Pixel(0, 100), pa::kShadow);
        EXPECT_EQ(canvas.Pixel(2, 100), pa::kDarkShadow);
        EXPECT_EQ(canvas.Pixel(767, 100), pa::kHighlight);
        // Device pixel 3 + 3k starts picture pixel 2k (window pixel 2 + 2k at 1.5) and lies in it.
        for (int k = 0; k < 190; k += 3) EXPECT_EQ(canvas.Pixel(3 + 3 * k, 3 + 3 * k), pattern.pixels[2 * k * kFrameWidth + 2 * k]);
        EXPECT_EQ(canvas.Pixel(99, 575), pattern.pixels[381 * kFrameWidth + 64]);  // the last row shown
        EXPECT_NE(canvas.Pixel(4, 4), canvas.Pixel(3, 3));  // the one between mixes two
    }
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

/// The finger the window's pointer messages are about, as the system's calls would tell it.
POINTER_INFO finger{};

BOOL WINAPI FingerType(UINT32 id, POINTER_INPUT_TYPE* type) {
    *type = PT_TOUCH;
    return id == finger.pointerId;
}

BOOL WINAPI FingerInfo(UINT32 id, POINTER_INFO* info) {
    *info = finger;
    return id == finger.pointerId;
}

TEST_F(Win32WindowTest, ADoubleTapEndsThePumpAfterItsClick) {
    window_->SetPointerCalls({FingerType, FingerInfo});
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(window_->handle(), &origin));
    finger.pointerId = 7;
    finger.ptPixelLocation = {origin.x + 100, origin.y + 100};
    finger.pointerFlags = POINTER_FLAG_INCONTACT;
    // Each message is read as it is handled, by the finger as it is then.
    auto post = [&](UINT message, DWORD time) {
        finger.dwTime = time;
        const LRESULT answer = SendMessageA(window_->handle(), message, MAKEWPARAM(7, 0), 0);
        EXPECT_EQ(answer, 0);
    };
    PlaybackState state;
    post(WM_POINTERDOWN, 1000);
    post(WM_POINTERUP, 1050);
    EXPECT_TRUE(window_->PumpEvents(state));
    EXPECT_EQ(state.nm, 1);  // a tap: the click into scrub mode
    post(WM_POINTERDOWN, 1200);
    post(WM_POINTERUP, 1250);
    EXPECT_FALSE(window_->PumpEvents(state));
}

TEST_F(Win32WindowTest, ClosingTheWindowEndsThePumpAfterEarlierInput) {
    PlaybackState state;
    Post(WM_CHAR, '/');
    Post(WM_CLOSE, 0);
    EXPECT_FALSE(window_->PumpEvents(state));
    EXPECT_EQ(state.n, -2);
    EXPECT_TRUE(IsWindow(window_->handle()));  // closing asks; the program ends it
}

TEST_F(Win32WindowTest, ADpiChangeTakesTheSuggestedRectangleAndDrawsAndReadsThePointerAtTheNewScale) {
    // The window moved to a monitor at 150 %: Windows suggests its rectangle there.
    RECT before;
    ASSERT_TRUE(GetWindowRect(window_->handle(), &before));
    RECT suggested{0, 0, 768, 576};
    AdjustWindowRectEx(&suggested, GetWindowLongA(window_->handle(), GWL_STYLE), FALSE, 0);
    OffsetRect(&suggested, before.left + 10 - suggested.left, before.top + 10 - suggested.top);
    SendMessageA(window_->handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now, client;
    ASSERT_TRUE(GetWindowRect(window_->handle(), &now));
    EXPECT_TRUE(EqualRect(&now, &suggested));
    ASSERT_TRUE(GetClientRect(window_->handle(), &client));
    EXPECT_EQ(client.right, 768);
    EXPECT_EQ(client.bottom, 576);
    EXPECT_EQ(window_->scale(), 1.5);

    // The picture follows: read back from the window, a picture pixel lying alone under a
    // device pixel shows as it is.
    const Pattern pattern;
    window_->SetCurrentPicture(pattern.picture);
    Canvas canvas(768, 576);
    HDC window_dc = GetDC(window_->handle());
    BitBlt(canvas.dc(), 0, 0, 768, 576, window_dc, 0, 0, SRCCOPY);
    ReleaseDC(window_->handle(), window_dc);
    EXPECT_EQ(canvas.Pixel(0, 100), pa::kShadow);
    EXPECT_EQ(canvas.Pixel(3 + 3 * 50, 3 + 3 * 40), pattern.pixels[80 * kFrameWidth + 100]);

    // Pointer positions come in device pixels and are scaled back: client (303, 153) is
    // window pixel (202, 102), picture units (200 * 512 / 508, 100 * 384 / 764). The system may
    // say where its own pointer is once the window has moved under it (wine 10 does): that is
    // taken first, so the move here is the last one said.
    PlaybackState state;
    EXPECT_TRUE(window_->PumpEvents(state));
    Post(WM_MOUSEMOVE, 0, MAKELPARAM(303, 153));
    EXPECT_TRUE(window_->PumpEvents(state));
    const PointerMove units = pa::ToPictureUnits(202, 102);
    ASSERT_TRUE(std::holds_alternative<float>(state.k));
    EXPECT_EQ(std::get<float>(state.k), units.x * 50.0f * units.y);
}

}  // namespace
}  // namespace kerrowind
