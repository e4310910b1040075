// The viewer on sway while its keyboard and pointer go away and come back, as when a USB
// keyboard is plugged in again, a KVM switch flips or a Bluetooth keyboard reconnects: keys and
// a double-click must act again at once. Sway runs headless with no devices of its own; each
// wtype or kerrowind_virtual_pointer run plugs one in for a moment.
#include <gtest/gtest.h>

#include "sway_session.h"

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
        ASSERT_TRUE(viewer_.Start(sway_.AsUser({viewer}), "", sway_.ClientEnvironment()));
        ASSERT_TRUE(sway_.WaitForWindow("kerrowind")) << "the viewer's window did not appear on sway";
    }

    /// Plugs in a keyboard, types `key` once the viewer has had time to take the keyboard, and
    /// unplugs it.
    bool Type(const char* key) { return sway_.Run({"wtype", "-s", "300", "-k", key}); }

    /// Plugs in a pointer, moves it to the middle of the output (over the picture), clicks
    /// `clicks` times quickly, and unplugs it.
    bool Click(int clicks) {
        return sway_.Run({virtual_pointer_, std::to_string(e2e::SwaySession::kOutputWidth / 2),
                          std::to_string(e2e::SwaySession::kOutputHeight / 2),
                          std::to_string(e2e::SwaySession::kOutputWidth),
                          std::to_string(e2e::SwaySession::kOutputHeight), std::to_string(clicks)});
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

}  // namespace
