// A dispersion's landing zone on a map: the model's ellipses where their
// closed form puts them, the measured radii, the field and its keep-out
// areas, the landing points; in KML and GeoJSON, from the code and from
// volute-sim --dispersion.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sim.h"
#include "dispersion/zonemap.h"
#include "geo/map.h"
#include "tests/temp_folder.h"

namespace {

const TPadPosition kPad{44.5, -1.25, 80.0};
constexpr double kAzimuth = 30.0;

// A cloud of `n` landings stretched along a line 20° from down-range,
// spread across it, around (300, -40).
TLandingZone SampleZone(int n, TLandingField field = {}) {
    TLandingZone zone(CloudKinds(false, true, true), std::move(field), kAzimuth, std::nullopt);
    for (int i = 0; i < n; ++i) {
        const double u = std::sin(i * 0.7) * 80.0, v = std::cos(i * 1.3) * 25.0;
        const double turn = 20.0 * std::numbers::pi / 180.0;
        TFlightResults r;
        r.landingX1 = 300.0 + u * std::cos(turn) - v * std::sin(turn);
        r.landingY1 = -40.0 + u * std::sin(turn) + v * std::cos(turn);
        r.ballisticLandingX1 = r.landingX1 + 50.0;
        r.ballisticLandingY1 = r.landingY1;
        zone.Add(r, {});
    }
    return zone;
}

TLandingField SampleField() {
    TLandingField field;
    TGroundPolygon area;
    area.rings = {{{-500, -500}, {900, -500}, {900, 900}, {-500, 900}},
                  {{100, 100}, {100, 200}, {200, 200}, {200, 100}}};
    field.areas = {area};
    TGroundPolygon road;
    road.rings = {{{-500, 0}, {900, 0}, {900, 10}, {-500, 10}}};
    field.keepOut = {road};
    return field;
}

TMapFlight FlightWith(const TLandingZone& zone) {
    TMapFlight map;
    map.pad = kPad;
    map.azimuth = kAzimuth;
    map.name = "Vol Volute";
    map.shapes = ZoneShapes(zone);
    return map;
}

std::vector<const nlohmann::json*> Named(const nlohmann::json& collection, const std::string& name) {
    std::vector<const nlohmann::json*> found;
    for (const auto& f : collection["features"])
        if (f["properties"]["name"] == name) found.push_back(&f);
    return found;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The ellipse of 95 % as its closed form gives it from the cloud's
// covariance: the end of its major axis and of its minor axis, read back
// from the GeoJSON's degrees, at √(λ k²) from its centre, k² = -2 ln 0.05.
TEST(ZoneMap, EllipsesLieWhereTheirClosedFormPutsThem) {
    const TLandingZone zone = SampleZone(500);
    const TLandingCloud& cloud = zone.Clouds()[0];
    const double xx = cloud.CovXX(), yy = cloud.CovYY(), xy = cloud.CovXY();
    const double mid = (xx + yy) / 2, half = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    const double k2 = -2.0 * std::log(1.0 - 0.95);
    const double major = std::sqrt((mid + half) * k2), minor = std::sqrt((mid - half) * k2);
    const double angle = std::atan2(mid + half - xx, xy);  // the major axis from +x
    const TLandingPoint c = cloud.Mean();
    // The cloud was stretched 20° from down-range.
    EXPECT_NEAR(angle * 180 / std::numbers::pi, 20.0, 3.0);

    const auto json = nlohmann::json::parse(GeoJsonText(FlightWith(zone)));
    const auto ellipses = Named(json, "Ellipse 95 % (modèle)");
    ASSERT_EQ(ellipses.size(), 1u);
    const auto& ring = (*ellipses[0])["geometry"]["coordinates"][0];
    ASSERT_EQ(ring.size(), std::size_t(kZoneRingVertices) + 1);  // closed
    EXPECT_EQ(ring.front(), ring.back());
    const TMapFrame frame(kPad);
    const TGroundFrame ground(kAzimuth);
    const TGroundPoint centre = ground.At(c.x, c.y);
    const auto distance = [&](const nlohmann::json& position) {
        const TGroundPoint g = frame.GroundAt(position[1].get<double>(), position[0].get<double>());
        return std::hypot(g.east - centre.east, g.north - centre.north);
    };
    // The ring may be turned round for GeoJSON's counter-clockwise outline:
    // its vertices are then read from the other end.
    const bool reversed = std::abs(distance(ring[0]) - major) > 0.01;
    const auto vertex = [&](int k) { return ring[reversed ? kZoneRingVertices - k : k]; };
    EXPECT_NEAR(distance(vertex(0)), major, 0.01);
    EXPECT_NEAR(distance(vertex(kZoneRingVertices / 4)), minor, 0.01);
    const TGroundPoint end = ground.At(c.x + major * std::cos(angle), c.y + major * std::sin(angle));
    const TGroundPoint far = frame.GroundAt(vertex(0)[1].get<double>(), vertex(0)[0].get<double>());
    const TGroundPoint otherEnd =
        ground.At(c.x - major * std::cos(angle), c.y - major * std::sin(angle));
    // The end of the major axis, whichever of the two.
    EXPECT_LT(std::min(std::hypot(far.east - end.east, far.north - end.north),
                       std::hypot(far.east - otherEnd.east, far.north - otherEnd.north)),
              0.01);
    // The ellipses grow with their share.
    double last = 0;
    for (const double share : kLandingShares) {
        const auto e = Named(json, EllipseName(share));
        ASSERT_EQ(e.size(), 1u) << share;
        const double d = distance((*e[0])["geometry"]["coordinates"][0][0]);
        EXPECT_GT(d, last) << share;
        last = d;
    }
    EXPECT_EQ(EllipseName(0.5), "Ellipse 50 % (modèle)");
    EXPECT_EQ(RadiusName(0.95), "R95 mesuré");
    // The measured radius: a circle around the pad.
    const auto r95 = Named(json, "R95 mesuré");
    ASSERT_EQ(r95.size(), 1u);
    for (const auto& position : (*r95[0])["geometry"]["coordinates"][0]) {
        const TGroundPoint g = frame.GroundAt(position[1].get<double>(), position[0].get<double>());
        EXPECT_NEAR(std::hypot(g.east, g.north), cloud.Radius(0.95), 0.01);
    }
}

// Every named element is there, the points of a cloud at most
// kPointsKept, the ballistic cloud left out, the field with its hole.
TEST(ZoneMap, KmlAndGeoJsonHoldEveryElement) {
    for (const int n : {1, 700, int(TLandingCloud::kPointsKept) + 35}) {
        const TLandingZone zone = SampleZone(n, SampleField());
        const std::size_t kept = std::min<std::size_t>(n, TLandingCloud::kPointsKept);
        const TMapFlight map = FlightWith(zone);
        const auto json = nlohmann::json::parse(GeoJsonText(map));
        const auto points = Named(json, "Points de chute");
        ASSERT_EQ(points.size(), 1u) << n;  // the ballistic cloud's are not drawn
        EXPECT_EQ((*points[0])["geometry"]["type"], "MultiPoint");
        EXPECT_EQ((*points[0])["geometry"]["coordinates"].size(), kept);
        EXPECT_EQ((*points[0])["properties"]["group"], "Zone de chute");
        // One landing has no spread: no ellipse, no circle.
        const std::size_t spread = n > 1 ? 1 : 0;
        for (const char* name : {"Ellipse 50 % (modèle)", "Ellipse 90 % (modèle)",
                                 "Ellipse 95 % (modèle)", "Ellipse 99 % (modèle)", "R50 mesuré",
                                 "R95 mesuré"})
            EXPECT_EQ(Named(json, name).size(), spread) << name << ' ' << n;
        const auto terrain = Named(json, "Terrain");
        ASSERT_EQ(terrain.size(), 1u);
        EXPECT_EQ((*terrain[0])["geometry"]["coordinates"].size(), 2u);  // outline and hole
        EXPECT_EQ((*terrain[0])["geometry"]["coordinates"][1].size(), 5u);
        EXPECT_EQ(Named(json, "Zone interdite").size(), 1u);

        const std::string kml = KmlText(map);
        EXPECT_EQ(Count(kml, "<name>Points de chute</name>"), 1u);
        EXPECT_EQ(Count(kml, "<Point><coordinates>"), kept);  // the pad's has an altitude
        EXPECT_EQ(Count(kml, "<name>Ellipse 95 % (modèle)</name><description>Zone de chute"),
                  spread);
        EXPECT_EQ(Count(kml, "<name>Terrain</name>"), 1u);
        EXPECT_EQ(Count(kml, "<innerBoundaryIs>"), 1u);
        EXPECT_EQ(Count(kml, "<name>Zone interdite</name>"), 1u);
    }
    // A field given as a radius: a circle of that radius; a flight without
    // a zone is the map it always was.
    TLandingField circle;
    circle.radius = 750;
    const auto json = nlohmann::json::parse(GeoJsonText(FlightWith(SampleZone(10, circle))));
    const auto terrain = Named(json, "Terrain");
    ASSERT_EQ(terrain.size(), 1u);
    const TMapFrame frame(kPad);
    const auto& at = (*terrain[0])["geometry"]["coordinates"][0][5];
    const TGroundPoint g = frame.GroundAt(at[1].get<double>(), at[0].get<double>());
    EXPECT_NEAR(std::hypot(g.east, g.north), 750.0, 0.01);
    TMapFlight plain = FlightWith(SampleZone(0));
    EXPECT_TRUE(plain.shapes.empty());
}

// In a two-stage study each stage's cloud is named by its stage.
TEST(ZoneMap, TwoStagesAreGroupedByStage) {
    TLandingZone zone(CloudKinds(true, true, false), {}, 0.0, std::nullopt);
    for (int i = 0; i < 30; ++i) {
        TFlightResults r;
        r.landingX1 = 100 + i, r.landingY1 = i % 7;
        r.landingX2 = 400 - i, r.landingY2 = i % 5;
        r.flightTime2 = 20;
        zone.Add(r, {});
    }
    const auto json = nlohmann::json::parse(GeoJsonText(FlightWith(zone)));
    const auto points = Named(json, "Points de chute");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ((*points[0])["properties"]["group"], "Zone de chute, étage 1");
    EXPECT_EQ((*points[1])["properties"]["group"], "Zone de chute, étage 2");
}

namespace {

struct TSimRun {
    int status;
    std::string out, err;
};

TSimRun Sim(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = RunVoluteSim(args, ",", {in, out, err, false});
    return {status, out.str(), err.str()};
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// volute-sim --dispersion --kml/--geojson: the nominal flight's track and
// the landing zone of the variants flown.
TEST(ZoneMap, VoluteSimWritesADispersionsMaps) {
    TTempFolder dir{"volute-zonemap"};
    const std::string kml = dir.File("zone.kml").string(), geojson = dir.File("zone.geojson").string();
    const std::vector<std::string> study = {"--dispersion", "60", "--wind", "3", "--vary", "wind=1",
                                            "--vary", "mass=2%", "--launch-azimuth", "30"};
    auto args = study;
    for (const char* a : {"--pad-latitude", "44,5", "--pad-longitude", "-1,25", "--kml"})
        args.push_back(a);
    args.push_back(kml);
    args.push_back("--geojson");
    args.push_back(geojson);
    const TSimRun r = Sim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto json = nlohmann::json::parse(Slurp(geojson));
    EXPECT_EQ(Named(json, "Étage 1").size(), 1u);
    EXPECT_EQ(Named(json, "Pas de tir").size(), 1u);
    const auto points = Named(json, "Points de chute");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ((*points[0])["geometry"]["coordinates"].size(), 60u);
    EXPECT_EQ(Named(json, "Ellipse 99 % (modèle)").size(), 1u);
    const std::string map = Slurp(kml);
    EXPECT_EQ(Count(map, "<Point><coordinates>"), 60u);
    EXPECT_EQ(Count(map, "<name>Chute de l'étage 1</name>"), 1u);
    EXPECT_EQ(Count(map, "<name>R50 mesuré</name>"), 1u);

    // Without the pad's position, said before any variant is flown.
    auto noPad = study;
    noPad.push_back("--kml");
    noPad.push_back(dir.File("x.kml").string());
    const TSimRun refused = Sim(noPad);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Impossible d'écrire la carte : une carte demande la position du "
                               "pas de tir"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.kml")));

    // A track table and a GPX file are a single flight's.
    for (const char* option : {"--gpx", "--track"}) {
        auto other = study;
        other.push_back(option);
        other.push_back(dir.File("x").string());
        const TSimRun no = Sim(other);
        EXPECT_EQ(no.status, 2) << option;
        EXPECT_NE(no.err.find("--track et --gpx ne valent que pour un vol seul"), std::string::npos)
            << no.err;
    }
    // A shard's zone is only a part of the study's.
    auto shard = study;
    for (const std::string& a :
         {std::string("--shard"), std::string("1/2"), std::string("--geojson"),
          dir.File("y.geojson").string()})
        shard.push_back(a);
    const TSimRun part = Sim(shard);
    EXPECT_EQ(part.status, 2);
    EXPECT_NE(part.err.find("--kml et --geojson ne vont pas avec --shard"), std::string::npos)
        << part.err;
}
