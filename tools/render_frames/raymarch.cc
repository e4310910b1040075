// Sphere tracer and shading for the frames renderer.
#include "raymarch.h"

#include <atomic>
#include <numbers>
#include <thread>

#include "assembly.h"

namespace render {
namespace {

constexpr double kPi = std::numbers::pi;

struct Camera {
    Vec3 eye, forward, right, up;
    double focal;    // image-plane distance in pixels
    double cx, cy;   // pixel the view axis passes through
};

/// The camera of the frames, zoomed by `zoom` and aimed so that the assembly's middle falls on
/// pixel (`cx`, `cy` + 18 * zoom).
Camera MakeCamera(double zoom, double cx, double cy) {
    const double elevation = 24.0 * kPi / 180.0;
    const double distance = 21.0;
    Vec3 target{0.0, 2.2, 0.0};
    Vec3 eye = target + Vec3{0.0, std::sin(elevation), std::cos(elevation)} * distance;
    Vec3 forward = Normalize(target - eye);
    Vec3 right = Normalize(Cross(forward, Vec3{0, 1, 0}));
    Vec3 up = Cross(right, forward);
    return {eye, forward, right, up, 830.0 * zoom, cx, cy - 18.0 * zoom};
}

// Light directions point towards the lights, fixed to the camera so that the assembly
// turns under constant lighting.
const Vec3 kKeyLight = Normalize(Vec3{-0.55, 0.75, 0.45});
const Vec3 kFillLight = Normalize(Vec3{0.8, 0.25, 0.35});
const Vec3 kRimLight = Normalize(Vec3{0.3, 0.5, -0.85});

struct Surface {
    Vec3 albedo;
    double metal;      // 0 dielectric, 1 metal
    double shininess;  // Blinn-Phong exponent
};

Surface SurfaceOf(Material m) {
    switch (m) {
        case Material::kPaint: return {{0.10, 0.17, 0.26}, 0.0, 40.0};
        case Material::kBrass: return {{0.95, 0.70, 0.32}, 1.0, 90.0};
        case Material::kSteel: return {{0.78, 0.79, 0.81}, 1.0, 120.0};
        case Material::kBlackSteel: return {{0.30, 0.30, 0.32}, 1.0, 60.0};
        case Material::kHandle: return {{0.55, 0.06, 0.04}, 0.0, 80.0};
    }
    return {{0.5, 0.5, 0.5}, 0.0, 20.0};
}

/// A photographer's studio seen in polished metal: dark floor, graded walls, two soft boxes.
Vec3 Environment(Vec3 d) {
    double sky = Clamp01(d.y * 0.5 + 0.5);
    Vec3 c = Mix(Vec3{0.02, 0.02, 0.025}, Vec3{0.35, 0.38, 0.42}, sky * sky);
    double key = std::max(Dot(d, kKeyLight), 0.0);
    c += Vec3{1.0, 0.95, 0.88} * (2.2 * std::pow(key, 24.0));
    double strip = std::max(Dot(d, kFillLight), 0.0);
    c += Vec3{0.7, 0.8, 1.0} * (0.9 * std::pow(strip, 10.0));
    return c;
}

Vec3 Normal(const Assembly& a, Vec3 p) {
    const double h = 0.0008;
    const Vec3 k0{1, -1, -1}, k1{-1, -1, 1}, k2{-1, 1, -1}, k3{1, 1, 1};
    return Normalize(k0 * a.Distance(p + k0 * h) + k1 * a.Distance(p + k1 * h) +
                     k2 * a.Distance(p + k2 * h) + k3 * a.Distance(p + k3 * h));
}

double SoftShadow(const Assembly& a, Vec3 p, Vec3 l) {
    double result = 1.0;
    double t = 0.02;
    double previous = 1e9;
    for (int i = 0; i < 64 && t < 14.0; ++i) {
        double h = a.Distance(p + l * t);
        if (h < 0.0005) return 0.0;
        double y = h * h / (2.0 * previous);
        double d = std::sqrt(std::max(h * h - y * y, 0.0));
        result = std::min(result, 10.0 * d / std::max(t - y, 1e-4));
        previous = h;
        t += std::clamp(h, 0.02, 0.5);
    }
    return Clamp01(result);
}

double AmbientOcclusion(const Assembly& a, Vec3 p, Vec3 n) {
    double occlusion = 0.0;
    double weight = 1.0;
    for (int i = 1; i <= 5; ++i) {
        double h = 0.06 * i;
        occlusion += (h - a.Distance(p + n * h)) * weight;
        weight *= 0.7;
    }
    return Clamp01(1.0 - 2.2 * occlusion);
}

Vec3 Shade(const Assembly& a, Vec3 p, Vec3 view, Material m) {
    Vec3 n = Normal(a, p);
    Surface s = SurfaceOf(m);
    Vec3 to_eye = -view;
    double ao = AmbientOcclusion(a, p, n);
    Vec3 lifted = p + n * 0.003;
    double shadow = SoftShadow(a, lifted, kKeyLight);

    Vec3 f0 = Mix(Vec3{0.04, 0.04, 0.04}, s.albedo, s.metal);
    double cos_v = Clamp01(Dot(n, to_eye));
    double fresnel_w = std::pow(1.0 - cos_v, 5.0);
    Vec3 fresnel = f0 + (Vec3{1, 1, 1} - f0) * fresnel_w;
    Vec3 diffuse_colour = s.albedo * (1.0 - s.metal);

    struct Light {
        Vec3 dir, colour;
        double visibility;
    };
    const Light lights[] = {{kKeyLight, {2.6, 2.45, 2.25}, shadow},
                            {kFillLight, {0.45, 0.52, 0.65}, 1.0},
                            {kRimLight, {0.9, 0.9, 1.0}, 1.0}};
    Vec3 colour{};
    for (const Light& light : lights) {
        double ndl = Dot(n, light.dir);
        if (ndl <= 0.0) continue;
        Vec3 half = Normalize(light.dir + to_eye);
        double specular = (s.shininess + 8.0) / (8.0 * kPi) *
                      std::pow(Clamp01(Dot(n, half)), s.shininess);
        colour += (diffuse_colour * (1.0 / kPi) + fresnel * specular) * light.colour *
                  (ndl * light.visibility);
    }
    double sky = 0.5 + 0.5 * n.y;
    colour += diffuse_colour * Vec3{0.10, 0.11, 0.13} * (sky * ao);
    Vec3 reflected = Reflect(view, n);
    colour += fresnel * Environment(reflected) * (ao * (0.35 + 0.65 * shadow));
    return colour;
}

/// Filmic curve, then the sRGB transfer function.
Vec3 ToDisplay(Vec3 c) {
    auto curve = [](double x) {
        x *= 0.9;
        double v = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
        v = Clamp01(v);
        return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    };
    return {curve(c.x), curve(c.y), curve(c.z)};
}

/// Colour (display-referred, 0..1) seen along the ray through image point (x, y); `hit`, when
/// given, says whether the ray met the assembly.
Vec3 Trace(const Assembly& a, const Camera& cam, double x, double y, bool* hit = nullptr) {
    if (hit) *hit = false;
    Vec3 dir = Normalize(cam.forward * cam.focal + cam.right * (x - cam.cx) -
                         cam.up * (y - cam.cy));
    // Clip the ray to the assembly's bounding sphere: everything else is black.
    Vec3 oc = cam.eye - kAssemblyCentre;
    double b = Dot(oc, dir);
    double c = Dot(oc, oc) - kAssemblyRadius * kAssemblyRadius;
    double disc = b * b - c;
    if (disc <= 0.0) return {};
    double t = std::max(-b - std::sqrt(disc), 0.0);
    double t_far = -b + std::sqrt(disc);
    for (int i = 0; i < 300 && t < t_far; ++i) {
        Vec3 p = cam.eye + dir * t;
        Material m;
        double d = a.Distance(p, &m);
        if (d < 0.0004 * t) {
            if (hit) *hit = true;
            return ToDisplay(Shade(a, p, dir, m));
        }
        t += d * 0.8;
    }
    return {};
}

std::uint8_t ToByte(double v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0));
}

}  // namespace

Image RenderFrame(int index, int count, int width, int height, int threads) {
    double angle = 2.0 * kPi * index / count;
    // Turntable and wheel turn the same way by the same step; the cycle closes at `count`.
    Assembly assembly(-angle, angle);
    // The viewer shows the left 508 columns and top 382 rows: centre the assembly on those.
    (void)width;
    (void)height;
    Camera cam = MakeCamera(1.0, 254.0, 190.0);

    // First pass: one ray per pixel centre. Second pass: where a pixel differs from a
    // neighbour (an edge), average it with four more rays on a rotated grid.
    std::vector<Vec3> base(static_cast<size_t>(width) * height);
    std::vector<Vec3> out(base.size());
    auto parallel_rows = [&](auto&& row_fn) {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (int y; (y = next.fetch_add(1)) < height;) row_fn(y);
            });
        }
        for (auto& th : pool) th.join();
    };
    parallel_rows([&](int y) {
        for (int x = 0; x < width; ++x) base[y * width + x] = Trace(assembly, cam, x + 0.5, y + 0.5);
    });
    parallel_rows([&](int y) {
        for (int x = 0; x < width; ++x) {
            Vec3 centre = base[y * width + x];
            double contrast = 0.0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = std::clamp(x + dx, 0, width - 1);
                    int ny = std::clamp(y + dy, 0, height - 1);
                    Vec3 d = base[ny * width + nx] - centre;
                    contrast = std::max(contrast, std::abs(d.x) + std::abs(d.y) + std::abs(d.z));
                }
            }
            if (contrast < 0.1) {
                out[y * width + x] = centre;
                continue;
            }
            // Rotated-grid samples round the centre ray already traced.
            constexpr double kOffsets[4][2] = {
                {-0.125, -0.375}, {0.375, -0.125}, {0.125, 0.375}, {-0.375, 0.125}};
            Vec3 sum = centre;
            for (const auto& o : kOffsets) {
                sum += Trace(assembly, cam, x + 0.5 + o[0], y + 0.5 + o[1]);
            }
            out[y * width + x] = sum * (1.0 / 5.0);
        }
    });

    Image image{width, height, std::vector<std::uint8_t>(base.size() * 3)};
    for (size_t i = 0; i < out.size(); ++i) {
        image.rgb[i * 3 + 0] = ToByte(out[i].x);
        image.rgb[i * 3 + 1] = ToByte(out[i].y);
        image.rgb[i * 3 + 2] = ToByte(out[i].z);
    }
    return image;
}

Image RenderIcon(int size, int threads) {
    // The view of frame 22 of 24: wheel, pinion and crank all in sight.
    const double angle = 2.0 * kPi * 22 / 24;
    Assembly assembly(-angle, angle);
    const double zoom = size * 0.92 / 400.0;  // the assembly spans about 400 pixels at zoom 1
    Camera cam = MakeCamera(zoom, size / 2.0, size / 2.0);
    constexpr int kGrid = 4;  // 4 x 4 rays a pixel: colour and coverage
    Image image{size, size, std::vector<std::uint8_t>(static_cast<size_t>(size) * size * 4)};
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int y; (y = next.fetch_add(1)) < size;) {
                for (int x = 0; x < size; ++x) {
                    Vec3 sum{};
                    int hits = 0;
                    for (int sy = 0; sy < kGrid; ++sy) {
                        for (int sx = 0; sx < kGrid; ++sx) {
                            bool hit = false;
                            Vec3 c = Trace(assembly, cam, x + (sx + 0.5) / kGrid,
                                           y + (sy + 0.5) / kGrid, &hit);
                            if (hit) sum += c, ++hits;
                        }
                    }
                    std::uint8_t* px = &image.rgb[(static_cast<size_t>(y) * size + x) * 4];
                    Vec3 c = hits ? sum * (1.0 / hits) : Vec3{};
                    px[0] = ToByte(c.x), px[1] = ToByte(c.y), px[2] = ToByte(c.z);
                    px[3] = ToByte(static_cast<double>(hits) / (kGrid * kGrid));
                }
            }
        });
    }
    for (auto& th : pool) th.join();
    return image;
}

}  // namespace render
