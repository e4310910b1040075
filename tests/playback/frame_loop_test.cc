// The real loading and frame loop against a fake window.
#include "playback/frame_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "input/keyboard.h"
#include "playback/fake_window.h"

namespace kerrowind {
namespace {

constexpr int kLoadingPumps = 23;
const InputEvent kEscape = KeyCharacter{kEscapeCode};

KeyCharacter Key(char c) { return KeyCharacter{static_cast<unsigned char>(c)}; }

class FrameLoopTest : public ::testing::Test {
  protected:
    /// Runs loading and the loop until the script quits it.
    void Run() {
        std::string err;
        EXPECT_TRUE(RunPlayback(images_, Frames_, window_, state_, &err));
        EXPECT_EQ(err, "");
    }

    /// Frames shown by the loop's passes (after the frame shown while loading).
    std::vector<int> PassFrames() const {
        return {window_.shown.begin() + 1, window_.shown.end()};
    }

    /// Pump that follows pass `pass` (the first pass is 1).
    static int AfterPass(int pass) { return kLoadingPumps + pass; }

    std::array<Picture, kFrameCount> holders_{};
    FrameTable Frames_{};
    FakeWindow window_{holders_};
    FakeHolders images_{holders_, &window_.trace};
    PlaybackState state_;
};

TEST_F(FrameLoopTest, TakesEachPictureOnceInOrderShowsFrameZeroThenRunsForwardRoundTheCycle) {
    window_.At(AfterPass(26), {kEscape});
    Run();

    // Frame 0 is shown as soon as it is taken, with no pump between; every later frame is
    // followed by one pump.
    std::string expected = "D0 F0";
    for (int i = 1; i < kFrameCount; ++i) expected += " D" + std::to_string(i) + " P";
    EXPECT_EQ(window_.trace.substr(0, expected.size() + 6), expected + " F1 P ");
    EXPECT_EQ(PassFrames(), (std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                              14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0,  1,  2}));
    for (int i = 0; i < kFrameCount; ++i) {
        EXPECT_EQ(Frames_[i], &holders_[i]);
        EXPECT_EQ(images_.takes[i], 1) << "frame " << i;
    }
}

TEST_F(FrameLoopTest, APictureThatCannotBeHadEndsLoadingWithItsError) {
    for (int failing : {0, 12}) {
        SCOPED_TRACE(failing);
        FakeWindow window(holders_);
        FakeHolders images(holders_, &window.trace);
        images.failing = failing;
        FrameTable frames{};
        PlaybackState state;
        std::string err;
        EXPECT_FALSE(RunPlayback(images, frames, window, state, &err));
        EXPECT_EQ(err, "frame " + std::to_string(failing) + ": cannot be had");
        // Nothing is shown or pumped after the failing take.
        EXPECT_EQ(window.shown, failing == 0 ? std::vector<int>{} : std::vector<int>{0});
        EXPECT_EQ(window.pumps, std::max(0, failing - 1));
        EXPECT_TRUE(window.trace.ends_with(" P D" + std::to_string(failing)) || window.trace == "D0") << window.trace;
    }
}

TEST_F(FrameLoopTest, StartValuesOverwriteInputDuringLoadingOnlyForCommandAndDelay) {
    window_.At(5, {Key('-'), PointerMove{100.0f, 50.0f}, Click{}, PointerMove{100.0f, 40.0f}});
    window_.At(AfterPass(3), {kEscape});
    Run();

    EXPECT_EQ(PassFrames(), (std::vector<int>{1, 2, 3}));  // n and k were reset: forward
    EXPECT_EQ(state_.k, DelayCount{kStartDelay});
    EXPECT_EQ(state_.nm, 1);       // the click's scrub mode stays
    EXPECT_EQ(state_.n1, -1);      // with the command it saved
    EXPECT_EQ(state_.yyy, 40.0f);  // and the scrub move's Y
}

TEST_F(FrameLoopTest, EscapeDuringLoadingEndsBeforeLoadingCompletes) {
    window_.At(3, {kEscape, Key('-')});
    Run();

    EXPECT_EQ(window_.shown, (std::vector<int>{0}));
    EXPECT_EQ(window_.pumps, 3);
    EXPECT_EQ(Frames_[4], nullptr);
    EXPECT_EQ(images_.takes[4], 0);  // nor decoded
    EXPECT_EQ(state_.n, 0);  // the key after Escape never ran
}

TEST_F(FrameLoopTest, QuitCommandsEndAtOnce) {
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        int nm_after;
    };
    const Case cases[] = {
        {"escape", {kEscape, Key('-'), Click{}}, 0},
        {"double-click after its click", {Click{}, DoubleClick{}, Key('-'), Click{}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<Picture, kFrameCount> holders{};
        FrameTable frames{};
        FakeWindow window(holders);
        FakeHolders images(holders, &window.trace);
        PlaybackState state;
        std::string err;
        window.At(AfterPass(2), c.events);
        EXPECT_TRUE(RunPlayback(images, frames, window, state, &err));
        EXPECT_EQ(window.shown, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(window.pumps, AfterPass(2));
        EXPECT_EQ(state.n, 1);
        EXPECT_EQ(state.nm, c.nm_after);
    }
}

TEST_F(FrameLoopTest, OnlyTheLastCommandOfOneDelayActs) {
    window_.At(AfterPass(1), {Key(' '), Key('*'), Key('-')});
    window_.At(AfterPass(3), {kEscape});
    Run();
    EXPECT_EQ(PassFrames(), (std::vector<int>{1, 23, 22}));
}

TEST_F(FrameLoopTest, StepsWhileStoppedMoveOneFrameEach) {
    window_.At(AfterPass(1), {Key('.')});  // from the starting run: one ahead, then stopped
    window_.At(AfterPass(3), {Key('*')});
    window_.At(AfterPass(4), {Key('/')});
    window_.At(AfterPass(5), {Key('/')});
    window_.At(AfterPass(6), {kEscape});
    Run();
    EXPECT_EQ(PassFrames(), (std::vector<int>{1, 2, 2, 3, 2, 1}));
}

TEST_F(FrameLoopTest, FirstScrubStepAfterAPlusRunStopsOnTheFrameOnScreen) {
    window_.At(AfterPass(1), {Key('+')});
    window_.At(AfterPass(2), {Click{}, PointerMove{100.0f, 10.0f}});
    window_.At(AfterPass(3), {PointerMove{100.0f, 20.0f}});
    window_.At(AfterPass(4), {PointerMove{100.0f, 5.0f}});
    window_.At(AfterPass(5), {PointerMove{300.0f, 5.0f}});  // level: forward
    window_.At(AfterPass(6), {kEscape});
    Run();
    EXPECT_EQ(PassFrames(), (std::vector<int>{1, 3, 3, 4, 3, 4}));
    EXPECT_EQ(state_.k, DelayCount{10000});
}

TEST_F(FrameLoopTest, TwoClicksRestoreABackwardRunButNotItsDelay) {
    window_.At(AfterPass(1), {Key('-')});
    window_.At(AfterPass(2), {Click{}, PointerMove{100.0f, 30.0f}, Click{}});
    window_.At(AfterPass(4), {kEscape});
    Run();
    EXPECT_EQ(PassFrames(), (std::vector<int>{1, 23, 22, 21}));
    EXPECT_EQ(state_.k, DelayCount{10000});
}

TEST_F(FrameLoopTest, KeyInScrubModeActsAtTheNextPassUntilThePointerMoves) {
    window_.At(AfterPass(1), {Click{}});
    window_.At(AfterPass(2), {Key('-')});
    window_.At(AfterPass(3), {PointerMove{100.0f, 50.0f}});
    window_.At(AfterPass(4), {kEscape});
    Run();
    // Scrub mode alone changes nothing; "-" runs backward; the move stops on the frame.
    EXPECT_EQ(PassFrames(), (std::vector<int>{1, 2, 0, 0}));
}

TEST_F(FrameLoopTest, PointerPaceSetsTheDelayForTheNextPass) {
    window_.At(AfterPass(1), {PointerMove{0.0f, 120.0f}});
    window_.At(AfterPass(2), {kEscape});
    Run();
    EXPECT_EQ(state_.k, DelayCount{0.0f});
    EXPECT_EQ(PassFrames(), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace kerrowind
