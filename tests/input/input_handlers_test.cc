// The key and pointer handlers, as tables of cases on the playback state alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "input/keyboard.h"
#include "input/pointer.h"

namespace kerrowind {
namespace {

TEST(KeyboardTest, CharactersWriteTheirCommand) {
    struct Case {
        int code;
        // Because 7 is not a command, a row expecting 7 proves that the handler did not write n at
        // all, which a start value such as 2 could not show.
        int n_after;  // n starts at 7, a value no key writes
    };
    const Case cases[] = {
        {'-', -1}, {'+', 3}, {',', 3}, {'/', -2}, {'*', 2}, {' ', 2}, {'.', 2},
        // Everything else leaves n alone: letters, digits, other signs, controls, Latin-1.
        {'a', 7},  {'A', 7}, {'0', 7}, {'9', 7},  {'=', 7}, {'_', 7}, {'\r', 7},
        {'\t', 7}, {0, 7},   {127, 7}, {0xB7, 7}, {0xF7, 7}, {0xD7, 7}, {255, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PlaybackState s;
        s.n = 7;
        s.k = 55;
        EXPECT_EQ(OnKeyCharacter(s, c.code), Outcome::kContinue);
        EXPECT_EQ(s.n, c.n_after);
        // DelayCount is a variant, so equality covers the type held as well as the number: a real
        // 55.0 would fail here.
        EXPECT_EQ(s.k, DelayCount{55});
        EXPECT_EQ(s.l, 0);
    }
}

TEST(KeyboardTest, EscapeQuitsAndWritesNothing) {
    PlaybackState s;
    // n starts at a running value, so a handler that cleared or replaced the command on its way to
    // quitting would be noticed.
    s.n = 1;
    EXPECT_EQ(OnKeyCharacter(s, kEscapeCode), Outcome::kQuit);
    EXPECT_EQ(s.n, 1);
}

TEST(PointerTest, NormalModeMoveSetsThePaceAsARealProduct) {
    struct Case {
        const char* name;
        float x, y;
        float k;
    };
    // The expected pace is x * y * 50, kept as a real. For the starting-pace row, 256 * 78 =
    // 19968, and times 50 that is 998400. Coordinates outside the area are not clamped: one
    // negative factor gives a negative pace, while two give a positive one, as in -10 * -10 * 50 =
    // 5000.
    const Case cases[] = {
        {"top-left corner", 0.0f, 0.0f, 0.0f},
        {"top row", 300.0f, 0.0f, 0.0f},
        {"left column", 0.0f, 150.0f, 0.0f},
        {"near the starting pace", 256.0f, 78.0f, 998400.0f},
        {"bottom-right visible corner", 511.0f, 191.5f, 4892825.0f},
        {"dragged above the area", 100.0f, -3.0f, -15000.0f},
        {"dragged left and above", -10.0f, -10.0f, 5000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackState s;
        s.n = 1;
        OnPointerMove(s, c.x, c.y);
        // The type is asserted first because std::get throws when the variant holds the
        // whole-number alternative.
        ASSERT_TRUE(std::holds_alternative<float>(s.k));
        EXPECT_FLOAT_EQ(std::get<float>(s.k), c.k);
        EXPECT_EQ(s.n, 1);
        EXPECT_EQ(s.yyy, 0.0f);
    }
}

TEST(PointerTest, ScrubModeMoveStepsTowardsThePointer) {
    struct Case {
        const char* name;
        float yyy_before;
        float y;
        int n_after;
    };
    // The new Y is compared with the one stored in yyy: equal or greater writes 2, smaller writes
    // -2. Moving from 20 to 19.5 therefore steps back, with no minimum distance.
    const Case cases[] = {
        {"down steps forward", 10.0f, 20.0f, 2},
        {"level steps forward", 20.0f, 20.0f, 2},
        {"up steps back", 20.0f, 19.5f, -2},
        {"first move compares with 0", 0.0f, 0.0f, 2},
        {"above the area steps back", 0.0f, -4.0f, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackState s;
        s.nm = 1;
        s.n = 1;
        s.yyy = c.yyy_before;
        // Starting from a real makes the check below show that scrubbing replaces both the value
        // and its type, giving a whole 10000.
        s.k = 2.5f;
        OnPointerMove(s, 123.0f, c.y);
        EXPECT_EQ(s.k, DelayCount{std::int32_t{10000}});
        EXPECT_EQ(s.n, c.n_after);
        // The stored Y follows each move, so the next one is judged against this position and not
        // against where scrubbing began.
        EXPECT_EQ(s.yyy, c.y);
    }
}

TEST(PointerTest, ClickEntersScrubModeSavingTheRunAndLeavesItRestoring) {
    PlaybackState s;
    // n, m and mm are the three values a click saves into n1, m1 and mm1; k is set to 77 to show
    // later that it is not among them.
    s.n = 1, s.m = 1, s.mm = 0, s.k = 77;
    OnClick(s);
    EXPECT_EQ(s.nm, 1);
    EXPECT_EQ(s.n1, 1);
    EXPECT_EQ(s.m1, 1);
    EXPECT_EQ(s.mm1, 0);

    OnPointerMove(s, 10.0f, 30.0f);  // a step command, the scrub delay
    s.n = 0, s.m = 0;                // as the loop leaves them after the step
    // The second click finds nm at 1, so it copies the saved values back over the zeros set above.
    OnClick(s);
    EXPECT_EQ(s.nm, 0);
    EXPECT_EQ(s.n, 1);
    EXPECT_EQ(s.m, 1);
    EXPECT_EQ(s.mm, 0);
    EXPECT_EQ(s.k, DelayCount{std::int32_t{10000}});  // the delay is not restored
    EXPECT_EQ(s.yyy, 30.0f);                          // nor the scrub Y
}

TEST(PointerTest, LeavingScrubModeDoesNotSaveAgain) {
    PlaybackState s;
    // n differs from n1 on purpose: if leaving scrub mode saved first, n1 would become -2 and the
    // saved run would be lost.
    s.nm = 1, s.n1 = 3, s.mm1 = 1, s.m1 = 0, s.n = -2;
    OnClick(s);
    EXPECT_EQ(s.n1, 3);
    EXPECT_EQ(s.n, 3);
    EXPECT_EQ(s.mm, 1);
}

TEST(PointerTest, DoubleClickQuits) {
    PlaybackState s;
    EXPECT_EQ(OnDoubleClick(s), Outcome::kQuit);
}

TEST(DispatchTest, EachEventReachesItsHandler) {
    PlaybackState s;
    EXPECT_EQ(Dispatch(s, KeyCharacter{'-'}), Outcome::kContinue);
    EXPECT_EQ(s.n, -1);
    // This move has to come before the click. With nm still 0 it sets the pace, 2 * 3 * 50 = 300;
    // after the click it would write a step command and the whole delay 10000 instead.
    EXPECT_EQ(Dispatch(s, PointerMove{2.0f, 3.0f}), Outcome::kContinue);
    EXPECT_EQ(s.k, DelayCount{300.0f});
    EXPECT_EQ(Dispatch(s, Click{}), Outcome::kContinue);
    EXPECT_EQ(s.nm, 1);
    EXPECT_EQ(Dispatch(s, DoubleClick{}), Outcome::kQuit);
    EXPECT_EQ(Dispatch(s, KeyCharacter{kEscapeCode}), Outcome::kQuit);
}

}  // namespace
}  // namespace kerrowind
