// The launch frame on the ground and on the map, against values worked out
// here: the turn by the azimuth, bearings, and the WGS84 ellipsoid's radii
// of curvature for points a kilometre from a pad.

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ground.h"
#include "geo/field.h"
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

// ---- Areas on the ground: a field and the areas inside it that count as
// outside.

namespace {

TGroundPolygon Square(double half, double cx = 0.0, double cy = 0.0) {
    return {{{{cx - half, cy - half}, {cx + half, cy - half}, {cx + half, cy + half},
              {cx - half, cy + half}}}};
}

TEST(Area, EvenOddOverEveryRingWithHolesAndConcaveOutlines) {
    TGroundPolygon holed = Square(100);
    holed.rings.push_back(Square(20, 50, 0).rings[0]);
    // An L: the square 0..100 without its upper right quarter.
    const TGroundPolygon ell{{{{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}}}};
    struct TCase {
        const TGroundPolygon* polygon;
        TGroundPoint point;
        bool inside;
    };
    const TCase cases[] = {
        {&holed, {0, 0}, true},     {&holed, {50, 0}, false},  {&holed, {50, 25}, true},
        {&holed, {-99, 99}, true},  {&holed, {101, 0}, false}, {&holed, {0, -150}, false},
        {&ell, {25, 75}, true},     {&ell, {75, 25}, true},    {&ell, {75, 75}, false},
        {&ell, {-1, 50}, false},    {&ell, {49, 99}, true},    {&ell, {51, 51}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(InsidePolygon(*c.polygon, c.point), c.inside)
            << c.point.east << ", " << c.point.north;
    EXPECT_TRUE(InsideAny({ell, holed}, {75, 25}));
    EXPECT_FALSE(InsideAny({ell, holed}, {500, 500}));
}

// A field drawn on a map comes back to the ground where it was drawn: the
// corners of squares placed with MapOf, written as GeoJSON, read back, holes
// and several polygons included. MapOf puts a point d from the pad on the
// tangent plane, d2 / 2R above the pad's height; read back at the pad's
// height it moves in by about d h / R: 1.2e-5 m at a kilometre.
TEST(Area, GeoJsonPolygonsComeBackToTheGroundTheyWereDrawnOn) {
    const TPadPosition pad{44.8, -0.6, 50.0};
    const auto position = [&](TGroundPoint g) {
        const TMapPoint p = MapOf(pad, g);
        char text[96];
        std::snprintf(text, sizeof text, "[%.12f, %.12f]", p.longitude, p.latitude);
        return std::string(text);
    };
    const auto ring = [&](const TGroundPolygon& square) {
        std::string text = "[";
        for (const TGroundPoint& g : square.rings[0]) text += position(g) + ", ";
        return text + position(square.rings[0][0]) + "]";
    };
    const std::string text =
        R"({"type": "FeatureCollection", "features": [
          {"type": "Feature", "properties": {"name": "terrain"},
           "geometry": {"type": "Polygon", "coordinates": [)" +
        ring(Square(400)) + ", " + ring(Square(30, 200, 100)) + R"(]}},
          {"type": "Feature", "properties": null,
           "geometry": {"type": "MultiPolygon", "coordinates": [[)" +
        ring(Square(10, 1000, -1000)) + "]]}}]}";
    const std::vector<TGroundPolygon> polygons = ReadGeoJsonArea(text, "terrain.geojson", pad);
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(polygons[0].rings.size(), 2u);
    ASSERT_EQ(polygons[0].rings[0].size(), 4u);
    EXPECT_NEAR(polygons[0].rings[0][2].east, 400, 1e-5);
    EXPECT_NEAR(polygons[0].rings[0][2].north, 400, 1e-5);
    EXPECT_NEAR(polygons[0].rings[1][0].east, 170, 1e-5);
    EXPECT_NEAR(polygons[1].rings[0][0].north, -1010, 5e-5);
    EXPECT_TRUE(InsideAny(polygons, {0, 0}));
    EXPECT_FALSE(InsideAny(polygons, {200, 100}));  // in the hole
    EXPECT_TRUE(InsideAny(polygons, {1000, -1000}));
}

TEST(Area, WhatDoesNotReadIsRefusedNamingTheFileAndTheMember) {
    const TPadPosition pad{44.8, -0.6, 50.0};
    const std::string ok = "[[0,0],[0.001,0],[0.001,0.001],[0,0]]";
    struct TCase {
        std::string text;
        const char* message;
    };
    const TCase cases[] = {
        {"[1, 2", "Zone « z.geojson » : le fichier est tronqué (le JSON s'arrête avant sa fin)"},
        {"[", "Zone « z.geojson » : le fichier est tronqué (le JSON s'arrête avant sa fin)"},
        {std::string(40, '[') + std::string(40, ']'),
         "Zone « z.geojson » : JSON trop imbriqué (plus de 32 niveaux, à l'octet 33)"},
        {R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})",
         "Zone « z.geojson » : type « LineString » : un Polygon ou un MultiPolygon est attendu"},
        {R"({"type": "Polygon"})", "Zone « z.geojson » : il manque \"coordinates\""},
        {R"({"type": "Polygon", "coordinates": [[[0,0],[1,0],[0,0]]]})",
         "Zone « z.geojson » : coordinates[0] : un anneau a au moins quatre positions, la "
         "dernière répétant la première"},
        {R"({"type": "Polygon", "coordinates": [[[0,0],[1,0],[1,1],[0,1]]]})",
         "Zone « z.geojson » : coordinates[0] : l'anneau n'est pas fermé (sa dernière position "
         "doit répéter la première)"},
        {R"({"type": "Polygon", "coordinates": [[[0,0],[1,95],[1,1],[0,0]]]})",
         "Zone « z.geojson » : coordinates[0][1] : la longitude doit être entre -180 et 180 "
         "degrés et la latitude entre -90 et 90"},
        {R"({"type": "Polygon", "coordinates": [[[0,0],["1",0],[1,1],[0,0]]]})",
         "Zone « z.geojson » : coordinates[0][1] : une position [longitude, latitude] est "
         "attendue"},
        {R"({"type": "FeatureCollection", "features": []})", "Zone « z.geojson » : aucun polygone"},
        {R"({"type": "FeatureCollection", "features": [{"type": "Point"}]})",
         "Zone « z.geojson » : features[0] : un Feature est attendu"},
        {R"({"type": "Feature", "geometry": {"type": "Polygon", "coordinates": "x"}})",
         "Zone « z.geojson » : geometry.coordinates : une liste d'anneaux est attendue (le "
         "contour, puis les trous)"},
    };
    for (const TCase& c : cases) {
        try {
            ReadGeoJsonArea(c.text, "z.geojson", pad);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const EAreaRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
    EXPECT_EQ(ReadGeoJsonArea(R"({"type": "Polygon", "coordinates": [)" + ok + "]}", "z", pad)
                  .size(),
              1u);
    const TCase tables[] = {
        {"", "Zone « t.csv » : le fichier est vide (il faut la ligne « east,north » puis un "
             "sommet par ligne)"},
        {"x,y\n0,0\n", "Zone « t.csv », ligne 1 : la première ligne doit être « east,north », "
                       "pas « x,y »"},
        {"east,north\n0,0\n1,0\n", "Zone « t.csv » : il faut au moins trois sommets"},
        {"east,north\n0,0\n1;0\n0,1\n",
         "Zone « t.csv », ligne 3 : deux valeurs séparées par une virgule sont attendues (est, "
         "nord)"},
        {"east,north\n0,0\n1,0\n0,nord\n",
         "Zone « t.csv », ligne 4 : « 0,nord » : deux nombres en mètres, avec un point décimal, "
         "sont attendus"},
        {"east,north\n0,0\n1,0\n0,1,2\n",
         "Zone « t.csv », ligne 4 : deux valeurs séparées par une virgule sont attendues (est, "
         "nord)"},
    };
    for (const TCase& c : tables) {
        try {
            ReadCsvArea(c.text, "t.csv");
            ADD_FAILURE() << "read: " << c.text;
        } catch (const EAreaRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
    const auto field = ReadCsvArea("# terrain\neast,north\n-100,-100\n100,-100\n100,100\n"
                                   "-100,100\n-100,-100\n",
                                   "t.csv");
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(field[0].rings[0].size(), 4u);  // the closing vertex is the first
    EXPECT_TRUE(InsidePolygon(field[0], {0, 0}));
    try {
        ReadAreaFile("/dev/zero", pad);
        ADD_FAILURE();
    } catch (const EAreaRefused& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Impossible de lire la zone « /dev/zero » : ", 0), 0u)
            << e.what();
    }
    try {
        ReadAreaFile("terrain.geojson", std::nullopt);
        ADD_FAILURE();
    } catch (const EAreaRefused& e) {
        EXPECT_NE(std::string(e.what()).find("demande la position du pas de tir"),
                  std::string::npos);
    }
}

}  // namespace
