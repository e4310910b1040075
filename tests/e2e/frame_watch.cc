// Frame identification by exact pixels: every window layer shows a frame's pixels unchanged.
#include "frame_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <string>

#include "frames/frame_store.h"
#include "support/flash.h"

namespace e2e {

FrameIdentifier::FrameIdentifier() {
    // A failed decode is not reported here. It leaves frames_.ok() false, which makes Which and
    // WhichAgrees answer -1, and err is dropped.
    std::string err;
    kerrowind::DecodeFrames(kerrowind::EmbeddedFrameRecords(), &frames_, &err);
}

int FrameIdentifier::Which(const Pixels& patch) const {
    // The size must match exactly before the loops index the patch, so an empty or short capture
    // gives -1.
    if (patch.size() != static_cast<std::size_t>(kSize * kSize) || !frames_.ok()) return -1;
    for (int f = 0; f < kerrowind::kFrameCount; ++f) {
        const kerrowind::Picture& frame = frames_.pictures()[f];
        bool same = true;
        for (int y = 0; y < kSize && same; ++y) {
            for (int x = 0; x < kSize && same; ++x) {
                // Patch pixel (0, 0) is frame pixel (180, 120). The mask compares the low 24 bits
                // only, so a differing top byte does not spoil a match.
                same = (patch[y * kSize + x] & 0xFFFFFF) == (frame.pixels[(kY + y) * frame.width + kX + x] & 0xFFFFFF);
            }
        }
        if (same) return f;
    }
    return -1;
}

int FrameIdentifier::WhichAgrees(const std::function<std::optional<std::uint32_t>(int x, int y)>& pixel_at) const {
    if (!frames_.ok()) return -1;
    for (int f = 0; f < kerrowind::kFrameCount; ++f) {
        const kerrowind::Picture& frame = frames_.pictures()[f];
        bool same = true;
        int compared = 0;
        for (int y = 0; y < kSize && same; ++y) {
            for (int x = 0; x < kSize && same; ++x) {
                // A pixel with no answer is skipped and counts neither for nor against the frame.
                if (const auto shown = pixel_at(kX + x, kY + y)) {
                    same = (*shown & 0xFFFFFF) == (frame.pixels[(kY + y) * frame.width + kX + x] & 0xFFFFFF);
                    ++compared;
                }
            }
        }
        // Without the count, a callback that answers nothing would agree with frame 0.
        if (same && compared > 0) return f;
    }
    return -1;
}

std::optional<Point> FindClientArea(const Pixels& all, int width, double scale) {
    constexpr int kClientWidth = 512;
    constexpr std::uint32_t kShadow = 0x808080, kDarkShadow = 0x404040;
    // The outer top line runs from the client's left edge to where the right border's light
    // line starts; the inner line begins where the outer one ends, one window pixel in.
    const int run_length = static_cast<int>(std::lround((kClientWidth - 1) * scale));
    const int inner = static_cast<int>(std::lround(scale));
    const int height = width > 0 ? static_cast<int>(all.size()) / width : 0;
    // The bound keeps the look at the inner line within the image. A width of 0 gives height 0, so
    // nothing is read and the result is empty.
    for (int y = 0; y + inner < height; ++y) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = all[static_cast<std::size_t>(y) * width + x] == kShadow ? run + 1 : 0;
            // Equality tests each run once, as it reaches the length, so a longer run is judged
            // only by its leftmost stretch.
            if (run == run_length) {
                const int left = x - run + 1;
                if (all[static_cast<std::size_t>(y + inner) * width + left + inner] == kDarkShadow) return Point{left, y};
            }
        }
    }
    return std::nullopt;
}

int EnlargedClient::SplitBlocks() const {
    int split = 0;
    // The client is 512 x 384: two border pixels left, right and above leave 508 x 382. `all` must
    // hold the whole client at this scale, as the reads below are not bounds-checked.
    for (int y = 0; y < 382; ++y) {
        for (int x = 0; x < 508; ++x) {
            const int x0 = (2 + x) * scale, y0 = (2 + y) * scale;
            const std::uint32_t p = all[static_cast<std::size_t>(y0) * width + x0];
            bool one = true;
            for (int dy = 0; dy < scale && one; ++dy) {
                for (int dx = 0; dx < scale && one; ++dx) one = all[static_cast<std::size_t>(y0 + dy) * width + x0 + dx] == p;
            }
            split += !one;
        }
    }
    return split;
}

int EnlargedClient::Frame(const FrameIdentifier& frames) const {
    Pixels patch;
    for (int y = 0; y < FrameIdentifier::kSize; ++y) {
        for (int x = 0; x < FrameIdentifier::kSize; ++x) {
            // The 2 steps over the border: at scale 2, patch column 0 is read at device column (2
            // + 180) * 2 = 364.
            const int px = (2 + FrameIdentifier::kX + x) * scale, py = (2 + FrameIdentifier::kY + y) * scale;
            const std::size_t at = static_cast<std::size_t>(py) * width + px;
            if (at >= all.size()) return -1;
            patch.push_back(all[at]);
        }
    }
    return frames.Which(patch);
}

int ResampledClient::Frame(const FrameIdentifier& frames) const {
    const int height = static_cast<int>(all.size()) / width;
    return frames.WhichAgrees([&](int x, int y) -> std::optional<std::uint32_t> {
        // The first device pixel that starts inside the picture pixel, if it also ends there.
        const int dx = static_cast<int>(std::ceil((2 + x) * scale - 1e-9));
        const int dy = static_cast<int>(std::ceil((2 + y) * scale - 1e-9));
        if (dx + 1 > (3 + x) * scale + 1e-9 || dy + 1 > (3 + y) * scale + 1e-9) return std::nullopt;
        if (dx >= width || dy >= height) return std::nullopt;
        return all[static_cast<std::size_t>(dy) * width + dx];
    });
}

double ResampledClient::CopiedShare(bool columns) const {
    // Inside the picture, a device pixel clear of the border on every side.
    const int height = static_cast<int>(all.size()) / width;
    // At 1.5 this gives 4 and 763. The far end stops short enough for line + 1 to stay inside the
    // picture too.
    const int x0 = static_cast<int>(std::ceil(2 * scale)) + 1, x1 = static_cast<int>(std::floor(510 * scale)) - 2;
    const int y0 = x0, y1 = std::min(height, static_cast<int>(std::floor(384 * scale))) - 2;
    auto at = [&](int line, int i) {
        return columns ? all[static_cast<std::size_t>(i) * width + line] : all[static_cast<std::size_t>(line) * width + i];
    };
    const int first = columns ? x0 : y0, last = columns ? x1 : y1;
    const int from = columns ? y0 : x0, to = columns ? y1 : x1;
    int pairs = 0, copies = 0;
    for (int line = first; line < last; ++line) {
        bool flat = true, copy = true;
        for (int i = from; i < to; ++i) {
            flat = flat && at(line, i) == at(line, from);
            copy = copy && at(line, i) == at(line + 1, i);
        }
        // A line of one colour may equal its neighbour under smooth resampling as well, so it says
        // nothing and is left out of the share.
        if (flat) continue;
        ++pairs;
        copies += copy;
    }
    return pairs ? static_cast<double>(copies) / pairs : 0;
}

bool ScaledClient::whole() const { return scale == std::floor(scale); }

int ScaledClient::Frame(const FrameIdentifier& frames) const {
    // The cast loses nothing, since whole() has just held.
    if (whole()) return EnlargedClient{all, width, static_cast<int>(scale)}.Frame(frames);
    return ResampledClient{all, width, scale}.Frame(frames);
}

std::string ScaledClient::Flaw() const {
    if (whole()) {
        const int split = EnlargedClient{all, width, static_cast<int>(scale)}.SplitBlocks();
        return split ? std::to_string(split) + " picture pixels are not an exact block" : "";
    }
    const ResampledClient client{all, width, scale};
    const double rows = client.CopiedShare(false), columns = client.CopiedShare(true);
    // Where two neighbouring picture rows (or columns) are alike over the whole height shown,
    // their device rows are too: up to 1.14 % in the 24 frames at 1.25 to 1.75. Nearest
    // neighbour copies a fifth to two fifths.
    constexpr double kAllowed = 0.03;
    if (rows < kAllowed && columns < kAllowed) return "";
    return "copied neighbours: " + std::to_string(rows * 100) + " % of rows, " + std::to_string(columns * 100) +
           " % of columns";
}

Watched Watch(const Look& patch, const FrameIdentifier& frames, int ms, const std::function<void()>& action,
              int action_after_ms) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsed_ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    Watched seen;
    // With no action this starts true, so the empty function is never called and before_action
    // stays 0.
    bool acted = !action;
    while (elapsed_ms() < ms) {
        // Checked before the look, so before_action is also the index of the first frame recorded
        // after the action. Time spent in the action counts towards `ms`.
        if (!acted && elapsed_ms() >= action_after_ms) {
            seen.before_action = seen.frames.size();
            action();
            acted = true;
        }
        const int frame = frames.Which(patch());
        // Unrecognised looks are dropped, so a half-drawn picture between two looks at one frame
        // does not enter that frame twice.
        if (frame >= 0 && (seen.frames.empty() || seen.frames.back() != frame)) {
            seen.frames.push_back(frame);
            seen.times_ms.push_back(elapsed_ms());
        }
        SleepMs(2);
    }
    return seen;
}

std::vector<Sighting> WatchSightings(const Look& patch, const FrameIdentifier& frames, int ms) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsed_ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    std::vector<Sighting> seen;
    while (elapsed_ms() < ms) {
        // Taken before the capture, so the time it takes does not make a sighting look later.
        const double at = elapsed_ms();
        const int frame = frames.Which(patch());
        if (frame >= 0) {
            // An unrecognised look neither extends nor ends a sighting: frame 5, -1, frame 5 stays
            // one sighting.
            if (!seen.empty() && seen.back().frame == frame) {
                seen.back().last_ms = at;
            } else {
                seen.push_back({frame, at, at});
            }
        }
        SleepMs(1);
    }
    return seen;
}

Motion JudgeMotion(const std::vector<Sighting>& seen, const FrameIdentifier& frames, std::size_t skip) {
    Motion motion;
    // Entry i stands for the change from i - 1 to i. With skip 1 the first judged is from entry 1
    // to entry 2; shorter lists judge nothing.
    for (std::size_t i = skip + 1; i < seen.size(); ++i) {
        if (seen[i].first_ms - seen[i - 1].last_ms > Motion::kCloseMs) continue;
        const int a = seen[i - 1].frame, b = seen[i].frame;
        // Two frames always make exactly one step, so front() is valid.
        const int step = Steps({a, b}).front();
        ++motion.judged;
        motion.most_apart = std::max(motion.most_apart, std::abs(step));
        motion.worst_flash = std::max(motion.worst_flash,
                                      flash::WorstFieldShare(frames.frames().pictures()[a], frames.frames().pictures()[b]));
        motion.steps += (motion.steps.empty() ? "" : " ") + Show({step});
    }
    return motion;
}

std::vector<int> Steps(const std::vector<int>& frames) {
    std::vector<int> steps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // The remainder can be negative in C++, hence the second addition. From 23 to 0: -23, then
        // 1, a step of +1. From 0 to 23: 23, which is over 12 and becomes -1; exactly 12 stays
        // +12.
        int step = ((frames[i] - frames[i - 1]) % kerrowind::kFrameCount + kerrowind::kFrameCount) % kerrowind::kFrameCount;
        steps.push_back(step > kerrowind::kFrameCount / 2 ? step - kerrowind::kFrameCount : step);
    }
    return steps;
}

std::string Show(const std::vector<int>& steps) {
    std::string text;
    for (int s : steps) {
        if (!text.empty()) text += ' ';
        // Negative numbers bring their own sign, and 0 is shown bare.
        if (s > 0) text += '+';
        text += std::to_string(s);
    }
    return text;
}

bool OneJumpBetween(const std::vector<int>& steps, std::size_t from, int before, int jump, int after) {
    std::size_t i = 0;
    while (i < steps.size() && steps[i] == before && (steps[i] != jump || i + 1 < from)) ++i;
    // Step i leads to frame i + 1, so `from` counts as a position among the frames, as
    // Watched::before_action does: with from 5, steps[4] is the earliest jump accepted. When
    // `before` equals `jump`, the loop above passes over the earlier ones.
    if (i == steps.size() || steps[i] != jump || i + 1 < from) return false;
    // A jump that is the last step passes, with nothing after it to check.
    for (++i; i < steps.size(); ++i) {
        if (steps[i] != after) return false;
    }
    return true;
}

}  // namespace e2e
