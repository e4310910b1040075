// The Wayland layer's input: made-up compositor events, and a keyboard map built by xkbcommon
// from the usual names, turned into the program's input events. No compositor is involved.
#include "app/wayland/wayland_input.h"

#include <gtest/gtest.h>

#include "app/input_record.h"

namespace kerrowind {
namespace {

// Evdev key codes.
constexpr std::uint32_t kEsc = 1, k8 = 9, kA = 30, kLeftShift = 42, kSlash = 53, kKpMultiply = 55,
                        kSpace = 57, kNumLock = 69, kKpMinus = 74, kKpPlus = 78, kKpDot = 83;
constexpr std::uint32_t kLeft = 0x110, kRight = 0x111;

/// A US keyboard map, as a compositor would send it.
class WaylandKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        ASSERT_NE(context_, nullptr);
        // Naming the rules, model and layout keeps the machine's own XKB defaults from choosing
        // another layout and changing the characters expected below.
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        xkb_keymap* keymap = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        ASSERT_NE(keymap, nullptr) << "no xkb data";
        input_.SetKeymap(keymap);
        // Drops only the fixture's reference. The tests go on typing through this keymap, so
        // SetKeymap has to keep a reference of its own, directly or through an xkb_state.
        xkb_keymap_unref(keymap);
    }
    // input_ is destroyed after this, with the fixture; an xkb keymap holds its own reference to
    // its context, so that order works. xkb_context_unref also accepts the null left by a failed
    // SetUp.
    void TearDown() override { xkb_context_unref(context_); }

    /// Presses and releases `key` with the modifier masks as a compositor reports them.
    std::string Type(std::uint32_t key, std::uint32_t depressed = 0, std::uint32_t locked = 0) {
        std::vector<InputEvent> out;
        // The masks go in before the key because they choose its character: "shifted 8" presses no
        // Shift key, only passes depressed = 1, and gets '*' (42) instead of '8' (56). The zeros
        // are the latched modifiers and the layout group.
        input_.Modifiers(depressed, 0, locked, 0);
        input_.Key(key, true, 1000, &out);
        input_.Key(key, false, 1010, &out);
        // A table's cases share this input_, so a mask left set would change the next case's
        // character.
        input_.Modifiers(0, 0, 0, 0);
        return Record(out);
    }

    xkb_context* context_ = nullptr;
    WaylandInput input_;
};

TEST_F(WaylandKeyboardTest, KeysTypeTheirCharacters) {
    constexpr std::uint32_t kShift = 1, kNumLockMask = 16;  // the us map's Shift and Mod2
    struct Case {
        const char* name;
        std::uint32_t key, depressed, locked;
        const char* expected;
    };
    const Case cases[] = {
        {"space", kSpace, 0, 0, "k32"},
        {"slash", kSlash, 0, 0, "k47"},
        {"shifted 8", k8, kShift, 0, "k42"},
        {"8", k8, 0, 0, "k56"},
        {"Escape", kEsc, 0, 0, "k27"},
        {"a", kA, 0, 0, "k97"},
        {"Shift alone", kLeftShift, 0, 0, ""},
        {"keypad *", kKpMultiply, 0, 0, "k42"},
        {"keypad -", kKpMinus, 0, 0, "k45"},
        {"keypad +", kKpPlus, 0, 0, "k43"},
        {"keypad . with NumLock", kKpDot, 0, kNumLockMask, "k46"},
        {"keypad Delete without NumLock", kKpDot, 0, 0, ""},
        {"NumLock alone", kNumLock, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Type(c.key, c.depressed, c.locked), c.expected);
    }
}

TEST_F(WaylandKeyboardTest, AHeldKeyRepeatsAtTheCompositorsPace) {
    input_.RepeatInfo(25, 400);  // a character every 40 ms after 400 ms
    std::vector<InputEvent> out;
    // The press types at once and sets the first repeat for 1000 + 400 = 1400, which itself counts
    // as due. out is never cleared, so each expected string holds the whole history.
    input_.Key(kSpace, true, 1000, &out);
    input_.Repeat(1399, &out);  // not yet
    EXPECT_EQ(Record(out), "k32");
    input_.Repeat(1400, &out);
    input_.Repeat(1420, &out);  // too soon after the last
    input_.Repeat(1440, &out);
    EXPECT_EQ(Record(out), "k32 k32 k32");
    // 189 intervals of 40 ms have passed since 1440, yet the call adds one character.
    input_.Repeat(9000, &out);  // after a long delay: once, not a burst
    EXPECT_EQ(Record(out), "k32 k32 k32 k32");
    input_.Key(kSpace, false, 9010, &out);
    input_.Repeat(20000, &out);
    EXPECT_EQ(Record(out), "k32 k32 k32 k32");

    // Shift does not repeat, nor does anything once the keyboard has left the window.
    input_.Key(kLeftShift, true, 30000, &out);
    input_.Repeat(31000, &out);
    // Shift is still down, yet this types 'a' (97): the case comes from the masks given to
    // Modifiers, not from the Shift key's press.
    input_.Key(kA, true, 40000, &out);
    // No release of A follows, so leaving must itself cancel the repeat due at 40400.
    input_.KeyboardLeft();
    input_.Repeat(41000, &out);
    EXPECT_EQ(Record(out), "k32 k32 k32 k32 k97");

    // A rate of 0 turns repeating off.
    input_.RepeatInfo(0, 400);
    input_.Key(kSpace, true, 50000, &out);
    input_.Repeat(51000, &out);
    EXPECT_EQ(Record(out), "k32 k32 k32 k32 k97 k32");
}

TEST(WaylandInputTest, KeysWithoutAKeymapTypeNothing) {
    WaylandInput input;
    std::vector<InputEvent> out;
    input.Key(kSpace, true, 0, &out);
    // Text that does not parse makes SetKeymap return false and leaves no keymap behind, so the
    // next press types nothing either.
    EXPECT_FALSE(input.SetKeymap("not a keymap"));
    input.Key(kSpace, true, 0, &out);
    EXPECT_EQ(Record(out), "");
}

TEST(WaylandInputTest, PointerMovesClicksAndDoubleClicks) {
    // kAt uses only x and y, kPress and kRelease only time and button. A button event has no
    // position of its own, so it counts where the last kAt put the pointer.
    struct Step {
        enum Kind { kAt, kPress, kRelease } kind;
        double x, y;
        std::uint32_t time, button;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    };
    // Positions count from the inside's corner at (2, 2), in units of about one pixel across and
    // two down: (100, 100) is 98 pixels in each way and gives (99, 49). Border moves are dropped
    // unless a button is held. Left presses 300 ms apart make a double-click; 600 ms apart they
    // stay two clicks.
    const Case cases[] = {
        {"over the inside", {{Step::kAt, 256.5, 80.25, 0, 0}}, "m257,39"},
        {"over the border", {{Step::kAt, 1.5, 80, 0, 0}}, ""},
        {"dragged off the window to the top-left",
         {{Step::kAt, 100, 100, 0, 0}, {Step::kPress, 0, 0, 1000, kLeft}, {Step::kAt, -300.5, -500, 0, 0}},
         "m99,49 m-305,-252"},
        {"a right-button drag far below",
         {{Step::kAt, 100, 100, 0, 0}, {Step::kPress, 0, 0, 1000, kRight}, {Step::kAt, 600, 1200, 0, 0}},
         "m99,49 m603,602"},
        {"after the release the border is quiet again",
         {{Step::kPress, 0, 0, 1000, kRight}, {Step::kRelease, 0, 0, 1100, kRight}, {Step::kAt, 1, 80, 0, 0}}, ""},
        {"click",
         {{Step::kAt, 100, 100, 0, 0}, {Step::kPress, 0, 0, 1000, kLeft}, {Step::kRelease, 0, 0, 1080, kLeft}},
         "m99,49 c"},
        {"released over the border",
         {{Step::kAt, 100, 100, 0, 0}, {Step::kPress, 0, 0, 1000, kLeft}, {Step::kAt, 1, 100, 0, 0},
          {Step::kRelease, 0, 0, 1080, kLeft}},
         "m99,49 m-1,49"},
        {"double-click",
         {{Step::kAt, 100, 100, 0, 0}, {Step::kPress, 0, 0, 1000, kLeft}, {Step::kRelease, 0, 0, 1080, kLeft},
          {Step::kPress, 0, 0, 1300, kLeft}, {Step::kRelease, 0, 0, 1380, kLeft}},
         "m99,49 c d"},
        {"two clicks too far apart in time",
         {{Step::kAt, 100, 100, 0, 0}, {Step::kPress, 0, 0, 1000, kLeft}, {Step::kRelease, 0, 0, 1080, kLeft},
          {Step::kPress, 0, 0, 1600, kLeft}, {Step::kRelease, 0, 0, 1680, kLeft}},
         "m99,49 c c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new input per case, so no held button or earlier click carries over.
        WaylandInput input;
        std::vector<InputEvent> out;
        for (const Step& s : c.steps) {
            if (s.kind == Step::kAt) input.PointerAt(s.x, s.y, &out);
            if (s.kind == Step::kPress) input.Button(s.time, s.button, true, &out);
            if (s.kind == Step::kRelease) input.Button(s.time, s.button, false, &out);
        }
        EXPECT_EQ(Record(out), c.expected);
    }
}

}  // namespace
}  // namespace kerrowind
