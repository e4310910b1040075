// The viewer on sway while its keyboard and pointer go away and come back, as when a USB
// keyboard is plugged in again, a KVM switch flips or a Bluetooth keyboard reconnects: keys and
// a double-click must act again at once. Sway runs headless with no devices of its own; each
// wtype or kerrowind_virtual_pointer run plugs one in for a moment.
#include <gtest/gtest.h>

#include <optional>

#include "sway_session.h"
#include "unseen_check.h"

namespace {

class SwayViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(sway_.Start(&err)) << err;
        // The viewer with its Wayland module beside it, and the pointer, where sway's user can
        // run them.
        const std::string viewer = sway_.Copy(KERROWIND_EXECUTABLE);
        const std::string executable(KERROWIND_EXECUTABLE);
        sway_.Copy(executable.substr(0, executable.rfind('/') + 1) + "kerrowind-wayland.so");
        virtual_pointer_ = sway_.Copy(KERROWIND_VIRTUAL_POINTER);
        ASSERT_TRUE(viewer_.Start(sway_.AsUser(e2e::Program(viewer)), "", sway_.ClientEnvironment()));
        ASSERT_TRUE(sway_.WaitForWindow()) << "the viewer's window did not appear on sway";
    }

    /// Plugs in a keyboard, types `key` once the viewer has had time to take the keyboard, and
    /// unplugs it.
    bool Type(const char* key) { return sway_.Run({"wtype", "-s", "300", "-k", key}); }

    /// Plugs in a pointer, moves it to the middle of the output (over the picture), clicks
    /// `clicks` times quickly, and unplugs it.
    bool Click(int clicks) {
        std::vector<std::string> argv = e2e::Program(virtual_pointer_);
        for (int value : {e2e::SwaySession::kOutputWidth / 2, e2e::SwaySession::kOutputHeight / 2,
                          e2e::SwaySession::kOutputWidth, e2e::SwaySession::kOutputHeight, clicks}) {
            argv.push_back(std::to_string(value));
        }
        return sway_.Run(argv);
    }

    bool EndsCleanly() { return e2e::EndsCleanly(viewer_); }

    e2e::SwaySession sway_;
    e2e::Process viewer_;
    std::string virtual_pointer_;
};

TEST_F(SwayViewerTest, KeysActAfterTheKeyboardComesBack) {
    ASSERT_TRUE(Type("space"));  // the first keyboard comes and goes
    e2e::SleepMs(300);
    ASSERT_TRUE(viewer_.running());
    ASSERT_TRUE(Type("Escape"));  // a keyboard again
    EXPECT_TRUE(EndsCleanly());
}

TEST_F(SwayViewerTest, ADoubleClickActsAfterThePointerComesBack) {
    ASSERT_TRUE(Click(1));  // the first pointer comes and goes: into scrub mode
    e2e::SleepMs(300);
    ASSERT_TRUE(viewer_.running());
    ASSERT_TRUE(Click(2));  // a pointer again
    EXPECT_TRUE(EndsCleanly());
}

TEST_F(SwayViewerTest, OnAnotherWorkspaceItRestsAndBackItRunsOn) {
    // Sway sends no frame callback for a window on a workspace it does not show.
    const auto client = e2e::FindClientArea(sway_.Screenshot(), e2e::SwaySession::kOutputWidth, 1);
    ASSERT_TRUE(client) << "the viewer's window does not show";
    const e2e::Look look = [&] { return sway_.Screenshot(client->x, client->y, 512, 384); };
    auto switch_to = [&](const char* workspace, bool shown) {
        ASSERT_TRUE(sway_.Command(std::string("workspace ") + workspace));
        for (int i = 0; i < 250 && sway_.Visible(KERROWIND_APP_ID) != shown; ++i) e2e::SleepMs(20);
        ASSERT_EQ(sway_.Visible(KERROWIND_APP_ID), shown) << "sway's tree never said the window was " << (shown ? "shown" : "hidden");
    };
    e2e::CheckRestsWhileHidden(viewer_.pid(), look,
                               {[&] { switch_to("2", false); }, [&] { switch_to("1", true); },
                                [&] { ASSERT_TRUE(Type("space")); }});
}

}  // namespace

namespace {

/// Sway with its output at a scale of 2, as on a dense screen, the viewer on it as a Wayland
/// client or, through sway's X server, as an X one. A pointer stays plugged in and moves in the
/// output's device pixels, half a pixel of the window's at a time.
class SwayDenseOutputTest : public ::testing::Test {
  protected:
    static constexpr int kScale = 2;
    static constexpr int kWidth = e2e::SwaySession::kOutputWidth * kScale;

    void Open(bool through_x) {
        std::string err;
        ASSERT_TRUE(sway_.Start(&err, kScale, through_x)) << err;
        const std::string viewer = sway_.Copy(KERROWIND_EXECUTABLE);
        const std::string executable(KERROWIND_EXECUTABLE);
        sway_.Copy(executable.substr(0, executable.rfind('/') + 1) + "kerrowind-wayland.so");
        std::vector<std::string> environment = sway_.ClientEnvironment();
        if (through_x) {
            const std::string display = sway_.XDisplay();
            ASSERT_FALSE(display.empty()) << "sway told no X display";
            environment = {"DISPLAY=" + display, "-WAYLAND_DISPLAY", environment.back()};
        }
        ASSERT_TRUE(viewer_.Start(sway_.AsUser(e2e::Program(viewer)), "", environment));
        ASSERT_TRUE(sway_.WaitForWindow()) << "the viewer's window did not appear on sway";
        ASSERT_TRUE(pointer_.Start(sway_, sway_.Copy(KERROWIND_VIRTUAL_POINTER)));
        for (int i = 0; i < 250 && !origin_; ++i) {
            origin_ = e2e::FindClientArea(sway_.Screenshot(), kWidth, kScale);
            if (!origin_) e2e::SleepMs(40);
        }
        ASSERT_TRUE(origin_) << "no window with the picture area's border showed on sway";
        // Off the window, so the pointer is not over the picture when it is looked at.
        ASSERT_TRUE(pointer_.MoveTo(8, 8));
        ASSERT_TRUE(e2e::KeepsChanging([this] { return Picture(); }));
        ASSERT_TRUE(sway_.Run({"wtype", "-s", "300", "-k", "space"}));
        ASSERT_TRUE(e2e::WaitForStill([this] { return Picture(); }));
    }

    /// The client area, in device pixels.
    e2e::Pixels Picture() const {
        const e2e::Pixels all = sway_.Screenshot();
        e2e::Pixels client;
        for (int y = 0; y < 384 * kScale && !all.empty(); ++y) {
            const auto row = all.begin() + static_cast<std::ptrdiff_t>(origin_->y + y) * kWidth + origin_->x;
            client.insert(client.end(), row, row + 512 * kScale);
        }
        return client;
    }
    int Frame() const {
        const e2e::Pixels client = Picture();
        return e2e::EnlargedClient{client, 512 * kScale, kScale}.Frame(frames_);
    }
    int FrameOnceStill() {
        e2e::WaitForStill([this] { return Picture(); });
        return Frame();
    }
    /// Moves the pointer to device pixel (x, y) from the client area's top-left.
    bool MoveTo(int x, int y) { return pointer_.MoveTo(origin_->x + x, origin_->y + y); }

    e2e::SwaySession sway_;
    e2e::Process viewer_;
    e2e::SwayPointer pointer_;
    std::optional<e2e::Point> origin_;
    e2e::FrameIdentifier frames_;
};

TEST_F(SwayDenseOutputTest, OnWaylandEveryPicturePixelIsABlockAndHalfPixelMovesUpStepBack) {
    Open(false);
    const e2e::Pixels client = Picture();
    EXPECT_EQ((e2e::EnlargedClient{client, 512 * kScale, kScale}.SplitBlocks()), 0);
    const int stopped = Frame();
    ASSERT_GE(stopped, 0) << "the picture is not a frame pixel-doubled";

    // A click at the picture's middle: scrub mode. Half a pixel down steps ahead, and each
    // half pixel up one frame back.
    ASSERT_TRUE(MoveTo(512, 384));
    ASSERT_TRUE(pointer_.Click());
    EXPECT_EQ(FrameOnceStill(), stopped);
    ASSERT_TRUE(MoveTo(512, 385));
    const int scrubbed = FrameOnceStill();
    EXPECT_EQ(scrubbed, (stopped + 1) % 24);
    for (int up = 1; up <= 8; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(MoveTo(512, 385 - up));
        EXPECT_EQ(FrameOnceStill(), (scrubbed - up + 48) % 24);
    }
    // Another click leaves scrub mode; a double-click quits.
    ASSERT_TRUE(pointer_.Click());
    ASSERT_TRUE(MoveTo(512, 340));
    EXPECT_EQ(FrameOnceStill(), (scrubbed - 8 + 48) % 24);
    ASSERT_TRUE(pointer_.DoubleClick());
    EXPECT_TRUE(e2e::EndsCleanly(viewer_));
}

TEST_F(SwayDenseOutputTest, ThroughItsXServerHalfPixelMovesUpNeverStepAhead) {
    // An X program at 100 %, which sway enlarges: the X server reports each pointer event, but in
    // whole pixels of its own, so half of the moves up arrive as no move at all.
    Open(true);
    const int stopped = Frame();
    ASSERT_GE(stopped, 0) << "the picture is not a frame pixel-doubled";
    ASSERT_TRUE(MoveTo(512, 384));
    ASSERT_TRUE(pointer_.Click());
    EXPECT_EQ(FrameOnceStill(), stopped);
    ASSERT_TRUE(MoveTo(512, 386));
    int frame = FrameOnceStill();
    EXPECT_EQ(frame, (stopped + 1) % 24);
    int back = 0;
    for (int up = 1; up <= 8; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(MoveTo(512, 386 - up));
        const int now = FrameOnceStill();
        const int step = e2e::Steps({frame, now}).front();
        EXPECT_TRUE(step == 0 || step == -1) << "a move up stepped " << step;
        back -= step;
        frame = now;
    }
    EXPECT_EQ(back, 4) << "every whole pixel up is one frame back";
    ASSERT_TRUE(pointer_.DoubleClick());
    EXPECT_TRUE(e2e::EndsCleanly(viewer_));
}

}  // namespace
