// The SDL window layer without an X server: SDL's dummy video driver keeps the window's
// surface in memory, so geometry, border, picture placement and the translation of injected
// SDL events can be read back directly.
#include "app/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/picture_area.h"

namespace kerrowind {
namespace {

/// Frames whose every pixel is different, so any offset or clipping error shows.
FrameSet Patterns() {
    FrameSet frames;
    // The three numbers take separate bits: x fills bits 0 to 8, y bits 9 to 17, and f starts at
    // bit 20. Frame 5 at x 2, y 1 gives 0x500202. Pixel() reads back 24 bits, which hold the whole
    // value for frames 0 to 15 only, so a test comparing against it needs one of those.
    for (int f = 0; f < kFrameCount; ++f)
        for (int y = 0; y < 384; ++y)
            for (int x = 0; x < 512; ++x)
                frames.pictures()[f].pixels[y * 512 + x] = static_cast<std::uint32_t>(f << 20 | y << 9 | x);
    return frames;
}

// Every test gets its own SDL session and window. The Push helpers queue events, PumpEvents turns
// them into changes of a PlaybackState, and Pixel reads what was drawn.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL picks its video driver during SDL_Init, so the hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        std::string err;
        window_ = SdlWindow::Open(&err);
        ASSERT_NE(window_, nullptr) << err;
        // Opening a window queues events of its own; dropping them leaves each pump with just what
        // the test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // Left to the fixture's destructor, the window would be destroyed after SDL had already
        // shut down.
        window_.reset();
        SDL_Quit();
    }

    /// The window's pixel at client (x, y), as 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const {
        // Asked for on each call, because SDL may replace a window's surface. There is no bounds
        // check: x must be 0 to 511 and y 0 to 383.
        SDL_Surface* s = SDL_GetWindowSurface(window_->sdl_window());
        std::uint32_t raw;
        // The pitch is in bytes and a pixel is taken to be 4 bytes wide. SDL_GetRGB then undoes
        // the surface's own channel order.
        std::memcpy(&raw, static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        std::uint8_t r, g, b;
        SDL_GetRGB(raw, s->format, &r, &g, &b);
        return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    }

    // SDL copies the event into its queue, so the local may go. A failed assertion here leaves
    // this helper, not the test that called it.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void PushText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts zeroed and the copy stops one byte short, so the text stays terminated
        // even when it is cut.
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        Push(e);
    }
    void PushKey(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        Push(e);
    }
    // `buttons` is a mask of held buttons such as SDL_BUTTON_LMASK, whereas PushButton takes a
    // single button's number.
    void PushMove(int x, int y, std::uint32_t buttons = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x, e.motion.y = y, e.motion.state = buttons;
        Push(e);
    }
    // `clicks` is SDL's count of presses in a row: 2 marks the second press of a double-click.
    void PushButton(std::uint32_t type, int x, int y, int clicks, int button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = static_cast<std::uint8_t>(button);
        e.button.x = x, e.button.y = y, e.button.clicks = static_cast<std::uint8_t>(clicks);
        Push(e);
    }
    void PushClick(int x, int y, int clicks = 1) {
        PushButton(SDL_MOUSEBUTTONDOWN, x, y, clicks);
        PushButton(SDL_MOUSEBUTTONUP, x, y, clicks);
    }

    std::unique_ptr<SdlWindow> window_;
};

using picture_area::kDarkShadow, picture_area::kFace, picture_area::kHighlight,
    picture_area::kLight, picture_area::kShadow;

TEST_F(WindowTest, FixedSizeWindowWithTheUsageTitle) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->sdl_window(), &w, &h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 384);
    EXPECT_EQ(SDL_GetWindowFlags(window_->sdl_window()) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()),
                 "HovartiVVA KerrowindVersion     Use: SpaceBar + - / * mouse , .    ESC to Quit");
}

TEST_F(WindowTest, SunkenBorderAndOnlyBackgroundBeforeTheFirstPicture) {
    EXPECT_EQ(window_->current_picture(), nullptr);
    struct Probe {
        const char* name;
        int x, y;
        std::uint32_t colour;
    };
    // The corner probes settle which edge wins where two meet: (511, 0) belongs to the right edge,
    // not to the top one.
    const Probe probes[] = {
        {"outer top", 100, 0, kShadow},         {"outer left", 0, 200, kShadow},
        {"outer top-left corner", 0, 0, kShadow}, {"inner top", 100, 1, kDarkShadow},
        {"inner left", 1, 200, kDarkShadow},    {"inner corner", 1, 1, kDarkShadow},
        {"outer right", 511, 200, kHighlight},  {"outer top-right", 511, 0, kHighlight},
        {"inner right", 510, 200, kLight},      {"inner right top", 510, 1, kLight},
        {"inside top-left", 2, 2, kFace},       {"inside bottom row", 300, 383, kFace},
        {"inside last column", 509, 100, kFace},
        // The bottom border lies below the window: the last row is inside, not border.
        {"bottom-left still left border", 0, 383, kShadow},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Pixel(p.x, p.y), p.colour);
    }
}

TEST_F(WindowTest, PictureIsDrawnUnscaledAtTheInsideAndClipped) {
    const FrameSet frames = Patterns();
    const Picture& picture = frames.pictures()[5];
    window_->SetCurrentPicture(picture);
    // The window returns the address it was given, not that of a copy, so `frames` must outlive
    // its use here.
    EXPECT_EQ(window_->current_picture(), &picture);
    // 508 by 382 is what remains of 512 by 384 after two border pixels at the left, top and right.
    // Window pixel (509, 383) therefore shows picture pixel (507, 381).
    for (int y = 0; y < 382; ++y) {
        for (int x = 0; x < 508; ++x) {
            ASSERT_EQ(Pixel(x + 2, y + 2), picture.pixels[y * 512 + x]) << x << "," << y;
        }
    }
    // The border is untouched: the picture's last four columns and two rows are not shown.
    EXPECT_EQ(Pixel(510, 100), kLight);
    EXPECT_EQ(Pixel(511, 100), kHighlight);
    EXPECT_EQ(Pixel(1, 100), kDarkShadow);
    EXPECT_EQ(Pixel(100, 1), kDarkShadow);
}

TEST_F(WindowTest, TextAndKeypadCharactersBecomeCommands) {
    struct Case {
        const char* text;
        int n;
    };
    // Keypad keys reach SDL as the same typed text as the main keys.
    const Case cases[] = {{"-", -1}, {"+", 3}, {",", 3}, {"/", -2}, {"*", 2},
                          {" ", 2},  {".", 2}, {"a", 9}, {"\xC3\xB7", 9}, {"-*", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlaybackState state;
        // 9 is no command, so a case that still finds 9 proves the text was ignored. "-*" arrives
        // as one event and ends at 2: both characters are applied in order and the last one
        // stands.
        state.n = 9;
        PushText(c.text);
        EXPECT_TRUE(window_->PumpEvents(state));
        EXPECT_EQ(state.n, c.n);
    }
}

TEST_F(WindowTest, EscapeEndsThePumpBeforeLaterEvents) {
    PlaybackState state;
    PushText("+");
    PushKey(SDLK_ESCAPE);
    PushText("-");
    EXPECT_FALSE(window_->PumpEvents(state));
    // The "+" before Escape took effect; had the "-" after it been handled too, n would be -1.
    EXPECT_EQ(state.n, 3);
}

TEST_F(WindowTest, CloseButtonEndsTheProgram) {
    PlaybackState state;
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    EXPECT_FALSE(window_->PumpEvents(state));
}

TEST_F(WindowTest, PointerMovesOverTheInsideOrWhileDragging) {
    struct Case {
        const char* name;
        int x, y;
        std::uint32_t buttons;
        bool delivered;
        float k;
    };
    // The expected k is 50 times the pointer's X and Y in picture units. Client (256, 80) gives
    // 254 * 512 / 508 = 256 across and 78 * 192 / 382 = 39.204 down. Left of or above the inside a
    // coordinate turns negative, and one negative factor makes k negative.
    const Case cases[] = {
        {"inside", 256, 80, 0, true, 256.0f * 50.0f * 39.204188f},
        {"top-left of inside", 2, 2, 0, true, 0.0f},
        {"left border", 1, 80, 0, false, 0},
        {"right border", 511, 80, 0, false, 0},
        {"top border", 200, 0, 0, false, 0},
        {"border while dragging", 0, 80, SDL_BUTTON_LMASK, true, -2.015748f * 50.0f * 39.204188f},
        {"far outside while dragging", -300, -500, SDL_BUTTON_LMASK, true,
         -304.37795f * 50.0f * -252.31414f},
        {"below the window while dragging", 600, 1200, SDL_BUTTON_RMASK, true,
         602.70866f * 50.0f * 602.13613f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackState state;
        state.k = 42;
        PushMove(c.x, c.y, c.buttons);
        EXPECT_TRUE(window_->PumpEvents(state));
        if (c.delivered) {
            ASSERT_TRUE(std::holds_alternative<float>(state.k));
            // The margin grows with k, which reaches millions here; the fixed 1e-3 serves the case
            // where k is 0.
            EXPECT_NEAR(std::get<float>(state.k), c.k, std::abs(c.k) * 1e-5 + 1e-3);
        } else {
            // Variants are equal only if they hold the same type, so this also shows that k is
            // still a whole number.
            EXPECT_EQ(state.k, DelayCount{42});
        }
    }
}

TEST_F(WindowTest, ClicksAndDoubleClicks) {
    PlaybackState state;
    PushClick(100, 100);
    EXPECT_TRUE(window_->PumpEvents(state));
    EXPECT_EQ(state.nm, 1);

    // The state carries over from the first click, so scrub mode is already on here.
    PushClick(1, 100);  // on the border: no click
    PushButton(SDL_MOUSEBUTTONDOWN, 100, 100, 1, SDL_BUTTON_RIGHT);
    PushButton(SDL_MOUSEBUTTONUP, 100, 100, 1, SDL_BUTTON_RIGHT);
    EXPECT_TRUE(window_->PumpEvents(state));
    EXPECT_EQ(state.nm, 1);

    // A double-click: the first press and release click, the second press quits at once.
    PushClick(100, 100, 1);
    PushButton(SDL_MOUSEBUTTONDOWN, 100, 100, 2);
    PushText("-");
    EXPECT_FALSE(window_->PumpEvents(state));
    // The first click of the pair switched scrub mode off again before the second press ended the
    // pump. n is still 0 because the "-" queued behind that press was not applied.
    EXPECT_EQ(state.nm, 0);
    EXPECT_EQ(state.n, 0);
}

}  // namespace
}  // namespace kerrowind
