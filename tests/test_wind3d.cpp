// A wind from any side and by altitude: the flight out of its plane, checked
// against symmetries, limits and closed forms worked out here, and the
// neutral values against the flights in the plane, bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/flight.h"
#include "engine/wind.h"

namespace {

class TTrace final : public TFlightObserver {
  public:
    void OnPoint(const TFlightPoint& p) override { points.push_back(p); }
    void OnEvent(const TFlightEvent& e) override { events.push_back(e); }
    std::vector<TFlightPoint> points;
    std::vector<TFlightEvent> events;
};

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every point and event of two runs, the same to the bit, with y taken
// through `y` (the identity, or the mirror: 0 on the rail is its own mirror,
// so y is compared by value, which for any other double is its bits).
template <typename TY>
void ExpectSameTrace(const TTrace& a, const TTrace& b, TY y) {
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        const TFlightPoint& p = a.points[i];
        const TFlightPoint& q = b.points[i];
        ASSERT_EQ(p.stage, q.stage);
        ASSERT_EQ(p.phase, q.phase) << "point " << i;
        ASSERT_EQ(Bits(p.x), Bits(q.x)) << "point " << i;
        ASSERT_EQ(Bits(p.z), Bits(q.z)) << "point " << i;
        ASSERT_EQ(y(p.y), q.y) << "point " << i;
    }
    ASSERT_EQ(a.events.size(), b.events.size());
    for (std::size_t i = 0; i < a.events.size(); ++i) {
        EXPECT_EQ(a.events[i].kind, b.events[i].kind);
        EXPECT_EQ(a.events[i].step, b.events[i].step);
        EXPECT_EQ(Bits(a.events[i].x), Bits(b.events[i].x));
        EXPECT_EQ(y(a.events[i].y), b.events[i].y);
    }
}

const auto kSame = [](double y) { return y; };

TFlightInputs Windy(bool twoStage, double parachute) {
    TFlightInputs in;
    in.twoStage = twoStage;
    in.parachute1 = parachute;
    in.deployDelay1 = 1.0;
    in.parachute2 = parachute / 4;
    return in;
}

// ---- The wind by altitude

TEST(WindProfile, IsTheNearestLevelOutsideAndLinearBetween) {
    const TWindLevel levels[] = {{10.0, 0.0, 2.0}, {110.0, 4.0, -2.0}, {1110.0, 4.0, 8.0}};
    const volute_engine::TWindField ctx{0.0, 0.0, levels, std::size(levels)};
    struct TCase {
        double z, wx, wy;
    };
    const TCase cases[] = {
        {-5.0, 0.0, 2.0},     // below the first level
        {10.0, 0.0, 2.0},     // at it
        {60.0, 2.0, 0.0},     // halfway up the first layer: f = 1/2
        {35.0, 1.0, 1.0},     // a quarter: f = 1/4
        {110.0, 4.0, -2.0},   // at the second level
        {610.0, 4.0, 3.0},    // halfway up the second layer
        {1110.0, 4.0, 8.0},   // at the last
        {90000.0, 4.0, 8.0},  // above it
    };
    for (const TCase& c : cases) {
        double wx = -1, wy = -1;
        volute_engine::WindAt<true>(ctx, c.z, wx, wy);
        EXPECT_EQ(wx, c.wx) << "z = " << c.z;
        EXPECT_EQ(wy, c.wy) << "z = " << c.z;
    }
}

// ---- Neutral values and equivalences, bit for bit

TEST(Wind3d, ANeutralCrosswindOrAOneLevelProfileIsTheWindAlongThePlane) {
    for (const bool twoStage : {false, true}) {
        for (const double parachute : {0.0, 0.3}) {
            TFlightInputs plane = Windy(twoStage, parachute);
            plane.wind = -3.5;
            TTrace a;
            const TFlightResults ra = RunFlight(plane, a);

            TFlightInputs zero = plane;
            zero.crosswind = 0.0;
            // A wind from straight ahead, blowing towards -x.
            TFlightInputs oneLevel = plane;
            oneLevel.wind = 0.0;
            oneLevel.windProfile = {{250.0, 3.5, 0.0}};
            // Levels all alike: each component is W + 0 f, W itself.
            TFlightInputs alike = oneLevel;
            alike.windProfile = {{0.0, 3.5, 0.0}, {300.0, 3.5, 0.0}, {900.0, 3.5, 0.0}};
            // The same from the other side of north, the rail turned alike.
            TFlightInputs turned = alike;
            turned.launchAzimuth = 200.0;
            for (TProfileLevel& l : turned.windProfile) l.direction = -160.0;
            for (const TFlightInputs& in : {zero, oneLevel, alike, turned}) {
                TTrace b;
                const TFlightResults rb = RunFlight(in, b);
                ExpectSameTrace(a, b, kSame);
                EXPECT_EQ(Bits(ra.landingX1), Bits(rb.landingX1));
                EXPECT_EQ(Bits(ra.maxAltitude2), Bits(rb.maxAltitude2));
                EXPECT_EQ(Bits(ra.ballisticLandingX1), Bits(rb.ballisticLandingX1));
                EXPECT_EQ(rb.landingY1, 0.0);
            }
        }
    }
}

TEST(Wind3d, LevelsAllAlikeAcrossThePlaneAreTheConstantWind) {
    TFlightInputs constant = Windy(true, 0.3);
    constant.windProfile = {{10.0, 4.5, 123.0}};
    TFlightInputs levels = constant;
    levels.windProfile = {{0.0, 4.5, 123.0}, {50.0, 4.5, 123.0}, {5000.0, 4.5, 123.0}};
    TTrace a, b;
    const TFlightResults ra = RunFlight(constant, a);
    const TFlightResults rb = RunFlight(levels, b);
    ExpectSameTrace(a, b, kSame);
    EXPECT_EQ(Bits(ra.landingY1), Bits(rb.landingY1));
    EXPECT_GT(std::fabs(ra.landingY1), 1.0);
}

// A wind blows from its direction: from the launch direction it blows
// towards -x, from its right towards +y (the left). Along or across the
// launch direction a level's components are exact; otherwise they are the
// speed's cosine and sine, worked out here for 60 and 30 degrees.
TEST(WindProfile, LevelsTurnIntoTheLaunchFrameFromWhereTheWindBlows) {
    struct TCase {
        double azimuth, direction, wx, wy;
    };
    const double r3 = std::sqrt(3.0);
    const TCase cases[] = {
        {0.0, 0.0, -2.0, 0.0},     {0.0, 90.0, 0.0, 2.0},     {0.0, 180.0, 2.0, 0.0},
        {0.0, 270.0, 0.0, -2.0},   {30.0, 120.0, 0.0, 2.0},   {350.0, -10.0, -2.0, 0.0},
        {10.0, 790.0, -1.0, r3},   {100.0, 70.0, -r3, -1.0},  {0.0, -300.0, -1.0, r3},
    };
    for (const TCase& c : cases) {
        TFlightInputs in;
        in.launchAzimuth = c.azimuth;
        in.windProfile = {{0.0, 2.0, c.direction}};
        const std::vector<TWindLevel> levels = WindLevels(in);
        ASSERT_EQ(levels.size(), 1u);
        // The degree's factor is the program's pi over 180, 3e-15 short of
        // pi: a few 1e-15 of a metre per second at the most.
        EXPECT_NEAR(levels[0].wx, c.wx, 5e-14) << c.azimuth << " " << c.direction;
        EXPECT_NEAR(levels[0].wy, c.wy, 5e-14) << c.azimuth << " " << c.direction;
        if (c.wx == 0.0 || c.wy == 0.0) {
            EXPECT_EQ(levels[0].wx, c.wx);
            EXPECT_EQ(levels[0].wy, c.wy);
        }
    }
}

// Turning the rail and every level's direction by the same whole number of
// degrees, or scaling the speeds or turning the directions through the
// variations' factor and offset instead of the levels, flies the same
// flight to the bit.
TEST(WindProfile, TurningEverythingAlikeOrVaryingTheProfileIsTheSameFlight) {
    TFlightInputs base = Windy(true, 0.3);
    base.launchAzimuth = 10.0;
    base.windProfile = {{0.0, 2.0, 40.0}, {200.0, 5.0, 75.0}, {900.0, 8.0, 130.0}};
    TTrace a;
    const TFlightResults ra = RunFlight(base, a);

    TFlightInputs turned = base;
    turned.launchAzimuth += 37.0;
    for (TProfileLevel& l : turned.windProfile) l.direction += 37.0;
    TFlightInputs offset = base;
    offset.windDirection = 15.0;
    for (TProfileLevel& l : offset.windProfile) l.direction -= 15.0;
    TFlightInputs scaled = base;
    scaled.windScale = 2.0;
    for (TProfileLevel& l : scaled.windProfile) l.speed /= 2.0;
    for (const TFlightInputs& in : {turned, offset, scaled}) {
        TTrace b;
        const TFlightResults rb = RunFlight(in, b);
        ExpectSameTrace(a, b, kSame);
        EXPECT_EQ(Bits(ra.landingY2), Bits(rb.landingY2));
    }
}

// The frame is right-handed and nothing in the model prefers a side: a
// cross-wind of -C flies the mirror image of C's flight, y to -y, to the bit.
TEST(Wind3d, ACrosswindFromTheOtherSideFliesTheMirrorImage) {
    for (const bool twoStage : {false, true}) {
        TFlightInputs left = Windy(twoStage, 0.3);
        left.wind = 1.5;
        left.crosswind = 3.0;
        TFlightInputs right = left;
        right.crosswind = -3.0;
        TTrace a, b;
        const TFlightResults ra = RunFlight(left, a);
        const TFlightResults rb = RunFlight(right, b);
        ExpectSameTrace(a, b, [](double y) { return -y; });
        EXPECT_GT(std::fabs(ra.landingY1), 1.0);
        EXPECT_EQ(-ra.landingY1, rb.landingY1);
        EXPECT_EQ(-ra.ballisticLandingY2, rb.ballisticLandingY2);
        EXPECT_EQ(Bits(ra.maxAltitude1), Bits(rb.maxAltitude1));
    }
}

// As the cross-wind vanishes, the flight tends to the flight in the plane.
TEST(Wind3d, AVanishingCrosswindTendsToTheFlightInThePlane) {
    TFlightInputs plane = Windy(true, 0.3);
    plane.wind = 2.0;
    const TFlightResults r0 = RunFlight(plane);
    double previous = INFINITY;
    for (const double c : {1e-2, 1e-5, 1e-8}) {
        TFlightInputs in = plane;
        in.crosswind = c;
        const TFlightResults r = RunFlight(in);
        const double gap = std::fabs(r.landingX1 - r0.landingX1) +
                           std::fabs(r.maxAltitude2 - r0.maxAltitude2) + std::fabs(r.landingY1);
        EXPECT_LT(gap, previous) << c;
        previous = gap;
    }
    EXPECT_LT(previous, 1e-4);
}

// Under a parachute the air carries the stage: its horizontal velocity
// tends to the wind's, within a few times m / (rho CxS v) (about a second
// here), and a rocket launched straight up comes down down-wind of the pad.
// Once it has caught the wind it moves with it: from 20 s after the opening
// to the landing it drifts by the wind times the time left.
TEST(Wind3d, UnderAParachuteTheStageDriftsWithTheWind) {
    TFlightInputs in;
    in.launchAngle = 90.0;
    in.parachute1 = 1.0;
    in.deployDelay1 = 0.0;
    in.wind = 1.0;
    in.crosswind = 2.5;
    TTrace trace;
    const TFlightResults r = RunFlight(in, trace);
    const TFlightEvent* opening = nullptr;
    for (const TFlightEvent& e : trace.events)
        if (e.kind == evParachute) opening = &e;
    ASSERT_NE(opening, nullptr);
    EXPECT_GT(r.landingX1, 0.0);
    EXPECT_GT(r.landingY1, 0.0);

    const auto& points = trace.points;
    const double dt = in.timeStep;
    std::size_t k = 0;
    while (k < points.size() && points[k].t < opening->t + 20.0) ++k;
    ASSERT_LT(k + 100, points.size());
    const TFlightPoint& caught = points[k];
    EXPECT_NEAR((points[k + 1].x - caught.x) / dt, 1.0, 1e-5);
    EXPECT_NEAR((points[k + 1].y - caught.y) / dt, 2.5, 1e-5);
    const double left = r.flightTime1 - caught.t;
    EXPECT_NEAR(r.landingX1 - caught.x, 1.0 * left, 1e-3);
    EXPECT_NEAR(r.landingY1 - caught.y, 2.5 * left, 1e-3);
}

// Flown together in lockstep, or apart: the same bits, out of the plane too.
TEST(Wind3d, FlightsOutOfThePlaneFlownTogetherAreEachFlownAlone) {
    std::vector<TFlightInputs> inputs;
    for (int i = 0; i < 7; ++i) {
        TFlightInputs in = Windy(i % 2 == 0, i % 3 == 0 ? 0.3 : 0.0);
        in.crosswind = 0.5 * (i - 3);
        if (i == 5) {
            in.crosswind = 0.0;  // the profile replaces it
            in.windProfile = {{0.0, 1.0, 180.0}, {400.0, 3.0, 250.0}};
        }
        inputs.push_back(in);
    }
    std::vector<TFlightOutcome> outcomes(inputs.size());
    RunFlights(inputs, outcomes);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ASSERT_FALSE(outcomes[i].error);
        const TFlightResults alone = RunFlight(inputs[i]);
        EXPECT_EQ(Bits(alone.landingX1), Bits(outcomes[i].results.landingX1)) << i;
        EXPECT_EQ(Bits(alone.landingY1), Bits(outcomes[i].results.landingY1)) << i;
        EXPECT_EQ(Bits(alone.landingY2), Bits(outcomes[i].results.landingY2)) << i;
        EXPECT_EQ(Bits(alone.ballisticLandingY1), Bits(outcomes[i].results.ballisticLandingY1)) << i;
    }
}

TEST(Wind3d, AProfileThatIsNotSortedOrNotFiniteIsRefused) {
    for (const std::vector<TProfileLevel>& levels :
         {std::vector<TProfileLevel>{{0.0, 1.0, 0.0}, {0.0, 2.0, 0.0}},
          std::vector<TProfileLevel>{{100.0, 1.0, 0.0}, {50.0, 2.0, 0.0}},
          std::vector<TProfileLevel>{{0.0, NAN, 0.0}},
          std::vector<TProfileLevel>{{0.0, -1.0, 0.0}},
          std::vector<TProfileLevel>{{0.0, 1.0, INFINITY}},
          std::vector<TProfileLevel>{{0.0, 1e308, 10.0}, {1.0, 1e308, 20.0}},
          std::vector<TProfileLevel>{{0.0, 1.0, 0.0}, {INFINITY, 2.0, 1.0}}}) {
        TFlightInputs in;
        in.windProfile = levels;
        if (levels.front().speed == 1e308) in.windScale = 10.0;
        EXPECT_THROW(RunFlight(in), ERunRefused);
    }
}

}  // namespace
