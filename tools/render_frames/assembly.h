// The mechanical assembly drawn in the animation, described as a signed distance field:
// a base plate with a bolted upright, a brass wheel driving a steel pinion in mesh, a crank
// handle on the pinion shaft and a pulley behind the upright on the wheel shaft.
#pragma once

#include "vec3.h"

namespace render {

enum class Material { kPaint, kBrass, kSteel, kBlackSteel, kHandle };

/// Bounding sphere of the whole assembly at every angle, for cheap ray culling.
inline constexpr Vec3 kAssemblyCentre{0.0, 2.55, 0.0};
inline constexpr double kAssemblyRadius = 5.9;

class Assembly {
  public:
    /// `turntable` turns the whole assembly about the vertical axis; `drive` turns the brass
    /// wheel on its shaft (the pinion follows at twice the rate, the other way). Radians.
    Assembly(double turntable, double drive);

    /// Distance from `p` (world space) to the nearest surface; `material`, when given,
    /// receives that surface's material.
    double Distance(Vec3 p, Material* material = nullptr) const;

  private:
    Rotation2 turntable_;
    Rotation2 wheel_;
    Rotation2 pinion_;
};

}  // namespace render
