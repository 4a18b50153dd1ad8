#pragma once
// One flight of a one- or two-stage rocket in a vertical plane (or out of it,
// in a wind with a component across the plane), stepped at a
// fixed time step from the foot of the rail until the rocket is back on the
// ground. The engine draws nothing: it reports each point and each event to
// one observer and returns its results by value.

#include <cstdint>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TMotorModel;
class TMotorLookup;

// Degrees to radians, for every angle of the inputs: this value of pi gives
// 0.017453292519943278 rather than the nearest double to pi/180.
inline constexpr double kDegreesToRadians = 3.14159265358979 / 180.0;

// One level of a wind profile, as a forecast gives it.
struct TProfileLevel {
    double altitude = 0.0;   // m above the pad
    double speed = 0.0;      // m/s
    double direction = 0.0;  // degrees clockwise from north it blows from
};

// The wind at one altitude in the launch frame: x down-range along the
// rail's azimuth, y horizontal to the left of it, z up (right-handed).
struct TWindLevel {
    double altitude = 0.0;  // m above the pad
    double wx = 0.0;        // m/s towards +x
    double wy = 0.0;        // m/s towards +y
};

// m, the altitude both stages start from at the foot of the rail.
inline constexpr double kStartAltitude = 1.0;

// A pad position not given.
inline constexpr double kNoPosition = std::numeric_limits<double>::quiet_NaN();

struct TFlightInputs {
    double cx2 = 0.4;     // drag coefficient of stage 2
    double s2 = 0.002;    // m², reference area of stage 2
    double mass2 = 0.48;  // kg, mass of stage 2
    std::string motor2 = "Wapiti";
    double launchAngle = 85.0;  // degrees above the horizontal
    double mass = 9.58;         // kg at lift-off (stage 1 alone in two-stage mode)
    double railLength = 6.0;    // m
    double cx = 1.0;            // drag coefficient of stage 1
    double s = 0.0115;          // m², reference area of stage 1
    double timeStep = 0.01;     // s
    std::string motor1 = "Chamois";
    double ignitionDelay2 = 0.0;  // s from stage-1 burn-out to stage-2 ignition
    bool twoStage = false;
    // A factor on the thrust of both motors. At exactly 1 the thrust is that
    // of the motor, to the bit: multiplying by 1 changes no double.
    double thrustScale = 1.0;
    // m/s, the wind along the launch plane, blowing towards +x; constant with
    // altitude. At 0 every value is that of still air, to the bit.
    double wind = 0.0;
    // m/s, the wind across the launch plane, towards +y (the left of the
    // launch direction); constant with altitude. At 0 the flight stays in its
    // plane, to the bit.
    double crosswind = 0.0;
    // The wind by altitude, levels sorted by strictly increasing altitude;
    // when set, it replaces wind and crosswind (WindLevels). Below the first
    // level and above the last the nearest one holds; between two, each
    // component is interpolated linearly in the altitude. One level is a
    // constant wind.
    std::vector<TProfileLevel> windProfile;
    // A factor on every level's speed, and degrees added to every level's
    // direction, before the levels are turned into the launch frame.
    double windScale = 1.0;
    double windDirection = 0.0;
    // Degrees clockwise from north the rail points to: the profile's
    // directions are taken from it, and the landing points' bearings.
    double launchAzimuth = 0.0;
    // Where the pad is on the map, for the map outputs alone: latitude and
    // longitude in degrees (NaN: not given), altitude above sea level in m.
    // The flight does not depend on them.
    double padLatitude = kNoPosition, padLongitude = kNoPosition;
    double padAltitude = 0.0;
    // Each stage's parachute: its drag area Cx·S in m² (0: none) and its
    // opening delay in s after the stage's apogee.
    double parachute1 = 0.0, deployDelay1 = 0.0;
    double parachute2 = 0.0, deployDelay2 = 0.0;
    // The motors motor1 and motor2 name, by their listed names; none: the
    // catalogue's. The set must outlive the run.
    const TMotorLookup* motors = nullptr;
};

enum TFlightPhase : std::uint8_t { fpRail, fpBoost, fpCoast, fpDescent, fpLanded, fpAttached };

// Where a stage is and how it moves: what stage 2 takes over from stage 1
// at separation, as one value.
struct TStageMotion {
    double ax = 0.0, az = 0.0;          // m/s² applied in the current step
    double vx = 0.0, vz = 0.0;          // m/s
    double vxPrev = 0.0, vzPrev = 0.0;  // m/s at the start of the current step
    double v = 0.0;                     // m/s, speed
    double x = 0.0;                     // m from the foot of the rail
    double z = 1.0;                     // m, altitude
    double angle = 0.0;                 // rad, flight-path angle for the next step's forces
    // Across the launch plane, for a flight that leaves it (a wind with a
    // component across it); 0 in a flight that stays in its plane.
    double ay = 0.0, vy = 0.0, vyPrev = 0.0, y = 0.0;
    // Out of the plane the forces follow three direction factors instead of
    // the angle: the air velocity's components over its norm, the vertical
    // one taken as a magnitude (as the sine of the angle is never negative).
    double dirX = 0.0, dirY = 0.0, dirZ = 0.0;
};

struct TStageState : TStageMotion {
    TFlightPhase phase = fpRail;
    double thrust = 0.0;            // N
    double drag = 0.0;              // N, applied in the next step
    double mass = 0.0;              // kg
    double xMax = 0.0, zMax = 0.0;  // m
    double vMax = 0.0;              // m/s
    double apogeeTime = 0.0;        // s
    // The parachute opens in the first step of the descent whose time is
    // at least openingTime (the apogee's time plus the delay).
    bool parachuteOpen = false;
    double openingTime = 0.0;  // s
    // The stage's last move, the one after which it is no longer above the
    // ground: where, how fast it came down, when.
    bool down = false;
    double landingX = 0.0;      // m
    double landingY = 0.0;      // m
    double landingSpeed = 0.0;  // m/s, -vz
    double flightTime = 0.0;    // s
};

// What a run warns of: a flight the model computes, but not one to trust as
// it stands.
enum TFlightWarning : std::uint8_t {
    fwNeverLeftRail = 1,         // the rail-exit speed is then the highest on the rail
    fwMassNotPositive = 2,       // the mass reached zero or below
    fwAboveDensityLimit = 4,     // above 20,000 m the air density turns negative
    fwFastParachuteLanding = 8,  // more than 15 m/s at the ground under a parachute
};
// The warnings of a run in a fixed order, and the French sentence of each.
inline constexpr TFlightWarning kFlightWarnings[] = {
    fwNeverLeftRail, fwMassNotPositive, fwAboveDensityLimit, fwFastParachuteLanding};
std::string WarningText(TFlightWarning warning);
// A stable machine name for --json and batch lines: "never-left-rail"…
const char* WarningName(TFlightWarning warning);

struct TFlightResults {
    double railExitSpeed = 0.0;  // m/s
    double maxAltitude1 = 0.0, maxRange1 = 0.0, maxSpeed1 = 0.0, apogeeTime1 = 0.0;
    double maxAltitude2 = 0.0, maxRange2 = 0.0, maxSpeed2 = 0.0, apogeeTime2 = 0.0;
    bool twoStage = false;
    // Each stage's last move: x (m), -vz (m/s) and t (s); zero for a stage
    // that never came down (an attached stage 2).
    double landingX1 = 0.0, landingSpeed1 = 0.0, flightTime1 = 0.0;
    double landingX2 = 0.0, landingSpeed2 = 0.0, flightTime2 = 0.0;
    // Each stage's landing point across the launch plane (m); 0 in a flight
    // that stays in its plane. Its distance from the pad, sqrt(x x + y y)
    // (m), and its bearing from the pad (degrees clockwise from north).
    double landingY1 = 0.0, landingY2 = 0.0;
    double landingDistance1 = 0.0, landingDistance2 = 0.0;
    double landingBearing1 = 0.0, landingBearing2 = 0.0;
    // With the pad's position: the landing points on the map, in degrees
    // (AddMapResults); 0 otherwise.
    double landingLatitude1 = 0.0, landingLongitude1 = 0.0;
    double landingLatitude2 = 0.0, landingLongitude2 = 0.0;
    // With a parachute set: the landing points of the same flight with its
    // parachutes failed.
    bool ballistic = false;
    double ballisticLandingX1 = 0.0, ballisticLandingX2 = 0.0;
    double ballisticLandingY1 = 0.0, ballisticLandingY2 = 0.0;
    double ballisticLandingDistance1 = 0.0, ballisticLandingDistance2 = 0.0;
    double ballisticLandingBearing1 = 0.0, ballisticLandingBearing2 = 0.0;
    // Stage 1's motor's average thrust (its total impulse over its burn
    // time, as the motor list gives it, times the thrust factor) over the
    // weight at lift-off, M g with M the whole rocket (stage 2 included in
    // two-stage mode) and g the model's single-precision gravity. NaN for a
    // mass or a burn time that gives no ratio.
    double thrustToWeight = 0.0;
    unsigned warnings = 0;  // TFlightWarning bits

    bool Warns(TFlightWarning w) const { return (warnings & w) != 0; }
};

// The events of a run, each reported once, in the order the step meets
// them. evSeparation is stage 2's ignition and separation.
enum TFlightEventKind : std::uint8_t {
    evRailExit,
    evBurnOut,
    evSeparation,
    evApogee,
    evLanding,
    evParachute,  // a parachute opens
};

// `step` counts from 1, as the Series3 points do; `t` is that step's time.
// x and z are the stage's position when the step detects the change, before
// the stage moves in that step: the state the step's test read (for a
// separation, stage 1's position that stage 2 takes over). A landing is
// reported when a stage in descent is seen below the ground; a stage still
// moving when the run ends (its last step took it to z <= 0) is reported
// landed after that last step, with the position that step left and the
// step of the last step. A run that ends with an error reports no landing.
struct TFlightEvent {
    TFlightEventKind kind;
    int stage;  // 1 or 2
    std::int64_t step;
    double t;  // s
    double x;  // m
    double z;  // m
    double y = 0.0;  // m, across the launch plane
};

// Where one stage is at the end of a step, and the phase it moved in. Stage 1
// is reported at every step, landed ones included (its altitude stays flat
// once it is on the ground); stage 2 only while it moves on its own.
struct TFlightPoint {
    int stage;  // 1 or 2
    std::int64_t step;
    double t;  // s
    double x;  // m
    double z;  // m
    TFlightPhase phase;
    double y = 0.0;  // m, across the launch plane
};

// What a run tells as it goes. Every method does nothing by default: a front
// end fills in what it needs. OnStart comes once the run is known to be
// computable, before the first step; a refused run calls nothing. A domain
// error of sine, cosine, square root or arc cosine is told with the
// function's name ("sin", "cos", "sqrt", "acos") and the kind of error
// ("TLOSS" or "DOMAIN"); the function then returns a NaN, and the run ends
// with EInvalidOp at the next check.
class TFlightObserver {
  public:
    virtual ~TFlightObserver() = default;
    virtual void OnStart() {}
    virtual void OnPoint(const TFlightPoint&) {}
    virtual void OnEvent(const TFlightEvent&) {}
    virtual void OnMathError(std::string_view /*function*/, std::string_view /*kind*/) {}
};

// Hands every report to two observers, in turn.
class TBothObservers final : public TFlightObserver {
  public:
    TBothObservers(TFlightObserver& first, TFlightObserver& second)
        : first_(first), second_(second) {}
    void OnStart() override {
        first_.OnStart();
        second_.OnStart();
    }
    void OnPoint(const TFlightPoint& p) override {
        first_.OnPoint(p);
        second_.OnPoint(p);
    }
    void OnEvent(const TFlightEvent& e) override {
        first_.OnEvent(e);
        second_.OnEvent(e);
    }
    void OnMathError(std::string_view function, std::string_view kind) override {
        first_.OnMathError(function, kind);
        second_.OnMathError(function, kind);
    }

  private:
    TFlightObserver& first_;
    TFlightObserver& second_;
};

// A stable machine name: "rail-exit", "burn-out", "separation", "apogee",
// "landing", "parachute".
const char* EventName(TFlightEventKind kind);
// A short French label for the charts.
std::string EventLabel(TFlightEventKind kind);

// The text "%s: %s error" shown for a domain error.
std::string MathErrorText(std::string_view function, std::string_view kind);

// The profile's levels in the launch frame: each level's speed S times
// windScale and direction D plus windDirection, then, with
// delta = fmod(D - launchAzimuth, 360) (plus 360 if negative), exactly
// (-S, 0), (0, S), (S, 0), (0, -S) for a delta of 0, 90, 180, 270 (a wind
// along or across the launch direction stays exactly so), else
// Wx = -(S cos d), Wy = S sin d with d = delta kDegreesToRadians. Empty
// without a profile.
std::vector<TWindLevel> WindLevels(const TFlightInputs& inputs);
// The same into `levels`, whose room is kept from one flight to the next.
void WindLevels(const TFlightInputs& inputs, std::vector<TWindLevel>& levels);

// The largest number of steps a run may take; past it the run ends with
// EStepLimit.
inline constexpr std::int64_t kMaxSteps = 5'000'000;

// Runs one flight. Refuses a motor the set (or the catalogue) does not list or a time step that is
// not a positive finite number with ERunRefused before the observer hears anything; an arithmetic
// fault ends the run with EInvalidOp, EZeroDivide or EOverflow, that of the first fault in the
// failing step's order of operations (a time too large for single precision overflows where it is
// converted), after the points of the steps before it were reported.
TFlightResults RunFlight(const TFlightInputs& inputs, TFlightObserver& observer);
// The same flight, told to no one: its results alone.
TFlightResults RunFlight(const TFlightInputs& inputs);

// What one flight of several flown together came to: its results, or what
// RunFlight would have thrown for it.
struct TFlightOutcome {
    TFlightResults results;
    std::exception_ptr error;  // none once the flight has reached the ground
};

// How many flights RunFlights steps in turn. A step is one long chain of
// dependent operations; stepping several independent flights one after the
// other lets the processor work on the next flight's chain while it waits on
// the results of this one's. The slowest links of each chain, the library
// calls that give a stage's angle and its sine and cosine, are made for all
// the flights in turn before their steps, where they overlap.
inline constexpr int kLockstepFlights = 4;

// Flies every flight of `inputs` in this thread, kLockstepFlights of them in
// lockstep, one step of each in turn; a flight that ends gives its place to
// the next one. Each flight's operations are its own, in its own order, and
// the arithmetic faults it raises are kept apart from the others': outcomes[i]
// is, to the bit, what RunFlight(inputs[i], *observers[i]) returns, or holds
// what it throws (the same refusal, fault or step bound, with the same
// message). Without observers the flights are told to no one. A flight with
// a parachute flies its ballistic twin on its place before it is done.
void RunFlights(std::span<const TFlightInputs> inputs, std::span<TFlightOutcome> outcomes,
                std::span<TFlightObserver* const> observers = {});
