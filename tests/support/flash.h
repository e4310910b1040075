// How much of what a person sees flashes when one picture follows another, by the general flash
// threshold of WCAG 2.x (success criterion 2.3.1): a pixel flashes when its relative luminance
// changes by 0.1 or more and the darker of the two is below 0.8; the field is any 341 x 256
// pixel area, WCAG's figure for 10 degrees of vision at a usual distance. No more than three
// flashes a second over more than a quarter of such a field is allowed.
#pragma once

#include "frames/picture.h"

namespace flash {

/// The field's size in pixels.
inline constexpr int kFieldWidth = 341, kFieldHeight = 256;
/// The share of a field that may flash more than three times a second.
inline constexpr double kAllowedShare = 0.25;

/// The share of the worst field that flashes when picture `b` follows picture `a` (of one
/// size, at least a field's): 0 when nothing flashes, 1 when the whole field does.
double WorstFieldShare(const kerrowind::Picture& a, const kerrowind::Picture& b);

}  // namespace flash
