// libFuzzer target: KDE's settings file as another program writes it, read for the animation
// speed. Any bytes at all: no crash, no read past the text, and an answer only of a number 0 or
// more that the text itself holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/desktop/desktop_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto factor = kerrowind::desktop_settings::KdeAnimationFactor(text)) {
        if (!std::isfinite(*factor) || *factor < 0) std::abort();
        if (text.find("AnimationDurationFactor") == std::string_view::npos) std::abort();
    }
    return 0;
}
