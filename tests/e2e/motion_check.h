// The check every window layer's end-to-end tests make of the motion a person sees: under
// reduced motion every picture that reaches the screen is the next frame (or the one before, for
// a backward run) and no field flashes past the general flash threshold; without it, the
// starting pace shows on screen as jumps of several frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "frame_watch.h"
#include "support/flash.h"
#include "x_session.h"

namespace e2e {

/// The patch FrameIdentifier tells frames by, in `window` of `x`, whose client area's top-left
/// is at `client` (the picture's inside starts 2 pixels in).
inline Pixels FramePatchAt(const XServer& x, Window window, Point client) {
    return x.Capture(window, client.x + 2 + FrameIdentifier::kX, client.y + 2 + FrameIdentifier::kY,
                     FrameIdentifier::kSize, FrameIdentifier::kSize);
}

/// Moves the pointer to the corner of the picture, where it sets the quickest pace (the pace is
/// the product of its position's coordinates): the passes are then far quicker than any display
/// on any machine, an emulated one's too, so the pictures jump wherever nothing holds them back.
inline bool SetQuickestPace(const XServer& x, Window window, Point client) {
    return x.Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(client.x + 3),
                      std::to_string(client.y + 3)});
}

/// Watches the picture `patch` shows until enough changes were judged (a few seconds; longer on
/// a machine too busy to look often, and without reduced motion until a jump shows), then judges
/// them as `reduced` says they should be. Where the setting was `switched` just before, the
/// change reaches the viewer through the desktop's own services, a moment later: the watch begins
/// once the pictures first move as they should (within 20 s), so the moment of the change itself
/// is not judged.
inline void ExpectMotion(const Look& patch, bool reduced, const std::string& what, bool switched = false) {
    static const FrameIdentifier frames;
    SCOPED_TRACE(what);
    if (switched) {
        const auto start = std::chrono::steady_clock::now();
        bool followed = false;
        for (int round = 0; round < 40 && !followed; ++round) {
            const Motion now = JudgeMotion(WatchSightings(patch, frames, 500), frames);
            followed = now.judged >= 5 && (reduced ? now.most_apart <= 1 : now.most_apart >= 2);
        }
        ASSERT_TRUE(followed) << "the pictures did not follow the changed setting";
        std::printf("%s: followed within %.0f ms\n", what.c_str(),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Every change is judged for a few seconds. Without reduced motion the watch goes on until
    // the pace's jumps show (for up to 40 s): through mutter's Xwayland a watch has at times seen
    // mostly the next frame or the one after, the larger jumps only now and then, where under
    // reduced motion no picture ever jumps.
    Motion all;
    for (int round = 0; round < 16 && (all.judged < 40 || (!reduced && all.most_apart < 2)); ++round) {
        const Motion more = JudgeMotion(WatchSightings(patch, frames, 2500), frames);
        all.judged += more.judged;
        all.most_apart = std::max(all.most_apart, more.most_apart);
        all.worst_flash = std::max(all.worst_flash, more.worst_flash);
        all.steps += (all.steps.empty() || more.steps.empty() ? "" : " | ") + more.steps;
    }
    std::printf("%s: %d changes judged, at most %d frames apart, worst field %.3f flashing\n", what.c_str(),
                all.judged, all.most_apart, all.worst_flash);
    ASSERT_GE(all.judged, 20) << "too few changes of the picture were seen: " << all.steps;
    if (reduced) {
        EXPECT_LE(all.most_apart, 1) << "successive pictures jumped: " << all.steps;
        EXPECT_LE(all.worst_flash, flash::kAllowedShare) << all.steps;
    } else {
        EXPECT_GE(all.most_apart, 2) << "the starting pace showed no jumps: " << all.steps;
    }
}

}  // namespace e2e
