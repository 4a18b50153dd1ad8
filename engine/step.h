#pragma once
// The engine's own: the state of a run and the physics step that moves it,
// written once for every driver. Each function is a template or inline, so
// that a driver's loop compiles the step into itself.

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/faults.h"
#include "engine/flight.h"
#include "engine/wind.h"
#include "motors/motors.h"

namespace volute_engine {

// Gravity is held in single precision: 9.8100004196166992 m/s².
constexpr float kGravity = 9.81f;
// Density at altitude 0 and the scale of the density law.
constexpr double kSeaLevelDensity = 1.225;       // kg/m³
constexpr double kDensityScaleHeight = 20000.0;  // m
// The catalogue motors' mass-loss rates; they do not depend on the motor.
// A file motor loses its propellant at its own constant rate instead.
constexpr double kRailMassRate = 0.571;     // kg/s, stage 1 on the rail
constexpr double kBoostMassRate = 0.473;    // kg/s, stage 1 after the rail
constexpr double kStage2MassRate = 0.0156;  // kg/s, stage 2 in boost

// The loops a run may step through, each compiled on its own: still air
// (no wind and no parachute: none of their arithmetic is compiled), the
// launch plane with a wind along it or a parachute, and space, for a wind
// with a component across the plane.
enum TLoop : int { lpStill = 0, lpPlane = 1, lpSpace = 2 };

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
    TWindField air;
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

// On several lanes, the slow mathematical functions of a stage's update are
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

inline bool Moving(TFlightPhase phase) {
    return phase != fpLanded && phase != fpAttached;
}

// Out of line and given the position by value, so that the stages' state
// never escapes the run and stays in registers on the fast path.
[[gnu::noinline]] inline void Report(TFlightObserver& observer, TFlightEventKind kind, int stage,
                                     std::int64_t step, double t, double x, double z, double y) {
    observer.OnEvent({kind, stage, step, t, x, z, y});
}

// Where the steps of flights flown for their results alone tell their points
// and events: nowhere, with no call.
struct TSilent {
    void OnPoint(const TFlightPoint&) {}
};
inline void Report(TSilent&, TFlightEventKind, int, std::int64_t, double, double, double,
                   double) {}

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
template <bool kChecked, int kLoop, bool kAhead = false>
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
            if constexpr (kLoop == lpSpace) {
                const double f = Ck<kChecked>(Ck<kChecked>(st.thrust - drag) / m);
                st.ax = Ck<kChecked>(st.dirX * f);
                st.ay = Ck<kChecked>(st.dirY * f);
                st.az = Ck<kChecked>(Ck<kChecked>(st.dirZ * f) - g);
                break;
            }
            // The angle's cosine and sine come before the force: a domain
            // error of theirs is the step's first fault.
            double c, s;
            StageCosSin<kAhead>(st, ahead, math, c, s);
            CheckFlags<kChecked>();
            const double f = Ck<kChecked>(Ck<kChecked>(st.thrust - drag) / m);
            st.ax = Ck<kChecked>(c * f);
            st.az = Ck<kChecked>(Ck<kChecked>(s * f) - g);
            break;
        }
        case fpCoast: {
            if constexpr (kLoop == lpSpace) {
                st.ax = Ck<kChecked>(Ck<kChecked>(st.dirX * (-drag)) / m);
                st.ay = Ck<kChecked>(Ck<kChecked>(st.dirY * (-drag)) / m);
                st.az = Ck<kChecked>(Ck<kChecked>(Ck<kChecked>(st.dirZ * (-drag)) / m) - g);
                break;
            }
            double c, s;
            StageCosSin<kAhead>(st, ahead, math, c, s);
            CheckFlags<kChecked>();
            st.ax = Ck<kChecked>(Ck<kChecked>(c * (-drag)) / m);
            st.az = Ck<kChecked>(Ck<kChecked>(Ck<kChecked>(s * (-drag)) / m) - g);
            break;
        }
        default: {  // fpDescent: the velocity points down, so drag pushes up.
            if constexpr (kLoop == lpSpace) {
                st.ax = Ck<kChecked>(Ck<kChecked>(st.dirX * (-drag)) / m);
                st.ay = Ck<kChecked>(Ck<kChecked>(st.dirY * (-drag)) / m);
                st.az = Ck<kChecked>(Ck<kChecked>(Ck<kChecked>(st.dirZ * drag) / m) - g);
                break;
            }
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
    // y as x, out of the plane. On the rail ay is 0: y and vy stay 0.
    if constexpr (kLoop == lpSpace) {
        if (st.phase == fpRail) st.ay = 0.0;
        st.vyPrev = st.vy;
        st.vy = Ck<kChecked>(st.vy + Ck<kChecked>(st.ay * dt));
        const double moved = Ck<kChecked>(st.y + Ck<kChecked>(st.vyPrev * dt));
        const double half = Ck<kChecked>(0.5 * st.ay);
        const double accelerated = Ck<kChecked>(half * Ck<kChecked>(dt * dt));
        st.y = Ck<kChecked>(moved + accelerated);
    }

    // density = ((H - z) / (H + z)) rho0
    const double above = Ck<kChecked>(kDensityScaleHeight - st.z);
    const double ratio = Ck<kChecked>(above / Ck<kChecked>(kDensityScaleHeight + st.z));
    run.density = Ck<kChecked>(ratio * kSeaLevelDensity);
    const double vx2 = Ck<kChecked>(st.vx * st.vx);
    if constexpr (kLoop == lpSpace) {
        const double vy2 = Ck<kChecked>(st.vy * st.vy);
        const double vz2 = Ck<kChecked>(st.vz * st.vz);
        st.v = Ck<kChecked>(math.Sqrt(Ck<kChecked>(Ck<kChecked>(vx2 + vy2) + vz2)));
    } else {
        const double vz2 = Ck<kChecked>(st.vz * st.vz);
        st.v = Ck<kChecked>(math.Sqrt(Ck<kChecked>(vx2 + vz2)));
    }
    if (st.phase == fpRail && st.v > run.railSpeedMax) run.railSpeedMax = st.v;
    // The drag and the angle follow the velocity relative to the air, which
    // moves with the wind: u = vx - Wx(z), va = sqrt(u u + vz vz). In still
    // air they are vx and v themselves. Out of the plane the drag follows
    // va = sqrt((u u + w w) + vz vz), w = vy - Wy(z), and the directions
    // replace the angle.
    double u = st.vx, va = st.v, w = 0.0;
    if constexpr (kLoop == lpSpace)
        AirVelocity3<kChecked>(ctx.air, st, math, u, w, va);
    else
        AirVelocity<kChecked, kLoop != lpStill>(ctx.air, st.vx, st.vz, st.z, math, u, va);
    // drag = (((0.5 rho) cx) s) (va va), plus ((0.5 rho) CxSp) (va va) under
    // an open parachute
    const double halfDensity = Ck<kChecked>(0.5 * run.density);
    const double area = Ck<kChecked>(Ck<kChecked>(halfDensity * cfg.cx) * cfg.s);
    const double va2 = Ck<kChecked>(va * va);
    st.drag = Ck<kChecked>(area * va2);
    if (kLoop != lpStill && st.parachuteOpen) {
        const double parachute = Ck<kChecked>(Ck<kChecked>(halfDensity * cfg.parachute) * va2);
        st.drag = Ck<kChecked>(st.drag + parachute);
    }
    if constexpr (kLoop == lpSpace) {
        Directions<kChecked>(st, ctx.cosA0, ctx.sinA0, st.phase == fpRail, u, w, va);
    } else if (st.phase == fpRail) {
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
    if constexpr (kLoop == lpSpace) {
        if (!(std::isfinite(st.y) && std::isfinite(st.dirX) && std::isfinite(st.dirY) &&
              std::isfinite(st.dirZ)))
            FaultFound();
    }

    // The move after which the stage is no longer above the ground.
    if (!(st.z > 0.0) && !st.down) [[unlikely]] {
        st.down = true;
        st.landingX = st.x;
        st.landingY = st.y;
        st.landingSpeed = -st.vz;
        st.flightTime = run.t;
    }
}

inline void UpdateMaxima(TStageState& st) {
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
template <bool kChecked, int kLoop>
[[gnu::always_inline]] inline void Separate(const TStepContext& ctx, TFlightState& state,
                                            const TMathFunctions& math) {
    TStageState& s1 = state.s1;
    TStageState& s2 = state.s2;
    s2.phase = fpBoost;
    s1.mass = Ck<kChecked>(s1.mass - ctx.mass2);
    s2.mass = ctx.mass2;
    static_cast<TStageMotion&>(s2) = s1;
    double u = s2.vx, va = s2.v, w = 0.0;
    if constexpr (kLoop == lpSpace)
        AirVelocity3<kChecked>(ctx.air, s2, math, u, w, va);
    else
        AirVelocity<kChecked, kLoop != lpStill>(ctx.air, s2.vx, s2.vz, s2.z, math, u, va);
    // drag = (((0.5 rho) cx2) s2) (va va)
    const double halfDensity = Ck<kChecked>(0.5 * state.run.density);
    const double area = Ck<kChecked>(Ck<kChecked>(halfDensity * ctx.stage2.cx) * ctx.stage2.s);
    s2.drag = Ck<kChecked>(area * Ck<kChecked>(va * va));
}

// A stage whose apogee is passed: its parachute, if it has one, opens once
// the time reaches the apogee's plus the delay, the sum rounded once.
template <bool kChecked, int kLoop>
[[gnu::always_inline]] inline void StartDescent(TStageState& st, const TStageConfig& cfg,
                                                double t) {
    st.phase = fpDescent;
    st.apogeeTime = t;
    if (kLoop != lpStill && cfg.parachute != 0.0) st.openingTime = Ck<kChecked>(t + cfg.deployDelay);
}

// Whether the stage's parachute opens in this step.
inline bool ParachuteOpens(const TStageState& st, const TStageConfig& cfg, double t) {
    return cfg.parachute != 0.0 && st.phase == fpDescent && !st.parachuteOpen &&
           t >= st.openingTime;
}

// The phase changes a step sees before the stages move, in this order; the
// order keeps the first fault of a step the one reported, and the events in
// the order they happen.
template <bool kChecked, int kLoop, typename TEvents>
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
        Report(events, evRailExit, 1, step, t, s1.x, s1.z, s1.y);
    }
    if (s1.phase == fpBoost && t > ctx.burnTime1) {
        s1.thrust = 0.0;
        s1.phase = fpCoast;
        Report(events, evBurnOut, 1, step, t, s1.x, s1.z, s1.y);
    }
    if (ctx.twoStage && t > ctx.ignitionTime2 && s2.phase == fpAttached) {
        Separate<kChecked, kLoop>(ctx, state, math);
        Report(events, evSeparation, 2, step, t, s2.x, s2.z, s2.y);
    }
    if (s2.phase == fpBoost && t > ctx.burnOut2) {
        s2.thrust = 0.0;
        s2.phase = fpCoast;
        Report(events, evBurnOut, 2, step, t, s2.x, s2.z, s2.y);
    }
    // Descent is seen in the step after the one that made vz negative.
    if (s1.phase == fpCoast && s1.vz < 0.0) {
        StartDescent<kChecked, kLoop>(s1, ctx.stage1, t);
        Report(events, evApogee, 1, step, t, s1.x, s1.z, s1.y);
    }
    if (s2.phase == fpCoast && s2.vz < 0.0) {
        StartDescent<kChecked, kLoop>(s2, ctx.stage2, t);
        Report(events, evApogee, 2, step, t, s2.x, s2.z, s2.y);
    }
    if (s1.phase == fpDescent && s1.z < 0.0) {
        s1.phase = fpLanded;
        Report(events, evLanding, 1, step, t, s1.x, s1.z, s1.y);
    }
    if (s2.phase == fpDescent && s2.z < 0.0) {
        s2.phase = fpLanded;
        Report(events, evLanding, 2, step, t, s2.x, s2.z, s2.y);
    }
    // The parachutes, after the landings: opened, a parachute drags from the
    // end of this step on.
    if constexpr (kLoop == lpStill) return;
    if (ParachuteOpens(s1, ctx.stage1, t)) [[unlikely]] {
        s1.parachuteOpen = true;
        Report(events, evParachute, 1, step, t, s1.x, s1.z, s1.y);
    }
    if (ParachuteOpens(s2, ctx.stage2, t)) [[unlikely]] {
        s2.parachuteOpen = true;
        Report(events, evParachute, 2, step, t, s2.x, s2.z, s2.y);
    }
}

// Stage 1's update and stage 2's, each followed by its point. Stage 1 is
// reported at every step, flat once it has landed.
template <bool kChecked, int kLoop, bool kAhead, typename TObserver>
[[gnu::always_inline]] inline void MoveStages(const TStepContext& ctx, TFlightState& state,
                                              TObserver& observer, const TMathFunctions& math,
                                              std::int64_t step, TStageAhead* ahead) {
    TStageState& s1 = state.s1;
    TStageState& s2 = state.s2;
    if (s1.phase != fpLanded)
        MoveStage<kChecked, kLoop, kAhead>(s1, ctx.stage1, ctx, state.run, math, ahead);
    UpdateMaxima(s1);
    observer.OnPoint({1, step, state.run.t, s1.x, s1.z, s1.phase, s1.y});

    if (Moving(s2.phase)) {
        MoveStage<kChecked, kLoop, kAhead>(s2, ctx.stage2, ctx, state.run, math,
                                               kAhead ? ahead + 1 : nullptr);
        observer.OnPoint({2, step, state.run.t, s2.x, s2.z, s2.phase, s2.y});
    }
    UpdateMaxima(s2);
}

// One time step, `step` counting from 1.
// With kAhead, `ahead` holds what was computed ahead for each stage.
template <bool kChecked, int kLoop, bool kAhead = false, typename TObserver>
[[gnu::always_inline]] inline void Step(const TStepContext& ctx, TFlightState& state,
                                        TObserver& observer, const TMathFunctions& math,
                                        std::int64_t step, TStageAhead* ahead = nullptr) {
    AdvanceTime<kChecked>(ctx, state.run);
    ChangePhases<kChecked, kLoop>(ctx, state, observer, step, math);
    MoveStages<kChecked, kLoop, kAhead>(ctx, state, observer, math, step, ahead);
}

}  // namespace volute_engine
