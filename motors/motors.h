#pragma once
// Solid motors: a burn time, a piecewise-linear thrust curve and a mass law
// for each; the fixed catalogue of three. Times and thrusts are held in single
// precision.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

struct TBreakpoint {
    float time;    // s since ignition
    float thrust;  // N
};

// Ordered breakpoints, starting at (0 s, 0 N) and ending at (burn time, 0 N),
// times strictly increasing.
struct TThrustCurve {
    std::span<const TBreakpoint> breakpoints;
};

// How a motor loses mass while it burns.
enum TMassLaw {
    // The catalogue's fixed rates, which depend on the stage and the phase
    // (the flight applies them); the catalogue's motors use it.
    mlCatalogue,
    // The propellant mass lost at the constant rate propellantMass / burnTime
    // from ignition to burn-out, nothing afterwards; motors read from files.
    mlConstantRate,
};

struct TMotorModel {
    std::string_view name;
    float burnTime;  // s, equal to the time of the last breakpoint
    TThrustCurve curve;
    TMassLaw massLaw = mlCatalogue;
    double propellantMass = 0.0;  // kg; 0 for the catalogue's motors
    // N: the total impulse over the burn time, worked out once where the
    // model is made (WithAverageThrust), not again for each flight.
    double averageThrust = 0.0;

    // Thrust in N at `t` seconds since ignition, interpolated linearly
    // between breakpoints; 0 N before ignition and from the burn time on.
    float ThrustAt(float t) const;

    // Under mlConstantRate, the propellant mass in kg burnt `sinceIgnition`
    // seconds after ignition: 0 before, (propellantMass / burnTime) *
    // sinceIgnition during the burn, and exactly propellantMass from the burn
    // time on. 0 under mlCatalogue.
    double PropellantBurnt(double sinceIgnition) const;
};

// The index k of the segment [p[k], p[k + 1]] the look-up uses at `t`, for
// 0 <= t < p.back().time: the first segment when t <= p[1].time, otherwise the
// one with p[k].time < t <= p[k + 1].time. Needs at least two breakpoints.
// Long curves are searched by bisection, short ones scanned.
std::size_t CurveSegment(std::span<const TBreakpoint> p, float t);

// The impulse of a curve in N s: the trapezoids between its breakpoints,
// summed from the first.
double TotalImpulse(std::span<const TBreakpoint> breakpoints);
// `model` with its averageThrust worked out; the floating-point flags are
// left as they were.
TMotorModel WithAverageThrust(TMotorModel model);

// The three motors, in the order the motor boxes list them.
std::span<const TMotorModel> MotorCatalogue();

// Where a run finds its motors by their listed names.
class TMotorLookup {
  public:
    virtual ~TMotorLookup() = default;
    // The motor listed under `name`, character for character, or nullptr.
    virtual const TMotorModel* Find(std::string_view name) const = 0;
    // Every listed name, in the order the motor boxes list them.
    virtual std::vector<std::string_view> ListedNames() const = 0;
};

// The entry whose name equals `name` character for character, or nullptr.
const TMotorModel* FindMotor(std::string_view name);
