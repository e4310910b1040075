// A finger or a pen on the window, as every window layer that sees touch turns it into the
// program's pointer events, by one rule, so that a finger means the same on every platform:
//
// - The first finger down drives the pointer; further fingers are ignored until it lifts.
// - The pointer goes where the finger lands. A touch that stays within kTapSlop of where it
//   began is a tap: a left press where it began (at its time) and a release where it ended,
//   delivered when it ends. One that goes further is a drag: it moves the pointer (the pace in
//   normal mode, steps in scrub mode) and clicks nothing.
// - Two taps within the double-click time and kDoubleTapDistance of each other are a
//   double-click.
// - A cancelled touch (the compositor or the system took it) clicks nothing.
//
// A mouse keeps the platform's own presses and counts. Positions are client pixels, as the
// pointer's; times are the platform's millisecond clock, which may wrap.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/picture_area.h"
#include "app/pointer_input.h"
#include "input/input_event.h"

namespace kerrowind {

class TouchInput {
  public:
    /// How far a finger may wander from where it landed and still tap: 10 window pixels (2.6 mm
    /// at 96 pixels an inch), about what phones allow (8 to 10 of their points).
    static constexpr double kTapSlop = 10;
    /// How far apart two taps may land and still make a double-click: 32 window pixels (8.5 mm
    /// at 96 an inch), under a fingertip's width, where the mouse's 2 pixels would make a double
    /// tap all but impossible.
    static constexpr double kDoubleTapDistance = 32;

    /// The touches go through `pointer`, the layer's own, so that a finger and a mouse share the
    /// last position delivered and an unfinished click.
    explicit TouchInput(PointerInput& pointer) : pointer_(pointer) {}

    /// Finger `id` touched at client (x, y), at `time_ms`.
    void Down(std::int32_t id, std::uint32_t time_ms, double x, double y, std::vector<InputEvent>* out);
    /// Finger `id` is at client (x, y).
    void Motion(std::int32_t id, double x, double y, std::vector<InputEvent>* out);
    /// Finger `id` lifted, where it last was.
    void Up(std::int32_t id, std::vector<InputEvent>* out);
    /// Every touch was taken away: nothing is clicked.
    void Cancel() { touch_.reset(); }
    /// Whether a finger drives the pointer now.
    bool touching() const { return touch_.has_value(); }

  private:
    struct Touch {
        std::int32_t id;
        std::uint32_t time_ms;
        double start_x, start_y;  // where it landed
        double x, y;              // where it is
        bool drag;
    };

    PointerInput& pointer_;
    std::optional<Touch> touch_;
    picture_area::DoubleClickRule double_tap_{kDoubleTapDistance};
};

}  // namespace kerrowind
