// The web layer's input: entries as the page's listeners queue them, turned into the program's
// input events. Plain C++, so tested natively.
#include <gtest/gtest.h>

#include "app/input_record.h"
#include "app/web/web_input.h"

namespace kerrowind {
namespace {

// What value means depends on kind: a character code for a key, non-zero in a move while the
// button is held, the browser's press count for a button down, a time in milliseconds for a touch
// down. Button-ups, touch moves, lifts and cancels carry 0.
struct Entry {
    int kind;
    double x, y;
    int value;
    // Tells fingers apart; key and mouse entries leave it out.
    int id = 0;
};

// Taken from WebInput itself, so the table follows if its numbering changes.
constexpr int kKey = WebInput::kKey, kMove = WebInput::kMove, kDown = WebInput::kLeftDown, kUp = WebInput::kLeftUp,
              kTouch = WebInput::kTouchDown, kTouchMove = WebInput::kTouchMove, kLift = WebInput::kTouchUp,
              kCancel = WebInput::kTouchCancel;

TEST(WebInputTest, EntriesBecomeInputEvents) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        // Record's text: k and a character code, m and a position in picture units, c for a click,
        // d for a double-click.
        const char* expected;
    };
    // Button entries carry a position but give no move, so a mouse click is just "c", while a
    // finger's tap first moves the pointer there. A press count of 2 is a double-click only if the
    // first press clicked: begun on the border, it gives "c". A lift's position counts too, so one
    // 20 pixels away makes a drag with no touch move before it. Touch times wrap as unsigned
    // 32-bit values: from -100 to 100 is 200 ms, close enough for a pair.
    const Case cases[] = {
        {"characters, the keypad's as typed", {{kKey, 0, 0, '+'}, {kKey, 0, 0, '*'}, {kKey, 0, 0, ' '}}, "k43 k42 k32"},
        {"Escape types 27", {{kKey, 0, 0, 27}}, "k27"},
        {"beyond one byte, or none", {{kKey, 0, 0, 0x20AC}, {kKey, 0, 0, -1}}, ""},
        {"moves over the inside", {{kMove, 256, 80, 0}, {kMove, 2, 2, 0}}, "m256,39 m0,0"},
        {"the border", {{kMove, 1, 80, 0}, {kMove, 511, 80, 0}, {kMove, 200, 0, 0}}, ""},
        // A browser tells fractions of a CSS pixel (a phone's device pixel is a third of one).
        {"fractions kept", {{kMove, 256.5, 80.75, 0}, {kMove, 1.75, 80, 0}}, "m257,40"},
        {"the same position again is no move", {{kMove, 256, 80, 0}, {kMove, 256, 80, 0}}, "m256,39"},
        {"anywhere while held", {{kMove, 0, 80, 1}, {kMove, -300, -500, 1}, {kMove, 600, 1200, 1}},
         "m-2,39 m-304,-252 m603,602"},
        {"click", {{kDown, 100, 100, 1}, {kUp, 100, 100, 0}}, "c"},
        {"released over the border", {{kDown, 100, 100, 1}, {kUp, 1, 100, 0}}, ""},
        {"pressed on the border", {{kDown, 1, 100, 1}, {kUp, 100, 100, 0}}, ""},
        // The browser counts the presses of a double-click (by the user's settings); the second
        // is the double-click, after the first's click.
        {"double-click", {{kDown, 100, 100, 1}, {kUp, 100, 100, 0}, {kDown, 100, 100, 2}, {kUp, 100, 100, 0}}, "c d"},
        {"a third press clicks", {{kDown, 100, 100, 1}, {kUp, 100, 100, 0}, {kDown, 100, 100, 2}, {kUp, 100, 100, 0},
                                  {kDown, 100, 100, 3}, {kUp, 100, 100, 0}}, "c d c"},
        {"two presses the browser counts apart", {{kDown, 100, 100, 1}, {kUp, 100, 100, 0}, {kDown, 105, 100, 1},
                                                  {kUp, 105, 100, 0}}, "c c"},
        {"a double-click begun on the border", {{kDown, 1, 100, 1}, {kUp, 1, 100, 0}, {kDown, 3, 100, 2},
                                                {kUp, 3, 100, 0}}, "c"},
        // A finger's touches come as they are, with their times, through the program's touch rule.
        {"a tap", {{kTouch, 100, 100, 5000, 1}, {kLift, 100, 100, 0, 1}}, "m99,49 c"},
        {"a double tap", {{kTouch, 100, 100, 5000, 1}, {kLift, 100, 100, 0, 1}, {kTouch, 102, 101, 5200, 2},
                          {kLift, 102, 101, 0, 2}}, "m99,49 c m101,50 d"},
        {"a flick between two taps breaks no pair",
         {{kTouch, 100, 100, 5000, 1}, {kLift, 100, 100, 0, 1}, {kTouch, 300, 100, 5100, 2},
          {kTouchMove, 450, 100, 0, 2}, {kLift, 450, 100, 0, 2}, {kTouch, 100, 100, 5300, 3}, {kLift, 100, 100, 0, 3}},
         "m99,49 c m300,49 m452,49 m99,49 d"},
        {"lifted beyond the slop: a drag", {{kTouch, 100, 100, 5000, 1}, {kLift, 120, 100, 0, 1}}, "m99,49 m119,49"},
        {"two taps too far apart in time", {{kTouch, 100, 100, 5000, 1}, {kLift, 100, 100, 0, 1},
                                            {kTouch, 100, 100, 9000, 2}, {kLift, 100, 100, 0, 2}}, "m99,49 c c"},
        {"two taps too far apart on the picture", {{kTouch, 100, 100, 5000, 1}, {kLift, 100, 100, 0, 1},
                                                   {kTouch, 160, 100, 5100, 2}, {kLift, 160, 100, 0, 2}},
         "m99,49 c m159,49 c"},
        {"a tap's clock may wrap", {{kTouch, 100, 100, -100, 1}, {kLift, 100, 100, 0, 1}, {kTouch, 100, 100, 100, 2},
                                    {kLift, 100, 100, 0, 2}}, "m99,49 c d"},
        {"a second finger does nothing", {{kTouch, 100, 100, 5000, 1}, {kTouch, 300, 100, 5010, 2},
                                          {kTouchMove, 400, 100, 0, 2}, {kLift, 400, 100, 0, 2}, {kLift, 100, 100, 0, 1}},
         "m99,49 c"},
        {"a cancelled touch clicks nothing", {{kTouch, 100, 100, 5000, 1}, {kCancel, 100, 100, 0, 1},
                                              {kLift, 100, 100, 0, 1}}, "m99,49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One input per case: it remembers the last position, a held press and the last tap, which
        // could otherwise silence or pair events of the next case.
        WebInput input;
        std::vector<InputEvent> out;
        // Entries go in as queued, since what one gives depends on those before it; the finger's
        // id is passed last, after the output.
        for (const Entry& e : c.entries) input.Translate(e.kind, e.x, e.y, e.value, &out, e.id);
        EXPECT_EQ(Record(out), c.expected);
    }
}

}  // namespace
}  // namespace kerrowind
