// volute-sim's many-flight modes end to end: --batch and --dispersion.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_sim.h"

namespace {

class VoluteSimScale : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("volute-sim-scale-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs volute-sim in the C locale with `input` on standard input; killed
    // after 60 seconds.
    TRun Run(const std::vector<std::string>& args, const std::string& input = "") {
        return Launch({.args = args, .locale = "C", .dir = dir_, .input = input});
    }

    std::filesystem::path dir_;
};

std::vector<nlohmann::json> Lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST_F(VoluteSimScale, BatchAnswersEveryLineInOrderAndGoesOnAfterABadOne) {
    std::string input;
    // Enough lines to keep both threads and the window busy.
    for (int i = 0; i < 40; ++i)
        input += i == 20   ? "{\"mass\": \"abc\"}\n"
                 : i == 21 ? "{not json\n"
                 : i == 22 ? "{\"masse\": \"1\"}\n"
                           : "{\"launch-angle\": \"" + std::to_string(60 + i) + "\"}\n";
    input += "{\"two-stage\": true}\n";
    const TRun r = Run({"--batch", "--threads", "2"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[20]["error"],
              "ligne 21 : \"mass\" : 'abc' n'est pas une valeur en virgule flottante correcte "
              "(séparateur décimal : « . »).");
    EXPECT_EQ(lines[21]["error"], "ligne 22 : JSON illisible à l'octet 3");
    EXPECT_EQ(lines[22]["error"], "ligne 23 : clé inconnue \"masse\"");
    // Each good line is the single run of the same fields.
    for (int i : {0, 19, 39}) {
        const TRun single = Run({"--json", "--launch-angle", std::to_string(60 + i)});
        const auto expected = nlohmann::json::parse(single.out);
        EXPECT_EQ(lines[i]["results"], expected["results"]) << i;
        EXPECT_EQ(lines[i]["texts"], expected["texts"]) << i;
        EXPECT_EQ(lines[i]["points"], expected["points"]) << i;
    }
    const auto& last = lines[40];
    EXPECT_EQ(last["results"]["twoStage"], true);
    std::vector<std::string> names;
    for (const auto& e : last["events"]) names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"rail-exit", "burn-out", "separation", "burn-out",
                                               "apogee", "apogee", "landing", "landing"}));
    EXPECT_EQ(last["events"][2]["stage"], 2);
}

TEST_F(VoluteSimScale, DispersionOutputIsTheSameWithOneAndTwoThreads) {
    const std::vector<std::string> base{"--dispersion", "700",
                                        "--seed",       "9",
                                        "--vary",       "mass=2%",
                                        "--vary",       "thrust=0.95..1.05",
                                        "--vary",       "launch-angle=1",
                                        "--two-stage",  "--samples"};
    for (bool json : {false, true}) {
        auto one = base, two = base;
        one.insert(one.end(), {"one.csv", "--threads", "1"});
        two.insert(two.end(), {"two.csv", "--threads", "2"});
        if (json) one.push_back("--json"), two.push_back("--json");
        const TRun a = Run(one), b = Run(two);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(Slurp(dir_ / "one.csv"), Slurp(dir_ / "two.csv"));
        EXPECT_EQ(a.err, "");  // no progress line when standard error is a file
    }
    const auto csv = Slurp(dir_ / "one.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "variant,mass,thrust,launch-angle,status,rail-exit-speed,apogee,range,max-speed,"
              "apogee-time,apogee2,range2,max-speed2,apogee-time2,reason");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 701);

    const auto j = nlohmann::json::parse(
        Run({"--dispersion", "300", "--vary", "mass=2%", "--vary", "cx=1", "--json"}).out);
    EXPECT_EQ(j["variants"], 300);
    EXPECT_EQ(j["flown"].get<int>() + j["impossible"]["cx"].get<int>(), 300);
    EXPECT_GT(j["impossible"]["cx"].get<int>(), 50);  // a drag coefficient below zero
    const auto& apogee = j["results"]["apogee"];
    EXPECT_LE(apogee["min"], apogee["p1"]);
    EXPECT_LE(apogee["p50"], apogee["p99"]);
    EXPECT_EQ(j["sensitivity"]["apogee"][0]["input"], "cx");
}

TEST_F(VoluteSimScale, UntilStopsAtTheSameVariantWithAnyThreads) {
    const auto j1 = nlohmann::json::parse(Run({"--dispersion", "50000", "--vary", "mass=2%",
                                               "--until", "apogee=3", "--json", "--threads", "1"})
                                              .out);
    const auto j2 = nlohmann::json::parse(Run({"--dispersion", "50000", "--vary", "mass=2%",
                                               "--until", "apogee=3", "--json", "--threads", "2"})
                                              .out);
    EXPECT_EQ(j1, j2);
    EXPECT_EQ(j1["stoppedByUntil"], true);
    EXPECT_LT(j1["variants"].get<int>(), 50000);
    EXPECT_LT(j1["results"]["apogee"]["meanHalfWidth95"].get<double>(), 3.0);
}

TEST_F(VoluteSimScale, PlotWritesAPngOrAnSvgPicture) {
#ifndef VOLUTE_SIM_PLOT
    GTEST_SKIP() << "volute-sim is built without Qt Gui";
#endif
    for (const char* name : {"d.png", "d.svg"}) {
        const TRun r = Run({"--dispersion", "200", "--vary", "mass=3%", "--plot", name});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string picture = Slurp(dir_ / name);
        EXPECT_TRUE(picture.starts_with("\x89PNG") || picture.find("<svg") != std::string::npos)
            << name;
    }
    const TRun lost = Run({"--dispersion", "20", "--plot", "no/such/folder/d.png"});
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("Impossible d'écrire l'image"), std::string::npos) << lost.err;
}

TEST_F(VoluteSimScale, PlotTickLabelsUseTheActiveDecimalSeparator) {
#ifndef VOLUTE_SIM_PLOT
    GTEST_SKIP() << "volute-sim is built without Qt Gui";
#endif
    // A tiny variation: the value axes are ticked in fractions of a metre.
    for (const std::string separator : {".", ","}) {
        const std::string other = separator == "." ? "," : ".";
        const TRun r = Run({"--dispersion", "200", "--vary", "mass=0.01%", "--plot", "d.svg",
                            "--decimal-separator", separator});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = Slurp(dir_ / "d.svg");
        int withSeparator = 0;
        for (std::size_t at = 0; (at = svg.find('>', at)) != std::string::npos; ++at) {
            const std::size_t end = svg.find('<', at);
            const std::string text = svg.substr(at + 1, end - at - 1);
            // A tick label: digits around one separator.
            const auto isLabel = [&](const std::string& sep) {
                const auto s = text.find(sep);
                return s != std::string::npos && s > 0 && s + 1 < text.size() &&
                       text.find_first_not_of("0123456789-" + sep) == std::string::npos;
            };
            withSeparator += isLabel(separator);
            EXPECT_FALSE(isLabel(other)) << separator << ": " << text;
        }
        EXPECT_GE(withSeparator, 4) << separator;
    }
}

TEST_F(VoluteSimScale, QtKeepsQuietWhilePainting) {
#ifndef VOLUTE_SIM_PLOT
    GTEST_SKIP() << "volute-sim is built without Qt Gui";
#endif
    // Without XDG_RUNTIME_DIR Qt would say so on standard error.
    const TRun r = Launch({.args = {"--dispersion", "20", "--plot", "d.png"},
                           .locale = "C",
                           .dir = dir_,
                           .unset = {"XDG_RUNTIME_DIR", "VOLUTE_QT_MESSAGES"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(VoluteSimScale, SignalsStopADispersionAsCtrlCDoes) {
    // A run far too long to end by itself, stopped once its samples file is
    // being written: the summary of what was flown, the samples file
    // complete, no temporary file left, 128 plus the signal's number.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The samples file is open once the process holds a file of the
        // test's folder other than its standard streams (Qt may give it no
        // name until it is complete).
        const auto samplesOpen = [&](pid_t pid) {
            const auto fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
            std::error_code error;
            for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
                const std::string target = std::filesystem::read_symlink(fd, error).string();
                if (target.starts_with(dir_.string() + "/") && !target.ends_with("/err") &&
                    !target.ends_with("/out") && !target.ends_with("/in"))
                    return true;
            }
            return false;
        };
        const TRun r = Launch({.args = {"--dispersion", "1000000000000", "--vary", "mass=2%",
                                        "--samples", "s.csv", "--threads", "2"},
                               .locale = "C",
                               .dir = dir_,
                               .signal = signal,
                               .sendWhen = samplesOpen});
        EXPECT_EQ(r.status, 128 + signal) << signal << ": " << r.err;
        EXPECT_NE(r.out.find(", interrompue"), std::string::npos) << signal << ": " << r.out;
        const std::string samples = Slurp(dir_ / "s.csv");
        EXPECT_TRUE(samples.starts_with("variant,mass,status,")) << signal;
        EXPECT_TRUE(samples.ends_with("\n")) << signal;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"err", "out", "s.csv"})) << signal;
    }
}

TEST_F(VoluteSimScale, AFailedWriteSaysWhyAndMissingFoldersComeFirst) {
    const TRun big = Launch({.args = {"--dispersion", "3000", "--vary", "mass=2%", "--samples",
                                      "s.csv"},
                             .locale = "C",
                             .dir = dir_,
                             .out = soNull,
                             .fileSizeLimit = 8 * 1024});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err,
              "Impossible d'écrire les variantes dans 's.csv' : la taille maximale d'un fichier "
              "est atteinte (limite du système).\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "s.csv"));
    // A folder that is not there is said at once, naming it, before a
    // trillion flights.
    for (const char* option : {"--samples", "--plot"}) {
        const TRun missing = Run({"--dispersion", "1000000000000", option, "no/such/d.png"});
        EXPECT_EQ(missing.status, 1) << option;
        EXPECT_NE(missing.err.find(" : le dossier 'no/such' n'existe pas.\n"), std::string::npos)
            << missing.err;
        EXPECT_EQ(missing.out, "");
    }
}

TEST_F(VoluteSimScale, BadOptionValuesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--dispersion", "0"}, "--dispersion attend un entier"},
        {{"--dispersion", "-5"}, "--dispersion attend un entier"},
        {{"--dispersion", "10", "--vary", "mass=-1"}, "l'écart type doit être positif"},
        {{"--dispersion", "10", "--vary", "masse=1"}, "champ inconnu 'masse'"},
        {{"--dispersion", "10", "--vary", "motor1=1"}, "ne peut pas varier"},
        {{"--dispersion", "10", "--vary", "mass=3..2"}, "la borne basse dépasse"},
        {{"--dispersion", "10", "--until", "apogee=0"}, "strictement positif"},
        {{"--dispersion", "10", "--until", "apogee2=1"}, "RÉSULTAT parmi"},
        {{"--dispersion", "10", "--plot", "x.jpg"}, ".png ou .svg"},
        {{"--dispersion", "10", "--threads", "0"}, "--threads attend"},
        {{"--vary", "mass=1"}, "demandent --dispersion"},
        {{"--batch", "--dispersion", "3"}, "ne vont pas ensemble"},
        {{"--batch", "--points", "p.csv"}, "--points ne vaut que"},
    };
    for (const auto& c : cases) {
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << ' ' << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
