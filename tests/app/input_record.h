// A compact record of the program's input events, for tests of the window layers' input:
// "k<code>" a character, "m<x>,<y>" a pointer move in picture units (rounded), "c" a click,
// "d" a double-click, separated by spaces.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "input/input_event.h"

namespace kerrowind {

inline std::string Record(const std::vector<InputEvent>& events) {
    // Appended piece by piece: GCC 12 warns falsely about string concatenation at -O3.
    std::string out;
    for (const InputEvent& e : events) {
        if (!out.empty()) out += ' ';
        if (auto* k = std::get_if<KeyCharacter>(&e)) {
            out += 'k';
            out += std::to_string(k->code);
        }
        if (auto* m = std::get_if<PointerMove>(&e)) {
            out += 'm';
            out += std::to_string(static_cast<int>(std::lround(m->x)));
            out += ',';
            out += std::to_string(static_cast<int>(std::lround(m->y)));
        }
        if (std::holds_alternative<Click>(e)) out += 'c';
        if (std::holds_alternative<DoubleClick>(e)) out += 'd';
    }
    return out;
}

}  // namespace kerrowind
