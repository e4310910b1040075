// The command keys. They only write n: the frame loop carries the command out at its next
// pass, so several keys typed during one delay act as the last of them.
#include "input/keyboard.h"

namespace kerrowind {
namespace {

struct KeyCommand {
    char character;
    int n;
};

constexpr KeyCommand kKeyCommands[] = {
    {'-', -1},  // run backward
    {'+', 3},   // run forward
    {',', 3},   // run forward
    {'/', -2},  // stop, or step back when stopped
    {'*', 2},   // stop, or step forward when stopped
    {' ', 2},   // stop, or step forward when stopped
    {'.', 2},   // stop, or step forward when stopped
};

}  // namespace

Outcome OnKeyCharacter(PlaybackState& state, int code) {
    if (code == kEscapeCode) return Outcome::kQuit;
    for (const KeyCommand& command : kKeyCommands) {
        if (code == static_cast<unsigned char>(command.character)) state.n = command.n;
    }
    return Outcome::kContinue;
}

}  // namespace kerrowind
