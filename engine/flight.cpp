#include "flight.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "errors.h"
#include "motors.h"

namespace {

// Gravity is held in single precision: 9.8100004196166992 m/s².
constexpr float kGravity = 9.81f;
// Density at altitude 0 and the scale of the density law.
constexpr double kSeaLevelDensity = 1.225;       // kg/m³
constexpr double kDensityScaleHeight = 20000.0;  // m
// The launch angle is converted with this value of pi, which gives
// 0.017453292519943278 rather than the nearest double to pi/180.
constexpr double kDegreesToRadians = 3.14159265358979 / 180.0;
constexpr double kInitialAltitude = 1.0;  // m
// Mass-loss rates; they do not depend on the motor.
constexpr double kRailMassRate = 0.571;     // kg/s, stage 1 on the rail
constexpr double kBoostMassRate = 0.473;    // kg/s, stage 1 after the rail
constexpr double kStage2MassRate = 0.0156;  // kg/s, stage 2 in boost

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool FaultPending() {
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
}

// A non-finite value has appeared: the flags tell which fault made it. An
// overflow or a division by zero comes before the invalid operations its
// infinity leads to; a NaN with no flag raised comes from a domain error of
// a mathematical function and fails at its first comparison.
[[noreturn]] void RaiseFault() {
    if (std::fetestexcept(FE_DIVBYZERO)) throw EZeroDivide();
    if (std::fetestexcept(FE_OVERFLOW)) throw EOverflow();
    throw EInvalidOp();
}

// Sine, cosine, square root and arc cosine with the domain errors reported
// to the front end's handler: the function then returns a NaN. An argument
// already spoilt by a pending arithmetic fault is not reported; that fault
// ends the run first.
class TMathFunctions {
  public:
    explicit TMathFunctions(const TMathErrorHandler& handler) : handler_(handler) {}

    double Sin(double a) const {
        return std::fabs(a) < 0x1p53 ? std::sin(a) : DomainError("sin", "TLOSS");
    }
    double Cos(double a) const {
        return std::fabs(a) < 0x1p53 ? std::cos(a) : DomainError("cos", "TLOSS");
    }
    // Both at once, as the forces of a step need them: the same values as
    // Cos and Sin, computed together.
    void CosSin(double a, double& c, double& s) const {
        if (std::fabs(a) < 0x1p53) {
            ::sincos(a, &s, &c);
        } else {
            c = DomainError("cos", "TLOSS");
            s = DomainError("sin", "TLOSS");
        }
    }
    double Sqrt(double a) const { return a >= 0.0 ? std::sqrt(a) : DomainError("sqrt", "DOMAIN"); }
    double ArcCos(double a) const {
        return a >= -1.0 && a <= 1.0 ? std::acos(a) : DomainError("acos", "DOMAIN");
    }

  private:
    [[gnu::noinline, gnu::cold]] double DomainError(const char* function, const char* kind) const {
        if (handler_ && !FaultPending()) handler_(function, kind);
        return kNaN;
    }

    const TMathErrorHandler& handler_;
};

// What a stage brings of its own to its update.
struct TStageConfig {
    double cx;
    double s;  // m²
    const TMotorModel* motor;
    bool stage2;
};

// The values of a run shared by both stages.
struct TRunValues {
    double t = 0.0;         // s
    double timeStep = 0.0;  // s
    double liftOffMass = 0.0;
    double mass2 = 0.0;
    double a0 = 0.0;  // rad
    double cosA0 = 0.0, sinA0 = 0.0;
    double density = kSeaLevelDensity;
    double railSpeedMax = 0.0;
    float ignitionTime2 = 0.0f;  // s since launch
};

TPlotColour PhaseColour(TFlightPhase phase) {
    switch (phase) {
        case fpRail:
            return clYellow;
        case fpBoost:
            return clRed;
        case fpCoast:
            return clBlue;
        default:
            return clGreen;
    }
}

bool Moving(TFlightPhase phase) {
    return phase != fpLanded && phase != fpAttached;
}

// Moves one stage through one step. The forces use the angle and the drag
// left by the previous step; the density, drag and angle computed at the end
// serve the next one.
inline void MoveStage(TStageState& st, const TStageConfig& cfg, TRunValues& run,
                      const TMathFunctions& math) {
    const double g = kGravity;
    const double dt = run.timeStep;
    const double t = run.t;
    const double drag = st.drag;

    // Mass law of the phase, then thrust. Both stage-1 laws count from launch.
    switch (st.phase) {
        case fpRail:
            st.mass = run.liftOffMass - kRailMassRate * t;
            st.thrust = cfg.motor->ThrustAt(static_cast<float>(t));
            break;
        case fpBoost:
            if (cfg.stage2) {
                const double sinceIgnition = t - run.ignitionTime2;
                st.mass = run.mass2 - kStage2MassRate * sinceIgnition;
                st.thrust = cfg.motor->ThrustAt(static_cast<float>(sinceIgnition));
            } else {
                st.mass = run.liftOffMass - kBoostMassRate * t;
                st.thrust = cfg.motor->ThrustAt(static_cast<float>(t));
            }
            break;
        default:
            break;
    }
    const double m = st.mass;

    switch (st.phase) {
        case fpRail: {
            // Along the rail: F - g sin(a0), resolved on the two axes; the
            // rail bears the rest of the weight.
            const double c = run.cosA0, s = run.sinA0;
            const double f = (st.thrust - drag) / m;
            st.ax = c * f - s * (c * g);
            st.az = (s * f - g) + c * (c * g);
            break;
        }
        case fpBoost: {
            double c, s;
            math.CosSin(st.angle, c, s);
            const double f = (st.thrust - drag) / m;
            st.ax = c * f;
            st.az = s * f - g;
            break;
        }
        case fpCoast: {
            double c, s;
            math.CosSin(st.angle, c, s);
            st.ax = c * (-drag) / m;
            st.az = s * (-drag) / m - g;
            break;
        }
        default: {  // fpDescent: the velocity points down, so drag pushes up.
            double c, s;
            math.CosSin(st.angle, c, s);
            st.ax = c * (-drag) / m;
            st.az = s * drag / m - g;
            break;
        }
    }

    // Constant acceleration over the step from the velocity at its start.
    st.vxPrev = st.vx;
    st.vzPrev = st.vz;
    st.vx = st.vx + st.ax * dt;
    st.vz = st.vz + st.az * dt;
    st.z = (st.z + st.vzPrev * dt) + (0.5 * st.az) * (dt * dt);
    st.x = (st.x + st.vxPrev * dt) + (0.5 * st.ax) * (dt * dt);

    run.density = ((kDensityScaleHeight - st.z) / (kDensityScaleHeight + st.z)) * kSeaLevelDensity;
    st.v = math.Sqrt(st.vx * st.vx + st.vz * st.vz);
    if (st.phase == fpRail && st.v > run.railSpeedMax) run.railSpeedMax = st.v;
    st.drag = (((0.5 * run.density) * cfg.cx) * cfg.s) * (st.v * st.v);
    st.angle = st.phase == fpRail ? run.a0 : math.ArcCos(st.vx / st.v);

    // Every fault of the update leaves a non-finite value in one of these.
    if (!(std::isfinite(st.x) && std::isfinite(st.z) && std::isfinite(st.v) &&
          std::isfinite(st.drag) && std::isfinite(st.angle) && std::isfinite(m)))
        RaiseFault();
}

void UpdateMaxima(TStageState& st) {
    if (st.x > st.xMax) st.xMax = st.x;
    if (st.z > st.zMax) st.zMax = st.z;
    if (st.v > st.vMax) st.vMax = st.v;
}

const TMotorModel& RequireMotor(const std::string& name, const char* box) {
    const TMotorModel* motor = FindMotor(name);
    if (!motor)
        throw ERunRefused("'" + name + "' n'est pas un moteur connu (" + box +
                          ") : choisissez Chamois, Koudou ou Wapiti");
    return *motor;
}

}  // namespace

std::string MathErrorText(std::string_view function, std::string_view kind) {
    std::string text(function);
    text += ": ";
    text += kind;
    text += " error";
    return text;
}

TFlightResults RunFlight(const TFlightInputs& in, TPlotSink& sink,
                         const TMathErrorHandler& onMathError) {
    // Both motors are found before anything else, motor 2's first, in
    // single-stage mode too; a run that cannot be computed changes nothing.
    const TMotorModel& motor2 = RequireMotor(in.motor2, "Moteur 2");
    const TMotorModel& motor1 = RequireMotor(in.motor1, "Moteur 1");
    if (!(in.timeStep > 0.0) || !std::isfinite(in.timeStep))
        throw ERunRefused("Le pas de calcul doit être un nombre strictement positif");

    std::feclearexcept(FE_ALL_EXCEPT);
    const TMathFunctions math(onMathError);

    TRunValues run;
    run.timeStep = in.timeStep;
    run.liftOffMass = in.mass;
    run.mass2 = in.mass2;
    run.a0 = in.launchAngle * kDegreesToRadians;
    run.sinA0 = math.Sin(run.a0);
    // The cosine of a0 is first needed after the rail test, which a NaN sine
    // already fails: its domain error is reported once.
    run.cosA0 = std::isnan(run.sinA0) ? kNaN : math.Cos(run.a0);
    const double railHeight = in.railLength * run.sinA0;

    const float burnTime1 = motor1.burnTime;
    // The delay counts from stage-1 burn-out; the sum is rounded once.
    const long double ignitionSum = static_cast<long double>(in.ignitionDelay2) + burnTime1;
    run.ignitionTime2 = static_cast<float>(ignitionSum);
    if (!std::isfinite(run.ignitionTime2)) RaiseFault();
    // Stage 2 burns out once t exceeds its burn time plus its ignition time,
    // summed without rounding; t exceeds that sum exactly when it exceeds the
    // largest double not above it.
    const long double burnOutSum = static_cast<long double>(motor2.burnTime) + run.ignitionTime2;
    double burnOut2 = static_cast<double>(burnOutSum);
    if (static_cast<long double>(burnOut2) > burnOutSum)
        burnOut2 = std::nextafter(burnOut2, -std::numeric_limits<double>::infinity());

    sink.Clear(siSeries1);
    sink.Clear(siSeries2);
    sink.Clear(siSeries3);

    TStageState s1;
    s1.phase = fpRail;
    s1.z = kInitialAltitude;
    s1.mass = in.mass;
    s1.angle = run.a0;
    TStageState s2;
    s2.phase = fpAttached;
    s2.z = kInitialAltitude;
    s2.mass = in.mass2;

    const TStageConfig stage1{in.cx, in.s, &motor1, false};
    const TStageConfig stage2{in.cx2, in.s2, &motor2, true};
    const bool twoStage = in.twoStage;

    std::int64_t steps = 0;
    while (s1.z > 0.0 || (twoStage && s2.z > 0.0)) {
        if (++steps > kMaxSteps)
            throw EStepLimit("Le vol dépasse 5 000 000 pas de calcul : augmentez le pas de calcul");

        // Stage 2 adds its mass to the rocket at lift-off.
        if (twoStage && run.t == 0.0) run.liftOffMass = run.liftOffMass + in.mass2;
        run.t = run.t + run.timeStep;
        if (!std::isfinite(run.t)) RaiseFault();
        const double t = run.t;

        // The rail is left once the altitude is above the rail's height.
        if (s1.phase == fpRail && railHeight < s1.z) s1.phase = fpBoost;
        if (s1.phase == fpBoost && t > burnTime1) {
            s1.thrust = 0.0;
            s1.phase = fpCoast;
        }
        // Separation: stage 2 takes over stage 1's state of the previous step.
        if (twoStage && t > run.ignitionTime2 && s2.phase == fpAttached) {
            s2.phase = fpBoost;
            s1.mass = s1.mass - in.mass2;
            s2.mass = in.mass2;
            s2.ax = s1.ax;
            s2.az = s1.az;
            s2.vx = s1.vx;
            s2.vz = s1.vz;
            s2.vxPrev = s1.vxPrev;
            s2.vzPrev = s1.vzPrev;
            s2.v = s1.v;
            s2.x = s1.x;
            s2.z = s1.z;
            s2.angle = s1.angle;
            s2.drag = (((0.5 * run.density) * in.cx2) * in.s2) * (s2.v * s2.v);
        }
        if (s2.phase == fpBoost && t > burnOut2) {
            s2.thrust = 0.0;
            s2.phase = fpCoast;
        }
        // Descent is seen in the step after the one that made vz negative.
        if (s1.phase == fpCoast && s1.vz < 0.0) {
            s1.phase = fpDescent;
            s1.apogeeTime = t;
        }
        if (s2.phase == fpCoast && s2.vz < 0.0) {
            s2.phase = fpDescent;
            s2.apogeeTime = t;
        }
        if (s1.phase == fpDescent && s1.z < 0.0) s1.phase = fpLanded;
        if (s2.phase == fpDescent && s2.z < 0.0) s2.phase = fpLanded;

        if (s1.phase != fpLanded) {
            MoveStage(s1, stage1, run, math);
            sink.AddPoint({siSeries1, s1.x, s1.z, PhaseColour(s1.phase)});
        }
        UpdateMaxima(s1);
        sink.AddPoint({siSeries3, t, s1.z, clRed});

        if (Moving(s2.phase)) {
            MoveStage(s2, stage2, run, math);
            sink.AddPoint({siSeries2, s2.x, s2.z, PhaseColour(s2.phase)});
        }
        UpdateMaxima(s2);
    }

    TFlightResults r;
    r.railExitSpeed = run.railSpeedMax;
    r.maxAltitude1 = s1.zMax;
    r.maxRange1 = s1.xMax;
    r.maxSpeed1 = s1.vMax;
    r.apogeeTime1 = s1.apogeeTime;
    r.maxAltitude2 = s2.zMax;
    r.maxRange2 = s2.xMax;
    r.maxSpeed2 = s2.vMax;
    r.apogeeTime2 = s2.apogeeTime;
    r.twoStage = twoStage;
    return r;
}
