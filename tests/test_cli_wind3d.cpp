// volute-sim with the third dimension, end to end: what it adds only when
// asked, the wind profile file, the track and the map files, and a study of
// it merged from shards that carry the profile.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_sim.h"
#include "tests/temp_folder.h"

namespace {

class VoluteSim3d : public ::testing::Test {
  protected:
    TRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--decimal-separator", "."});
        return Launch({.args = args, .locale = "C.UTF-8", .dir = dir_.Path()});
    }
    nlohmann::json Results(std::vector<std::string> args) {
        args.push_back("--json");
        const TRun r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(Slurp(dir_.File("out")))["results"];
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_.File(name), std::ios::binary) << text;
        return dir_.File(name);
    }
    TTempFolder dir_{"volute-3d"};
};

// Its neutral values change no byte; anything of the third dimension set
// adds its landing keys, and only then.
TEST_F(VoluteSim3d, NeutralValuesWriteTheSameBytesAndSetOnesAddTheGroundKeys) {
    for (const auto& extra : {std::vector<std::string>{}, {"--wind", "4"}, {"--parachute1", "1"}}) {
        std::vector<std::string> plain = extra, neutral = extra;
        neutral.insert(neutral.end(), {"--crosswind", "0", "--launch-azimuth", "0",
                                       "--pad-altitude", "0", "--json", "--two-stage"});
        plain.insert(plain.end(), {"--json", "--two-stage"});
        ASSERT_EQ(Run(plain).status, 0);
        const std::string a = Slurp(dir_.File("out"));
        ASSERT_EQ(Run(neutral).status, 0);
        EXPECT_EQ(Slurp(dir_.File("out")), a);
        EXPECT_EQ(a.find("landingY1"), std::string::npos);
    }
    const nlohmann::json r = Results({"--crosswind", "3", "--launch-azimuth", "90"});
    for (const char* key : {"landingX1", "landingY1", "landingDistance1", "landingBearing1"})
        EXPECT_TRUE(r.contains(key)) << key;
    EXPECT_FALSE(r.contains("landingLatitude1"));
    const double x = r["landingX1"], y = r["landingY1"];
    EXPECT_NE(y, 0.0);
    EXPECT_NEAR(r["landingDistance1"].get<double>(), std::hypot(x, y), 1e-9);
    // A rail pointing east: x is east, y north.
    EXPECT_NEAR(r["landingBearing1"].get<double>(),
                std::fmod(std::atan2(x, y) * 180 / M_PI + 360, 360), 1e-9);
    // Its events have their y; a flight in its plane's have none.
    ASSERT_EQ(Run({"--crosswind", "3", "--json"}).status, 0);
    const nlohmann::json flight = nlohmann::json::parse(Slurp(dir_.File("out")));
    const nlohmann::json& landing = flight["events"].back();
    EXPECT_EQ(landing["name"], "landing");
    EXPECT_EQ(landing["y"], flight["results"]["landingY1"]);
    ASSERT_EQ(Run({"--wind", "3", "--json"}).status, 0);
    EXPECT_FALSE(nlohmann::json::parse(Slurp(dir_.File("out")))["events"].back().contains("y"));
    const nlohmann::json m = Results({"--pad-latitude", "45", "--pad-longitude", "2"});
    EXPECT_TRUE(m.contains("landingLatitude1"));
    EXPECT_GT(m["landingLatitude1"].get<double>(), 45.0);  // down-range to the north
}

// A profile is read from its file, and one level from straight behind is
// the wind along the plane; with Vent or Vent latéral it is refused.
TEST_F(VoluteSim3d, AWindProfileFromBehindIsTheWindAlongThePlane) {
    const auto profile = Write("vent.csv", "altitude,speed,direction\n# du sud\n0,4,180\n");
    const nlohmann::json along = Results({"--wind", "4"});
    const nlohmann::json fromFile = Results({"--wind-profile", profile.string()});
    EXPECT_EQ(fromFile["landingX1"], along["landingX1"]);
    EXPECT_EQ(fromFile["maxAltitude1"], along["maxAltitude1"]);
    EXPECT_EQ(fromFile["landingY1"], 0.0);

    TRun r = Run({"--wind-profile", profile.string(), "--crosswind", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Le profil de vent remplace « Vent » et « Vent latéral »"),
              std::string::npos)
        << r.err;
    Write("mauvais.csv", "altitude,speed,direction\n0,4,180\n0,5,180\n");
    r = Run({"--wind-profile", dir_.File("mauvais.csv").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ligne 3 : l'altitude « 0 » ne dépasse pas"), std::string::npos) << r.err;
    r = Run({"--dispersion", "10", "--vary", "wind-scale=10%"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("wind-scale fait varier un profil de vent"), std::string::npos) << r.err;
}

// The track starts at the foot of the rail, stage 2's at its separation,
// and ends where each stage lands; map files need the pad's position.
TEST_F(VoluteSim3d, TheTrackEndsAtTheLandingPointsAndMapsNeedThePad) {
    TRun r = Run({"--two-stage", "--crosswind", "2", "--kml", "vol.kml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("une carte demande la position du pas de tir"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("vol.kml")));

    const nlohmann::json res =
        Results({"--two-stage", "--crosswind", "2", "--launch-azimuth", "90", "--track", "t.csv"});
    std::ifstream in(dir_.File("t.csv"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "stage,t,x,y,z,east,north");
    std::getline(in, line);
    EXPECT_EQ(line, "1,0,0,0,1,0,0");
    std::vector<double> last[3];
    int firstStage2 = 0;
    while (std::getline(in, line)) {
        std::vector<double> v;
        std::stringstream cells(line);
        for (std::string c; std::getline(cells, c, ',');) v.push_back(std::stod(c));
        ASSERT_EQ(v.size(), 7u) << line;
        const int stage = static_cast<int>(v[0]);
        if (stage == 2 && last[2].empty()) firstStage2 = 1;
        last[stage] = v;
    }
    EXPECT_EQ(firstStage2, 1);
    EXPECT_EQ(last[1][2], res["landingX1"].get<double>());
    EXPECT_EQ(last[1][3], res["landingY1"].get<double>());
    EXPECT_EQ(last[2][2], res["landingX2"].get<double>());
    EXPECT_EQ(last[2][3], res["landingY2"].get<double>());
    EXPECT_NEAR(last[1][5], last[1][2], 1e-9 * std::fabs(last[1][2]) + 1e-9);  // east = x
    EXPECT_NEAR(last[1][6], last[1][3], 1e-9 * std::fabs(last[1][2]) + 1e-9);  // north = y
}

// A study with a profile, flown in shards whose states carry it: merged
// where the profile's file is not, it gives the bytes of the whole.
TEST_F(VoluteSim3d, AStudyWithAProfileMergesFromItsShardsWithoutItsFile) {
    const auto profile =
        Write("vent.csv", "altitude,speed,direction\n0,2,250\n300,6,265\n1000,9,280\n");
    const std::vector<std::string> study = {
        "--dispersion", "300", "--wind-profile", profile.string(), "--launch-azimuth", "270",
        "--vary", "wind-scale=10%", "--vary", "wind-direction=5", "--seed", "3"};
    ASSERT_EQ(Run(study).status, 0);
    const std::string whole = Slurp(dir_.File("out"));
    EXPECT_NE(whole.find("Distance de chute"), std::string::npos) << whole;
    std::vector<std::string> shards;
    for (const char* part : {"1/2", "2/2"}) {
        std::vector<std::string> args = study;
        args.insert(args.end(), {"--shard", part});
        ASSERT_EQ(Run(args).status, 0);
        shards.push_back(std::string("shard") + part[0] + ".json");
        std::filesystem::rename(dir_.File("out"), dir_.File(shards.back()));
    }
    std::filesystem::remove(profile);
    // A merge takes everything but its output's form from the states.
    TRun r = Launch({.args = {"--merge", shards[0], shards[1]}, .locale = "C.UTF-8",
                     .dir = dir_.Path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir_.File("out")), whole);
}

}  // namespace
