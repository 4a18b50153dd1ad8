#include "motors/motors.h"

#include <array>
#include <cfenv>

namespace {

// Curves up to this many breakpoints (the catalogue's) are scanned from the
// start; longer ones are bisected.
constexpr std::size_t kScannedBreakpoints = 32;

constexpr std::array<TBreakpoint, 11> kChamois{{
    {0.0f, 0.0f},
    {0.05f, 860.0f},
    {0.1f, 840.0f},
    {1.0f, 840.0f},
    {1.35f, 850.0f},
    {1.75f, 900.0f},
    {2.15f, 1050.0f},
    {2.25f, 1020.0f},
    {2.48f, 120.0f},
    {2.6f, 30.0f},
    {2.8f, 0.0f},
}};

constexpr std::array<TBreakpoint, 7> kKoudou{{
    {0.0f, 0.0f},
    {0.02f, 0.0f},
    {0.03f, 800.0f},
    {0.09f, 280.0f},
    {0.44f, 250.0f},
    {0.48f, 10.0f},
    {0.5f, 0.0f},
}};

constexpr std::array<TBreakpoint, 17> kWapiti{{
    {0.0f, 0.0f},
    {0.01f, 60.0f},
    {0.02f, 60.0f},
    {0.04f, 59.0f},
    {0.05f, 50.0f},
    {0.06f, 25.0f},
    {0.08f, 15.0f},
    {0.1f, 14.0f},
    {0.15f, 13.5f},
    {0.2f, 12.5f},
    {0.3f, 10.0f},
    {0.4f, 9.0f},
    {1.0f, 6.0f},
    {3.0f, 6.0f},
    {3.2f, 5.0f},
    {3.5f, 3.0f},
    {3.52f, 0.0f},
}};

// Made at the first use, so that no other file's static initialiser can
// find it unmade.
const std::array<TMotorModel, 3>& Catalogue() {
    static const std::array<TMotorModel, 3> catalogue{{
        WithAverageThrust({"Chamois", kChamois.back().time, {kChamois}}),
        WithAverageThrust({"Koudou", kKoudou.back().time, {kKoudou}}),
        WithAverageThrust({"Wapiti", kWapiti.back().time, {kWapiti}}),
    }};
    return catalogue;
}

}  // namespace

std::size_t CurveSegment(std::span<const TBreakpoint> p, float t) {
    const std::size_t last = p.size() - 1;
    // The first segment takes t <= t[2]; otherwise the segment whose start is
    // the last breakpoint time below t.
    if (p.size() <= kScannedBreakpoints) {
        std::size_t k = 0;
        while (k + 1 < last && p[k + 1].time < t) ++k;
        return k;
    }
    // The same segment by bisection: k counts the breakpoints 1 .. last - 1
    // whose time is below t, times being strictly increasing.
    std::size_t lo = 1, hi = last;  // the first time >= t lies in [lo, hi]
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (p[mid].time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

float TMotorModel::ThrustAt(float t) const {
    const auto& p = curve.breakpoints;
    const std::size_t last = p.size() - 1;
    // Before ignition and from the burn time on the motor gives nothing.
    if (!(t >= 0.0f) || t >= p[last].time) return 0.0f;
    const std::size_t k = CurveSegment(p, t);
    const double slope = (static_cast<double>(p[k + 1].thrust) - p[k].thrust) /
                         (static_cast<double>(p[k + 1].time) - p[k].time);
    const double thrust = p[k].thrust + slope * (static_cast<double>(t) - p[k].time);
    return static_cast<float>(thrust);
}

double TMotorModel::PropellantBurnt(double sinceIgnition) const {
    if (massLaw != mlConstantRate || !(sinceIgnition > 0.0)) return 0.0;
    // After burn-out the mass no longer drops.
    if (sinceIgnition >= burnTime) return propellantMass;
    const double rate = propellantMass / burnTime;
    return rate * sinceIgnition;
}

double TotalImpulse(std::span<const TBreakpoint> p) {
    double impulse = 0.0;
    for (std::size_t k = 1; k < p.size(); ++k) {
        const double dt = static_cast<double>(p[k].time) - p[k - 1].time;
        const double mean = (static_cast<double>(p[k - 1].thrust) + p[k].thrust) / 2.0;
        impulse += dt * mean;
    }
    return impulse;
}

TMotorModel WithAverageThrust(TMotorModel model) {
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    model.averageThrust =
        TotalImpulse(model.curve.breakpoints) / static_cast<double>(model.burnTime);
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    return model;
}

std::span<const TMotorModel> MotorCatalogue() {
    return Catalogue();
}

const TMotorModel* FindMotor(std::string_view name) {
    for (const auto& motor : Catalogue())
        if (motor.name == name) return &motor;
    return nullptr;
}
