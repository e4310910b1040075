// Fuzz target: the playback rules and the input handlers on arbitrary interleavings of input
// events and passes. After every pass the frame position is within 0 to 23, the two run flags
// are never both set, the command has been consumed (n is 0 or 1), and the delay count is
// finite and agrees with k. A quit ends the sequence as it ends the program.
//
// Input bytes are read as operations: 0 key (a 16-bit code), 1 pointer move (two raw 32-bit
// reals, so NaN, infinities and huge values come up), 2 pointer move on whole pixels (two
// 16-bit signed numbers), 3 click, 4 double-click, anything else a pass.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "input/input_event.h"
#include "playback/frame_delay.h"
#include "playback/playback_state.h"

namespace {

using namespace kerrowind;

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    template <typename T>
    T Take() {
        T value{};
        std::size_t n = std::min(sizeof(T), size_ - pos_);
        std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

/// What the delay must count for `k`, worked out independently of the program's own code.
bool DelayAgrees(DelayCount k, std::uint64_t iterations) {
    if (auto* whole = std::get_if<std::int32_t>(&k)) {
        return iterations == (*whole < 0 ? 0 : static_cast<std::uint64_t>(*whole) + 1);
    }
    float real = std::get<float>(k);
    if (std::isnan(real) || real < 0) return iterations == 0;
    if (real >= std::ldexp(1.0f, 64)) return iterations == std::numeric_limits<std::uint64_t>::max();
    return iterations == static_cast<std::uint64_t>(std::floor(real)) + 1;
}

void CheckAfterPass(const PlaybackState& s) {
    if (s.l < 0 || s.l > 23) std::abort();
    if (s.m == 1 && s.mm == 1) std::abort();
    if (s.n != 0 && s.n != 1) std::abort();
    if (!DelayAgrees(s.k, DelayIterations(s.k))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    PlaybackState state;
    // Input may arrive while the frames load, before the start values are set.
    bool started = false;
    while (!in.empty()) {
        InputEvent event = Click{};
        switch (in.Take<std::uint8_t>() % 8) {
            case 0: event = KeyCharacter{in.Take<std::int16_t>()}; break;
            case 1: {
                float x = in.Take<float>();
                float y = in.Take<float>();
                event = PointerMove{x, y};
                break;
            }
            case 2: {
                auto x = in.Take<std::int16_t>();
                auto y = in.Take<std::int16_t>();
                event = PointerMove{x * 512.0f / 508.0f, y * 384.0f / 764.0f};
                break;
            }
            case 3: event = Click{}; break;
            case 4: event = DoubleClick{}; break;
            default:
                if (!started) SetStartValues(state), started = true;
                ApplyPassRules(state);
                CheckAfterPass(state);
                continue;
        }
        if (Dispatch(state, event) == Outcome::kQuit) return 0;
    }
    return 0;
}
