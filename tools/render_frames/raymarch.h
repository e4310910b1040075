// Renders one view of the assembly into 8-bit RGB by sphere tracing its distance field,
// with soft shadows, ambient occlusion, a studio environment for the metals and extra rays
// on edges against aliasing.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 (RGB) or * 4 (RGBA), rows top to bottom
};

/// Frame `index` of a cycle of `count`: the assembly turned by index * 360 / count degrees
/// about the vertical axis, the wheel turned by the same angle on its shaft.
Image RenderFrame(int index, int count, int width, int height, int threads);

/// The program's icon: a square RGBA view of the assembly on a transparent background.
Image RenderIcon(int size, int threads);

}  // namespace render
