// KDE's settings file, read by the program itself where no KDE portal answers and by the
// portal module where the KDE portal hands the file's text on as it is.
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/desktop/desktop_settings.h"

namespace kerrowind::desktop_settings {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<double> KdeAnimationFactor(std::string_view text) {
    std::optional<double> factor;
    bool in_kde_group = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A group's name, with any of KConfig's [$i]-style marks after it.
            const auto close = line.find(']');
            in_kde_group = close != std::string_view::npos && line.substr(1, close - 1) == "KDE";
            continue;
        }
        if (!in_kde_group) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = Trimmed(line.substr(0, equals));
        if (const auto mark = key.find('['); mark != std::string_view::npos) key = Trimmed(key.substr(0, mark));
        if (key != "AnimationDurationFactor") continue;
        const std::string_view value = Trimmed(line.substr(equals + 1));
        double number = 0;
        const auto [past, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The last entry of the key is the one KConfig takes; one that is no number is no setting.
        if (error == std::errc{} && past == value.data() + value.size() && std::isfinite(number) && number >= 0) {
            factor = number;
        } else {
            factor.reset();
        }
    }
    return factor;
}

}  // namespace kerrowind::desktop_settings
