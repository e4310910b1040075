// When a pass's picture goes to the display. The pace is a count, and at quick paces passes come
// thousands of times a second, far more often than a screen can show pictures: every window
// layer hands the display at most one picture per refresh, always the newest pass's, except that
// a pass that may be long shows its picture at once, so a slow pace is never shown late. Where
// the person asked their desktop or browser for reduced motion, no picture is left out: each
// pass with a new picture waits for the display to have shown the one before, so the pictures
// on screen are successive frames and the animation turns rather than flashes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "frames/picture.h"
#include "playback/frame_delay.h"

namespace kerrowind {

/// The refresh interval where the display tells none: 60 Hz.
inline constexpr double kDefaultRefreshMs = 1000.0 / 60.0;

/// Milliseconds on a monotonic clock, for the pacer.
inline double MonotonicMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class PresentPacer {
  public:
    /// The display's refresh interval, when it tells one.
    void SetRefreshMs(double ms) {
        if (ms > 0) refresh_ms_ = ms;
    }

    /// A pass starts at `now_ms` and shows its picture. `display_asks` is the compositor's
    /// word where it asks for pictures (it has shown the last one); elsewhere the display can
    /// take a picture once a refresh interval has passed since the last. True when the
    /// picture is to go to the display now; otherwise a later pass's picture takes its place.
    bool PassStarts(double now_ms, std::optional<bool> display_asks = std::nullopt) {
        // A pass is known to be quick (shorter than a refresh) when the one before it was and
        // input has not slowed the pace since: the same count takes the same time. Only a
        // pass known to be quick may wait, so none that runs long waits behind its own delay.
        const bool known_quick =
            previous_start_ms_ && !pace_slowed_ && now_ms - *previous_start_ms_ < refresh_ms_;
        previous_start_ms_ = now_ms;
        pace_slowed_ = false;
        const bool ready = display_asks.value_or(!last_present_ms_ || now_ms - *last_present_ms_ >= refresh_ms_);
        return ready || !known_quick;
    }

    /// The picture went to the display at `now_ms`.
    void Presented(double now_ms) { last_present_ms_ = now_ms; }

    /// What a layer asks at the top of a pass that shows `picture`: true when the picture is to
    /// go to the display now, and it is then counted as gone. A picture the display already
    /// has is not sent again.
    bool PictureGoesNow(const Picture& picture, double now_ms, std::optional<bool> display_asks = std::nullopt) {
        // Under reduced motion the layer has waited for the display already (MsToWait,
        // WaitsForDisplay): a new picture goes whatever the pass's length.
        const bool due = PassStarts(now_ms, display_asks) || (reduced_motion_ && &picture != presented_picture_);
        if (!every_pass_ && (!due || &picture == presented_picture_)) return false;
        presented_picture_ = &picture;
        Presented(now_ms);
        return true;
    }

    /// Every pass's picture goes, as without pacing (for measuring what pacing saves).
    void PresentEveryPass() { every_pass_ = true; }

    /// Whether the person asked for reduced motion: their desktop's or browser's setting, which
    /// a layer reads at each pump, so a change takes effect at the next pass.
    void SetReducedMotion(bool asked) { reduced_motion_ = asked; }
    bool reduced_motion() const { return reduced_motion_; }

    /// Whether the pass showing `picture` waits for the display to ask for it before it goes
    /// (where the display asks): under reduced motion, when the picture is a new one.
    bool WaitsForDisplay(const Picture& picture) const {
        return reduced_motion_ && !every_pass_ && &picture != presented_picture_;
    }

    /// Where the display is known only by its refresh interval, how long the pass showing
    /// `picture` at `now_ms` waits before it goes: under reduced motion, until a refresh and a
    /// quarter have passed since the last picture went; otherwise, or for the picture already
    /// shown, 0. The quarter is for a compositor between the window and the screen, which
    /// takes pictures at a refresh of its own, out of step with this clock: a picture every
    /// refresh exactly would now and then bring it two within one of its frames, and it would
    /// show only the second.
    double MsToWait(const Picture& picture, double now_ms) const {
        if (!WaitsForDisplay(picture) || !last_present_ms_) return 0;
        return std::max(0.0, *last_present_ms_ + refresh_ms_ * 1.25 - now_ms);
    }

    /// A pump ended; the delay count was `before` iterations before it and is `after` now.
    /// Input can change the pace only in a pump: a longer count makes the next pass's length
    /// unknown.
    void PumpEnded(std::uint64_t before, std::uint64_t after) {
        if (after > before) pace_slowed_ = true;
    }

  private:
    double refresh_ms_ = kDefaultRefreshMs;
    std::optional<double> previous_start_ms_;
    std::optional<double> last_present_ms_;
    const Picture* presented_picture_ = nullptr;
    bool pace_slowed_ = false;
    bool every_pass_ = false;
    bool reduced_motion_ = false;
};

/// Under reduced motion, on a display known only by its clock (X11, Win32): sleeps until the
/// pass showing `picture` may let it go (PresentPacer::MsToWait); no wait otherwise.
inline void WaitForClockDisplay(const PresentPacer& pacer, const Picture& picture) {
    if (const double wait_ms = pacer.MsToWait(picture, MonotonicMs()); wait_ms > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait_ms));
    }
}

/// Notes the delay count around a pump for the pacer: construct before the pump's handlers run,
/// and it tells the pacer what they did to the pace when it goes.
class PumpPaceWatch {
  public:
    PumpPaceWatch(PresentPacer& pacer, const PlaybackState& state)
        : pacer_(pacer), state_(state), before_(DelayIterations(state.k)) {}
    ~PumpPaceWatch() { pacer_.PumpEnded(before_, DelayIterations(state_.k)); }
    PumpPaceWatch(const PumpPaceWatch&) = delete;
    PumpPaceWatch& operator=(const PumpPaceWatch&) = delete;

  private:
    PresentPacer& pacer_;
    const PlaybackState& state_;
    std::uint64_t before_;
};

}  // namespace kerrowind
