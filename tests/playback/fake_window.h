// A window for driving the real frame loop in tests: it records every frame shown and every
// pump, and delivers scripted input events at chosen pumps. Frame holders to go with it record
// each time loading takes a picture.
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
    /// Frames are told by their place in `holders`; any other picture is recorded as -1.
    explicit FakeWindow(const std::array<Picture, kFrameCount>& holders) : holders_(holders) {}

    /// Delivers `events`, in order, during pump number `pump` (the first pump is 1).
    void At(int pump, std::vector<InputEvent> events) { script_[pump] = std::move(events); }

    void SetCurrentPicture(const Picture& picture) override {
        const bool held = &picture >= holders_.data() && &picture < holders_.data() + kFrameCount;
        const int index = held ? static_cast<int>(&picture - holders_.data()) : -1;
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
    std::string trace;  // "D0 F0 D1 P ... F1 P": pictures taken, frames shown and pumps, in order

  private:
    const std::array<Picture, kFrameCount>& holders_;
    std::map<int, std::vector<InputEvent>> script_;
};

/// Holders whose pictures are `pictures`, writing "D<frame>" into `trace` at every take; the
/// picture of `failing` cannot be had.
class FakeHolders final : public FrameHolders {
  public:
    FakeHolders(std::array<Picture, kFrameCount>& pictures, std::string* trace)
        : pictures_(pictures), trace_(trace) {}

    const Picture* PictureOf(int frame, std::string* err) override {
        *trace_ += (trace_->empty() ? "D" : " D") + std::to_string(frame);
        ++takes[frame];
        if (frame == failing) {
            *err = "frame " + std::to_string(frame) + ": cannot be had";
            return nullptr;
        }
        return &pictures_[frame];
    }

    int failing = -1;
    std::array<int, kFrameCount> takes{};  // how often each picture was taken

  private:
    std::array<Picture, kFrameCount>& pictures_;
    std::string* trace_;
};

}  // namespace kerrowind
