#pragma once
// The fixed catalogue of solid motors: a burn time and a piecewise-linear
// thrust curve for each. Times and thrusts are held in single precision.

#include <span>
#include <string_view>

struct TBreakpoint {
    float time;    // s since ignition
    float thrust;  // N
};

// Ordered breakpoints, starting at (0 s, 0 N) and ending at (burn time, 0 N),
// times strictly increasing.
struct TThrustCurve {
    std::span<const TBreakpoint> breakpoints;
};

struct TMotorModel {
    std::string_view name;
    float burnTime;  // s, equal to the time of the last breakpoint
    TThrustCurve curve;

    // Thrust in N at `t` seconds since ignition, interpolated linearly
    // between breakpoints; 0 N before ignition and from the burn time on.
    float ThrustAt(float t) const;
};

// The three motors, in the order the motor boxes list them.
std::span<const TMotorModel> MotorCatalogue();

// The entry whose name equals `name` character for character, or nullptr.
const TMotorModel* FindMotor(std::string_view name);
