// A finger on the window, by the one rule every window layer that sees touch uses: taps click,
// drags move, two taps near in time and place double-click, other fingers and cancelled touches
// do nothing more.
#include "app/touch_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_record.h"

namespace kerrowind {
namespace {

/// One step of a script: a finger down ('d'), moved ('m'), up ('u'), or everything cancelled ('c').
struct Step {
    char what;
    std::int32_t id = 0;
    std::uint32_t time_ms = 0;
    double x = 0, y = 0;
};

std::string Events(const std::vector<Step>& steps) {
    PointerInput pointer;
    TouchInput touch(pointer);
    std::vector<InputEvent> out;
    for (const Step& s : steps) {
        if (s.what == 'd') touch.Down(s.id, s.time_ms, s.x, s.y, &out);
        if (s.what == 'm') touch.Motion(s.id, s.x, s.y, &out);
        if (s.what == 'u') touch.Up(s.id, &out);
        if (s.what == 'c') touch.Cancel();
    }
    return Record(out);
}

TEST(TouchInputTest, TapsClickDragsMoveAndDoubleTapsDoubleClick) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* events;
    };
    // Client (102, 52) is picture units (100, 25) (the inside starts at 2, 2; a unit is about a
    // pixel across and two down).
    const Case cases[] = {
        {"a tap: the pointer there, then a click", {{'d', 1, 0, 102, 52}, {'u', 1}}, "m101,25 c"},
        {"a tremble within the slop is still a tap, and no move",
         {{'d', 1, 0, 102, 52}, {'m', 1, 0, 108, 58}, {'m', 1, 0, 105, 54}, {'u', 1}}, "m101,25 c"},
        {"just within the slop", {{'d', 1, 0, 102, 52}, {'m', 1, 0, 112, 52}, {'u', 1}}, "m101,25 c"},
        {"just beyond it: a drag, which moves and clicks nothing",
         {{'d', 1, 0, 102, 52}, {'m', 1, 0, 112.5, 52}, {'u', 1}}, "m101,25 m111,25"},
        {"a drag back to where it began clicks nothing",
         {{'d', 1, 0, 102, 52}, {'m', 1, 0, 102, 152}, {'m', 1, 0, 102, 52}, {'u', 1}}, "m101,25 m101,75 m101,25"},
        {"two taps 400 ms and 30 pixels apart: a click, then the double-click",
         {{'d', 1, 1000, 102, 52}, {'u', 1}, {'d', 2, 1400, 132, 82}, {'u', 2}}, "m101,25 c m131,40 d"},
        {"the second tap too late: two clicks",
         {{'d', 1, 1000, 102, 52}, {'u', 1}, {'d', 2, 1501, 102, 52}, {'u', 2}}, "m101,25 c c"},
        {"the second tap too far: two clicks",
         {{'d', 1, 1000, 102, 52}, {'u', 1}, {'d', 2, 1100, 135, 52}, {'u', 2}}, "m101,25 c m134,25 c"},
        {"a drag between two taps does not part them",
         {{'d', 1, 1000, 102, 52}, {'u', 1}, {'d', 2, 1100, 300, 300}, {'m', 2, 0, 400, 300}, {'u', 2},
          {'d', 3, 1300, 102, 52}, {'u', 3}},
         "m101,25 c m300,150 m401,150 m101,25 d"},
        {"the clock wrapping between two taps",
         {{'d', 1, 0xFFFFFF00u, 102, 52}, {'u', 1}, {'d', 2, 0x40, 102, 52}, {'u', 2}}, "m101,25 c d"},
        {"a third tap starts a new pair",
         {{'d', 1, 0, 102, 52}, {'u', 1}, {'d', 2, 100, 102, 52}, {'u', 2}, {'d', 3, 200, 102, 52}, {'u', 3}},
         "m101,25 c d c"},
        {"a second finger is ignored until the first lifts",
         {{'d', 1, 0, 102, 52}, {'d', 2, 10, 302, 152}, {'m', 2, 0, 402, 152}, {'u', 2}, {'u', 1}}, "m101,25 c"},
        {"a cancelled touch clicks nothing", {{'d', 1, 0, 102, 52}, {'c'}, {'u', 1}}, "m101,25"},
        {"after a cancel, the next finger taps", {{'d', 1, 0, 102, 52}, {'c'}, {'d', 2, 900, 202, 52}, {'u', 2}},
         "m101,25 m202,25 c"},
        {"a tap on the border: the pointer stays, nothing clicks", {{'d', 1, 0, 1, 52}, {'u', 1}}, "m-1,25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Events(c.steps), c.events);
    }
}

}  // namespace
}  // namespace kerrowind
