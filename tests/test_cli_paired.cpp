// --paired: a dispersion flown on the current inputs and on a second
// design with the same draws, and the differences of their results.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_sim.h"
#include "tests/temp_folder.h"

namespace {

using TJson = nlohmann::ordered_json;

class VoluteSimPaired : public testing::Test {
  protected:
    // same.volute matches kStudy's inputs (its parachute of 0.5 matches --parachute1 0,5),
    // heavy.volute adds mass, and the other three are each refused in a different way.
    void SetUp() override {
        // The inputs of kStudy, and the same rocket 1 kg heavier.
        WriteDesign("same.volute", R"(, "parachute1": "0.5")");
        WriteDesign("heavy.volute", R"(, "parachute1": "0.5", "mass": "10.58")");
        WriteDesign("two.volute", R"(, "two-stage": true)");
        WriteDesign("bad-field.volute", R"(, "mass": "lourd")");
        std::ofstream(dir_ / "broken.volute") << R"({"format": "volute-design", "vers)";
    }
    // Designs use "." as separator, so "0.5" reads the same under the French locale.
    void WriteDesign(const std::string& name, const std::string& more) {
        std::ofstream(dir_ / name) << R"({"format": "volute-design", "version": 1, )"
                                   << R"("decimal-separator": ".")" << more << "}\n";
    }
    // In the French locale: the text's numbers take a comma.
    TRun Run(const std::vector<std::string>& args) {
        // The French locale gives the text its decimal commas, which the expected strings and the
        // km/h value below rely on.
        return Launch({.args = args, .locale = "fr_FR.UTF-8", .dir = dir_});
    }

    TTempFolder folder_{"volute-sim-paired"};
    std::filesystem::path dir_ = folder_.Path();
};

// Takes a copy, so kStudy itself is never extended.
std::vector<std::string> With(std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
}

// A drag coefficient drawn below zero is not flown: some variants are
// not, on either design.
const std::vector<std::string> kStudy{"--dispersion", "300",    "--seed",    "3",
                                      "--vary",       "mass=2%", "--vary",   "thrust=3%",
                                      "--vary",       "cx=45%",  "--parachute1", "0,5"};

TEST_F(VoluteSimPaired, ADesignPairedWithItselfDiffersByExactlyNothing) {
    const TRun alone = Run(With(kStudy, {"--json"}));
    const TRun paired = Run(With(kStudy, {"--json", "--paired", "same.volute"}));
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(paired.status, 0) << paired.err;
    TJson j = TJson::parse(paired.out);
    const TJson p = j.at("paired");  // kept once erased below
    EXPECT_EQ(p.at("design"), "same.volute");
    // Cx varied by 45% draws some values below zero, so fewer than 300 are flown. The lower bound
    // keeps the test meaningful.
    ASSERT_LT(j.at("flown").get<int>(), 300);  // some draws were impossible
    EXPECT_GT(j.at("flown").get<int>(), 100);
    // The same draws on both designs fly the same set of variants.
    EXPECT_EQ(p.at("flown"), j.at("flown"));
    ASSERT_EQ(p.at("results").size(), j.at("results").size());
    // Every paired result names a result of the dispersion, and flying identical inputs pairwise
    // gives exactly 0 for each statistic.
    for (const auto& [name, r] : p.at("results").items()) {
        EXPECT_TRUE(j.at("results").contains(name)) << name;
        for (const char* key : {"mean", "stdDev", "meanHalfWidth95"})
            EXPECT_EQ(r.at(key).get<double>(), 0.0) << name << ' ' << key;
    }
    // The rest of the report is the one without --paired, to the byte.
    j.erase("paired");
    // With the paired member erased, dump(2) plus a newline must rebuild the unpaired output byte
    // for byte, which ordered_json makes possible by keeping member order.
    EXPECT_EQ(j.dump(2) + "\n", alone.out);
    EXPECT_EQ(alone.out.find("paired"), std::string::npos);

    const TRun text = Run(With(kStudy, {"--paired", "same.volute"}));
    const TRun textAlone = Run(kStudy);
    ASSERT_EQ(text.status, 0) << text.err;
    // rfind at position 0 tests that the unpaired text is a prefix of the paired one.
    ASSERT_EQ(text.out.rfind(textAlone.out, 0), 0u) << text.out;
    const std::string section = text.out.substr(textAlone.out.size());
    EXPECT_EQ(section.find("\nDifférences appariées (« same.volute » moins les entrées courantes) "
                           ":\n  Vols calculés sur les deux : " +
                           std::to_string(p.at("flown").get<int>()) + "\n"),
              0u)
        << section;
    EXPECT_NE(section.find("  Altitude maximale (m) : moyenne 0 ± 0 (à 95 %)   écart type 0\n"),
              std::string::npos)
        << section;
    EXPECT_EQ(textAlone.out.find("appariées"), std::string::npos);
}

TEST_F(VoluteSimPaired, AHeavierRocketClimbsLessWithTheSameBytesOnAnyThreads) {
    // The output must not depend on the thread count, not even in its last byte.
    const auto args = With(kStudy, {"--paired", "heavy.volute", "--json"});
    const TRun one = Run(With(args, {"--threads", "1"}));
    const TRun two = Run(With(args, {"--threads", "2"}));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, two.out);
    const TJson j = TJson::parse(one.out);
    const TJson& apogee = j.at("paired").at("results").at("apogee");
    const double mean = apogee.at("mean"), halfWidth = apogee.at("meanHalfWidth95");
    // A kilogram more costs tens of metres, the same draws on both making
    // the interval narrow.
    EXPECT_LT(mean, -10.0);
    EXPECT_GT(halfWidth, 0.0);
    // A negative upper bound puts the whole 95% interval below zero.
    EXPECT_LT(mean + halfWidth, 0.0);
    EXPECT_GT(apogee.at("stdDev").get<double>(), 0.0);

    const TRun textOne = Run(With(kStudy, {"--paired", "heavy.volute", "--threads", "1"}));
    const TRun textTwo = Run(With(kStudy, {"--paired", "heavy.volute", "--threads", "2"}));
    ASSERT_EQ(textOne.status, 0) << textOne.err;
    EXPECT_EQ(textOne.out, textTwo.out);
    // Speeds in km/h in the text, as elsewhere in it.
    const double speed = j.at("paired").at("results").at("max-speed").at("mean");
    char kmh[40];
    std::snprintf(kmh, sizeof kmh, "%.6g", speed * 3.6);
    std::string shown(kmh);
    for (char& ch : shown)
        if (ch == '.') ch = ',';
    EXPECT_NE(textOne.out.find("  Vitesse maximale (km/h) : moyenne " + shown + " ± "),
              std::string::npos)
        << textOne.out;
}

TEST_F(VoluteSimPaired, WhatCannotBePairedIsRefusedSayingWhy) {
    // Status 1 for a paired design that cannot be read or flown, and 2 for options that do not go
    // together.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string expected;
    } cases[] = {
        {With(kStudy, {"--paired", "missing.volute"}), 1,
         "volute-sim --paired : Impossible de lire 'missing.volute'"},
        {With(kStudy, {"--paired", "broken.volute"}), 1,
         "volute-sim --paired : 'broken.volute' : "},
        {With(kStudy, {"--paired", "bad-field.volute"}), 1,
         "volute-sim --paired : 'bad-field.volute' : vol nominal : \"mass\""},
        {With(kStudy, {"--paired", "two.volute"}), 2,
         "volute-sim --paired : 'two.volute' : la conception est bi-étage, pas les entrées "
         "courantes"},
        {With(kStudy, {"--paired", "same.volute", "--shard", "1/2"}), 2,
         "--paired ne va pas avec --shard, --checkpoint ni --merge"},
        {With(kStudy, {"--paired", "same.volute", "--checkpoint", "c.json"}), 2,
         "--paired ne va pas avec --shard, --checkpoint ni --merge"},
        {{"--merge", "s1.json", "--paired", "same.volute"}, 2,
         "--paired ne va pas avec --shard, --checkpoint ni --merge"},
        {{"--paired", "same.volute"}, 2, "--paired demande --dispersion N"},
    };
    for (const auto& c : cases) {
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.expected << "\n" << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.expected;
        // No case may leave a checkpoint file behind, not even the one that asks for c.json.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "c.json"));
    }
}

}  // namespace
