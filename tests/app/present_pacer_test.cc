// When pictures go to the display: timelines of passes and pumps, and the passes whose
// pictures were presented.
#include "app/present_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kerrowind {
namespace {

constexpr double kRefresh = 1000.0 / 60.0;

/// Passes starting every `every_ms` from `from_ms` up to (not including) `to_ms`.
std::vector<double> Passes(double from_ms, double to_ms, double every_ms) {
    std::vector<double> starts;
    for (double t = from_ms; t < to_ms; t += every_ms) starts.push_back(t);
    return starts;
}

/// Runs the passes on a fresh pacer; returns the start times of those presented.
std::vector<double> Presented(const std::vector<double>& starts) {
    PresentPacer pacer;
    std::vector<double> presented;
    for (double t : starts) {
        if (pacer.PassStarts(t)) {
            pacer.Presented(t);
            presented.push_back(t);
        }
    }
    return presented;
}

TEST(PresentPacerTest, QuickPassesPresentAtMostOncePerRefresh) {
    // 0.3 ms passes for a second: about 60 pictures, never two within a refresh.
    const std::vector<double> shown = Presented(Passes(0, 1000, 0.3));
    EXPECT_GE(shown.size(), 58u);
    EXPECT_LE(shown.size(), 60u);
    EXPECT_EQ(shown.front(), 0.0);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i] - shown[i - 1], kRefresh);
}

TEST(PresentPacerTest, PassesLongerThanARefreshPresentEveryPicture) {
    for (double every : {17.0, 20.0, 250.0}) {
        SCOPED_TRACE(every);
        const std::vector<double> starts = Passes(0, 1000, every);
        EXPECT_EQ(Presented(starts), starts);
    }
}

TEST(PresentPacerTest, PassesJustUnderARefreshSkipSomePictures) {
    // 15 ms passes are shorter than a refresh: every other picture waits and is replaced.
    const std::vector<double> shown = Presented(Passes(0, 300, 15));
    EXPECT_EQ(shown, (std::vector<double>{0, 30, 60, 90, 120, 150, 180, 210, 240, 270}));
}

TEST(PresentPacerTest, APassAfterInputSlowedThePaceShowsItsPictureAtOnce) {
    struct Case {
        const char* name;
        std::uint64_t before, after;
        bool presented;
    };
    const Case cases[] = {
        {"pace slowed", 1'000'000, 1'000'000'000, true},
        {"pace quickened", 1'000'000'000, 1'000'000, false},
        {"pace unchanged (a key)", 1'000'000, 1'000'000, false},
        {"from no delay to one", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentPacer pacer;
        // Quick passes, the last picture presented 1 ms before the pass in question.
        ASSERT_TRUE(pacer.PassStarts(0));
        pacer.Presented(0);
        for (double t = 0.3; t < 20; t += 0.3) {
            if (pacer.PassStarts(t)) pacer.Presented(t);
        }
        pacer.PassStarts(20);  // a quick pass, held back
        pacer.PumpEnded(c.before, c.after);
        EXPECT_EQ(pacer.PassStarts(20.3), c.presented);
    }
}

TEST(PresentPacerTest, WhereTheCompositorAsksItDecides) {
    PresentPacer pacer;
    EXPECT_TRUE(pacer.PassStarts(0, false));  // nothing known yet: the first picture goes
    EXPECT_FALSE(pacer.PassStarts(0.3, false));  // quick and not asked for
    EXPECT_TRUE(pacer.PassStarts(0.6, true));    // asked for
    EXPECT_TRUE(pacer.PassStarts(30.6, false));  // the pass before was long: it may be again
    pacer.SetRefreshMs(40);                      // a 25 Hz display: that pass was a quick one
    EXPECT_FALSE(pacer.PassStarts(60.6, false));
}

/// A run of quick passes (0.3 ms each), pass i showing frame i % 24, on a display known by its
/// clock: each pass waits as long as the pacer says before it shows its picture. The frame of
/// each picture that went, and when.
struct Shown {
    std::vector<int> frames;
    std::vector<double> at_ms;
};
Shown RunQuickPasses(PresentPacer& pacer, const std::vector<Picture>& pictures, int passes, double& t,
                     bool reduced_from_start = true) {
    Shown shown;
    pacer.SetReducedMotion(reduced_from_start);
    for (int i = 0; i < passes; ++i, t += 0.3) {
        const Picture& picture = pictures[static_cast<std::size_t>(i) % pictures.size()];
        t += pacer.MsToWait(picture, t);
        if (pacer.PictureGoesNow(picture, t)) {
            shown.frames.push_back(i % static_cast<int>(pictures.size()));
            shown.at_ms.push_back(t);
        }
    }
    return shown;
}

TEST(PresentPacerTest, UnderReducedMotionEveryNewPictureGoesOncePerRefresh) {
    const std::vector<Picture> pictures(24);
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "no preference");
        PresentPacer pacer;
        double t = 0;
        const Shown shown = RunQuickPasses(pacer, pictures, 200, t, reduced);
        int most_apart = 0;
        for (std::size_t i = 1; i < shown.frames.size(); ++i) {
            EXPECT_GE(shown.at_ms[i] - shown.at_ms[i - 1], kRefresh - 1e-9);
            most_apart = std::max(most_apart, (shown.frames[i] - shown.frames[i - 1] + 24) % 24);
        }
        if (reduced) {
            // Every pass's picture went, in turn, a refresh and a quarter apart.
            EXPECT_EQ(shown.frames.size(), 200u);
            EXPECT_EQ(most_apart, 1);
        } else {
            // The quick passes run on; the screen shows the newest, 55 or 56 passes on: frames
            // 7 or 8 apart.
            EXPECT_GE(most_apart, 7);
        }
    }
}

TEST(PresentPacerTest, UnderReducedMotionAStillPictureAndASlowPassNeverWait) {
    PresentPacer pacer;
    pacer.SetReducedMotion(true);
    Picture a, b;
    ASSERT_TRUE(pacer.PictureGoesNow(a, 0));
    // Stopped: the same picture pass after pass waits for nothing and is not sent again.
    EXPECT_EQ(pacer.MsToWait(a, 0.3), 0);
    EXPECT_FALSE(pacer.WaitsForDisplay(a));
    EXPECT_FALSE(pacer.PictureGoesNow(a, 0.3));
    // A step: the new picture waits out the refresh, then goes.
    EXPECT_NEAR(pacer.MsToWait(b, 0.6), kRefresh * 1.25 - 0.6, 1e-9);
    EXPECT_TRUE(pacer.WaitsForDisplay(b));
    // A pass slowed by the pointer to longer than a refresh waits for nothing.
    EXPECT_EQ(pacer.MsToWait(b, 40), 0);
    EXPECT_TRUE(pacer.PictureGoesNow(b, 40));
    // Where the compositor asks, a new picture it has not asked for still goes once waited for.
    EXPECT_TRUE(pacer.PictureGoesNow(a, 40.3, false));
}

TEST(PresentPacerTest, ReducedMotionSwitchedWhileRunningActsAtTheNextPass) {
    const std::vector<Picture> pictures(24);
    PresentPacer pacer;
    double t = 0;
    const Shown before = RunQuickPasses(pacer, pictures, 3000, t, false);
    const Shown during = RunQuickPasses(pacer, pictures, 48, t, true);
    const Shown after = RunQuickPasses(pacer, pictures, 3000, t, false);
    EXPECT_GT(before.frames.size(), 10u);
    EXPECT_LT(before.frames.size(), 100u);  // one picture per refresh, the rest left out
    EXPECT_EQ(during.frames.size(), 48u);   // every one
    EXPECT_LT(after.frames.size(), 100u);
}

}  // namespace
}  // namespace kerrowind
