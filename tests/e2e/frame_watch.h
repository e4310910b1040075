// Watching the animation from outside: which of the 24 frames a part of the screen shows, and
// the frames seen in turn while the viewer plays, one entry per pass that reached the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frames/picture.h"
#include "x_session.h"

namespace e2e {

/// Tells the frames apart by a patch in the middle of the assembly, where every frame differs.
class FrameIdentifier {
  public:
    const kerrowind::FrameSet& frames() const { return frames_; }
    /// The patch, in frame pixels: its top-left corner and its side.
    static constexpr int kX = 180, kY = 120, kSize = 64;

    FrameIdentifier();
    /// The frame whose patch `patch` is exactly, or -1 (nothing decoded, or a picture half drawn).
    int Which(const Pixels& patch) const;
    /// The frame whose patch agrees with every pixel `pixel_at` tells (given frame pixel x, y
    /// of the patch, it gives the colour the screen shows there, or nothing where the screen
    /// shows no pixel of that frame pixel alone), or -1.
    int WhichAgrees(const std::function<std::optional<std::uint32_t>(int x, int y)>& pixel_at) const;

  private:
    kerrowind::FrameSet frames_;
};

/// A position on a screen image.
struct Point {
    int x, y;
};

/// The viewer's client area's top-left in `all` (rows `width` pixels long), found by its sunken
/// border at `scale`: the outer top line, a run of the shadow colour the client width less one
/// (times the scale), with the inner line below it. Empty when no such window shows.
std::optional<Point> FindClientArea(const Pixels& all, int width, double scale);

/// The viewer's client area, `width` pixels across, enlarged `scale` times.
struct EnlargedClient {
    const Pixels& all;
    int width;
    int scale;

    /// How many picture pixels inside the border the window shows are not an exact `scale` x
    /// `scale` block of one colour.
    int SplitBlocks() const;
    /// The frame the picture shows, from one device pixel of each of its pixels, or -1.
    int Frame(const FrameIdentifier& frames) const;
};

/// The viewer's client area, `width` device pixels across, at a fractional `scale`: the
/// picture resampled, so a frame is told only from the device pixels that lie wholly inside one
/// picture pixel.
struct ResampledClient {
    const Pixels& all;
    int width;
    double scale;

    /// The frame the picture shows, or -1.
    int Frame(const FrameIdentifier& frames) const;
    /// The share of adjacent device rows (`columns` false) or columns inside the picture that
    /// are exact copies of each other, rows or columns of one colour aside: 0 when every
    /// picture row is resampled smoothly, about a third at 1.5 by nearest neighbour.
    double CopiedShare(bool columns) const;
};

/// The viewer's client area at any scale: whole ones as an EnlargedClient, fractional ones as a
/// ResampledClient.
struct ScaledClient {
    const Pixels& all;
    int width;
    double scale;

    bool whole() const;
    /// The frame the picture shows, or -1.
    int Frame(const FrameIdentifier& frames) const;
    /// What is wrong with the picture at its scale, or empty: at a whole scale every picture
    /// pixel is an exact block; at a fractional one under 3 % of adjacent device rows and of
    /// adjacent columns are copies of each other.
    std::string Flaw() const;
};

/// What Watch saw: the frames in the order they appeared, each change once, and how many of
/// them had appeared when the action ran.
struct Watched {
    std::vector<int> frames;
    std::vector<double> times_ms;  // when each frame was first seen, from the start
    std::size_t before_action = 0;
};

/// Looks at the patch every few milliseconds for `ms`, running `action` (when given) once
/// `action_after_ms` have passed.
Watched Watch(const Look& patch, const FrameIdentifier& frames, int ms, const std::function<void()>& action = {},
              int action_after_ms = 0);

/// A picture seen on screen for a while: its frame, and when it was first and last seen (from
/// the start of the watch).
struct Sighting {
    int frame;
    double first_ms, last_ms;
};

/// Looks at the patch every few milliseconds for `ms`: each picture in turn, as long as it showed.
std::vector<Sighting> WatchSightings(const Look& patch, const FrameIdentifier& frames, int ms);

/// What a watch tells of the motion a person saw. Only a change seen within `kCloseMs` of the
/// last sighting of the picture before is judged: a picture that stays up for a display's
/// refresh cannot have come and gone in between, so the two were successive on the screen,
/// however busy the machine that watched.
struct Motion {
    static constexpr double kCloseMs = 8;
    int judged = 0;         // changes judged
    int most_apart = 0;     // the most frames between two successive pictures (either way)
    double worst_flash = 0; // the worst field's flashing share over those changes
    std::string steps;      // the steps judged, for messages
};
/// Judges the changes after the first `skip` (a run's first move may be two frames).
Motion JudgeMotion(const std::vector<Sighting>& seen, const FrameIdentifier& frames, std::size_t skip = 1);

/// The step from each frame seen to the next, as -11 to +12 frames.
std::vector<int> Steps(const std::vector<int>& frames);

/// Steps for messages: "+1 +1 +2 +1".
std::string Show(const std::vector<int>& steps);

/// Whether `steps` are `before` until one `jump`, no earlier than position `from`, and `after`
/// from then on.
bool OneJumpBetween(const std::vector<int>& steps, std::size_t from, int before, int jump, int after);

}  // namespace e2e
