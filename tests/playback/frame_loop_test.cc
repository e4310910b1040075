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


/// A layer's window that is hidden and shown by a script: each take of events may bring input
/// and leave the window seen or unseen; waits are recorded, not waited.
class ScriptedLayerWindow final : public LayerWindow {
  public:
    struct Take {
        std::vector<InputEvent> events;
        bool unseen = false;  // after this take
    };
    /// What take number `take` brings (the first take is 1); takes not given bring nothing and
    /// leave the window as it was.
    void At(int take, Take what) { script_[take] = std::move(what); }

    void SetCurrentPicture(const Picture& picture) override { trace += " F" + std::to_string(picture.width); }

    std::string trace;  // " F<frame> T W T ...": frames shown, takes and waits, in order
    int takes = 0;

  protected:
    bool TakeEvents(PlaybackState& state) override {
        ++takes;
        trace += " T";
        const auto it = script_.find(takes);
        if (it == script_.end()) return true;
        unseen_ = it->second.unseen;
        for (const InputEvent& event : it->second.events) {
            if (Dispatch(state, event) == Outcome::kQuit) return false;
        }
        return true;
    }
    bool Unseen() override { return unseen_; }
    void WaitForEvents() override { trace += " W"; }

  private:
    std::map<int, Take> script_;
    bool unseen_ = false;
};

TEST(LayerWindowTest, AnUnseenWindowWaitsInsteadOfReturningAndTakesInputAsItComes) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, ScriptedLayerWindow::Take>> script;
        bool returns;
        const char* trace;
        int n_after;  // the run flag or pending command afterwards (2: stop, at the next pass)
    };
    const std::vector<Case> cases = {
        {"seen: one take, no wait", {}, true, " T", 1},
        {"hidden, then seen again after two wakes",
         {{1, {{}, true}}, {3, {{}, false}}}, true, " T W T W T", 1},
        {"a key typed while unseen acts at once, and the rest goes on",
         {{1, {{}, true}}, {2, {{Key(' ')}, true}}, {3, {{}, false}}}, true, " T W T W T", 2},
        {"closed while unseen: no wait after the quit", {{1, {{}, true}}, {2, {{kEscape}, true}}}, false, " T W T", 1},
        {"a quit in the first take", {{1, {{kEscape}, true}}}, false, " T", 1},
    };
    for (const Case& c : cases) {
        ScriptedLayerWindow window;
        for (const auto& [take, what] : c.script) window.At(take, what);
        PlaybackState state;
        SetStartValues(state);
        EXPECT_EQ(window.PumpEvents(state), c.returns) << c.what;
        EXPECT_EQ(window.trace, c.trace) << c.what;
        EXPECT_EQ(state.n, c.n_after) << c.what;
    }
}

TEST(LayerWindowTest, NoPassRunsWhileUnseenAndTheRunGoesOnFromWhereItStood) {
    // Pictures told apart by their width: frame i is i pixels wide.
    std::array<Picture, kFrameCount> pictures{};
    for (int i = 0; i < kFrameCount; ++i) pictures[i].width = i;
    FrameTable Frames{};
    for (int i = 0; i < kFrameCount; ++i) Frames[i] = &pictures[i];

    ScriptedLayerWindow window;
    PlaybackState state;
    SetStartValues(state);
    state.k = std::int32_t{1};  // a quick pace: the count is not what is tested
    // Run backward (a step back at once), hidden after the third pass for three wakes, then
    // five passes and a quit.
    window.At(1, {{Key('-')}, false});
    window.At(3, {{}, true});
    window.At(6, {{}, false});
    window.At(11, {{kEscape}, false});
    while (RunOnePass(Frames, window, state)) {
    }
    EXPECT_EQ(window.trace, " F1 T F23 T F22 T W T W T W T F21 T F20 T F19 T F18 T F17 T");
}

}  // namespace
}  // namespace kerrowind
