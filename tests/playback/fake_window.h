// A window for driving the real frame loop in tests: it records every frame shown and every
// pump, and delivers scripted input events at chosen pumps.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "input/input_event.h"
#include "playback/frame_loop.h"

namespace kerrowind {

class FakeWindow final : public ViewerWindow {
  public:
    explicit FakeWindow(const std::array<Picture, kFrameCount>& holders) : holders_(holders) {}

    /// Delivers `events`, in order, during pump number `pump` (the first pump is 1).
    void At(int pump, std::vector<InputEvent> events) { script_[pump] = std::move(events); }

    void SetCurrentPicture(const Picture& picture) override {
        int index = static_cast<int>(&picture - holders_.data());
        shown.push_back(index);
        trace += (trace.empty() ? "F" : " F") + std::to_string(index);
    }

    bool PumpEvents(PlaybackState& state) override {
        ++pumps;
        trace += " P";
        auto it = script_.find(pumps);
        if (it == script_.end()) return true;
        for (const InputEvent& event : it->second) {
            if (Dispatch(state, event) == Outcome::kQuit) return false;
        }
        return true;
    }

    std::vector<int> shown;  // index of every frame shown, in order
    int pumps = 0;
    std::string trace;  // "F0 P P ... F1 P": frames shown and pumps, in order

  private:
    const std::array<Picture, kFrameCount>& holders_;
    std::map<int, std::vector<InputEvent>> script_;
};

}  // namespace kerrowind
