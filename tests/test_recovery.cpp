// Wind and parachute recovery, the landing results and the warnings of a run,
// checked against closed forms and limits worked out here, and the neutral
// values against the flights without them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/flight.h"
#include "motors/motors.h"
#include "results/flight.h"

namespace {

// Every stage point and event of a run, as they come.
class TTrace final : public TFlightObserver {
  public:
    void OnPoint(const TFlightPoint& p) override { points.push_back(p); }
    void OnEvent(const TFlightEvent& e) override { events.push_back(e); }

    std::vector<TFlightPoint> Stage(int stage) const {
        std::vector<TFlightPoint> out;
        for (const TFlightPoint& p : points)
            if (p.stage == stage) out.push_back(p);
        return out;
    }
    const TFlightEvent* Event(TFlightEventKind kind, int stage) const {
        for (const TFlightEvent& e : events)
            if (e.kind == kind && e.stage == stage) return &e;
        return nullptr;
    }

    std::vector<TFlightPoint> points;
    std::vector<TFlightEvent> events;
};

bool SamePoints(const std::vector<TFlightPoint>& a, const std::vector<TFlightPoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].z != b[i].z || a[i].t != b[i].t || a[i].phase != b[i].phase)
            return false;
    return true;
}

TFlightInputs TwoStage() {
    TFlightInputs in;
    in.twoStage = true;
    return in;
}

constexpr double kG = static_cast<double>(9.81f);
constexpr double kRho0 = 1.225;

// ---- Neutral values

TEST(Recovery, NoWindAndNoParachuteFlyEveryPointAsBefore) {
    for (const bool twoStage : {false, true}) {
        TFlightInputs plain;
        plain.twoStage = twoStage;
        TFlightInputs neutral = plain;
        neutral.wind = 0.0;
        neutral.parachute1 = neutral.parachute2 = 0.0;
        neutral.deployDelay1 = 3.0;  // no parachute: the delay is never read
        neutral.deployDelay2 = 7.5;
        TTrace a, b;
        const TFlightResults ra = RunFlight(plain, a);
        const TFlightResults rb = RunFlight(neutral, b);
        EXPECT_TRUE(SamePoints(a.points, b.points));
        EXPECT_EQ(ra.maxAltitude1, rb.maxAltitude1);
        EXPECT_EQ(ra.maxRange2, rb.maxRange2);
        EXPECT_EQ(ra.landingX1, rb.landingX1);
        EXPECT_FALSE(rb.ballistic);
        EXPECT_EQ(rb.warnings, 0u);
    }
}

// ---- Landing results

TEST(Landing, IsTheStagesLastMove) {
    for (const bool twoStage : {false, true}) {
        SCOPED_TRACE(twoStage);
        TFlightInputs in;
        in.twoStage = twoStage;
        TTrace trace;
        const TFlightResults r = RunFlight(in, trace);
        for (const int stage : {1, 2}) {
            if (stage == 2 && !twoStage) break;
            // The first point at or below the ground is the stage's last move.
            const std::vector<TFlightPoint> points = trace.Stage(stage);
            std::size_t k = 0;
            while (k < points.size() && points[k].z > 0.0) ++k;
            ASSERT_LT(k, points.size());
            const TFlightPoint& last = points[k];
            const TFlightPoint& before = points[k - 1];
            const double landingX = stage == 1 ? r.landingX1 : r.landingX2;
            const double flightTime = stage == 1 ? r.flightTime1 : r.flightTime2;
            const double landingSpeed = stage == 1 ? r.landingSpeed1 : r.landingSpeed2;
            EXPECT_EQ(landingX, last.x);
            EXPECT_EQ(flightTime, last.t);
            // -vz from the last two positions: z = z0 + vz0 dt + az dt²/2, so
            // (z - z0) / dt lies between the velocities at both ends.
            const double dt = last.t - before.t;
            EXPECT_NEAR(landingSpeed, -(last.z - before.z) / dt, 0.2);
            EXPECT_GT(landingSpeed, 10.0);
        }
    }
    // The default flight comes down just short of its range, after 30.9 s.
    const TFlightResults r = RunFlight(TFlightInputs{});
    EXPECT_NEAR(r.landingX1, 308.3, 0.5);
    EXPECT_NEAR(r.flightTime1, 30.94, 0.01);
}

// ---- Wind

// A rocket points into the air's velocity. With the air moving at W and the
// rocket at W too, the relative velocity is nil: once on a slow parachute, a
// stage's horizontal speed tends to the wind's, and it drifts down-wind by W
// for every second of its descent.
TEST(Wind, AStageUnderItsParachuteDriftsWithTheWind) {
    for (const double wind : {4.0, -6.0}) {
        SCOPED_TRACE(wind);
        TFlightInputs in;
        in.launchAngle = 90.0;
        in.wind = wind;
        in.parachute1 = 1.5;
        TTrace trace;
        const TFlightResults r = RunFlight(in, trace);
        const TFlightEvent* opened = trace.Event(evParachute, 1);
        ASSERT_NE(opened, nullptr);
        const std::vector<TFlightPoint> points = trace.Stage(1);
        // The horizontal speed over the last second of the descent.
        std::size_t k = points.size() - 1;
        while (points[k].z <= 0.0) --k;
        const std::size_t second = static_cast<std::size_t>(std::lround(1.0 / in.timeStep));
        const double vx = (points[k].x - points[k - second].x) / (points[k].t - points[k - second].t);
        EXPECT_NEAR(vx, wind, 0.01 * std::fabs(wind));
        // From the opening to the ground: W per second, less what the first
        // seconds took to catch up with the air.
        const double descent = r.flightTime1 - opened->t;
        const double drift = r.landingX1 - opened->x;
        EXPECT_GT(descent, 30.0);
        EXPECT_NEAR(drift / (wind * descent), 1.0, 0.1);
        // Down-wind of where it opened, and of a flight in still air.
        TFlightInputs still = in;
        still.wind = 0.0;
        const TFlightResults s = RunFlight(still);
        EXPECT_GT((r.landingX1 - s.landingX1) * wind, 0.0);
    }
}

// Into the relative wind: a vertical launch in a tail wind leans against it
// under thrust, so that its powered flight heads up-wind, the way the
// weathercocking of a real rocket does.
TEST(Wind, AVerticalLaunchLeansIntoTheWind) {
    TFlightInputs in;
    in.launchAngle = 90.0;
    in.wind = 5.0;
    TTrace trace;
    RunFlight(in, trace);
    const TFlightEvent* burnOut = trace.Event(evBurnOut, 1);
    ASSERT_NE(burnOut, nullptr);
    EXPECT_LT(burnOut->x, -1.0);
    // Still air: straight up, to a micrometre.
    TFlightInputs still = in;
    still.wind = 0.0;
    TTrace stillTrace;
    RunFlight(still, stillTrace);
    EXPECT_LT(std::fabs(stillTrace.Event(evBurnOut, 1)->x), 1e-6);
}

// On the rail the rocket follows the rail; the wind only changes its drag.
TEST(Wind, OnTheRailTheAngleStaysTheLaunchAngle) {
    TFlightInputs in;
    in.wind = -10.0;  // a head wind: more airspeed, more drag
    TTrace windy, still;
    TFlightInputs calm = in;
    calm.wind = 0.0;
    const TFlightResults w = RunFlight(in, windy);
    const TFlightResults c = RunFlight(calm, still);
    const double slope = std::tan(85.0 * 3.14159265358979 / 180.0);
    for (const TFlightPoint& p : windy.Stage(1)) {
        if (p.phase != fpRail) break;
        EXPECT_NEAR(p.z - 1.0, p.x * slope, 1e-9 * (1.0 + p.z));
    }
    EXPECT_LT(w.railExitSpeed, c.railExitSpeed);
}

// ---- Parachutes

// Under an open parachute a stage settles at the speed where drag carries its
// weight: m g = 0.5 rho (Cx S + CxSp) v², rho at the ground.
TEST(Parachute, BringsTheStageDownAtItsTerminalSpeed) {
    struct TCase {
        double parachute;
        double delay;
    };
    for (const TCase c : {TCase{0.5, 0.0}, TCase{1.2, 2.0}, TCase{3.0, 5.0}}) {
        SCOPED_TRACE(c.parachute);
        TFlightInputs in;
        in.launchAngle = 90.0;
        in.parachute1 = c.parachute;
        in.deployDelay1 = c.delay;
        const TFlightResults r = RunFlight(in);
        // The catalogue's rate after the rail, from launch to burn-out.
        const double mass = in.mass - 0.473 * FindMotor("Chamois")->burnTime;
        const double terminal =
            std::sqrt(2.0 * mass * kG / (kRho0 * (in.cx * in.s + c.parachute)));
        EXPECT_NEAR(r.landingSpeed1 / terminal, 1.0, 0.01);
        EXPECT_TRUE(r.ballistic);
    }
}

// The parachute opens in the first step whose time reaches the apogee's plus
// the delay, the times of the steps summed one step at a time.
TEST(Parachute, OpensAtTheFirstStepPastTheDelay) {
    for (const double delay : {0.0, 0.005, 0.01, 1.0, 2.345}) {
        SCOPED_TRACE(delay);
        TFlightInputs in;
        in.parachute1 = 0.3;
        in.deployDelay1 = delay;
        TTrace trace;
        RunFlight(in, trace);
        const TFlightEvent* apogee = trace.Event(evApogee, 1);
        const TFlightEvent* opened = trace.Event(evParachute, 1);
        ASSERT_NE(apogee, nullptr);
        ASSERT_NE(opened, nullptr);
        double t = 0.0;
        std::int64_t step = 0;
        while (step < apogee->step) {
            t += in.timeStep;
            ++step;
        }
        ASSERT_EQ(t, apogee->t);
        const double opening = apogee->t + delay;
        while (t < opening) {
            t += in.timeStep;
            ++step;
        }
        EXPECT_EQ(opened->step, step);
        EXPECT_EQ(opened->t, t);
    }
}

// Opening is instantaneous, but the forces of a step use the drag the step
// before left: the path is that of the flight without a parachute up to the
// opening step's point, and leaves it in the next.
TEST(Parachute, DragsFromTheStepAfterItOpens) {
    TFlightInputs in;
    in.parachute1 = 0.8;
    in.deployDelay1 = 1.5;
    TFlightInputs none = in;
    none.parachute1 = 0.0;
    TTrace with, without;
    RunFlight(in, with);
    RunFlight(none, without);
    const TFlightEvent* opened = with.Event(evParachute, 1);
    ASSERT_NE(opened, nullptr);
    const std::vector<TFlightPoint> a = with.Stage(1), b = without.Stage(1);
    const std::size_t open = static_cast<std::size_t>(opened->step - 1);
    for (std::size_t k = 0; k <= open; ++k) {
        ASSERT_EQ(a[k].x, b[k].x) << k;
        ASSERT_EQ(a[k].z, b[k].z) << k;
    }
    EXPECT_NE(a[open + 1].z, b[open + 1].z);
}

TEST(Parachute, TheBallisticLandingIsTheFlightWithoutIt) {
    for (TFlightInputs in : {TFlightInputs{}, TwoStage()}) {
        in.parachute1 = 0.7;
        in.parachute2 = 0.2;
        in.deployDelay2 = 1.0;
        in.wind = 3.0;
        const TFlightResults r = RunFlight(in);
        TFlightInputs failed = in;
        failed.parachute1 = failed.parachute2 = 0.0;
        const TFlightResults f = RunFlight(failed);
        ASSERT_TRUE(r.ballistic);
        EXPECT_FALSE(f.ballistic);
        EXPECT_EQ(r.ballisticLandingX1, f.landingX1);
        EXPECT_EQ(r.ballisticLandingX2, f.landingX2);
        EXPECT_GT(r.flightTime1, f.flightTime1);
    }
}

// Each stage opens its own parachute after its own apogee.
TEST(Parachute, EachStageHasItsOwn) {
    TFlightInputs in = TwoStage();
    in.parachute2 = 0.2;
    TTrace trace;
    const TFlightResults r = RunFlight(in, trace);
    EXPECT_EQ(trace.Event(evParachute, 1), nullptr);
    const TFlightEvent* opened = trace.Event(evParachute, 2);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->step, trace.Event(evApogee, 2)->step);
    const TFlightResults plain = RunFlight(TwoStage());
    EXPECT_EQ(r.landingX1, plain.landingX1);  // stage 1 flies as before
    EXPECT_GT(r.flightTime2, plain.flightTime2);
}

// ---- Warnings

TEST(Warnings, SayWhenAFlightIsNotOne) {
    struct TCase {
        const char* name;
        TFlightInputs inputs;
        unsigned warnings;
    };
    TFlightInputs wapiti;
    wapiti.motor1 = "Wapiti";  // too weak to climb the rail: it slides back
    TFlightInputs weightless;
    weightless.mass = 0.0;
    TFlightInputs negative;
    negative.mass = -1.0;
    TFlightInputs high;
    high.thrustScale = 5.0;
    high.cx = 0.1;
    high.launchAngle = 90.0;
    TFlightInputs smallParachute;
    smallParachute.parachute1 = 0.002;
    TFlightInputs bigParachute;
    bigParachute.parachute1 = 1.0;
    const std::vector<TCase> cases = {
        {"Default", TFlightInputs{}, 0u},
        {"DefaultTwoStage", TwoStage(), 0u},
        {"NeverLeftRail", wapiti, fwNeverLeftRail},
        // Lighter than nothing, thrust pulls the rocket back down its rail.
        {"ZeroMass", weightless, fwMassNotPositive | fwNeverLeftRail},
        {"NegativeMass", negative, fwMassNotPositive | fwNeverLeftRail},
        {"AboveTheDensityLaw", high, fwAboveDensityLimit},
        {"FastUnderParachute", smallParachute, fwFastParachuteLanding},
        {"SlowUnderParachute", bigParachute, 0u},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TFlightResults r = RunFlight(c.inputs);
        EXPECT_EQ(r.warnings, c.warnings);
        if (c.warnings == fwNeverLeftRail) {
            EXPECT_LT(r.maxAltitude1, 1.0);
        }
        if (c.warnings == fwAboveDensityLimit) {
            EXPECT_GT(r.maxAltitude1, 20000.0);
        }
    }
    for (const TFlightWarning w : kFlightWarnings) {
        EXPECT_FALSE(WarningText(w).empty());
        EXPECT_EQ(WarningText(w).back(), '.');
    }
}

// The machine names are read by scripts (--json, batch lines): each stays
// the name of its warning, and its sentence says what it warns of.
TEST(Warnings, HaveStableNamesAndTheirOwnSentences) {
    struct TExpected {
        TFlightWarning warning;
        const char* name;
        const char* inText;
    };
    const TExpected want[] = {
        {fwNeverLeftRail, "never-left-rail", "pas quitté la rampe"},
        {fwMassNotPositive, "mass-not-positive", "masse est devenue nulle"},
        {fwAboveDensityLimit, "above-20000-m", "20 000 m"},
        {fwFastParachuteLanding, "fast-parachute-landing", "15 m/s"},
    };
    ASSERT_EQ(std::size(want), std::size(kFlightWarnings));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(kFlightWarnings[i], want[i].warning);
        EXPECT_STREQ(WarningName(want[i].warning), want[i].name);
        EXPECT_NE(WarningText(want[i].warning).find(want[i].inText), std::string::npos);
    }
    // Two bits at once, or none, are no one warning.
    for (const unsigned bits : {0u, 3u, 16u}) {
        const auto w = static_cast<TFlightWarning>(bits);
        EXPECT_STREQ(WarningName(w), "");
        EXPECT_EQ(WarningText(w), "");
    }
}

}  // namespace
