// volute-sim with a measured flight, end to end: the comparison added after
// the flight's own output (which stays as it was), the Cx fitted back from
// an altimeter's log of a flight of known Cx, and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_sim.h"
#include "tests/temp_folder.h"

namespace {

// Every run uses one temporary folder, which also holds the log and track files the tests write.
class VoluteSimLog : public ::testing::Test {
  protected:
    // Forcing "." as the separator under C.UTF-8 makes the numbers the same on any host. out is
    // replaced by the contents of the folder's file "out", which the tests compare as the run's
    // output.
    TRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--decimal-separator", "."});
        TRun r = Launch({.args = args, .locale = "C.UTF-8", .dir = dir_.Path()});
        r.out = Slurp(dir_.File("out"));
        return r;
    }
    // Binary mode keeps the log's bytes as written; the path is returned to be passed to
    // --flight-log.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_.File(name), std::ios::binary) << text;
        return dir_.File(name).string();
    }
    // An altimeter's log of the flight volute-sim flies with `cx`: stage 1
    // from its track, 20 samples a second, 250 m above sea level, rounded
    // to 0.1 m, written in feet under a preamble.
    std::string AltimeterLog(const std::string& cx) {
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // returns a string.
        EXPECT_EQ(Run({"--cx", cx, "--track", "track.csv"}).status, 0);
        std::istringstream track(Slurp(dir_.File("track.csv")));
        std::string line;
        std::getline(track, line);  // stage,t,x,y,z,east,north
        std::string log = "Altimètre AltiMax\nVol n° 12\n\nTime (s);Altitude [ft]\n";
        while (std::getline(track, line)) {
            int stage;
            double t, x, y, z;
            // The header, rows that do not give five numbers, and stages other than 1 are skipped.
            if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%lf", &stage, &t, &x, &y, &z) != 5 ||
                stage != 1)
                continue;
            // Time is rounded to whole hundredths, and keeping multiples of 5 gives a sample every
            // 0.05 s: t = 0.1500001 gives step 15 and is kept, while 0.16 gives 16 and is dropped.
            const long step = std::lround(t / 0.01);
            if (step % 5 != 0) continue;
            // For z = 101.234: 101.234 − 1 + 250 = 350.234, then ×10 and rounding give 3502, so
            // 350.2 m, which is then divided by 0.3048 to get feet.
            const double metres = std::round((z - 1.0 + 250.0) * 10.0) / 10.0;
            char row[64];
            std::snprintf(row, sizeof row, "%.2f;%.6f\n", 0.01 * static_cast<double>(step),
                          metres / 0.3048);
            std::string text = row;
            // Commas as decimal marks with ";" between columns: the log reader must accept this
            // layout.
            for (char& c : text)
                if (c == '.') c = ',';
            log += text;
        }
        return Write("vol.csv", log);
    }
    TTempFolder dir_{"volute-log"};
};

TEST_F(VoluteSimLog, TheFlightsOutputIsKeptAndTheComparisonFollowsIt) {
    const std::string log = AltimeterLog("0.7");
    ASSERT_EQ(Run({}).status, 0);
    const std::string plain = Run({}).out;
    // Only the text after the plain output is new; everything before it must match byte for byte.
    const TRun r = Run({"--flight-log", log});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.out.starts_with(plain));
    const std::string added = r.out.substr(plain.size());
    EXPECT_TRUE(added.starts_with("Vol mesuré : ")) << added;
    for (const char* line :
         {"\nApogée mesurée : ", "\nApogée calculée : ", "\nÉcart d'apogée (calculée - mesurée) : ",
          "\nÉcart quadratique moyen en montée : "})
        EXPECT_NE(added.find(line), std::string::npos) << line;
    // A fitted Cx appears only with --fit-cx.
    EXPECT_EQ(added.find("Cx ajusté"), std::string::npos);

    // --json: the flight's members as they were, then "flightLog".
    const TRun j = Run({"--flight-log", log, "--json"});
    ASSERT_EQ(j.status, 0) << j.err;
    // ordered_json keeps member order, so the comparison after erasing "flightLog" also checks
    // that the order of the other members is kept.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(j.out);
    ASSERT_TRUE(json.contains("flightLog"));
    const auto flightLog = json["flightLog"];
    EXPECT_FALSE(flightLog.contains("fit"));
    // A Cx of 0.7 flies higher than the design's 1.
    EXPECT_GT(flightLog["measuredApogee"].get<double>(), flightLog["computedApogee"].get<double>());
    // The difference is computed minus measured, so a lower computed apogee makes it negative.
    EXPECT_LT(flightLog["apogeeDifference"].get<double>(), 0.0);
    json.erase("flightLog");
    // The plain JSON run rewrites the file "out", which is then read directly.
    ASSERT_EQ(Run({"--json"}).status, 0);
    EXPECT_EQ(json, nlohmann::ordered_json::parse(Slurp(dir_.File("out"))));
}

TEST_F(VoluteSimLog, FitCxFindsTheCxTheLogWasFlownWith) {
    const TRun r = Run({"--flight-log", AltimeterLog("0.7"), "--fit-cx", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto fit = nlohmann::json::parse(r.out)["flightLog"]["fit"];
    // The fit must recover the Cx the log was flown with, despite the log's 0.1 m rounding and the
    // unit conversion.
    EXPECT_NEAR(fit["cx"].get<double>(), 0.7, 1e-4);
    EXPECT_LT(std::abs(fit["apogeeDifference"].get<double>()), 0.2);
    EXPECT_LT(fit["ascentRms"].get<double>(), 0.1);
    // Reuses vol.csv from the call above, so the text output is checked on the same log.
    const TRun text = Run({"--flight-log", dir_.File("vol.csv").string(), "--fit-cx"});
    EXPECT_NE(text.out.find("\nCx ajusté : 0.7"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nVol ajusté : apogée "), std::string::npos) << text.out;
}

TEST_F(VoluteSimLog, ALogThatDoesNotReadOrOptionsThatDoNotFitAreRefused) {
    struct TCase {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string back = Write("back.csv", "t,alt (m)\n0,0\n1,5\n2,9\n1.5,12\n");
    const std::string three = Write("three.csv", "t,alt (m)\n0,0\n1,5\n");
    const std::string missing = Write("missing.csv", "t;pression\n0;1013\n");
    const std::string bad = Write("bad.csv", "t,alt (m)\n0,0\n1,cinq\n");
    // The header gives no height unit, so this log is refused unless --log-units says what it is.
    const std::string noUnit = Write("nounit.csv",
                                     "t,alt\n0,0\n1,5\n2,9\n3,12\n4,14\n5,15\n"
                                     "6,15\n7,14\n8,12\n9,9\n");
    const TCase cases[] = {
        {{"--flight-log", back},
         1,
         "Relevé de vol « " + back + " », ligne 5, colonne « t » : le temps « 1.5 »"},
        {{"--flight-log", three},
         1,
         "Relevé de vol « " + three + " » : 2 mesures seulement ; il en faut au moins 10"},
        {{"--flight-log", missing},
         1,
         "Relevé de vol « " + missing + " », ligne 1 : l'en-tête n'a pas de colonne d'altitude"},
        {{"--flight-log", bad},
         1,
         "Relevé de vol « " + bad +
             " », ligne 3, colonne « alt (m) » : « cinq » n'est pas un "
             "nombre"},
        {{"--flight-log", noUnit}, 1, "l'unité des hauteurs n'est pas dite"},
        {{"--flight-log", noUnit, "--log-units", "ft"}, 0, ""},
        {{"--flight-log", dir_.File("none.csv").string()},
         1,
         "Impossible de lire le relevé de vol"},
        {{"--fit-cx"}, 2, "--fit-cx et --log-units demandent --flight-log FICHIER"},
        {{"--log-units", "m"}, 2, "--fit-cx et --log-units demandent --flight-log FICHIER"},
        {{"--flight-log", noUnit, "--log-units", "yd"}, 2, "--log-units attend m ou ft"},
        {{"--flight-log", noUnit, "--dispersion", "10"},
         2,
         "--flight-log ne vaut que pour un vol seul"},
    };
    for (const TCase& c : cases) {
        // The first and last arguments identify the case when a check fails.
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused run must write nothing on standard output.
        if (c.status != 0) {
            EXPECT_TRUE(r.out.empty());
        }
    }
}

}  // namespace
