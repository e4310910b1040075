// The check every window layer's end-to-end tests make of a window that nobody can see: hidden
// from outside (minimised, covered, another workspace), the viewer rests; shown again, it runs
// on, and a run stopped before the hiding shows the same frame after it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "x_session.h"

namespace e2e {

/// How the test hides and shows the viewer, and stops its run; each waits until what it did can
/// be seen from outside, and adds a fatal failure when it cannot.
struct Hiding {
    std::function<void()> hide;
    std::function<void()> show;
    std::function<void()> stop;  // the operator's stop key (space)
};

/// The viewer `pid`, its picture read by `look`: a core kept busy while seen, at most 2 % of one
/// while hidden, the animation going on once shown, and a stopped run on the same picture.
inline void CheckRestsWhileHidden(pid_t pid, const Look& look, const Hiding& hiding) {
    const double seen = CpuShare(pid, 2000);
    EXPECT_GT(seen, 0.2) << "the busy count did not run while the window was seen";

    hiding.hide();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(WaitForRest(pid)) << "the viewer never came to rest while hidden";
    const double unseen = CpuShare(pid, 3000);
    EXPECT_LE(unseen, 0.02) << "the viewer kept " << unseen * 100 << " % of a core while hidden";
    hiding.show();
    if (::testing::Test::HasFatalFailure()) return;
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_TRUE(KeepsChanging(look)) << "the animation did not go on once the window showed again";
    // Told, not judged: a busy machine may take longer.
    std::printf("moving again %.0f ms after the window was shown; %.1f %% of a core seen, %.1f %% hidden\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shown).count(), seen * 100,
                unseen * 100);

    hiding.stop();
    if (::testing::Test::HasFatalFailure()) return;
    const auto stopped = WaitForStill(look);
    ASSERT_TRUE(stopped) << "the picture never came to rest after the stop key";
    const double stopped_seen = CpuShare(pid, 1000);
    EXPECT_GT(stopped_seen, 0.2) << "the busy count did not run while the window was seen with its run stopped";
    hiding.hide();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(WaitForRest(pid)) << "the viewer never came to rest while hidden and stopped";
    hiding.show();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(WaitForStill(look) == stopped) << "the stopped picture changed while the window was hidden";
}

}  // namespace e2e
