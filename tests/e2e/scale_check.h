// The viewer on a compositor whose output has a scale, whole or fractional (KWin's, labwc's),
// nested in Xvfb: what it asked of the compositor, read on the wire, and what it shows and does
// at that scale, driven through the compositor's X window with xdotool.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frame_watch.h"
#include "unseen_check.h"
#include "wire_watch.h"
#include "x_session.h"

namespace e2e {

/// The viewer's window at `scale` in the compositor's `output` on `x`, its client area's
/// top-left at `origin` (device pixels), its protocol watched by `wire`.
struct ScaledViewer {
    const XServer& x;
    Window output;
    Point origin;
    double scale;
    const WireWatch& wire;
    Process& viewer;

    int width() const { return static_cast<int>(std::lround(512 * scale)); }
    int height() const { return static_cast<int>(std::lround(384 * scale)); }
    Pixels All() const { return x.Capture(output, origin.x, origin.y, width(), height()); }
    bool Do(const std::vector<std::string>& args) const { return x.Xdotool(args); }
    /// Moves the pointer to device pixel (x, y) from the client area's top-left.
    bool MoveTo(int at_x, int at_y) const {
        return Do({"mousemove", "--window", std::to_string(output), std::to_string(origin.x + at_x),
                   std::to_string(origin.y + at_y)});
    }
};

/// Starts the viewer with `environment` on `session`'s compositor (`name`), its protocol watched
/// by `wire`, and waits until its window shows there and plays; fills `origin` with its client
/// area's top-left.
template <class Session>
void OpenScaledViewer(Session& session, std::vector<std::string> environment, const char* name, WireWatch& wire,
                      Process& viewer, std::optional<Point>* origin) {
    std::string err;
    ASSERT_TRUE(wire.Between(&environment, &err)) << err;
    ASSERT_TRUE(viewer.Start(Program(KERROWIND_EXECUTABLE), "", environment));
    for (int i = 0; i < 300 && !*origin; ++i) {
        *origin = session.FindViewerWindow();
        if (!*origin) SleepMs(50);
    }
    ASSERT_TRUE(*origin) << "no window with the picture area's border appeared on " << name;
    session.Focus();
    ASSERT_TRUE(KeepsChanging([&] {
        return ScaledViewer{session.x(), session.output(), **origin, session.scale(), wire, viewer}.All();
    })) << "the animation never started";
}

/// Every picture buffer has the client area's size at the scale from the first on, shown through
/// a viewport at the window's size with no whole buffer scale; the picture is sharp at a whole
/// scale and smooth at a fractional one; keys step; scrub mode steps back as the pointer moves
/// up; a double-click quits. A compositor's X backend may turn the X pointer's moves into its own
/// in whole logical pixels and pass on some one-device-pixel moves as none, so here each move is
/// seen to step back or not at all (the one-device-pixel rule is tested on X, under wine and on
/// weston, where every device pixel reaches the viewer).
inline void CheckScaledViewer(const ScaledViewer& v) {
    const FrameIdentifier frames;
    auto frame = [&] { return ScaledClient{v.All(), v.width(), v.scale}.Frame(frames); };
    auto still = [&] {
        auto seen = WaitForStill([&] { return v.All(); });
        if (!seen) ADD_FAILURE() << "the picture never came to rest";
        return seen.value_or(Pixels{});
    };

    // The picture buffers are XRGB (format 1; the cursor's are ARGB, format 0).
    const std::vector<WireMessage> said = v.wire.Messages();
    int buffers = 0;
    for (const WireMessage& m : Named(said, "wl_shm_pool", "create_buffer")) {
        // (id, offset, width, height, stride, format)
        if (m.numbers.size() != 6 || m.numbers[5] != 1) continue;
        ++buffers;
        EXPECT_EQ(m.numbers[2], v.width());
        EXPECT_EQ(m.numbers[3], v.height());
    }
    EXPECT_EQ(buffers, 2) << "the buffers were made more than once";
    const std::vector<WireMessage> viewports = Named(said, "wp_viewporter", "get_viewport");
    ASSERT_EQ(viewports.size(), 1u) << "no viewport";
    const std::int64_t viewport = viewports[0].numbers[0], surface = viewports[0].numbers[1];
    const std::vector<WireMessage> destinations = Named(said, "wp_viewport", "set_destination");
    EXPECT_TRUE(std::any_of(destinations.begin(), destinations.end(), [&](const WireMessage& m) {
        return m.object == viewport && m.numbers == std::vector<std::int64_t>{512, 384};
    })) << "the viewport does not show the buffers at the window's size";
    const std::vector<WireMessage> buffer_scales = Named(said, "wl_surface", "set_buffer_scale");
    EXPECT_TRUE(std::none_of(buffer_scales.begin(), buffer_scales.end(),
                             [&](const WireMessage& m) { return m.object == surface; }))
        << "a whole buffer scale beside the viewport";

    // Stopped, then a step ahead and back before the stopped picture is read: labwc nested in X
    // at a scale at times leaves the picture before the stop's on its output, seconds on (its
    // picture committed and its frame callback answered), until it draws the next commit.
    ASSERT_TRUE(v.Do({"key", "space"}));
    still();
    ASSERT_TRUE(v.Do({"key", "asterisk"}));
    still();
    ASSERT_TRUE(v.Do({"key", "slash"}));
    const Pixels all = still();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(v.width() * v.height()));
    // Every picture pixel an exact block at a whole scale, smoothly resampled at a fractional one.
    EXPECT_EQ((ScaledClient{all, v.width(), v.scale}.Flaw()), "");
    const int stopped = frame();
    ASSERT_GE(stopped, 0) << "the picture is not a frame at the scale";

    // Keys act.
    ASSERT_TRUE(v.Do({"key", "asterisk"}));
    still();
    EXPECT_EQ(frame(), (stopped + 1) % 24);
    ASSERT_TRUE(v.Do({"key", "slash"}));
    still();
    EXPECT_EQ(frame(), stopped);

    // Scrub mode from a click at the picture's middle; its first move steps ahead, then moves
    // up step back.
    const int x = v.width() / 2, y = v.height() * 3 / 8;
    ASSERT_TRUE(v.MoveTo(x, y));
    ASSERT_TRUE(v.Do({"click", "1"}));
    still();
    EXPECT_EQ(frame(), stopped);
    ASSERT_TRUE(v.MoveTo(x, y + 4));
    still();
    const int scrubbed = frame();
    EXPECT_EQ(scrubbed, (stopped + 1) % 24);
    int previous = scrubbed, back = 0;
    for (int up = 1; up <= 6; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(v.MoveTo(x, y + 4 - 2 * up));
        still();
        const int now = frame();
        EXPECT_TRUE(now == previous || now == (previous + 23) % 24) << previous << " then " << now;
        back += now != previous;
        previous = now;
    }
    EXPECT_GE(back, 3);
    // A click leaves scrub mode, a double-click quits.
    ASSERT_TRUE(v.Do({"click", "1"}));
    SleepMs(600);  // past the double-click time
    ASSERT_TRUE(v.Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(EndsCleanly(v.viewer));
}

}  // namespace e2e
