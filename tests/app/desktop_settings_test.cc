// KDE's animation speed as kdeglobals sets it: what the file says, and what says nothing; and
// motion counted as reduced while the desktop has not said yet.
#include "app/desktop/desktop_settings.h"

#include <gtest/gtest.h>

#include <optional>

namespace kerrowind::desktop_settings {
namespace {

// Each row hands a whole file's text to KdeAnimationFactor, so no file on disk is read. The near
// misses mostly carry the value 0: a parser that matched only the start of a group, key or number
// would return 0.0 for them and fail here.
TEST(KdeAnimationFactorTest, ReadsTheKdeGroupsSpeedAndNothingElse) {
    struct Case {
        const char* name;
        const char* file;
        // Empty means the file says nothing usable, which differs from 0.0, a factor the file
        // really sets.
        std::optional<double> factor;
    };
    const Case cases[] = {
        {"instant", "[General]\nColorScheme=BreezeDark\n\n[KDE]\nAnimationDurationFactor=0\n", 0.0},
        {"slower", "[KDE]\nAnimationDurationFactor=2.5\n", 2.5},
        {"spaces and a CR", "[KDE]\r\n  AnimationDurationFactor = 0.25 \r\n", 0.25},
        {"a KConfig mark on the key and group", "[KDE][$i]\nAnimationDurationFactor[$i]=0\n", 0.0},
        {"the last entry counts", "[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=1\n", 1.0},
        {"another group's key", "[KDE Action Restrictions]\nAnimationDurationFactor=0\n", std::nullopt},
        {"the key before any group", "AnimationDurationFactor=0\n[KDE]\n", std::nullopt},
        {"a longer key", "[KDE]\nAnimationDurationFactorX=0\n", std::nullopt},
        {"a commented line", "[KDE]\n#AnimationDurationFactor=0\n", std::nullopt},
        {"not a number", "[KDE]\nAnimationDurationFactor=none\n", std::nullopt},
        {"a number and more", "[KDE]\nAnimationDurationFactor=0x\n", std::nullopt},
        {"negative", "[KDE]\nAnimationDurationFactor=-1\n", std::nullopt},
        {"not finite", "[KDE]\nAnimationDurationFactor=inf\n", std::nullopt},
        {"no value", "[KDE]\nAnimationDurationFactor=\n", std::nullopt},
        {"an unclosed group", "[KDE\nAnimationDurationFactor=0\n", std::nullopt},
        {"no newline at the end", "[KDE]\nAnimationDurationFactor=0", 0.0},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact equality is fine without a tolerance, since 0, 0.25, 1 and 2.5 are all exact in
        // binary.
        EXPECT_EQ(KdeAnimationFactor(c.file), c.factor);
    }
}

TEST(SaidTest, MotionIsReducedUntilEverySourceAskedHasSaidOrForAMomentAtMost) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        // The first two tell whether a source has answered, the third what the answer was; an
        // answer of false counts only once it has been said or the wait is over.
        bool bus_said, kde_said, gnome_reduces;
        milliseconds since_asked;
        bool reduced;
    };
    // The wait ends at kUnsaidWait itself: with the bus still silent at exactly that age, motion
    // is no longer reduced, unless gnome_reduces is set, which outlasts the wait.
    const Case cases[] = {
        {"nothing said yet", false, false, false, milliseconds{0}, true},
        {"the bus said, kdeglobals not yet", true, false, false, milliseconds{10}, true},
        {"both said, nothing asked for", true, true, false, milliseconds{10}, false},
        {"both said, GNOME's animations off", true, true, true, milliseconds{10}, true},
        {"a source that never answers, a moment on", false, true, false, Said::kUnsaidWait, false},
        {"a source that never answers, GNOME's animations off", false, true, true, Said::kUnsaidWait, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so no flag carries over from the row before.
        Said said;
        // A fixed time instead of the real clock: the age passed below is then exactly
        // since_asked, and the test never sleeps.
        said.asked = std::chrono::steady_clock::time_point{} + std::chrono::hours{1};
        said.bus_said.store(c.bus_said);
        said.kde_said.store(c.kde_said);
        said.gnome_reduces.store(c.gnome_reduces);
        EXPECT_EQ(said.ReducedMotion(said.asked + c.since_asked), c.reduced);
    }
}

}  // namespace
}  // namespace kerrowind::desktop_settings
