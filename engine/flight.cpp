#include "engine/flight.h"

#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "motors/motors.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
// The catalogue motors' mass-loss rates; they do not depend on the motor.
// A file motor loses its propellant at its own constant rate instead.
constexpr double kRailMassRate = 0.571;     // kg/s, stage 1 on the rail
constexpr double kBoostMassRate = 0.473;    // kg/s, stage 1 after the rail
constexpr double kStage2MassRate = 0.0156;  // kg/s, stage 2 in boost

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Above this altitude the density law gives a negative density.
constexpr double kDensityLimit = kDensityScaleHeight;  // m
// A landing under a parachute faster than this is worth a warning.
constexpr double kSafeParachuteLanding = 15.0;  // m/s

bool FaultPending() {
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
}

// Maps the raised flags to the error of the fault that made them. When the
// flags of several operations have piled up, an overflow or a division by
// zero comes before the invalid operations its infinity leads to; a NaN with
// no flag raised comes from a domain error of a mathematical function and
// fails at its first comparison.
[[noreturn]] void RaiseFault() {
    if (std::fetestexcept(FE_DIVBYZERO)) throw EZeroDivide();
    if (std::fetestexcept(FE_OVERFLOW)) throw EOverflow();
    throw EInvalidOp();
}

// Thrown by a step that finds a fault; the run then replays that step with a
// check after every operation to tell which fault came first.
struct TStepFault {};

// A step can run in two modes. Unchecked, the fast one, it looks at a few
// values for a fault where one must show; checked, it tests the flags after
// every operation, in the order the formulas give them, and raises the
// error of the first operation that faults.
template <bool kChecked>
[[gnu::always_inline]] inline void CheckFlags() {
    if constexpr (kChecked) {
        if (FaultPending()) RaiseFault();
    }
}

// The value of one operation, checked.
template <bool kChecked>
[[gnu::always_inline]] inline double Ck(double v) {
    CheckFlags<kChecked>();
    return v;
}

[[noreturn, gnu::cold, gnu::noinline]] void FaultFound() {
    throw TStepFault{};
}

// A time in single precision for a thrust look-up. A time beyond the
// single-precision range overflows here, although the thrust it gives is
// finite.
template <bool kChecked>
[[gnu::always_inline]] inline float SingleTime(double t) {
    const float single = static_cast<float>(t);
    CheckFlags<kChecked>();
    if (std::fabs(single) > std::numeric_limits<float>::max()) [[unlikely]]
        FaultFound();
    return single;
}

// Sine, cosine, square root and arc cosine with the domain errors reported
// to the observer: the function then returns a NaN. An argument already
// spoilt by a pending arithmetic fault is not reported; that fault ends the
// run first.
class TMathFunctions {
  public:
    // `pendingFaults`, when given, holds the faults the run raised before
    // the flags were last cleared: those spoil an argument as well.
    explicit TMathFunctions(TFlightObserver& observer, const int* pendingFaults = nullptr)
        : observer_(observer), pendingFaults_(pendingFaults) {}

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
        if (!FaultPending() && !(pendingFaults_ && *pendingFaults_ != 0))
            observer_.OnMathError(function, kind);
        return kNaN;
    }

    TFlightObserver& observer_;
    const int* pendingFaults_;
};

// What a stage brings of its own to its update.
struct TStageConfig {
    double cx;
    double s;  // m²
    const TMotorModel* motor;
    bool stage2;
    bool catalogueMass;  // the motor's mass law is the catalogue's rates
    double parachute;    // m², Cx·S of the parachute; 0 for none
    double deployDelay;  // s after the apogee
};

// What is fixed for a run: every step reads it, none changes it.
struct TStepContext {
    double timeStep;  // s
    double wind;      // m/s towards +x
    double a0;        // rad
    double cosA0, sinA0;
    double mass2;  // kg
    double thrustScale;
    double railHeight;    // m
    float burnTime1;      // s
    float ignitionTime2;  // s since launch
    double burnOut2;      // s since launch
    bool twoStage;
    TStageConfig stage1;
    TStageConfig stage2;
};

// The values of a run the steps change, shared by both stages.
struct TRunState {
    double t = 0.0;  // s
    double liftOffMass = 0.0;
    double density = kSeaLevelDensity;
    double railSpeedMax = 0.0;
    bool railLeft = false;
};

struct TFlightState {
    TRunState run;
    TStageState s1;
    TStageState s2;
};

// In lockstep, the slow mathematical functions of a stage's update are
// taken out of it and called for every flight in turn before the steps: one
// flight's calls then run while the others' wait on theirs. The arc cosine
// that gives the angle at the end of an update is taken before the next
// step, when its argument cannot fail; the cosine and sine of the angle a
// step starts from are computed ahead, and used when the update's angle is
// the very one they were computed for. The values are those of the calls
// made in place, and neither raises a fault flag.
struct TStageAhead {
    double acosArg = 0.0;  // the arc cosine's argument, in [-1, 1]
    bool acosPending = false;
    bool trigReady = false;
    double trigAngle = 0.0;  // rad
    double c = 0.0, s = 0.0;
};

bool Moving(TFlightPhase phase) {
    return phase != fpLanded && phase != fpAttached;
}

// Out of line and given the position by value, so that the stages' state
// never escapes the run and stays in registers on the fast path.
[[gnu::noinline]] void Report(TFlightObserver& observer, TFlightEventKind kind, int stage,
                              std::int64_t step, double t, double x, double z) {
    observer.OnEvent({kind, stage, step, t, x, z});
}

// Where the steps of flights flown for their results alone tell their points
// and events: nowhere, with no call.
struct TSilent {
    void OnPoint(const TFlightPoint&) {}
};
inline void Report(TSilent&, TFlightEventKind, int, std::int64_t, double, double, double) {}

// The motor's thrust at `time` since its ignition, scaled. A scale of 1
// leaves every thrust as the motor gives it.
template <bool kChecked>
[[gnu::always_inline]] inline double Thrust(const TStageConfig& cfg, const TStepContext& ctx,
                                            double time) {
    const double motorThrust = Ck<kChecked>(cfg.motor->ThrustAt(SingleTime<kChecked>(time)));
    return Ck<kChecked>(motorThrust * ctx.thrustScale);
}

// The stage's mass `time` after its mass count starts: the catalogue's
// `rate` of the phase, or the file motor's propellant burnt, taken from `start`.
template <bool kChecked>
[[gnu::always_inline]] inline double MassAt(const TStageConfig& cfg, double start, double rate,
                                            double time) {
    const double lost = cfg.catalogueMass ? Ck<kChecked>(rate * time)
                                          : Ck<kChecked>(cfg.motor->PropellantBurnt(time));
    return Ck<kChecked>(start - lost);
}

// The velocity relative to the air, for a wind that blows: u = vx - W, then
// va = sqrt(u u + vz vz). In still air u and va are left as they are given.
// A run without wind or parachute (kRecovery false) compiles none of this.
template <bool kChecked, bool kRecovery>
[[gnu::always_inline]] inline void AirVelocity(const TStepContext& ctx, double vx, double vz,
                                               const TMathFunctions& math, double& u, double& va) {
    if constexpr (!kRecovery) return;
    if (ctx.wind == 0.0) return;
    u = Ck<kChecked>(vx - ctx.wind);
    const double u2 = Ck<kChecked>(u * u);
    const double vz2 = Ck<kChecked>(vz * vz);
    va = Ck<kChecked>(math.Sqrt(Ck<kChecked>(u2 + vz2)));
}

// The cosine and sine of the stage's angle, computed ahead when they were.
template <bool kAhead>
[[gnu::always_inline]] inline void StageCosSin(const TStageState& st, const TStageAhead* ahead,
                                               const TMathFunctions& math, double& c, double& s) {
    if constexpr (kAhead) {
        if (ahead->trigReady && std::bit_cast<std::uint64_t>(ahead->trigAngle) ==
                                    std::bit_cast<std::uint64_t>(st.angle)) {
            c = ahead->c;
            s = ahead->s;
            return;
        }
    }
    math.CosSin(st.angle, c, s);
}

// Moves one stage through one step. The forces use the angle and the drag
// left by the previous step; the density, drag and angle computed at the end
// serve the next one. Each formula is written one operation a line, in its
// order, for the checked mode; the values are those of the formulas. With
// kAhead the angle's arc cosine is left to take when it cannot fail.
template <bool kChecked, bool kRecovery, bool kAhead = false>
[[gnu::always_inline]] inline void MoveStage(TStageState& st, const TStageConfig& cfg,
                                             const TStepContext& ctx, TRunState& run,
                                             const TMathFunctions& math,
                                             TStageAhead* ahead = nullptr) {
    const double g = kGravity;
    const double dt = ctx.timeStep;
    const double t = run.t;
    const double drag = st.drag;

    // Mass law of the phase, then thrust. Both stage-1 laws count from launch.
    // A file motor's propellant burnt counts from its ignition too.
    switch (st.phase) {
        case fpRail:
            st.mass = MassAt<kChecked>(cfg, run.liftOffMass, kRailMassRate, t);
            st.thrust = Thrust<kChecked>(cfg, ctx, t);
            break;
        case fpBoost:
            if (cfg.stage2) {
                const double sinceIgnition = Ck<kChecked>(t - ctx.ignitionTime2);
                st.mass = MassAt<kChecked>(cfg, ctx.mass2, kStage2MassRate, sinceIgnition);
                st.thrust = Thrust<kChecked>(cfg, ctx, sinceIgnition);
            } else {
                st.mass = MassAt<kChecked>(cfg, run.liftOffMass, kBoostMassRate, t);
                st.thrust = Thrust<kChecked>(cfg, ctx, t);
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
            const double c = ctx.cosA0, s = ctx.sinA0;
            const double f = Ck<kChecked>(Ck<kChecked>(st.thrust - drag) / m);
            // ax = c f - s (c g)
            const double cf = Ck<kChecked>(c * f);
            const double sCg = Ck<kChecked>(s * Ck<kChecked>(c * g));
            st.ax = Ck<kChecked>(cf - sCg);
            // az = (s f - g) + c (c g)
            const double sfg = Ck<kChecked>(Ck<kChecked>(s * f) - g);
            const double cCg = Ck<kChecked>(c * Ck<kChecked>(c * g));
            st.az = Ck<kChecked>(sfg + cCg);
            break;
        }
        case fpBoost: {
            double c, s;
            StageCosSin<kAhead>(st, ahead, math, c, s);
            CheckFlags<kChecked>();
            const double f = Ck<kChecked>(Ck<kChecked>(st.thrust - drag) / m);
            st.ax = Ck<kChecked>(c * f);
            st.az = Ck<kChecked>(Ck<kChecked>(s * f) - g);
            break;
        }
        case fpCoast: {
            double c, s;
            StageCosSin<kAhead>(st, ahead, math, c, s);
            CheckFlags<kChecked>();
            st.ax = Ck<kChecked>(Ck<kChecked>(c * (-drag)) / m);
            st.az = Ck<kChecked>(Ck<kChecked>(Ck<kChecked>(s * (-drag)) / m) - g);
            break;
        }
        default: {  // fpDescent: the velocity points down, so drag pushes up.
            double c, s;
            StageCosSin<kAhead>(st, ahead, math, c, s);
            CheckFlags<kChecked>();
            st.ax = Ck<kChecked>(Ck<kChecked>(c * (-drag)) / m);
            st.az = Ck<kChecked>(Ck<kChecked>(Ck<kChecked>(s * drag) / m) - g);
            break;
        }
    }

    // Constant acceleration over the step from the velocity at its start.
    st.vxPrev = st.vx;
    st.vzPrev = st.vz;
    st.vx = Ck<kChecked>(st.vx + Ck<kChecked>(st.ax * dt));
    st.vz = Ck<kChecked>(st.vz + Ck<kChecked>(st.az * dt));
    // z = (z + vzPrev dt) + (0.5 az) (dt dt), and x alike.
    {
        const double moved = Ck<kChecked>(st.z + Ck<kChecked>(st.vzPrev * dt));
        const double half = Ck<kChecked>(0.5 * st.az);
        const double accelerated = Ck<kChecked>(half * Ck<kChecked>(dt * dt));
        st.z = Ck<kChecked>(moved + accelerated);
    }
    {
        const double moved = Ck<kChecked>(st.x + Ck<kChecked>(st.vxPrev * dt));
        const double half = Ck<kChecked>(0.5 * st.ax);
        const double accelerated = Ck<kChecked>(half * Ck<kChecked>(dt * dt));
        st.x = Ck<kChecked>(moved + accelerated);
    }

    // density = ((H - z) / (H + z)) rho0
    const double above = Ck<kChecked>(kDensityScaleHeight - st.z);
    const double ratio = Ck<kChecked>(above / Ck<kChecked>(kDensityScaleHeight + st.z));
    run.density = Ck<kChecked>(ratio * kSeaLevelDensity);
    const double vx2 = Ck<kChecked>(st.vx * st.vx);
    const double vz2 = Ck<kChecked>(st.vz * st.vz);
    st.v = Ck<kChecked>(math.Sqrt(Ck<kChecked>(vx2 + vz2)));
    if (st.phase == fpRail && st.v > run.railSpeedMax) run.railSpeedMax = st.v;
    // The drag and the angle follow the velocity relative to the air, which
    // moves with the wind: u = vx - W, va = sqrt(u u + vz vz). In still air
    // they are vx and v themselves.
    double u = st.vx, va = st.v;
    AirVelocity<kChecked, kRecovery>(ctx, st.vx, st.vz, math, u, va);
    // drag = (((0.5 rho) cx) s) (va va), plus ((0.5 rho) CxSp) (va va) under
    // an open parachute
    const double halfDensity = Ck<kChecked>(0.5 * run.density);
    const double area = Ck<kChecked>(Ck<kChecked>(halfDensity * cfg.cx) * cfg.s);
    const double va2 = Ck<kChecked>(va * va);
    st.drag = Ck<kChecked>(area * va2);
    if (kRecovery && st.parachuteOpen) {
        const double parachute = Ck<kChecked>(Ck<kChecked>(halfDensity * cfg.parachute) * va2);
        st.drag = Ck<kChecked>(st.drag + parachute);
    }
    if (st.phase == fpRail) {
        st.angle = ctx.a0;
    } else {
        const double cosine = Ck<kChecked>(u / va);
        if (kAhead && cosine >= -1.0 && cosine <= 1.0) {
            // Taken before the next step; finite, as the angle is.
            ahead->acosArg = cosine;
            ahead->acosPending = true;
            st.angle = 0.0;
        } else {
            st.angle = Ck<kChecked>(math.ArcCos(cosine));
        }
    }

    // Every fault of the update leaves a non-finite value in one of these.
    if (!(std::isfinite(st.x) && std::isfinite(st.z) && std::isfinite(st.v) &&
          std::isfinite(st.drag) && std::isfinite(st.angle) && std::isfinite(m)))
        FaultFound();

    // The move after which the stage is no longer above the ground.
    if (!(st.z > 0.0) && !st.down) [[unlikely]] {
        st.down = true;
        st.landingX = st.x;
        st.landingSpeed = -st.vz;
        st.flightTime = run.t;
    }
}

void UpdateMaxima(TStageState& st) {
    if (st.x > st.xMax) st.xMax = st.x;
    if (st.z > st.zMax) st.zMax = st.z;
    if (st.v > st.vMax) st.vMax = st.v;
}

// The first phase of a step: the time advance.
template <bool kChecked>
[[gnu::always_inline]] inline void AdvanceTime(const TStepContext& ctx, TRunState& run) {
    // Stage 2 adds its mass to the rocket at lift-off.
    if (ctx.twoStage && run.t == 0.0) run.liftOffMass = Ck<kChecked>(run.liftOffMass + ctx.mass2);
    run.t = Ck<kChecked>(run.t + ctx.timeStep);
    if (!std::isfinite(run.t)) FaultFound();
}

// Stage 2 takes over stage 1's motion of the previous step; its drag is
// that of its own shape in the density stage 1's update left, at the
// airspeed of the velocity it takes over.
template <bool kChecked, bool kRecovery>
[[gnu::always_inline]] inline void Separate(const TStepContext& ctx, TFlightState& state,
                                            const TMathFunctions& math) {
    TStageState& s1 = state.s1;
    TStageState& s2 = state.s2;
    s2.phase = fpBoost;
    s1.mass = Ck<kChecked>(s1.mass - ctx.mass2);
    s2.mass = ctx.mass2;
    static_cast<TStageMotion&>(s2) = s1;
    double u = s2.vx, va = s2.v;
    AirVelocity<kChecked, kRecovery>(ctx, s2.vx, s2.vz, math, u, va);
    // drag = (((0.5 rho) cx2) s2) (va va)
    const double halfDensity = Ck<kChecked>(0.5 * state.run.density);
    const double area = Ck<kChecked>(Ck<kChecked>(halfDensity * ctx.stage2.cx) * ctx.stage2.s);
    s2.drag = Ck<kChecked>(area * Ck<kChecked>(va * va));
}

// A stage whose apogee is passed: its parachute, if it has one, opens once
// the time reaches the apogee's plus the delay, the sum rounded once.
template <bool kChecked, bool kRecovery>
[[gnu::always_inline]] inline void StartDescent(TStageState& st, const TStageConfig& cfg,
                                                double t) {
    st.phase = fpDescent;
    st.apogeeTime = t;
    if (kRecovery && cfg.parachute != 0.0) st.openingTime = Ck<kChecked>(t + cfg.deployDelay);
}

// Whether the stage's parachute opens in this step.
inline bool ParachuteOpens(const TStageState& st, const TStageConfig& cfg, double t) {
    return cfg.parachute != 0.0 && st.phase == fpDescent && !st.parachuteOpen &&
           t >= st.openingTime;
}

// The phase changes a step sees before the stages move, in this order; the
// order keeps the first fault of a step the one reported, and the events in
// the order they happen.
template <bool kChecked, bool kRecovery, typename TEvents>
[[gnu::always_inline]] inline void ChangePhases(const TStepContext& ctx, TFlightState& state,
                                                TEvents& events, std::int64_t step,
                                                const TMathFunctions& math) {
    TStageState& s1 = state.s1;
    TStageState& s2 = state.s2;
    const double t = state.run.t;

    // The rail is left once the altitude is above the rail's height.
    if (s1.phase == fpRail && ctx.railHeight < s1.z) {
        s1.phase = fpBoost;
        state.run.railLeft = true;
        Report(events, evRailExit, 1, step, t, s1.x, s1.z);
    }
    if (s1.phase == fpBoost && t > ctx.burnTime1) {
        s1.thrust = 0.0;
        s1.phase = fpCoast;
        Report(events, evBurnOut, 1, step, t, s1.x, s1.z);
    }
    if (ctx.twoStage && t > ctx.ignitionTime2 && s2.phase == fpAttached) {
        Separate<kChecked, kRecovery>(ctx, state, math);
        Report(events, evSeparation, 2, step, t, s2.x, s2.z);
    }
    if (s2.phase == fpBoost && t > ctx.burnOut2) {
        s2.thrust = 0.0;
        s2.phase = fpCoast;
        Report(events, evBurnOut, 2, step, t, s2.x, s2.z);
    }
    // Descent is seen in the step after the one that made vz negative.
    if (s1.phase == fpCoast && s1.vz < 0.0) {
        StartDescent<kChecked, kRecovery>(s1, ctx.stage1, t);
        Report(events, evApogee, 1, step, t, s1.x, s1.z);
    }
    if (s2.phase == fpCoast && s2.vz < 0.0) {
        StartDescent<kChecked, kRecovery>(s2, ctx.stage2, t);
        Report(events, evApogee, 2, step, t, s2.x, s2.z);
    }
    if (s1.phase == fpDescent && s1.z < 0.0) {
        s1.phase = fpLanded;
        Report(events, evLanding, 1, step, t, s1.x, s1.z);
    }
    if (s2.phase == fpDescent && s2.z < 0.0) {
        s2.phase = fpLanded;
        Report(events, evLanding, 2, step, t, s2.x, s2.z);
    }
    // The parachutes, after the landings: opened, a parachute drags from the
    // end of this step on.
    if (!kRecovery) return;
    if (ParachuteOpens(s1, ctx.stage1, t)) [[unlikely]] {
        s1.parachuteOpen = true;
        Report(events, evParachute, 1, step, t, s1.x, s1.z);
    }
    if (ParachuteOpens(s2, ctx.stage2, t)) [[unlikely]] {
        s2.parachuteOpen = true;
        Report(events, evParachute, 2, step, t, s2.x, s2.z);
    }
}

// Stage 1's update and stage 2's, each followed by its point. Stage 1 is
// reported at every step, flat once it has landed.
template <bool kChecked, bool kRecovery, bool kAhead, typename TObserver>
[[gnu::always_inline]] inline void MoveStages(const TStepContext& ctx, TFlightState& state,
                                              TObserver& observer, const TMathFunctions& math,
                                              std::int64_t step, TStageAhead* ahead) {
    TStageState& s1 = state.s1;
    TStageState& s2 = state.s2;
    if (s1.phase != fpLanded)
        MoveStage<kChecked, kRecovery, kAhead>(s1, ctx.stage1, ctx, state.run, math, ahead);
    UpdateMaxima(s1);
    observer.OnPoint({1, step, state.run.t, s1.x, s1.z, s1.phase});

    if (Moving(s2.phase)) {
        MoveStage<kChecked, kRecovery, kAhead>(s2, ctx.stage2, ctx, state.run, math,
                                               kAhead ? ahead + 1 : nullptr);
        observer.OnPoint({2, step, state.run.t, s2.x, s2.z, s2.phase});
    }
    UpdateMaxima(s2);
}

// One time step, `step` counting from 1.
// With kAhead, `ahead` holds what was computed ahead for each stage.
template <bool kChecked, bool kRecovery, bool kAhead = false, typename TObserver>
[[gnu::always_inline]] inline void Step(const TStepContext& ctx, TFlightState& state,
                                        TObserver& observer, const TMathFunctions& math,
                                        std::int64_t step, TStageAhead* ahead = nullptr) {
    AdvanceTime<kChecked>(ctx, state.run);
    ChangePhases<kChecked, kRecovery>(ctx, state, observer, step, math);
    MoveStages<kChecked, kRecovery, kAhead>(ctx, state, observer, math, step, ahead);
}

// A run keeps the state it had at the start of every this many steps, to
// replay a failing step from it.
constexpr std::int64_t kCheckpointSteps = 4096;

// A step has found a fault. Its flags may hold several faults, and the one
// they name first need not be the first to happen: the run is replayed from
// `state`, the checkpoint taken before step `firstStep`, through the
// `stepsBefore` steps that went through (the run is deterministic, so they
// go through again), then the failing step with a check after every
// operation. Nothing is emitted and no domain error or event is reported
// again. When no operation raises a flag, the fault is a NaN of a domain
// error, and the flags the step left tell it as before.
template <bool kRecovery>
[[noreturn, gnu::cold, gnu::noinline]] void RaiseFirstFault(const TStepContext& ctx,
                                                            TFlightState state,
                                                            std::int64_t firstStep,
                                                            std::int64_t stepsBefore) {
    constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    std::fexcept_t seen;
    std::fegetexceptflag(&seen, kFaults);
    TFlightObserver none;
    const TMathFunctions quiet(none);
    for (std::int64_t i = 0; i < stepsBefore; ++i)
        Step<false, kRecovery>(ctx, state, none, quiet, firstStep + i);
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        Step<true, kRecovery>(ctx, state, none, quiet, firstStep + stepsBefore);
    } catch (const TStepFault&) {
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetexceptflag(&seen, kFaults);
    RaiseFault();
}

// Steps the flight until every stage is down; returns the number of steps.
template <bool kRecovery>
std::int64_t RunSteps(const TStepContext& ctx, TFlightState& state, TFlightObserver& observer,
                      const TMathFunctions& math) {
    std::int64_t steps = 0;
    TFlightState checkpoint = state;
    std::int64_t checkpointStep = 1;  // the step that starts from the checkpoint
    try {
        while (state.s1.z > 0.0 || (ctx.twoStage && state.s2.z > 0.0)) {
            if (++steps > kMaxSteps) throw EStepLimit(StepLimitMessage());
            if ((steps & (kCheckpointSteps - 1)) == 1) {
                checkpoint = state;
                checkpointStep = steps;
            }
            Step<false, kRecovery>(ctx, state, observer, math, steps);
        }
    } catch (const TStepFault&) {
        RaiseFirstFault<kRecovery>(ctx, checkpoint, checkpointStep, steps - checkpointStep);
    }
    return steps;
}

// The motor listed under `name` in `motors`, or in the catalogue when there
// is no set.
const TMotorModel& RequireMotor(const TMotorLookup* motors, const std::string& name,
                                const char* box) {
    const TMotorModel* motor = motors ? motors->Find(name) : FindMotor(name);
    if (motor) return *motor;
    if (!motors) throw ERunRefused(UnknownMotorMessage(name, box));
    throw ERunRefused(UnknownMotorMessage(name, box, motors->ListedNames()));
}

struct TRunMotors {
    const TMotorModel* motor1;
    const TMotorModel* motor2;
};

// Both motors are found before anything else, motor 2's first, in
// single-stage mode too, and the time step is checked; a run that cannot be
// computed is refused before it tells anything.
TRunMotors AdmitRun(const TFlightInputs& in) {
    const TMotorModel& motor2 = RequireMotor(in.motors, in.motor2, "Moteur 2");
    const TMotorModel& motor1 = RequireMotor(in.motors, in.motor1, "Moteur 1");
    if (!(in.timeStep > 0.0) || !std::isfinite(in.timeStep))
        throw ERunRefused("Le pas de calcul doit être un nombre strictement positif");
    return {&motor1, &motor2};
}

// What the inputs fix for the whole run. The launch angle's sine may meet a
// domain error, reported here, and a stage-2 ignition time beyond single
// precision overflows here, before the first step.
TStepContext MakeContext(const TFlightInputs& in, const TMotorModel& motor1,
                         const TMotorModel& motor2, const TMathFunctions& math) {
    TStepContext ctx{};
    ctx.timeStep = in.timeStep;
    ctx.wind = in.wind;
    ctx.mass2 = in.mass2;
    ctx.thrustScale = in.thrustScale;
    ctx.a0 = in.launchAngle * kDegreesToRadians;
    ctx.sinA0 = math.Sin(ctx.a0);
    // The cosine of a0 is first needed after the rail test, which a NaN sine
    // already fails: its domain error is reported once.
    ctx.cosA0 = std::isnan(ctx.sinA0) ? kNaN : math.Cos(ctx.a0);
    ctx.railHeight = in.railLength * ctx.sinA0;

    ctx.burnTime1 = motor1.burnTime;
    // The delay counts from stage-1 burn-out; the sum is rounded once.
    const long double ignitionSum = static_cast<long double>(in.ignitionDelay2) + ctx.burnTime1;
    ctx.ignitionTime2 = static_cast<float>(ignitionSum);
    if (!std::isfinite(ctx.ignitionTime2)) RaiseFault();
    // Stage 2 burns out once t exceeds its burn time plus its ignition time,
    // summed without rounding; t exceeds that sum exactly when it exceeds the
    // largest double not above it.
    const long double burnOutSum = static_cast<long double>(motor2.burnTime) + ctx.ignitionTime2;
    ctx.burnOut2 = static_cast<double>(burnOutSum);
    if (static_cast<long double>(ctx.burnOut2) > burnOutSum)
        ctx.burnOut2 = std::nextafter(ctx.burnOut2, -std::numeric_limits<double>::infinity());

    ctx.twoStage = in.twoStage;
    ctx.stage1 = {in.cx,           in.s,           &motor1, false, motor1.massLaw == mlCatalogue,
                  in.parachute1, in.deployDelay1};
    ctx.stage2 = {in.cx2,          in.s2,          &motor2, true, motor2.massLaw == mlCatalogue,
                  in.parachute2, in.deployDelay2};
    return ctx;
}

// Both stages at the foot of the rail, stage 2 attached to stage 1.
TFlightState InitialState(const TFlightInputs& in, const TStepContext& ctx) {
    TFlightState state;
    state.run.liftOffMass = in.mass;
    TStageState& s1 = state.s1;
    s1.phase = fpRail;
    s1.z = kInitialAltitude;
    s1.mass = in.mass;
    s1.angle = ctx.a0;
    TStageState& s2 = state.s2;
    s2.phase = fpAttached;
    s2.z = kInitialAltitude;
    s2.mass = in.mass2;
    return state;
}

// The stages still moving when the run ends: the last step took them to the
// ground.
void ReportLastLandings(const TFlightState& state, std::int64_t lastStep,
                        TFlightObserver& events) {
    if (Moving(state.s1.phase))
        Report(events, evLanding, 1, lastStep, state.run.t, state.s1.x, state.s1.z);
    if (Moving(state.s2.phase))
        Report(events, evLanding, 2, lastStep, state.run.t, state.s2.x, state.s2.z);
}

unsigned Warnings(const TFlightState& state, bool twoStage) {
    const TStageState& s1 = state.s1;
    const TStageState& s2 = state.s2;
    const bool separated = s2.phase != fpAttached;
    unsigned w = 0;
    if (!state.run.railLeft) w |= fwNeverLeftRail;
    // A stage's mass only ever decreases: its last is its least.
    if (!(s1.mass > 0.0) || (twoStage && separated && !(s2.mass > 0.0))) w |= fwMassNotPositive;
    if (s1.zMax > kDensityLimit || s2.zMax > kDensityLimit) w |= fwAboveDensityLimit;
    const auto fast = [](const TStageState& st) {
        return st.parachuteOpen && st.down && st.landingSpeed > kSafeParachuteLanding;
    };
    if (fast(s1) || fast(s2)) w |= fwFastParachuteLanding;
    return w;
}

// A stage's figures into the results' fields of its number.
void StageResults(const TStageState& st, double& maxAltitude, double& maxRange, double& maxSpeed,
                  double& apogeeTime, double& landingX, double& landingSpeed, double& flightTime) {
    maxAltitude = st.zMax;
    maxRange = st.xMax;
    maxSpeed = st.vMax;
    apogeeTime = st.apogeeTime;
    landingX = st.landingX;
    landingSpeed = st.landingSpeed;
    flightTime = st.flightTime;
}

TFlightResults Results(const TFlightState& state, bool twoStage) {
    TFlightResults r;
    r.railExitSpeed = state.run.railSpeedMax;
    StageResults(state.s1, r.maxAltitude1, r.maxRange1, r.maxSpeed1, r.apogeeTime1, r.landingX1,
                 r.landingSpeed1, r.flightTime1);
    StageResults(state.s2, r.maxAltitude2, r.maxRange2, r.maxSpeed2, r.apogeeTime2, r.landingX2,
                 r.landingSpeed2, r.flightTime2);
    r.twoStage = twoStage;
    r.warnings = Warnings(state, twoStage);
    return r;
}

// ---- Several flights in lockstep.
//
// The floating-point flags belong to the thread, not to a flight. Between the
// steps of the flights flown together they are kept clear: after each step
// of a flight the faults it raised, if any, go to that flight's own record
// and the flags are cleared. A flight that fails is given back its own flags
// before its first fault is looked for, as a single run has them.

constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// A flight with a wind or a parachute steps through the recovery loop; one
// without flies the still-air loop, compiled without them.
bool NeedsRecovery(const TStepContext& ctx) {
    return ctx.wind != 0.0 || ctx.stage1.parachute != 0.0 || ctx.stage2.parachute != 0.0;
}

bool HasParachute(const TStepContext& ctx) {
    return ctx.stage1.parachute != 0.0 || ctx.stage2.parachute != 0.0;
}

// The same flight with its parachutes failed, for where it would land.
TFlightInputs Ballistic(const TFlightInputs& in) {
    TFlightInputs ballistic = in;
    ballistic.parachute1 = ballistic.parachute2 = 0.0;
    return ballistic;
}

// `results` told where the flight would land without its parachutes.
void AddBallistic(TFlightResults& results, const TFlightResults& without) {
    results.ballistic = true;
    results.ballisticLandingX1 = without.landingX1;
    results.ballisticLandingX2 = without.landingX2;
}

void ClearFaultFlags() {
    std::feclearexcept(kFaultFlags);
}

// The fault flags raised since they were last cleared. The steps compute in
// SSE registers: on x86-64 their flags are read from MXCSR alone, whose bits
// are those of <cfenv>, without a call; the x87 flags that the long double
// sums of MakeContext may raise are read with the others after it.
[[gnu::always_inline]] inline int StepFaults() {
#if defined(__x86_64__) && defined(__SSE2__)
    static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);
    return static_cast<int>(_mm_getcsr()) & kFaultFlags;
#else
    return std::fetestexcept(kFaultFlags);
#endif
}

// One place of the lockstep: the flight flying on it, in the state the loop
// of RunSteps keeps.
struct TLane {
    std::size_t index = 0;  // of the flight in the caller's inputs
    TFlightObserver* observer = nullptr;
    TStepContext ctx{};
    TFlightState state;
    TFlightState checkpoint;
    std::int64_t steps = 0;
    std::int64_t checkpointStep = 1;
    bool recovery = false;
    int faults = 0;  // the fault flags this flight raised so far
    // Flying the ballistic twin of a flight with a parachute, whose own
    // results wait here.
    bool ballistic = false;
    TFlightResults results;
    TStageAhead ahead[2];
};

// Puts `in` on the lane as RunFlight starts it, up to its first step. Throws
// what RunFlight throws before that step, the flags then cleared.
void StartLane(TLane& lane, const TFlightInputs& in, TFlightObserver& observer) {
    const TRunMotors motors = AdmitRun(in);
    lane.observer = &observer;
    lane.faults = 0;
    try {
        const TMathFunctions math(observer, &lane.faults);
        lane.ctx = MakeContext(in, *motors.motor1, *motors.motor2, math);
    } catch (...) {
        ClearFaultFlags();
        throw;
    }
    lane.faults = std::fetestexcept(kFaultFlags);
    ClearFaultFlags();
    observer.OnStart();
    lane.state = InitialState(in, lane.ctx);
    lane.recovery = NeedsRecovery(lane.ctx);
    lane.steps = 0;
    lane.ahead[0] = lane.ahead[1] = {};
    lane.checkpoint = lane.state;
    lane.checkpointStep = 1;
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowStepLimit() {
    throw EStepLimit(StepLimitMessage());
}

// A step of the lane's flight has found a fault: the flags are set to those
// the flight raised, and its first fault is found and thrown as RunSteps
// does.
template <bool kRecovery>
[[noreturn, gnu::cold, gnu::noinline]] void FailLane(const TLane& lane) {
    const int seen = lane.faults | std::fetestexcept(kFaultFlags);
    ClearFaultFlags();
    if (seen != 0) std::feraiseexcept(seen);
    RaiseFirstFault<kRecovery>(lane.ctx, lane.checkpoint, lane.checkpointStep,
                               lane.steps - lane.checkpointStep);
}

// The angle the stage's last update left to take, if it left one.
[[gnu::always_inline]] inline void TakeAngle(TStageState& st, TStageAhead& ahead) {
    if (ahead.acosPending) {
        st.angle = std::acos(ahead.acosArg);
        ahead.acosPending = false;
    }
}

// Before the lane's next step: each stage's angle that the last update left
// to take, then its cosine and sine, which the next update starts from
// unless the stage's phase changes its angle first. Neither call can fail on
// these arguments.
[[gnu::always_inline]] inline void ComputeAhead(TLane& lane) {
    TStageState* stages[2] = {&lane.state.s1, &lane.state.s2};
    for (int k = 0; k < 2; ++k) {
        TStageState& st = *stages[k];
        TStageAhead& ahead = lane.ahead[k];
        ahead.trigReady = ahead.acosPending;
        if (ahead.acosPending) {
            st.angle = std::acos(ahead.acosArg);
            ahead.acosPending = false;
            ::sincos(st.angle, &ahead.s, &ahead.c);
            ahead.trigAngle = st.angle;
        }
    }
}

// One pass of RunSteps' loop on the lane: false once every stage is down.
// Throws what the step throws. With kSilent the lane's observer hears no
// point and no event of the step.
template <bool kRecovery, bool kSilent>
[[gnu::always_inline]] inline bool StepLane(TLane& lane) {
    TFlightState& state = lane.state;
    TakeAngle(state.s1, lane.ahead[0]);
    TakeAngle(state.s2, lane.ahead[1]);
    if (!(state.s1.z > 0.0 || (lane.ctx.twoStage && state.s2.z > 0.0))) return false;
    if (++lane.steps > kMaxSteps) [[unlikely]]
        ThrowStepLimit();
    if ((lane.steps & (kCheckpointSteps - 1)) == 1) [[unlikely]] {
        lane.checkpoint = state;
        lane.checkpointStep = lane.steps;
    }
    const TMathFunctions math(*lane.observer, &lane.faults);
    try {
        if constexpr (kSilent) {
            TSilent silent;
            Step<false, kRecovery, true>(lane.ctx, state, silent, math, lane.steps, lane.ahead);
        } else {
            Step<false, kRecovery, true>(lane.ctx, state, *lane.observer, math, lane.steps,
                                         lane.ahead);
        }
    } catch (const TStepFault&) {
        FailLane<kRecovery>(lane);
    }
    if (const int raised = StepFaults()) [[unlikely]] {
        lane.faults |= raised;
        ClearFaultFlags();
    }
    return true;
}

// The lane's flight has reached the ground: its last landings and results,
// as RunFlight ends. A flight with a parachute then flies its ballistic twin
// on the same lane (true); else its outcome is written (false).
bool LandLane(TLane& lane, const TFlightInputs& in, TFlightOutcome& outcome,
              TFlightObserver& none) {
    ReportLastLandings(lane.state, lane.steps, *lane.observer);
    const TFlightResults results = Results(lane.state, lane.ctx.twoStage);
    if (lane.ballistic) {
        AddBallistic(lane.results, results);
        outcome.results = lane.results;
        return false;
    }
    if (!HasParachute(lane.ctx)) {
        outcome.results = results;
        return false;
    }
    lane.results = results;
    lane.ballistic = true;
    StartLane(lane, Ballistic(in), none);
    return true;
}

// RunFlights, whose flights are told to no one when kSilent.
template <bool kSilent>
void FlyInLockstep(std::span<const TFlightInputs> inputs, std::span<TFlightOutcome> outcomes,
                   std::span<TFlightObserver* const> observers) {
    TFlightObserver none;
    std::array<TLane, kLockstepFlights> lanes;
    // The lanes in flight are order[0 .. active).
    std::array<int, kLockstepFlights> order{};
    int active = 0;
    std::size_t next = 0;
    std::feclearexcept(FE_ALL_EXCEPT);

    // Starts the next flight that is not refused on `lane`; false when none
    // is left.
    const auto refill = [&](TLane& lane) {
        while (next < inputs.size()) {
            const std::size_t i = next++;
            outcomes[i] = {};
            lane.index = i;
            lane.ballistic = false;
            try {
                StartLane(lane, inputs[i], observers.empty() ? none : *observers[i]);
                return true;
            } catch (...) {
                outcomes[i].error = std::current_exception();
            }
        }
        return false;
    };
    for (int k = 0; k < kLockstepFlights && refill(lanes[k]); ++k) order[active++] = k;

    while (active > 0) {
        for (int k = 0; k < active; ++k) ComputeAhead(lanes[order[k]]);
        for (int k = 0; k < active;) {
            TLane& lane = lanes[order[k]];
            bool flying;
            try {
                flying = lane.recovery ? StepLane<true, kSilent>(lane)
                                       : StepLane<false, kSilent>(lane);
                if (!flying) flying = LandLane(lane, inputs[lane.index], outcomes[lane.index], none);
            } catch (...) {
                outcomes[lane.index].error = std::current_exception();
                ClearFaultFlags();
                flying = false;
            }
            if (flying || refill(lane)) {
                ++k;
            } else {
                std::swap(order[k], order[--active]);
            }
        }
    }
}

}  // namespace

std::string MathErrorText(std::string_view function, std::string_view kind) {
    std::string text(function);
    text += ": ";
    text += kind;
    text += " error";
    return text;
}

const char* EventName(TFlightEventKind kind) {
    switch (kind) {
        case evRailExit:
            return "rail-exit";
        case evBurnOut:
            return "burn-out";
        case evSeparation:
            return "separation";
        case evApogee:
            return "apogee";
        case evLanding:
            return "landing";
        case evParachute:
            return "parachute";
    }
    return "";
}

std::string EventLabel(TFlightEventKind kind) {
    switch (kind) {
        case evRailExit:
            return "Rampe";
        case evBurnOut:
            return "Fin de poussée";
        case evSeparation:
            return "Séparation";
        case evApogee:
            return "Culmination";
        case evLanding:
            return "Atterrissage";
        case evParachute:
            return "Parachute";
    }
    return {};
}

std::string WarningText(TFlightWarning warning) {
    switch (warning) {
        case fwNeverLeftRail:
            return "La fusée n'a pas quitté la rampe : la vitesse donnée est la plus haute atteinte "
                   "sur la rampe.";
        case fwMassNotPositive:
            return "La masse est devenue nulle ou négative pendant le vol.";
        case fwAboveDensityLimit:
            return "Le vol dépasse 20 000 m, où la densité de l'air du modèle devient négative.";
        case fwFastParachuteLanding:
            return "Sous parachute, la vitesse à l'impact dépasse 15 m/s.";
    }
    return {};
}

const char* WarningName(TFlightWarning warning) {
    switch (warning) {
        case fwNeverLeftRail:
            return "never-left-rail";
        case fwMassNotPositive:
            return "mass-not-positive";
        case fwAboveDensityLimit:
            return "above-20000-m";
        case fwFastParachuteLanding:
            return "fast-parachute-landing";
    }
    return "";
}

TFlightResults RunFlight(const TFlightInputs& in, TFlightObserver& observer) {
    const TRunMotors motors = AdmitRun(in);
    std::feclearexcept(FE_ALL_EXCEPT);
    const TMathFunctions math(observer);
    const TStepContext ctx = MakeContext(in, *motors.motor1, *motors.motor2, math);

    observer.OnStart();
    TFlightState state = InitialState(in, ctx);
    const std::int64_t steps = NeedsRecovery(ctx) ? RunSteps<true>(ctx, state, observer, math)
                                                  : RunSteps<false>(ctx, state, observer, math);

    ReportLastLandings(state, steps, observer);
    TFlightResults results = Results(state, ctx.twoStage);
    if (HasParachute(ctx)) AddBallistic(results, RunFlight(Ballistic(in)));
    return results;
}

TFlightResults RunFlight(const TFlightInputs& in) {
    TFlightObserver none;
    return RunFlight(in, none);
}

void RunFlights(std::span<const TFlightInputs> inputs, std::span<TFlightOutcome> outcomes,
                std::span<TFlightObserver* const> observers) {
    if (observers.empty())
        FlyInLockstep<true>(inputs, outcomes, observers);
    else
        FlyInLockstep<false>(inputs, outcomes, observers);
}
