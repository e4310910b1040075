// Distance field of the assembly. Units are arbitrary (the base plate is 8.6 long); y is up,
// shafts run along z, and the upright stands in the plane z = -1.45.
#include "assembly.h"

#include <array>
#include <numbers>

namespace render {
namespace {

constexpr double kPi = std::numbers::pi;

double Box(Vec3 p, Vec3 half, double round) {
    Vec3 q{std::abs(p.x) - half.x + round, std::abs(p.y) - half.y + round,
           std::abs(p.z) - half.z + round};
    Vec3 outside{std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
    return Length(outside) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0) - round;
}

/// Turns a 2D distance in the xy plane into a solid `half` thick either side of z = 0,
/// with its edges rounded by `round`.
double Extrude(double d2, double z, double half, double round = 0.0) {
    Vec2 w{d2 + round, std::abs(z) - half + round};
    return std::min(std::max(w.x, w.y), 0.0) +
           Length(Vec2{std::max(w.x, 0.0), std::max(w.y, 0.0)}) - round;
}

/// Cylinder along z, centred at the origin.
double CylinderZ(Vec3 p, double radius, double half, double round = 0.0) {
    return Extrude(Length(Vec2{p.x, p.y}) - radius, p.z, half, round);
}

/// Hexagonal prism along `axis` (0 = z, 1 = y); `flats` is the distance across flats / 2.
double HexPrism(Vec2 q, double axial, double flats, double half) {
    const Vec3 k{-0.8660254037844386, 0.5, 0.5773502691896258};
    Vec2 a{std::abs(q.x), std::abs(q.y)};
    double dd = 2.0 * std::min(Dot(Vec2{k.x, k.y}, a), 0.0);
    a = a - Vec2{k.x, k.y} * dd;
    Vec2 d{Length(a - Vec2{std::clamp(a.x, -k.z * flats, k.z * flats), flats}) *
               (a.y - flats < 0 ? -1.0 : 1.0),
           std::abs(axial) - half};
    return std::min(std::max(d.x, d.y), 0.0) +
           Length(Vec2{std::max(d.x, 0.0), std::max(d.y, 0.0)});
}

/// Isosceles trapezoid about the y axis: half width `bottom` at y = -he, `top` at y = he.
double Trapezoid(Vec2 p, double bottom, double top, double he) {
    Vec2 k1{top, he};
    Vec2 k2{top - bottom, 2.0 * he};
    p.x = std::abs(p.x);
    Vec2 ca{p.x - std::min(p.x, p.y < 0.0 ? bottom : top), std::abs(p.y) - he};
    Vec2 cb = p - k1 + k2 * std::clamp(Dot(k1 - p, k2) / Dot(k2, k2), 0.0, 1.0);
    double s = (cb.x < 0.0 && ca.y < 0.0) ? -1.0 : 1.0;
    return s * std::sqrt(std::min(Dot(ca, ca), Dot(cb, cb)));
}

/// Polar repetition: `count` equal sectors round the origin, with the turn that brings each
/// sector onto the one centred on the +x axis kept in a table (one atan2 per fold, no cos).
class Sectors {
  public:
    explicit Sectors(int count) : count_(count), width_(2.0 * kPi / count) {
        for (int k = 0; k < count; ++k) turns_[k] = Rotation2::FromRadians(-k * width_);
    }
    /// `q` turned into the sector centred on the +x axis.
    Vec2 Fold(Vec2 q) const {
        int k = static_cast<int>(std::lround(std::atan2(q.y, q.x) / width_));
        return turns_[((k % count_) + count_) % count_].Apply(q);
    }

  private:
    int count_;
    double width_;
    std::array<Rotation2, 32> turns_{};
};

struct Gear {
    Sectors teeth_sectors;
    int teeth;
    double pitch;       // pitch radius
    double half;        // half the face width
    double web_half;    // half thickness of the recessed web
    double hub_radius;
    double hub_half;
    Sectors hole_sectors;
    int holes;
    double hole_orbit;
    double hole_radius;

    double Module() const { return 2.0 * pitch / teeth; }
    double Tip() const { return pitch + Module(); }
    double Root() const { return pitch - 1.25 * Module(); }
};

/// Spur gear in its own frame: axis along z, face centred on z = 0.
double GearDistance(const Gear& g, Vec3 p) {
    Vec2 q{p.x, p.y};
    double r = Length(q);
    double bound = std::max(r - g.Tip(), std::abs(p.z) - g.hub_half);
    if (bound > 0.3) return bound;

    // Tooth: a trapezoid in the folded sector, its axis radial, tapering towards the tip.
    // Well inside the root circle no tooth is nearer than the root disk itself.
    double root = g.Root();
    double profile = r - root;
    if (r > root - 0.1) {
        Vec2 f = g.teeth_sectors.Fold(q);
        double circular_pitch = 2.0 * kPi * g.pitch / g.teeth;
        double tip = g.Tip();
        double he = 0.5 * (tip - root) + 0.03;
        double centre = 0.5 * (tip + root) - 0.03;
        double tooth = Trapezoid(Vec2{f.y, f.x - centre}, 0.34 * circular_pitch,
                                 0.15 * circular_pitch, he);
        profile = std::min(tooth, profile);
    }
    double d = Extrude(profile, p.z, g.half, 0.025);

    // Web recessed on both faces inside the rim, leaving a raised hub.
    double rim_inner = root - 0.22;
    double recess = std::max(r - rim_inner, g.web_half - std::abs(p.z));
    d = std::max(d, -recess);
    d = std::min(d, CylinderZ(p, g.hub_radius, g.hub_half, 0.03));

    if (g.holes > 0 && std::abs(r - g.hole_orbit) < g.hole_radius + 0.2) {
        Vec2 h = g.hole_sectors.Fold(q);
        double hole = Length(h - Vec2{g.hole_orbit, 0.0}) - g.hole_radius;
        d = std::max(d, -hole);
    }
    return d;
}

// The wheel: 24 teeth, five lightening holes. The pinion: 12 teeth, three holes.
const Gear kWheel{Sectors(24), 24, 1.8, 0.25, 0.11, 0.45, 0.34, Sectors(5), 5, 0.98, 0.27};
const Gear kPinion{Sectors(12), 12, 0.9, 0.25, 0.12, 0.30, 0.34, Sectors(3), 3, 0.47, 0.12};
const Sectors kPulleyHoles(4);
constexpr double kGearZ = -0.8;
constexpr Vec2 kWheelAxis{-1.3, 2.5};
// The pinion sits 30 degrees up from the wheel, one pitch-radius sum away.
const Vec2 kPinionAxis = kWheelAxis + Vec2{std::cos(kPi / 6), std::sin(kPi / 6)} * (1.8 + 0.9);

struct Candidate {
    double d;
    Material material;
};

inline void Take(Candidate& best, double d, Material m) {
    if (d < best.d) best = {d, m};
}

}  // namespace

Assembly::Assembly(double turntable, double drive)
    : turntable_(Rotation2::FromRadians(turntable)),
      // A wheel tooth points along the line of centres at drive 0; the pinion shows a gap
      // there, so the teeth mesh at every drive angle.
      wheel_(Rotation2::FromRadians(kPi / 6 + drive)),
      pinion_(Rotation2::FromRadians(kPi / 6 + kPi - kPi / 12 - 2.0 * drive)) {}

double Assembly::Distance(Vec3 world, Material* material) const {
    // Into the assembly's frame: undo the turntable about the vertical axis.
    Vec2 xz = turntable_.Inverse(Vec2{world.x, world.z});
    Vec3 p{xz.x, world.y, xz.y};

    Candidate best{1e9, Material::kPaint};

    // Base plate, the upright, and the upright's foot flange.
    Take(best, Box(p - Vec3{0.0, 0.25, 0.0}, {4.3, 0.25, 2.7}, 0.08), Material::kPaint);
    Take(best, Box(p - Vec3{-0.2, 2.9, -1.45}, {3.1, 2.4, 0.2}, 0.07), Material::kPaint);
    Take(best, Box(p - Vec3{-0.2, 0.65, -2.0}, {3.1, 0.15, 0.55}, 0.05), Material::kPaint);

    // Hex bolts: four at the plate's corners, three along the flange.
    const std::array<Vec3, 7> bolts{{{-3.85, 0.62, 2.3},
                                     {3.85, 0.62, 2.3},
                                     {-3.85, 0.62, -2.3},
                                     {3.85, 0.62, -2.3},
                                     {-2.7, 0.92, -2.05},
                                     {-0.2, 0.92, -2.05},
                                     {2.3, 0.92, -2.05}}};
    for (const Vec3& b : bolts) {
        Vec3 q = p - b;
        // Far from a bolt its bounding box is distance enough (and never more than the truth).
        double bound = Box(q, {0.32, 0.2, 0.32}, 0.0);
        if (bound > 0.2) {
            Take(best, bound, Material::kBlackSteel);
            continue;
        }
        double head = HexPrism(Vec2{q.x, q.z}, q.y, 0.2, 0.12) - 0.015;
        double washer = Extrude(Length(Vec2{q.x, q.z}) - 0.3, q.y + 0.1, 0.03, 0.01);
        Take(best, std::min(head, washer), Material::kBlackSteel);
    }

    // Bearing bosses on the upright, and the shafts through them.
    for (Vec2 axis : {kWheelAxis, kPinionAxis}) {
        Vec3 q{p.x - axis.x, p.y - axis.y, p.z};
        Take(best, CylinderZ(q - Vec3{0, 0, -1.45}, 0.42, 0.42, 0.05), Material::kPaint);
    }
    {
        Vec3 q{p.x - kWheelAxis.x, p.y - kWheelAxis.y, p.z};
        Take(best, CylinderZ(q - Vec3{0, 0, -1.35}, 0.2, 1.1, 0.03), Material::kSteel);
        // Nut holding the wheel on its shaft; it turns with the wheel.
        Vec2 nut = wheel_.Inverse(Vec2{q.x, q.y});
        Take(best, HexPrism(nut, q.z + 0.36, 0.28, 0.1) - 0.01, Material::kSteel);
    }
    {
        Vec3 q{p.x - kPinionAxis.x, p.y - kPinionAxis.y, p.z};
        Take(best, CylinderZ(q - Vec3{0, 0, -0.35}, 0.16, 1.55, 0.03), Material::kSteel);
    }

    // The wheel, and behind the upright the pulley on the same shaft.
    {
        Vec2 local = wheel_.Inverse(Vec2{p.x - kWheelAxis.x, p.y - kWheelAxis.y});
        Take(best, GearDistance(kWheel, {local.x, local.y, p.z - kGearZ}), Material::kBrass);

        Vec3 q{local.x, local.y, p.z + 2.25};
        double r = Length(Vec2{q.x, q.y});
        if (r < 1.5 && std::abs(q.z) < 0.5) {
            double pulley = CylinderZ(q, 1.25, 0.26, 0.03);
            // V groove round the rim, leaving a narrow flat land at each face.
            double groove = (r - 0.92 - 1.5 * std::abs(q.z)) * 0.55;
            pulley = std::max(pulley, groove);
            Vec2 h = kPulleyHoles.Fold(Vec2{q.x, q.y});
            double hole = Length(h - Vec2{0.6, 0.0}) - 0.16;
            pulley = std::max(pulley, -hole);
            Take(best, pulley, Material::kSteel);
        } else {
            Take(best, std::max(r - 1.25, std::abs(q.z) - 0.26), Material::kSteel);
        }
    }

    // The pinion, and in front of it the crank, turning with it.
    {
        Vec2 local = pinion_.Inverse(Vec2{p.x - kPinionAxis.x, p.y - kPinionAxis.y});
        Take(best, GearDistance(kPinion, {local.x, local.y, p.z - kGearZ}), Material::kSteel);

        Vec3 q{local.x, local.y, p.z};
        double arm = Box(q - Vec3{0.65, 0.0, 0.85}, {0.65, 0.13, 0.09}, 0.05);
        arm = std::min(arm, CylinderZ(q - Vec3{0, 0, 0.85}, 0.28, 0.12, 0.03));
        arm = std::min(arm, CylinderZ(q - Vec3{1.3, 0, 0.85}, 0.2, 0.1, 0.03));
        Take(best, arm, Material::kBlackSteel);
        Vec3 h = q - Vec3{1.3, 0.0, 1.35};
        double grip = CylinderZ(h, 0.13 + 0.03 * std::cos(h.z * 4.0), 0.42, 0.08);
        grip = std::min(grip, Length(h - Vec3{0, 0, 0.45}) - 0.19);
        Take(best, grip, Material::kHandle);
    }

    if (material) *material = best.material;
    return best.d;
}

}  // namespace render
