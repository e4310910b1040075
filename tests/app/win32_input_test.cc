// The Win32 layer's input: made-up window messages, in the order Windows delivers them to the
// main window, turned into the program's input events and the window's pointer capture.
#include <gtest/gtest.h>

#include "app/input_record.h"
#include "app/win32/win32_input.h"

namespace kerrowind {
namespace {

struct Message {
    UINT message;
    WPARAM wparam;
    int x = 0, y = 0;
};

Message Char(int code) { return {WM_CHAR, static_cast<WPARAM>(code)}; }
Message Move(int x, int y, WPARAM buttons = 0) { return {WM_MOUSEMOVE, buttons, x, y}; }
Message LeftDown(int x, int y) { return {WM_LBUTTONDOWN, MK_LBUTTON, x, y}; }
Message LeftDouble(int x, int y) { return {WM_LBUTTONDBLCLK, MK_LBUTTON, x, y}; }
Message LeftUp(int x, int y, WPARAM still_held = 0) { return {WM_LBUTTONUP, still_held, x, y}; }

/// The events the messages give, then "|" and the capture changes: "T" taken, "R" released.
std::string Translate(const std::vector<Message>& messages) {
    Win32Input input;
    std::vector<InputEvent> out;
    std::string capture;
    for (const Message& m : messages) {
        const LPARAM lparam = MAKELPARAM(static_cast<WORD>(static_cast<short>(m.x)), static_cast<WORD>(static_cast<short>(m.y)));
        switch (input.Translate(m.message, m.wparam, lparam, &out)) {
            case Win32Input::Capture::kTake:
                capture += "T";
                break;
            case Win32Input::Capture::kRelease:
                capture += "R";
                break;
            case Win32Input::Capture::kKeep:
                break;
        }
    }
    std::string result = Record(out);
    result += '|';
    return result += capture;
}

TEST(Win32InputTest, MessagesBecomeInputEvents) {
    struct Case {
        const char* name;
        std::vector<Message> messages;
        const char* expected;
    };
    const Case cases[] = {
        // Characters: WM_CHAR's ANSI code, whichever key typed it (the keypad's included).
        {"commands", {Char('+'), Char('-'), Char('*'), Char('/'), Char('.'), Char(' '), Char(',')},
         "k43 k45 k42 k47 k46 k32 k44|"},
        {"Escape types 27", {Char(27)}, "k27|"},
        {"an ANSI code above 127 stays positive", {Char(0xF7)}, "k247|"},
        // Moves: over the inside in picture units; nothing from the border unless captured.
        {"inside", {Move(256, 80)}, "m256,39|"},
        {"inside's top-left", {Move(2, 2)}, "m0,0|"},
        {"last visible pixel", {Move(509, 383)}, "m511,191|"},
        {"border", {Move(1, 80), Move(511, 80), Move(200, 0)}, "|"},
        {"a button held without the capture is no drag", {Move(1, 80, MK_RBUTTON)}, "|"},
        {"the border and beyond while captured",
         {LeftDown(100, 100), Move(0, 80, MK_LBUTTON), Move(-300, -500, MK_LBUTTON), LeftUp(-300, -500)},
         "m-2,39 m-304,-252|TR"},
        {"below the window while the right button is held",
         {{WM_RBUTTONDOWN, MK_RBUTTON, 100, 100}, Move(600, 1200, MK_RBUTTON), {WM_RBUTTONUP, 0, 600, 1200},
          Move(600, 1200)},
         "m603,602|TR"},
        {"captured until the last button comes up",
         {LeftDown(100, 100), {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 100, 100}, LeftUp(100, 100, MK_RBUTTON),
          Move(0, 0, MK_RBUTTON), {WM_RBUTTONUP, 0, 0, 0}, Move(0, 0)},
         "c m-2,-1|TR"},
        // Clicks: a left press and release both over the inside.
        {"click", {LeftDown(100, 100), LeftUp(100, 100)}, "c|TR"},
        {"released over the border", {LeftDown(100, 100), LeftUp(1, 100)}, "|TR"},
        {"released outside the window", {LeftDown(100, 100), LeftUp(700, 100)}, "|TR"},
        {"pressed on the border", {LeftDown(1, 100), LeftUp(100, 100)}, "|TR"},
        {"right button", {{WM_RBUTTONDOWN, MK_RBUTTON, 100, 100}, {WM_RBUTTONUP, 0, 100, 100}}, "|TR"},
        // The system's double-click message replaces the second press; its click came first.
        {"double-click",
         {LeftDown(100, 100), LeftUp(100, 100), LeftDouble(101, 99), LeftUp(101, 99)},
         "c d|TRTR"},
        {"a third press starts again",
         {LeftDown(100, 100), LeftUp(100, 100), LeftDouble(100, 100), LeftUp(100, 100), LeftDown(100, 100),
          LeftUp(100, 100)},
         "c d c|TRTRTR"},
        {"double-click whose first press was on the border",
         {LeftDown(1, 100), LeftUp(1, 100), LeftDouble(3, 100), LeftUp(3, 100)}, "c|TRTR"},
        {"double-click whose second press is on the border",
         {LeftDown(3, 100), LeftUp(3, 100), LeftDouble(1, 100), LeftUp(1, 100)}, "c|TRTR"},
        {"right double-click is a press", {{WM_RBUTTONDBLCLK, MK_RBUTTON, 100, 100}, {WM_RBUTTONUP, 0, 100, 100}},
         "|TR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Translate(c.messages), c.expected);
    }
}

TEST(Win32InputTest, LosingTheCaptureEndsTheDrag) {
    Win32Input input;
    std::vector<InputEvent> out;
    EXPECT_EQ(input.Translate(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100), &out), Win32Input::Capture::kTake);
    input.LostCapture();
    input.Translate(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, 100), &out);
    // With the pointer taken back, a new press takes it again.
    EXPECT_EQ(input.Translate(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100), &out), Win32Input::Capture::kTake);
    EXPECT_EQ(Record(out), "");
}

// Pointer messages, with the calls that tell what each is about answered by the test: the
// message being handled is a finger, a pen or the mouse, at a place on the screen.
struct PointerMessage {
    UINT message;
    UINT32 id = 1;
    int x = 0, y = 0;  // on the screen, device pixels
    POINTER_FLAGS flags = POINTER_FLAG_INCONTACT;
    DWORD time = 0;
    POINTER_INPUT_TYPE type = PT_TOUCH;
};

const PointerMessage* current_pointer = nullptr;

BOOL WINAPI FakePointerType(UINT32 id, POINTER_INPUT_TYPE* type) {
    if (!current_pointer || current_pointer->id != id) return FALSE;
    *type = current_pointer->type;
    return TRUE;
}

BOOL WINAPI FakePointerInfo(UINT32 id, POINTER_INFO* info) {
    if (!current_pointer || current_pointer->id != id) return FALSE;
    *info = POINTER_INFO{};
    info->pointerType = current_pointer->type;
    info->pointerId = id;
    info->pointerFlags = current_pointer->flags;
    info->ptPixelLocation = {current_pointer->x, current_pointer->y};
    info->dwTime = current_pointer->time;
    return TRUE;
}

constexpr Win32Input::PointerCalls kFakeCalls{FakePointerType, FakePointerInfo};

/// The events the messages give, then "|" and for each message whether the window answered it
/// itself ("y") or left it to the system ("n"). The client area's top-left is at (100, 200).
std::string TranslatePointer(const std::vector<PointerMessage>& messages, double scale = 1,
                             Win32Input::PointerCalls calls = kFakeCalls) {
    Win32Input input;
    input.SetScale(scale);
    input.SetPointerCalls(calls);
    std::vector<InputEvent> out;
    std::string answered;
    for (const PointerMessage& m : messages) {
        current_pointer = &m;
        answered += input.Pointer(m.message, MAKEWPARAM(m.id, 0), POINT{100, 200}, &out) ? 'y' : 'n';
    }
    current_pointer = nullptr;
    std::string result = Record(out);
    result += '|';
    return result += answered;
}

PointerMessage Down(int x, int y, DWORD time = 1000, UINT32 id = 1) { return {WM_POINTERDOWN, id, x, y, POINTER_FLAG_INCONTACT, time}; }
PointerMessage Update(int x, int y, UINT32 id = 1) { return {WM_POINTERUPDATE, id, x, y}; }
PointerMessage Up(int x, int y, UINT32 id = 1) { return {WM_POINTERUP, id, x, y, POINTER_FLAG_NONE}; }
PointerMessage As(PointerMessage m, POINTER_INPUT_TYPE type) {
    m.type = type;
    return m;
}

TEST(Win32InputTest, FingersAndPensGoThroughTheTouchRuleAndTheMouseStaysTheSystems) {
    struct Case {
        const char* name;
        std::vector<PointerMessage> messages;
        const char* expected;
    };
    // Screen (202, 252) is client (102, 52): picture units (100, 25).
    const Case cases[] = {
        {"a tap", {Down(202, 252), Up(202, 252)}, "m101,25 c|yy"},
        {"a drag moves and clicks nothing", {Down(202, 252), Update(202, 352), Up(202, 352)}, "m101,25 m101,75|yyy"},
        {"a double tap",
         {Down(202, 252, 1000), Up(202, 252), Down(222, 272, 1300, 2), Up(222, 272, 2)},
         "m101,25 c m121,35 d|yyyy"},
        {"a second finger is answered and does nothing",
         {Down(202, 252), Down(402, 452, 1000, 2), Update(402, 252, 2), Up(402, 252, 2), Up(202, 252)},
         "m101,25 c|yyyyy"},
        {"a touch the system cancels clicks nothing",
         {Down(202, 252), {WM_POINTERUP, 1, 202, 252, POINTER_FLAG_CANCELED}}, "m101,25|yy"},
        {"another window takes the finger: nothing clicks",
         {Down(202, 252), {WM_POINTERCAPTURECHANGED}, Up(202, 252)}, "m101,25|yny"},
        {"a pen's tap", {As(Down(202, 252), PT_PEN), As(Up(202, 252), PT_PEN)}, "m101,25 c|yy"},
        {"a pen's drag", {As(Down(202, 252), PT_PEN), As(Update(202, 352), PT_PEN), As(Up(202, 352), PT_PEN)},
         "m101,25 m101,75|yyy"},
        {"a pen above the screen is the system's (its mouse moves)",
         {As({WM_POINTERUPDATE, 1, 202, 252, POINTER_FLAG_INRANGE}, PT_PEN)}, "|n"},
        {"the mouse is the system's",
         {As(Down(202, 252), PT_MOUSE), As(Update(202, 352), PT_MOUSE), As(Up(202, 352), PT_MOUSE)}, "|nnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranslatePointer(c.messages), c.expected);
    }
    // At 150 %, the same tap lands on the same picture pixel; a drag of 14 device pixels is 9.3
    // window pixels, within the slop: still a tap.
    EXPECT_EQ(TranslatePointer({Down(253, 278), Update(267, 278), Up(267, 278)}, 1.5), "m101,25 c|yyy");
    // Without the system's calls (before Windows 8), every message is the system's.
    EXPECT_EQ(TranslatePointer({Down(202, 252), Up(202, 252)}, 1, {}), "|nn");
}

}  // namespace
}  // namespace kerrowind
