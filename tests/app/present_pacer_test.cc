// When pictures go to the display: timelines of passes and pumps, and the passes whose
// pictures were presented.
#include "app/present_pacer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kerrowind
