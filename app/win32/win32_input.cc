// Window messages to program input.
#include "app/win32/win32_input.h"

namespace kerrowind {
namespace {

constexpr WPARAM kAnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;

/// The client position a mouse message carries, in device pixels, signed: left of or above
/// the window while the pointer is captured gives negative values.
int DeviceX(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
int DeviceY(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }

}  // namespace

double Win32Input::X(LPARAM lparam) const { return DeviceX(lparam) / scale_; }
double Win32Input::Y(LPARAM lparam) const { return DeviceY(lparam) / scale_; }

Win32Input::Capture Win32Input::Translate(UINT message, WPARAM wparam, LPARAM lparam,
                                          std::vector<InputEvent>* out) {
    switch (message) {
        case WM_CHAR:
            AppendCharacter(static_cast<std::uint32_t>(wparam), out);
            return Capture::kKeep;
        case WM_MOUSEMOVE:
            pointer_.Moved(X(lparam), Y(lparam), captured_, out);
            return Capture::kKeep;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            pointer_.LeftPressedBySystem(X(lparam), Y(lparam), message == WM_LBUTTONDBLCLK, out);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
            break;
        case WM_LBUTTONUP:
            pointer_.LeftReleased(X(lparam), Y(lparam), out);
            [[fallthrough]];
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            // wparam tells the buttons still held after this one came up.
            if (captured_ && !(wparam & kAnyButton)) {
                captured_ = false;
                return Capture::kRelease;
            }
            return Capture::kKeep;
        default:
            return Capture::kKeep;
    }
    // A press: the window keeps the pointer until the last button comes up.
    if (captured_) return Capture::kKeep;
    captured_ = true;
    return Capture::kTake;
}

}  // namespace kerrowind
