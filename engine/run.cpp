/*
 * Prepares a flight run and gathers its results. AdmitRun checks the inputs and finds both motors
 * before anything flies. WindLevels turns a wind profile into launch-frame components, then
 * MakeContext builds the fixed step context from inputs, motors and those levels, and InitialState
 * gives the starting state. After stepping, ReportLastLandings closes stages still moving and
 * Results collects each stage's figures, ground bearings and warnings. LoopOf picks the space,
 * plane or still loop, and AddBallistic copies a parachute-free run's landing figures in.
 */
#include "engine/run.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/errors.h"
#include "engine/ground.h"
#include "motors/motors.h"

namespace volute_engine {

namespace {

// Above this altitude the density law gives a negative density.
constexpr double kDensityLimit = kDensityScaleHeight;  // m
// A landing under a parachute faster than this is worth a warning.
constexpr double kSafeParachuteLanding = 15.0;  // m/s

// The motor listed under `name` in `motors`, or in the catalogue when there
// is no set.
const TMotorModel& RequireMotor(const TMotorLookup* motors, const std::string& name,
                                const char* box) {
    // With a motor set, only that set is searched and its listed names go into the refusal;
    // without one, the catalogue is searched.
    const TMotorModel* motor = motors ? motors->Find(name) : FindMotor(name);
    if (motor) return *motor;
    if (!motors) throw ERunRefused(UnknownMotorMessage(name, box));
    throw ERunRefused(UnknownMotorMessage(name, box, motors->ListedNames()));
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
        // Only a stage that came down under an open parachute faster than 15 m/s warns; a NaN
        // landing speed does not.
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

}  // namespace

TRunMotors AdmitRun(const TFlightInputs& in) {
    // Motor 2 is looked up first, so when both names are unknown the refusal names Moteur 2.
    const TMotorModel& motor2 = RequireMotor(in.motors, in.motor2, "Moteur 2");
    const TMotorModel& motor1 = RequireMotor(in.motors, in.motor1, "Moteur 1");
    // The negated test also refuses a NaN step.
    if (!(in.timeStep > 0.0) || !std::isfinite(in.timeStep))
        throw ERunRefused("Le pas de calcul doit être un nombre strictement positif");
    for (std::size_t i = 0; i < in.windProfile.size(); ++i) {
        const TProfileLevel& level = in.windProfile[i];
        // Each level needs a finite altitude and direction, a finite speed of at least 0, and an
        // altitude above the previous level's; NaN fails every test.
        if (!std::isfinite(level.altitude) || !std::isfinite(level.direction) ||
            !(level.speed >= 0.0) || !std::isfinite(level.speed) ||
            (i > 0 && !(in.windProfile[i - 1].altitude < level.altitude)))
            throw ERunRefused("Le profil de vent doit donner des vitesses positives ou nulles et "
                              "des directions à des altitudes strictement croissantes");
    }
    if (!in.windProfile.empty() && (in.wind != 0.0 || in.crosswind != 0.0))
        throw ERunRefused("Le profil de vent remplace « Vent » et « Vent latéral » : avec un "
                          "profil, laissez-les à 0");
    // These three are used only to turn the profile's levels, so they are checked only when there
    // is one.
    if (!in.windProfile.empty() &&
        !(std::isfinite(in.windScale) && std::isfinite(in.windDirection) &&
          std::isfinite(in.launchAzimuth)))
        throw ERunRefused("Le facteur, la direction du vent et l'azimut de tir doivent être finis");
    return {&motor1, &motor2};
}

TStepContext MakeContext(const TFlightInputs& in, const TMotorModel& motor1,
                         const TMotorModel& motor2, const TMathFunctions& math,
                         std::span<const TWindLevel> levels) {
    TStepContext ctx{};
    ctx.timeStep = in.timeStep;
    // A profile of one level is a constant wind, its components as they are.
    ctx.air = {in.wind, in.crosswind, nullptr, 0};
    // Two or more levels are held by pointer, so `levels` must outlive the context.
    if (levels.size() == 1)
        ctx.air = {levels.front().wx, levels.front().wy, nullptr, 0};
    else if (levels.size() > 1)
        ctx.air = {0.0, 0.0, levels.data(), levels.size()};
    ctx.mass2 = in.mass2;
    ctx.thrustScale = in.thrustScale;
    ctx.a0 = in.launchAngle * kDegreesToRadians;
    ctx.sinA0 = math.Sin(ctx.a0);
    // The cosine of a0 is first needed after the rail test, which a NaN sine
    // already fails: its domain error is reported once.
    ctx.cosA0 = std::isnan(ctx.sinA0) ? kNaN : math.Cos(ctx.a0);
    // The rail's top above the start: a 2 m rail at 80 degrees gives about 1.97 m.
    ctx.railHeight = in.railLength * ctx.sinA0;

    ctx.burnTime1 = motor1.burnTime;
    // The delay counts from stage-1 burn-out; the sum is rounded once.
    const long double ignitionSum = static_cast<long double>(in.ignitionDelay2) + ctx.burnTime1;
    // The long double sum is rounded once, straight to float precision, not to double first.
    ctx.ignitionTime2 = static_cast<float>(ignitionSum);
    // A sum that overflows float or is NaN goes to RaiseFault.
    if (!std::isfinite(ctx.ignitionTime2)) RaiseFault();
    // Stage 2 burns out once t exceeds its burn time plus its ignition time,
    // summed without rounding; t exceeds that sum exactly when it exceeds the
    // largest double not above it.
    const long double burnOutSum = static_cast<long double>(motor2.burnTime) + ctx.ignitionTime2;
    ctx.burnOut2 = static_cast<double>(burnOutSum);
    // Rounding to nearest may land above the exact sum; stepping one double down puts it back at
    // or below the sum.
    if (static_cast<long double>(ctx.burnOut2) > burnOutSum)
        ctx.burnOut2 = std::nextafter(ctx.burnOut2, -std::numeric_limits<double>::infinity());

    ctx.twoStage = in.twoStage;
    ctx.stage1 = {in.cx,           in.s,           &motor1, false, motor1.massLaw == mlCatalogue,
                  in.parachute1, in.deployDelay1};
    ctx.stage2 = {in.cx2,          in.s2,          &motor2, true, motor2.massLaw == mlCatalogue,
                  in.parachute2, in.deployDelay2};
    return ctx;
}

TFlightState InitialState(const TFlightInputs& in, const TStepContext& ctx) {
    TFlightState state;
    // The lift-off mass recorded here is stage 1's input mass alone, without mass2.
    state.run.liftOffMass = in.mass;
    TStageState& s1 = state.s1;
    s1.phase = fpRail;
    // Stage 1 starts on the rail at kStartAltitude, pointing along the launch angle. Stage 2
    // starts attached at the same altitude with its own mass, and its other fields keep their
    // defaults.
    s1.z = kStartAltitude;
    s1.mass = in.mass;
    s1.angle = ctx.a0;
    s1.dirX = ctx.cosA0;
    s1.dirZ = ctx.sinA0;
    TStageState& s2 = state.s2;
    s2.phase = fpAttached;
    s2.z = kStartAltitude;
    s2.mass = in.mass2;
    return state;
}

void ReportLastLandings(const TFlightState& state, std::int64_t lastStep,
                        TFlightObserver& events) {
    // A stage still moving when the stepping stops gets a landing event at the last step's time
    // and position.
    if (Moving(state.s1.phase))
        Report(events, evLanding, 1, lastStep, state.run.t, state.s1.x, state.s1.z, state.s1.y);
    if (Moving(state.s2.phase))
        Report(events, evLanding, 2, lastStep, state.run.t, state.s2.x, state.s2.z, state.s2.y);
}

TFlightResults Results(const TFlightState& state, bool twoStage, double azimuth) {
    TFlightResults r;
    r.railExitSpeed = state.run.railSpeedMax;
    StageResults(state.s1, r.maxAltitude1, r.maxRange1, r.maxSpeed1, r.apogeeTime1, r.landingX1,
                 r.landingSpeed1, r.flightTime1);
    StageResults(state.s2, r.maxAltitude2, r.maxRange2, r.maxSpeed2, r.apogeeTime2, r.landingX2,
                 r.landingSpeed2, r.flightTime2);
    const auto ground = [azimuth](const TStageState& st, double& y, double& distance,
                                  double& bearing) {
        y = st.landingY;
        // Distance comes from launch-frame x and y, which a turn does not change. The bearing
        // needs the azimuth: at 90 degrees, a landing at x = 100, y = 0 gives east 100, north
        // about 0, bearing about 90.
        distance = DistanceOf(st.landingX, st.landingY);
        bearing = BearingOf(GroundOf(st.landingX, st.landingY, azimuth));
    };
    ground(state.s1, r.landingY1, r.landingDistance1, r.landingBearing1);
    ground(state.s2, r.landingY2, r.landingDistance2, r.landingBearing2);
    r.twoStage = twoStage;
    r.warnings = Warnings(state, twoStage);
    return r;
}

double ThrustToWeight(const TFlightInputs& in, const TMotorModel& motor1) {
    std::fexcept_t flags;
    // The floating-point exception flags are saved here and restored after the division, so this
    // figure leaves them as they were.
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    // Motor 1 lifts both stages at lift-off, so a two-stage run adds mass2.
    const double mass = in.twoStage ? in.mass + in.mass2 : in.mass;
    const double weight = mass * static_cast<double>(kGravity);
    const double thrust = motor1.averageThrust * in.thrustScale;
    double ratio = std::numeric_limits<double>::quiet_NaN();
    // Weight must be positive and finite, and thrust finite: a weight of 19.62 N against 40 N of
    // thrust gives about 2.04.
    if (weight > 0.0 && std::isfinite(weight) && std::isfinite(thrust)) ratio = thrust / weight;
    // An infinite quotient, as from a tiny weight, also becomes NaN, so NaN stands for every
    // unusable ratio.
    if (!std::isfinite(ratio)) ratio = std::numeric_limits<double>::quiet_NaN();
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    return ratio;
}

int LoopOf(const TStepContext& ctx) {
    // A flight leaves its plane when the wind has a component across it at
    // some altitude.
    const TWindField& air = ctx.air;
    // Any nonzero crosswind, or any level with a wy component, sends the flight to the space loop.
    bool planar = air.crosswind == 0.0;
    for (std::size_t i = 0; i < air.levelCount; ++i) planar = planar && air.levels[i].wy == 0.0;
    if (!planar) return lpSpace;
    // The still loop needs no wind at all and no parachute; a profile of two or more levels keeps
    // the plane loop even when every level is zero.
    if (air.wind != 0.0 || air.levelCount != 0 || ctx.stage1.parachute != 0.0 ||
        ctx.stage2.parachute != 0.0)
        return lpPlane;
    return lpStill;
}

bool HasParachute(const TStepContext& ctx) {
    return ctx.stage1.parachute != 0.0 || ctx.stage2.parachute != 0.0;
}

void AddBallistic(TFlightResults& results, const TFlightResults& without) {
    // Only the landing position, distance and bearing are copied, plus the flag; the other figures
    // stay those of this run.
    results.ballistic = true;
    results.ballisticLandingX1 = without.landingX1;
    results.ballisticLandingX2 = without.landingX2;
    results.ballisticLandingY1 = without.landingY1;
    results.ballisticLandingY2 = without.landingY2;
    results.ballisticLandingDistance1 = without.landingDistance1;
    results.ballisticLandingDistance2 = without.landingDistance2;
    results.ballisticLandingBearing1 = without.landingBearing1;
    results.ballisticLandingBearing2 = without.landingBearing2;
}

}  // namespace volute_engine

std::vector<TWindLevel> WindLevels(const TFlightInputs& in) {
    std::vector<TWindLevel> levels;
    WindLevels(in, levels);
    return levels;
}

void WindLevels(const TFlightInputs& in, std::vector<TWindLevel>& levels) {
    // The vector is cleared first, so a reused vector holds only this profile's levels.
    levels.clear();
    for (const TProfileLevel& p : in.windProfile) {
        const double speed = p.speed * in.windScale;
        const double direction = p.direction + in.windDirection;
        // delta is the wind's direction relative to the rail, folded into [0, 360) because fmod
        // keeps the sign of a negative difference.
        double delta = std::fmod(direction - in.launchAzimuth, 360.0);
        if (delta < 0.0) delta += 360.0;
        TWindLevel level{p.altitude, 0.0, 0.0};
        // The quarter turns are set exactly, so a wind along or across the rail gets no stray
        // component from cos or sin rounding.
        if (delta == 0.0) {
            level.wx = -speed;
        } else if (delta == 90.0) {
            level.wy = speed;
        } else if (delta == 180.0) {
            level.wx = speed;
        } else if (delta == 270.0) {
            level.wy = -speed;
        } else {
            // Example: speed 10, direction 30, azimuth 0: delta 30, wx = -10 cos 30 ≈ -8.66, wy =
            // 10 sin 30 = 5.
            const double d = delta * kDegreesToRadians;
            level.wx = -(speed * std::cos(d));
            level.wy = speed * std::sin(d);
        }
        levels.push_back(level);
    }
}
