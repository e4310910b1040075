// The X11 layer's input: made-up X events, as the server would deliver them to the window,
// turned into the program's input events. No X server is involved.
#include <gtest/gtest.h>

#include "app/input_record.h"
#include "app/x11/x11_input.h"

namespace kerrowind {
namespace {

XEvent Motion(int x, int y, unsigned state = 0) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.x = x, e.xmotion.y = y, e.xmotion.state = state;
    return e;
}

XEvent Enter(int x, int y, int mode = NotifyNormal) {
    XEvent e{};
    e.xcrossing.type = EnterNotify;
    e.xcrossing.x = x, e.xcrossing.y = y, e.xcrossing.mode = mode;
    return e;
}

/// Hands `input` an XInput 2 event as the window does, from the event data of its cookie.
void Feed(X11Input& input, const XIDeviceEvent& event, std::vector<InputEvent>* out) {
    input.TranslateXI(*static_cast<const XIEvent*>(static_cast<const void*>(&event)), out);
}

/// A pointer event by XInput 2: `held` the buttons held, `flags` XIPointerEmulated for one the
/// server made of a touch.
struct XIPointer {
    XIPointer(int evtype, double x, double y, int button = 0, unsigned char held = 0, int flags = 0) {
        event.evtype = evtype;
        event.event_x = x, event.event_y = y;
        event.detail = button;
        event.flags = flags;
        mask[0] = held;
        event.buttons.mask_len = sizeof mask;
        event.buttons.mask = mask;
    }
    XIPointer(const XIPointer& other) : XIPointer(other.event.evtype, other.event.event_x, other.event.event_y,
                                                  other.event.detail, other.mask[0], other.event.flags) {}
    XIDeviceEvent event{};
    unsigned char mask[1] = {};
};

XIDeviceEvent Touch(int evtype, int id, double x, double y, Time time = 0) {
    XIDeviceEvent e{};
    e.evtype = evtype;
    e.detail = id;
    e.event_x = x, e.event_y = y, e.time = time;
    return e;
}

XEvent Button(int type, int x, int y, Time time, unsigned button = Button1) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.x = x, e.xbutton.y = y, e.xbutton.time = time, e.xbutton.button = button;
    return e;
}

TEST(X11InputTest, TypedTextBecomesCharacterCodes) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"+", "k43"},
        {"\x1b", "k27"},          // Escape
        {"*", "k42"},             // the main key or the keypad's, with NumLock or without
        {"\xF7", "k247"},         // Latin-1 division sign: a code above 127, not a negative one
        {"", ""},                 // Shift, arrows and the keypad's Delete type nothing
        {"ab", "k97 k98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<InputEvent> out;
        X11Input::Typed(c.text, &out);
        EXPECT_EQ(Record(out), c.expected);
    }
}

TEST(X11InputTest, PointerMovesOverTheInsideOrWhileAButtonIsHeld) {
    struct Case {
        const char* name;
        XEvent event;
        const char* expected;
    };
    const Case cases[] = {
        {"inside", Motion(256, 80), "m256,39"},
        {"inside's top-left", Motion(2, 2), "m0,0"},
        {"last visible pixel", Motion(509, 383), "m511,191"},
        {"left border", Motion(1, 80), ""},
        {"right border", Motion(511, 80), ""},
        {"top border", Motion(200, 0), ""},
        {"border while dragging", Motion(0, 80, Button1Mask), "m-2,39"},
        {"far outside while dragging", Motion(-300, -500, Button1Mask), "m-304,-252"},
        {"below the window with the right button", Motion(600, 1200, Button3Mask), "m603,602"},
        {"a modifier is no button", Motion(1, 80, ShiftMask | Mod2Mask), ""},
        {"entering over the inside", Enter(100, 100), "m99,49"},
        {"entering over the border", Enter(0, 100), ""},
        {"a grab's crossing is no move", Enter(100, 100, NotifyUngrab), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Input input;
        std::vector<InputEvent> out;
        input.Translate(c.event, &out);
        EXPECT_EQ(Record(out), c.expected);
    }
}

TEST(X11InputTest, AtALargerScaleDevicePixelsAreScaledBack) {
    struct Case {
        const char* name;
        std::vector<XEvent> events;
        const char* expected;
    };
    // Scale 2: the window is 1024 x 768 device pixels, its border 4 of them wide.
    const Case cases[] = {
        {"the same place as at scale 1", {Motion(512, 160)}, "m256,39"},
        {"inside's top-left", {Motion(4, 4)}, "m0,0"},
        {"the border, two device pixels in", {Motion(3, 100)}, ""},
        {"one device pixel up is a move up", {Motion(500, 301), Motion(500, 300)}, "m250,75 m250,74"},
        {"a click", {Button(ButtonPress, 200, 200, 1000), Button(ButtonRelease, 200, 200, 1080)}, "c"},
        // Four device pixels apart are two of the window's: still one double-click.
        {"double-click", {Button(ButtonPress, 200, 200, 1000), Button(ButtonRelease, 200, 200, 1080),
                          Button(ButtonPress, 204, 196, 1300), Button(ButtonRelease, 204, 196, 1380)}, "c d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Input input(2);
        std::vector<InputEvent> out;
        for (const XEvent& e : c.events) input.Translate(e, &out);
        EXPECT_EQ(Record(out), c.expected);
    }
    // The move up by one device pixel: a smaller Y, not the same.
    X11Input input(2);
    std::vector<InputEvent> out;
    input.Translate(Motion(500, 301), &out);
    input.Translate(Motion(500, 300), &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_LT(std::get<PointerMove>(out[1]).y, std::get<PointerMove>(out[0]).y);
}

TEST(X11InputTest, ClicksAndDoubleClicks) {
    struct Case {
        const char* name;
        std::vector<XEvent> events;
        const char* expected;
    };
    const Case cases[] = {
        {"click", {Button(ButtonPress, 100, 100, 1000), Button(ButtonRelease, 100, 100, 1080)}, "c"},
        {"released over the border",
         {Button(ButtonPress, 100, 100, 1000), Button(ButtonRelease, 1, 100, 1080)}, ""},
        {"pressed on the border",
         {Button(ButtonPress, 1, 100, 1000), Button(ButtonRelease, 100, 100, 1080)}, ""},
        {"right button",
         {Button(ButtonPress, 100, 100, 1000, Button3), Button(ButtonRelease, 100, 100, 1080, Button3)}, ""},
        {"double-click: the click, then the second press",
         {Button(ButtonPress, 100, 100, 1000), Button(ButtonRelease, 100, 100, 1080),
          Button(ButtonPress, 101, 99, 1300), Button(ButtonRelease, 101, 99, 1380)},
         "c d"},
        {"two clicks too far apart in time",
         {Button(ButtonPress, 100, 100, 1000), Button(ButtonRelease, 100, 100, 1080),
          Button(ButtonPress, 100, 100, 1600), Button(ButtonRelease, 100, 100, 1680)},
         "c c"},
        {"two clicks too far apart on screen",
         {Button(ButtonPress, 100, 100, 1000), Button(ButtonRelease, 100, 100, 1080),
          Button(ButtonPress, 100, 110, 1300), Button(ButtonRelease, 100, 110, 1380)},
         "c c"},
        {"a border press between two clicks",
         {Button(ButtonPress, 100, 100, 1000), Button(ButtonRelease, 100, 100, 1050),
          Button(ButtonPress, 1, 100, 1100), Button(ButtonRelease, 1, 100, 1150),
          Button(ButtonPress, 100, 100, 1200), Button(ButtonRelease, 100, 100, 1250)},
         "c c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Input input;
        std::vector<InputEvent> out;
        for (const XEvent& e : c.events) input.Translate(e, &out);
        EXPECT_EQ(Record(out), c.expected);
    }
}

// Touches come in device pixels with fractions; the rule every layer shares tells taps from
// drags in window pixels.
TEST(X11InputTest, TouchesAtAFractionalScaleTapDragAndDoubleTap) {
    struct Case {
        const char* name;
        std::vector<XIDeviceEvent> events;
        const char* expected;
    };
    // At 1.5, device (153, 78) is window (102, 52): picture units (100, 25).
    const Case cases[] = {
        {"a tap", {Touch(XI_TouchBegin, 7, 153, 78), Touch(XI_TouchEnd, 7, 153, 78)}, "m101,25 c"},
        {"a tremble of 14 device pixels is 9.3 window pixels: still a tap",
         {Touch(XI_TouchBegin, 7, 153, 78), Touch(XI_TouchUpdate, 7, 167, 78), Touch(XI_TouchEnd, 7, 167, 78)},
         "m101,25 c"},
        {"a drag moves and clicks nothing",
         {Touch(XI_TouchBegin, 7, 153, 78), Touch(XI_TouchUpdate, 7, 153, 228), Touch(XI_TouchEnd, 7, 153, 228)},
         "m101,25 m101,75"},
        {"an end beyond the slop with no update before it is a drag too",
         {Touch(XI_TouchBegin, 7, 153, 78), Touch(XI_TouchEnd, 7, 183, 78)}, "m101,25 m121,25"},
        {"a second finger does nothing",
         {Touch(XI_TouchBegin, 7, 153, 78), Touch(XI_TouchBegin, 8, 453, 378), Touch(XI_TouchUpdate, 8, 453, 78),
          Touch(XI_TouchEnd, 8, 453, 78), Touch(XI_TouchEnd, 7, 153, 78)},
         "m101,25 c"},
        {"a double tap, by the touches' times",
         {Touch(XI_TouchBegin, 7, 153, 78, 1000), Touch(XI_TouchEnd, 7, 153, 78, 1000),
          Touch(XI_TouchBegin, 8, 183, 108, 1300), Touch(XI_TouchEnd, 8, 183, 108, 1300)},
         "m101,25 c m121,35 d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Input input(1.5);
        std::vector<InputEvent> out;
        for (const XIDeviceEvent& e : c.events) Feed(input, e, &out);
        EXPECT_EQ(Record(out), c.expected);
    }
}

// Once touches come as touches, the pointer comes by XInput 2 as well, at the fractions the
// server gives; what the server makes of a touch for programs that take none is not the pointer.
TEST(X11InputTest, ThePointerByXInput2KeepsFractionsAndDropsWhatTheServerMadeOfATouch) {
    constexpr unsigned char kLeftHeld = 1 << 1;
    struct Case {
        const char* name;
        std::vector<XIPointer> events;
        const char* expected;
    };
    // At 1.5, device (153.75, 78.75) is window (102.5, 52.5): picture units (100.5, 25.25).
    const Case cases[] = {
        {"a move keeps its fraction", {XIPointer(XI_Motion, 153.75, 78.75)}, "m101,25"},
        {"over the border only while a button is held",
         {XIPointer(XI_Motion, 1.5, 78), XIPointer(XI_Motion, 1.5, 90, 0, kLeftHeld)}, "m-1,29"},
        {"a click", {XIPointer(XI_ButtonPress, 153, 78, 1), XIPointer(XI_ButtonRelease, 153, 78, 1)}, "c"},
        {"the right button clicks nothing",
         {XIPointer(XI_ButtonPress, 153, 78, 3), XIPointer(XI_ButtonRelease, 153, 78, 3)}, ""},
        {"the server's moves and presses for a touch are dropped",
         {XIPointer(XI_Motion, 153, 78, 0, 0, XIPointerEmulated),
          XIPointer(XI_ButtonPress, 153, 78, 1, 0, XIPointerEmulated),
          XIPointer(XI_Motion, 153, 228, 0, kLeftHeld, XIPointerEmulated),
          XIPointer(XI_ButtonRelease, 153, 228, 1, kLeftHeld, XIPointerEmulated)},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Input input(1.5);
        std::vector<InputEvent> out;
        for (const XIPointer& e : c.events) Feed(input, e.event, &out);
        EXPECT_EQ(Record(out), c.expected);
    }
    // A fraction of a pixel up is a move up.
    X11Input input(1.5);
    std::vector<InputEvent> out;
    Feed(input, XIPointer(XI_Motion, 300, 300.5).event, &out);
    Feed(input, XIPointer(XI_Motion, 300, 300).event, &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_LT(std::get<PointerMove>(out[1]).y, std::get<PointerMove>(out[0]).y);
}

}  // namespace
}  // namespace kerrowind
