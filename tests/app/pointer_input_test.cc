// Pointer positions as every window layer hands them over: at the platform's precision, and a
// position already delivered is no movement.
#include "app/pointer_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace kerrowind {
namespace {

struct At {
    double x, y;
    bool held = false;
};

/// The moves that reach the program from `positions`, in picture units.
std::vector<PointerMove> Moves(const std::vector<At>& positions) {
    PointerInput pointer;
    std::vector<InputEvent> out;
    for (const At& at : positions) pointer.Moved(at.x, at.y, at.held, &out);
    std::vector<PointerMove> moves;
    for (const InputEvent& e : out) moves.push_back(std::get<PointerMove>(e));
    return moves;
}

TEST(PointerInputTest, APositionAlreadyDeliveredIsNoMove) {
    struct Case {
        const char* name;
        std::vector<At> positions;
        std::size_t moves;
    };
    const Case cases[] = {
        // What an X server with a precise pointer sends at every fraction it rounds away.
        {"the same pixel again and again", {{100, 100}, {100, 100}, {100, 100}}, 1},
        {"level across: X changes", {{100, 100}, {101, 100}, {102, 100}}, 3},
        {"back where it was after another position", {{100, 100}, {100, 99}, {100, 100}}, 3},
        // The border delivers nothing, so the last delivered position stays the one before.
        {"out over the border and back to the same pixel", {{100, 100}, {1, 100}, {100, 100}}, 1},
        {"dragged outside, reported twice there", {{100, 100}, {-50, -50, true}, {-50, -50, true}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Moves(c.positions).size(), c.moves);
    }
}

TEST(PointerInputTest, MovesUpByLessThanAPixelAreMovesUp) {
    // Half a pixel at a time, as a compositor at scale 2 reports one device pixel: every one
    // arrives, each higher than the one before, so in scrub mode each steps backward.
    std::vector<At> positions;
    for (int i = 0; i < 9; ++i) positions.push_back({200, 150 - 0.5 * i});
    const std::vector<PointerMove> moves = Moves(positions);
    ASSERT_EQ(moves.size(), positions.size());
    for (std::size_t i = 1; i < moves.size(); ++i) {
        EXPECT_LT(moves[i].y, moves[i - 1].y) << i;
        EXPECT_EQ(moves[i].x, moves[0].x);
    }
}

}  // namespace
}  // namespace kerrowind
