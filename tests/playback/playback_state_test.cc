// The per-pass rules, case by case, on the playback state alone.
#include "playback/playback_state.h"

#include <gtest/gtest.h>

namespace kerrowind {
namespace {

// Checks the playback rules with no window or timer, on plain state objects. Each table row
// supplies four values to load into a new state and the four expected after one ApplyPassRules
// call. Fields outside those four are loaded beforehand as well and must come through unchanged,
// so a rule that spills into them fails. Two further tests pin which fields SetStartValues writes
// and what a newly built state holds.
struct Run {
    int l, m, mm, n;
};

struct RuleCase {
    const char* name;
    Run before;
    Run after;
};

// Positions wrap modulo 24 even on jumps of two: 1 - 2 lands on 23, and 23 + 2 lands on 1.
const RuleCase kRuleCases[] = {
    {"running forward moves one ahead", {5, 0, 0, 1}, {6, 0, 0, 1}},
    {"running forward wraps 23 to 0", {23, 0, 0, 1}, {0, 0, 0, 1}},
    {"running forward after + moves one ahead", {5, 0, 1, 1}, {6, 0, 1, 1}},
    {"running backward moves one back", {5, 1, 0, 1}, {4, 1, 0, 1}},
    {"running backward wraps 0 to 23", {0, 1, 0, 1}, {23, 1, 0, 1}},
    {"stopped stays", {5, 0, 0, 0}, {5, 0, 0, 0}},
    {"run backward from stopped jumps two back", {5, 0, 0, -1}, {3, 1, 0, 1}},
    {"run backward clears the forward flag", {1, 0, 1, -1}, {23, 1, 0, 1}},
    {"run forward while running backward jumps two ahead", {5, 1, 0, 3}, {7, 0, 1, 1}},
    {"run forward wraps", {23, 0, 0, 3}, {1, 0, 1, 1}},
    {"run forward again still jumps two", {10, 0, 1, 3}, {12, 0, 1, 1}},
    {"stop back with forward flag stops on the frame", {10, 0, 1, -2}, {10, 0, 0, 0}},
    {"stop back with backward flag stops on the frame", {10, 1, 0, -2}, {10, 0, 0, 0}},
    {"stop back with no flag steps back", {10, 0, 0, -2}, {9, 0, 0, 0}},
    {"step back from 0 shows 23", {0, 0, 0, -2}, {23, 0, 0, 0}},
    {"stop ahead with forward flag stops on the frame", {10, 0, 1, 2}, {10, 0, 0, 0}},
    {"stop ahead with backward flag stops on the frame", {10, 1, 0, 2}, {10, 0, 0, 0}},
    {"stop ahead with no flag steps ahead", {10, 0, 0, 2}, {11, 0, 0, 0}},
    {"step ahead from 23 shows 0", {23, 0, 0, 2}, {0, 0, 0, 0}},
};

TEST(PlaybackRulesTest, OnePassFromEachSituation) {
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.name);
        // A new state for each row keeps rows independent of their order.
        PlaybackState s;
        s.l = c.before.l, s.m = c.before.m, s.mm = c.before.mm, s.n = c.before.n;
        s.k = 1234;
        // Mostly nonzero, so a rule that reset these fields would show up below.
        s.nm = 1, s.yyy = 7.5f, s.m1 = 1, s.mm1 = 0, s.n1 = -1;
        ApplyPassRules(s);
        EXPECT_EQ(s.l, c.after.l);
        EXPECT_EQ(s.m, c.after.m);
        EXPECT_EQ(s.mm, c.after.mm);
        EXPECT_EQ(s.n, c.after.n);
        // The rules touch nothing but the position, the run flags and the command.
        EXPECT_EQ(s.k, DelayCount{1234});
        EXPECT_EQ(s.nm, 1);
        EXPECT_EQ(s.yyy, 7.5f);
        EXPECT_EQ(s.m1, 1);
        EXPECT_EQ(s.mm1, 0);
        EXPECT_EQ(s.n1, -1);
    }
}

TEST(PlaybackRulesTest, StartValuesSetOnlyTheCommandAndTheDelay) {
    PlaybackState s;
    // The delay starts as a float, so the check for an integer below proves that the held type was
    // replaced too.
    s.n = -2, s.k = 3.5f, s.nm = 1, s.yyy = 9.0f, s.n1 = 3;
    SetStartValues(s);
    EXPECT_EQ(s.n, 1);
    // Asserted rather than expected, because std::get throws when the variant holds another type.
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(s.k));
    EXPECT_EQ(std::get<std::int32_t>(s.k), 1000000);
    EXPECT_EQ(s.nm, 1);
    EXPECT_EQ(s.yyy, 9.0f);
    EXPECT_EQ(s.n1, 3);
}

TEST(PlaybackRulesTest, NeverAssignedFieldsCountAsZero) {
    PlaybackState s;
    EXPECT_EQ(s.l, 0);
    EXPECT_EQ(s.k, DelayCount{0});
    EXPECT_EQ(s.n, 0);
    EXPECT_EQ(s.yyy, 0.0f);
}

}  // namespace
}  // namespace kerrowind
