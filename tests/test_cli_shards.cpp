// A dispersion spread over shards and machines: --shard, --merge,
// --checkpoint and --exceed end to end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "dispersion/stats.h"
#include "run_sim.h"
#include "tests/temp_folder.h"

namespace {

class VoluteSimShards : public testing::Test {
  protected:

    // In the French locale, so that the text's numbers take a comma;
    // killed after 60 seconds.
    TRun Run(const std::vector<std::string>& args) {
        // "fr_FR.UTF-8" makes numbers in the text use a comma, and numbers on the command line are
        // read with one too, as "0,002" below shows.
        return Launch({.args = args, .locale = "fr_FR.UTF-8", .dir = dir_});
    }
    // Runs and keeps standard output in `file` of the test's folder.
    TRun RunTo(const std::string& file, const std::vector<std::string>& args) {
        // The output is saved even when the run fails. Callers check the status themselves.
        TRun r = Run(args);
        std::ofstream(dir_ / file, std::ios::binary) << r.out;
        return r;
    }

    TTempFolder folder_{"volute-sim-shards"};
    std::filesystem::path dir_ = folder_.Path();
};

// `a` is taken by value, so the shared lists such as kStudy stay unchanged when options are
// appended.
std::vector<std::string> With(std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
}

// --plot NAME, where volute-sim is built with Qt Gui to draw it.
std::vector<std::string> WithPlot(std::vector<std::string> a, const std::string& name) {
#ifdef VOLUTE_SIM_PLOT
    a.insert(a.end(), {"--plot", name});
#else
    (void)name;
#endif
    // Without plot support the arguments come back unchanged, so tests compare only text, JSON and
    // samples.
    return a;
}

// Impossible draws (a drag coefficient below zero) are counted by reason,
// and two exceedances are asked for.
const std::vector<std::string> kStudy{
    "--dispersion", "2000",           "--seed",   "5",          "--vary",   "mass=2%",
    "--vary",       "launch-angle=1", "--vary",   "thrust=3%",  "--vary",   "cx=60%",
    "--exceed",     "range=300",      "--exceed", "apogee=1e9", "--exceed", "max-speed=180"};

TEST_F(VoluteSimShards, MergedShardsPrintTheOneMachineBytesWithAnyThreads) {
    // On one machine, with 1, 2 and 3 threads: the text with its picture and
    // samples, then the JSON.
    std::string text, json, svg, csv;
    // The one-thread run gives the reference bytes for text, JSON, picture and samples. The 2- and
    // 3-thread runs must match them exactly.
    for (const std::string threads : {"1", "2", "3"}) {
        const TRun t =
            Run(WithPlot(With(kStudy, {"--threads", threads, "--samples", "one.csv"}), "one.svg"));
        const TRun j = Run(With(kStudy, {"--threads", threads, "--json"}));
        ASSERT_EQ(t.status, 0) << t.err;
        ASSERT_EQ(j.status, 0) << j.err;
        if (threads == "1") {
            text = t.out, json = j.out, svg = Slurp(dir_ / "one.svg"), csv = Slurp(dir_ / "one.csv");
            continue;
        }
        EXPECT_EQ(t.out, text) << threads;
        EXPECT_EQ(j.out, json) << threads;
        EXPECT_EQ(Slurp(dir_ / "one.svg"), svg) << threads;
        EXPECT_EQ(Slurp(dir_ / "one.csv"), csv) << threads;
    }
    EXPECT_NE(text.find("Non volées (valeur tirée impossible) : "), std::string::npos);
    EXPECT_NE(text.find("Au-delà d'un seuil"), std::string::npos);
#ifdef VOLUTE_SIM_PLOT
    ASSERT_NE(svg.find("<svg"), std::string::npos);
#endif

    // The same study is split into 1, 2, 3 and 7 shards, and each merge must reproduce the
    // one-machine output.
    for (const int k : {1, 2, 3, 7}) {
        std::vector<std::string> files;
        std::string samples;
        for (int i = 1; i <= k; ++i) {
            const std::string name = "shard" + std::to_string(i) + ".json";
            // Thread counts vary from shard to shard: shard 1 gets 2 threads, shard 2 gets 3,
            // shard 3 gets 1, and so on.
            const std::string threads = std::to_string(1 + i % 3);
            // Each shard writes its state to standard output, saved as shardI.json, and overwrites
            // s.csv. That is why each s.csv is read at once and appended to `samples`.
            const TRun r = RunTo(name, With(kStudy, {"--shard", std::to_string(i) + "/" + std::to_string(k),
                                                     "--threads", threads, "--samples", "s.csv"}));
            ASSERT_EQ(r.status, 0) << k << " " << i << ": " << r.err;
            samples += Slurp(dir_ / "s.csv");
            files.push_back(name);
        }
        // In any order of the files.
        std::reverse(files.begin(), files.end());
        std::vector<std::string> merge{"--merge"};
        merge.insert(merge.end(), files.begin(), files.end());
        const TRun t = Run(WithPlot(merge, "merged.svg"));
        const TRun j = Run(With(merge, {"--json"}));
        ASSERT_EQ(t.status, 0) << t.err;
        ASSERT_EQ(j.status, 0) << j.err;
        EXPECT_EQ(t.out, text) << k;
        EXPECT_EQ(j.out, json) << k;
#ifdef VOLUTE_SIM_PLOT
        EXPECT_EQ(Slurp(dir_ / "merged.svg"), svg) << k;
#endif
        // The shards' samples end to end, the first one with the header.
        EXPECT_EQ(samples, csv) << k;
    }
}

TEST_F(VoluteSimShards, MergeRefusesWhatIsNotEveryShardOfOneStudyOnce) {
    const std::vector<std::string> study{"--dispersion", "300", "--vary", "mass=2%"};
    // 300 variants in three shards make 100 for each. The messages number variants from 0, so the
    // third shard covers variants 200 to 299.
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(RunTo("s" + std::to_string(i) + ".json",
                        With(study, {"--shard", std::to_string(i) + "/3"}))
                      .status,
                  0);
    // These files are the same shard with another seed and a shard of a four-way split: states
    // from other studies.
    ASSERT_EQ(RunTo("other3.json", With(study, {"--shard", "3/3", "--seed", "2"})).status, 0);
    ASSERT_EQ(RunTo("four.json", With(study, {"--shard", "3/4"})).status, 0);
    const std::string whole = Slurp(dir_ / "s2.json");
    // Half the bytes of a valid state, so the JSON ends part way through.
    std::ofstream(dir_ / "cut.json") << whole.substr(0, whole.size() / 2);
    std::ofstream(dir_ / "other.json") << R"({"format": "something-else"})";
    auto state = nlohmann::json::parse(whole);
    // With `done` lowered from 100 to 99, the shard reads as unfinished.
    state["done"] = state["done"].get<int>() - 1;
    std::ofstream(dir_ / "unfinished.json") << state.dump();
    state = nlohmann::json::parse(whole);
    // A sum that cannot be read as a number marks the state as damaged.
    state["summary"]["results"]["apogee"]["moments"]["sum"] = "0xzz";
    std::ofstream(dir_ / "spoilt.json") << state.dump();
    state = nlohmann::json::parse(whole);
    // Shard 2/3 claiming to start at variant 0 no longer agrees with its own position in the
    // split.
    state["first"] = 0;
    std::ofstream(dir_ / "moved.json") << state.dump();

    const struct {
        std::vector<std::string> files;
        std::string expected;
    } cases[] = {
        {{"s1.json", "s2.json"}, "il manque la tranche 3/3 (variantes 200 à 299)"},
        {{"s1.json", "s2.json", "s2.json", "s3.json"},
         "'s2.json' : la tranche 2/3 est déjà donnée par 's2.json'"},
        {{"s1.json", "s2.json", "other3.json"},
         "'other3.json' est la tranche d'une autre étude que 's1.json' (--seed=2 au lieu de "
         "--seed=1)"},
        {{"s1.json", "four.json"}, "'four.json' est la tranche d'une autre étude que 's1.json' (4 "
                                   "tranches au lieu de 3)"},
        {{"s1.json", "cut.json", "s3.json"}, "'cut.json' : ce n'est pas du JSON complet"},
        {{"other.json"}, "'other.json' : ce n'est pas un état de dispersion de volute-sim"},
        {{"s1.json", "missing.json"}, "'missing.json' : le fichier n'existe pas"},
        {{"s1.json", "unfinished.json", "s3.json"},
         "'unfinished.json' : la tranche 2/3 est inachevée (99 variantes sur 100)"},
        {{"s1.json", "spoilt.json", "s3.json"}, "'spoilt.json' : état abîmé (somme illisible : 0xzz)"},
        {{"s1.json", "moved.json", "s3.json"}, "'moved.json' : tranche 2/3 incohérente"},
    };
    // Every refusal is status 2, with the "volute-sim --merge : " prefix and the expected message,
    // and nothing on standard output.
    for (const auto& c : cases) {
        std::vector<std::string> args{"--merge"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const TRun r = Run(args);
        EXPECT_EQ(r.status, 2) << c.expected << "\n" << r.err;
        EXPECT_NE(r.err.find("volute-sim --merge : "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Combinations that cannot work are usage errors.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } refused[] = {
        {{"--merge", "s1.json", "--vary", "mass=1"}, "--vary est de trop"},
        {{"--merge"}, "--merge attend les fichiers d'état"},
        {With(study, {"--shard", "1/3", "--until", "apogee=2"}), "--until ne va pas avec --shard"},
        {With(study, {"--shard", "4/3"}), "l'option --shard attend I/K"},
        {With(study, {"--shard", "1/3", "--json"}), "--json et --plot vont avec --merge"},
        {With(study, {"--checkpoint", "c.json", "--samples", "s.csv"}),
         "--samples ne va pas avec --checkpoint"},
        {{"--shard", "1/2"}, "demandent --dispersion N"},
        {With(study, {"--exceed", "range"}), "--exceed range : la forme attendue est RÉSULTAT=VALEUR"},
        {With(study, {"--exceed", "range=loin"}), "la valeur doit être un nombre fini"},
    };
    // Only status and message are checked here, since these fail as usage errors before any merge.
    for (const auto& c : refused) {
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.expected;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }
}

TEST_F(VoluteSimShards, AKilledRunResumesFromItsCheckpointToTheSameBytes) {
    // Small steps make each flight slow enough to be killed part way.
    const std::vector<std::string> study{"--dispersion", "2000",    "--vary",    "mass=2%",
                                         "--vary",       "thrust=3%", "--time-step", "0,002",
                                         "--exceed",     "apogee=1000", "--json"};
    const TRun straight = Run(With(study, {"--threads", "2"}));
    ASSERT_EQ(straight.status, 0) << straight.err;

    // Killed once its first state is in place.
    const auto checkpoint = dir_ / "c.json";
    // A single thread is used, and SIGKILL is sent as soon as the checkpoint file exists. SIGKILL
    // cannot be caught, so the run gets no chance to finish its state.
    const TRun killed = Launch({.args = With(study, {"--checkpoint", "c.json", "--threads", "1"}),
                                .locale = "fr_FR.UTF-8",
                                .dir = dir_,
                                .signal = SIGKILL,
                                .sendWhen = [&](pid_t) { return std::filesystem::exists(checkpoint); }});
    // `Launch` reports this death by SIGKILL as -1, unlike the 128 plus N of the signals the
    // program handles.
    EXPECT_EQ(killed.status, -1);
    const auto state = nlohmann::json::parse(Slurp(checkpoint));
    // The state records some flights done but not all 2000, so the resume really continues part
    // way.
    EXPECT_GT(state["done"].get<int>(), 0);
    EXPECT_LT(state["done"].get<int>(), 2000);

    // Another study does not take it.
    std::vector<std::string> otherStudy = study;
    // Index 3 is the value after the first --vary, so only mass's spread changes.
    otherStudy[3] = "mass=3%";
    const TRun other = Run(With(otherStudy, {"--checkpoint", "c.json"}));
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("'c.json' : c'est l'état d'une autre étude (le fichier porte "
                             "--vary=mass=2% au lieu de --vary=mass=3%)"),
              std::string::npos)
        << other.err;

    // The resume uses two threads where the killed run had one, and must still print the straight
    // run's bytes.
    const TRun resumed = Run(With(study, {"--checkpoint", "c.json", "--threads", "2"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.out, straight.out);
    // Once complete, the same command flies nothing more and says the same.
    EXPECT_EQ(nlohmann::json::parse(Slurp(checkpoint))["done"], 2000);
    EXPECT_EQ(Run(With(study, {"--checkpoint", "c.json"})).out, straight.out);
}

TEST_F(VoluteSimShards, StatesWrittenWithNumbersAsDumpWritesThemStillMergeToTheSameBytes) {
    // A state's doubles are written in their shortest text ("value": 300);
    // states written before, with nlohmann's "300.0", read the same.
    const std::vector<std::string> study{"--dispersion", "300", "--vary", "mass=2%", "--vary",
                                         "cx=60%", "--exceed", "range=300"};
    std::string text, json;
    for (const std::string mode : {"", "--json"}) {
        const TRun whole = Run(mode.empty() ? study : With(study, {mode}));
        ASSERT_EQ(whole.status, 0) << whole.err;
        (mode.empty() ? text : json) = whole.out;
    }
    // The JSON prints the exceedance value in its shortest form, "300" with no ".0", which is the
    // text the replacement below looks for.
    EXPECT_NE(json.find("\"value\": 300,"), std::string::npos) << json;
    for (int i = 1; i <= 2; ++i) {
        const std::string name = "s" + std::to_string(i) + ".json";
        ASSERT_EQ(RunTo(name, With(study, {"--shard", std::to_string(i) + "/2"})).status, 0);
        std::string state = Slurp(dir_ / name);
        const std::string shortest = "\"value\": 300,";
        const auto at = state.find(shortest);
        ASSERT_NE(at, std::string::npos) << state;
        // Each "old" state differs from the fresh one only by writing the value as 300.0.
        std::ofstream(dir_ / ("old" + name), std::ios::binary)
            << state.replace(at, shortest.size(), "\"value\": 300.0,");
    }
    for (const std::string prefix : {"", "old"}) {
        // Text and JSON merges take the shards in opposite orders. For both the fresh and the old
        // states they must match the single-run output.
        const TRun t = Run({"--merge", prefix + "s1.json", prefix + "s2.json"});
        const TRun j = Run({"--merge", prefix + "s2.json", prefix + "s1.json", "--json"});
        ASSERT_EQ(t.status, 0) << t.err;
        ASSERT_EQ(j.status, 0) << j.err;
        EXPECT_EQ(t.out, text) << prefix;
        EXPECT_EQ(j.out, json) << prefix;
    }
}

TEST_F(VoluteSimShards, ExceedanceCountsTheFlightsAboveTheValueWithItsInterval) {
    const TRun r = Run({"--dispersion", "500", "--vary", "launch-angle=2", "--exceed", "range=350",
                        "--exceed", "max-speed=180", "--samples", "s.csv", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The flights above 350 m, counted from the samples.
    std::istringstream csv(Slurp(dir_ / "s.csv"));
    std::string line;
    std::getline(csv, line);
    // The first 50 characters of the header fix the column order: variant, launch-angle, status,
    // rail-exit-speed, apogee, then range at index 5.
    ASSERT_EQ(line.substr(0, 50), "variant,launch-angle,status,rail-exit-speed,apogee");
    int above = 0, flown = 0;
    while (std::getline(csv, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        ++flown;
        // The range in cells[5] is compared with the threshold, and the bool adds 1 for each
        // flight above 350 m.
        above += std::stod(cells[5]) > 350;
    }
    ASSERT_EQ(flown, 500);
    // Some flights above and some below keep the interval away from the edge cases that the
    // max-speed check covers.
    ASSERT_GT(above, 0);
    ASSERT_LT(above, 500);
    const auto j = nlohmann::json::parse(r.out)["exceedance"];
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["result"], "range");
    EXPECT_EQ(j[0]["value"], 350.0);
    EXPECT_EQ(j[0]["count"], above);
    EXPECT_EQ(j[0]["fraction"], above / 500.0);
    // The expected interval comes from the library's own Clopper-Pearson function, so the
    // comparison can be exact.
    const TInterval ci = ClopperPearson95(static_cast<std::uint64_t>(above), 500);
    EXPECT_EQ(j[0]["ci95"][0], ci.low);
    EXPECT_EQ(j[0]["ci95"][1], ci.high);
    // 180 m/s: every flight is faster; the lower bound is 0.025^(1/500).
    EXPECT_EQ(j[1]["count"], 500);
    // When all 500 flights exceed, the lower bound is 0.025^(1/500), about 0.992649, which is the
    // 99,2649 % printed below.
    EXPECT_NEAR(j[1]["ci95"][0].get<double>(), std::pow(0.025, 1.0 / 500), 1e-15);
    EXPECT_EQ(j[1]["ci95"][1], 1.0);

    // The text reads the speed in km/h, as the rest of the summary.
    const TRun t = Run({"--dispersion", "500", "--vary", "launch-angle=2", "--exceed",
                        "max-speed=180", "--exceed", "apogee=1e9"});
    // 180 m/s times 3.6 gives 648 km/h. The apogee threshold of 1e9 is never reached, and its
    // upper bound of 1 - 0.025^(1/500) is about 0,735061 %.
    EXPECT_NE(t.out.find("Au-delà d'un seuil (part des vols, intervalle de confiance à 95 % de "
                         "Clopper-Pearson) :\n  Vitesse maximale (km/h) > 648 : 100 % (500 sur "
                         "500), [99,2649 % ; 100 %]\n  Altitude maximale (m) > 1e+09 : 0 % (0 sur "
                         "500), [0 % ; 0,735061 %]\n"),
              std::string::npos)
        << t.out;
}

}  // namespace
