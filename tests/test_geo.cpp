// The launch frame on the ground and on the map, against values worked out
// here: the turn by the azimuth, bearings, and the WGS84 ellipsoid's radii
// of curvature for points a kilometre from a pad.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ground.h"
#include "geo/map.h"

namespace {

TEST(Ground, TheFrameTurnsWithTheAzimuthAndBearingsFollow) {
    struct TCase {
        double azimuth, x, y, east, north, bearing;
    };
    const TCase cases[] = {
        {0.0, 100.0, 0.0, 0.0, 100.0, 0.0},       // down-range due north
        {0.0, 0.0, 100.0, -100.0, 0.0, 270.0},    // the left of north is west
        {0.0, -50.0, 0.0, 0.0, -50.0, 180.0},     // behind the pad
        {90.0, 100.0, 0.0, 100.0, 0.0, 90.0},     // a rail pointing east
        {90.0, 0.0, 100.0, 0.0, 100.0, 0.0},      // its left is north
        {180.0, 100.0, -100.0, -100.0, -100.0, 225.0},
        {45.0, 100.0, 0.0, 100.0 / std::sqrt(2.0), 100.0 / std::sqrt(2.0), 45.0},
        {300.0, 0.0, -20.0, 10.0, 10.0 * std::sqrt(3.0), 30.0},
    };
    for (const TCase& c : cases) {
        const TGroundPoint g = GroundOf(c.x, c.y, c.azimuth);
        EXPECT_NEAR(g.east, c.east, 1e-12) << c.azimuth << " " << c.x << " " << c.y;
        EXPECT_NEAR(g.north, c.north, 1e-12) << c.azimuth << " " << c.x << " " << c.y;
        // Compared round the circle: the degree's factor leaves a point due
        // north of a turned rail a hair either side of 0.
        const double off = std::remainder(BearingOf(g) - c.bearing, 360.0);
        EXPECT_NEAR(off, 0.0, 1e-9) << c.azimuth << " " << c.x << " " << c.y;
        EXPECT_GE(BearingOf(g), 0.0);
        EXPECT_LT(BearingOf(g), 360.0);
    }
    EXPECT_EQ(DistanceOf(30.0, -40.0), 50.0);
    EXPECT_EQ(BearingOf({-0.0, 5.0}), 0.0);
    EXPECT_FALSE(std::signbit(BearingOf({-0.0, 5.0})));
}

// WGS84: a = 6378137 m, f = 1 / 298.257223563. A kilometre north of a pad
// at 45 degrees north and h = 150 m up is 1000 / (M + h) radians of latitude
// further, M the meridian's radius of curvature a (1 - e2) / (1 - e2 sin2)^1.5;
// a kilometre east is 1000 / ((N + h) cos) radians of longitude,
// N = a / sqrt(1 - e2 sin2). The tangent plane leaves the point d2 / 2R
// above the pad's height (7.8 cm); the angles agree within a millimetre.
TEST(Map, AKilometreFromAPadAt45DegreesNorthMatchesTheEllipsoidsRadii) {
    const double a = 6378137.0, f = 1.0 / 298.257223563;
    const double e2 = f * (2.0 - f);
    const double phi = 45.0 * M_PI / 180.0;
    const double w = 1.0 - e2 * std::sin(phi) * std::sin(phi);
    const double m = a * (1.0 - e2) / std::pow(w, 1.5);
    const double n = a / std::sqrt(w);
    const double degree = 180.0 / M_PI;
    const TPadPosition pad{45.0, 2.0, 150.0};

    const TMapPoint north = MapOf(pad, {0.0, 1000.0});
    EXPECT_NEAR(north.latitude, 45.0 + 1000.0 / (m + 150.0) * degree, 1e-8);
    EXPECT_NEAR(north.longitude, 2.0, 1e-12);
    EXPECT_NEAR(north.altitude, 150.0 + 1e6 / (2.0 * m), 1e-3);

    const TMapPoint east = MapOf(pad, {1000.0, 0.0});
    EXPECT_NEAR(east.longitude, 2.0 + 1000.0 / ((n + 150.0) * std::cos(phi)) * degree, 1e-8);
    EXPECT_NEAR(east.latitude, 45.0, 1e-6);  // the parallel curves away from the tangent
    EXPECT_NEAR(east.altitude, 150.0 + 1e6 / (2.0 * n), 1e-3);

    const TMapPoint up = MapOf(pad, {0.0, 0.0}, 300.0);
    EXPECT_NEAR(up.latitude, 45.0, 1e-12);
    EXPECT_NEAR(up.altitude, 450.0, 1e-9);
}

TEST(Map, APadOffTheGlobeIsNamed) {
    EXPECT_FALSE(PadProblem({45.0, 2.0, 0.0}));
    EXPECT_FALSE(PadProblem({-90.0, 359.5, -30.0}));
    EXPECT_TRUE(PadProblem({90.5, 2.0, 0.0}));
    EXPECT_TRUE(PadProblem({NAN, 2.0, 0.0}));
    EXPECT_TRUE(PadProblem({45.0, 360.0, 0.0}));
    EXPECT_TRUE(PadProblem({45.0, 2.0, INFINITY}));
}

}  // namespace
