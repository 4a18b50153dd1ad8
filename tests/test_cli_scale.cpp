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
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "cli/vary.h"
#include "dispersion/report.h"
#include "dispersion/runner.h"
#include "inputs/fields.h"
#include "run_sim.h"
#include "tests/temp_folder.h"

#ifdef VOLUTE_SIM_PLOT
#include <QImage>
#endif

namespace {

// Each test gets a fresh fixture, and so its own temporary folder. `folder_` is declared before
// `dir_` because members are initialised in declaration order, and `dir_` reads `folder_`'s path.
// Swapping the two would read the path of a folder not yet built.
class VoluteSimScale : public testing::Test {
  protected:

    // Runs volute-sim in the C locale with `input` on standard input; killed
    // after 60 seconds.
    TRun Run(const std::vector<std::string>& args, const std::string& input = "") {
        // The child runs with `dir_` as its folder. That is why relative names given to
        // volute-sim, such as "one.csv" or "d.svg", are read back later as `dir_ / name`.
        return Launch({.args = args, .locale = "C", .dir = dir_, .input = input});
    }

    TTempFolder folder_{"volute-sim-scale"};
    std::filesystem::path dir_ = folder_.Path();
};

// Parses each line of `text` as one JSON document, for the output of --batch, which answers with
// one object per line. A line that is not JSON makes `parse` throw, which fails the test. A final
// '\n' gives no extra empty line, because getline stops at the end of the stream.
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
    // The 41st line flies a two-stage rocket, so that the events of both stages can be checked on
    // the last answer.
    input += "{\"two-stage\": true}\n";
    const TRun r = Run({"--batch", "--threads", "2"}, input);
    // The exit status stays 0 despite the three bad lines. Each error is reported in its own
    // output line rather than through the status.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    // One answer for each of the 41 input lines, in input order even with two threads. Its
    // messages number lines from 1, so `lines[20]` speaks of "ligne 21".
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[20]["error"],
              "ligne 21 : \"mass\" : 'abc' n'est pas une valeur en virgule flottante correcte "
              "(séparateur décimal : « . »).");
    EXPECT_EQ(lines[21]["error"], "ligne 22 : JSON illisible à l'octet 3");
    EXPECT_EQ(lines[22]["error"], "ligne 23 : clé inconnue \"masse\"");
    // Each good line is the single run of the same fields.
    for (int i : {0, 19, 39}) {
        // The reference is a plain --json run with the same launch angle. For i = 0, 19 and 39
        // this is 60, 79 and 99 degrees. Only these three keys are compared.
        const TRun single = Run({"--json", "--launch-angle", std::to_string(60 + i)});
        const auto expected = nlohmann::json::parse(single.out);
        EXPECT_EQ(lines[i]["results"], expected["results"]) << i;
        EXPECT_EQ(lines[i]["texts"], expected["texts"]) << i;
        EXPECT_EQ(lines[i]["points"], expected["points"]) << i;
    }
    // The events come in flight order, with one burn-out, apogee and landing for each stage. The
    // third event, the separation, carries stage 2.
    const auto& last = lines[40];
    EXPECT_EQ(last["results"]["twoStage"], true);
    std::vector<std::string> names;
    for (const auto& e : last["events"]) names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"rail-exit", "burn-out", "separation", "burn-out",
                                               "apogee", "apogee", "landing", "landing"}));
    EXPECT_EQ(last["events"][2]["stage"], 2);
}

// A thread flies the lines it takes several at a time: each answer is that of
// its line flown alone, and the output is the same to the byte for any
// number of threads.
TEST(Batch, LinesFlownTogetherAnswerAsEachLineAlone) {
    // These options are built by hand, as the command line would build them, because `BatchLine`
    // and `RunBatch` are called in-process with no command line.
    TSimOptions options;
    options.decimalSeparator = ".";
    options.texts = DefaultFieldTexts(".");
    // Twelve lines that mix normal flights, refused inputs and flights that fail numerically, so
    // that results and errors fly side by side in one thread.
    const std::vector<std::string> lines = {
        "{}",
        "{\"two-stage\": true}",
        "{\"wind\": 4, \"parachute1\": 0.5, \"two-stage\": true, \"parachute2\": 0.05}",
        "{\"motor1\": \"X\"}",                                      // refused
        "{\"time-step\": \"0.5\", \"mass\": 0.473, \"rail-length\": 0}",  // divides by zero
        "{\"launch-angle\": 1e18}",                                   // sin: TLOSS, then 0 / 0
        "{\"mass\": \"abc\"}",
        "{not json",
        "{\"time-step\": 0.002}",
        "{\"time-step\": 1e200}",  // overflows in the first step
        "{\"wind\": -6}",
        "{\"time-step\": 0.05, \"launch-angle\": 40}",
    };
    std::string input, expected;
    // The index `(i * (copy + 1) * 5) % 12` gives a different sequence for each copy. Copy 0 steps
    // by 5 (0, 5, 10, 3, 8, 1, …, all twelve lines), copy 1 by 10 (0, 10, 8, 6, 4, 2, then again),
    // and copy 2 by 15, that is by 3 (0, 3, 6, 9, then again).
    for (int copy = 0; copy < 3; ++copy) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Each copy in another order, so that different lines fly together.
            const std::string& line = lines[(i * (copy + 1) * 5) % lines.size()];
            input += line + '\n';
            expected += BatchLine(line, copy * lines.size() + i + 1, options) + '\n';
        }
    }
    // These checks make sure that the reference really holds a division-by-zero answer and an
    // unknown-motor answer, so that the byte comparison below covers error answers too.
    EXPECT_NE(expected.find("Division par z"), std::string::npos);
    EXPECT_NE(expected.find("n'est pas un moteur connu"), std::string::npos);
    for (unsigned threads : {1U, 2U, 3U}) {
        std::istringstream in(input);
        std::ostringstream out;
        // `RunBatch` is expected to succeed even though some lines fail: their errors are part of
        // the output, not a failure of the batch.
        ASSERT_TRUE(RunBatch(in, out, options, threads));
        EXPECT_EQ(out.str(), expected) << threads << " threads";
    }
}

TEST_F(VoluteSimScale, DispersionOutputIsTheSameWithOneAndTwoThreads) {
    // Seed 9 fixes the draws. Three variations are used: a percentage, a range and a plain value.
    // The list ends with "--samples", so the samples file name appended next becomes its value.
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
        // The comma operator makes one statement append --json to both command lines.
        if (json) one.push_back("--json"), two.push_back("--json");
        // The two runs differ only in thread count and samples file name. Their standard output
        // and samples files must then match byte for byte.
        const TRun a = Run(one), b = Run(two);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(Slurp(dir_ / "one.csv"), Slurp(dir_ / "two.csv"));
        // `Launch` captures standard error into a file, so the run must print nothing there, not
        // even progress.
        EXPECT_EQ(a.err, "");  // no progress line when standard error is a file
    }
    const auto csv = Slurp(dir_ / "one.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "variant,mass,thrust,launch-angle,status,rail-exit-speed,apogee,range,max-speed,"
              "apogee-time,apogee2,range2,max-speed2,apogee-time2,reason");
    // One header and 700 rows, each ended by '\n', give 701 newlines: one row for each variant,
    // whether flown or not.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 701);

    const auto j = nlohmann::json::parse(
        Run({"--dispersion", "300", "--vary", "mass=2%", "--vary", "cx=1.25", "--json"}).out);
    EXPECT_EQ(j["variants"], 300);
    // Variants with an impossible cx are counted under "impossible" and not flown, so the two
    // counts together make up all 300 variants.
    EXPECT_EQ(j["flown"].get<int>() + j["impossible"]["cx"].get<int>(), 300);
    // A drag coefficient below zero, 21 % of the draws: about 64 of 300.
    EXPECT_GT(j["impossible"]["cx"].get<int>(), 50);
    const auto& apogee = j["results"]["apogee"];
    // The summary's percentiles must keep their order: the minimum at or below the 1st percentile,
    // and the median at or below the 99th.
    EXPECT_LE(apogee["min"], apogee["p1"]);
    EXPECT_LE(apogee["p50"], apogee["p99"]);
    // cx varies far more than mass here, and the test expects it to come first in the apogee
    // sensitivity list.
    EXPECT_EQ(j["sensitivity"]["apogee"][0]["input"], "cx");
}

TEST_F(VoluteSimScale, UntilStopsAtTheSameVariantWithAnyThreads) {
    // The run asks for 50000 variants but stops as soon as the 95 % half-width of the mean apogee
    // falls below 3 m. The two thread counts must stop at the same variant, so the whole JSON
    // documents must be equal.
    const auto j1 = nlohmann::json::parse(Run({"--dispersion", "50000", "--vary", "mass=2%",
                                               "--until", "apogee=3", "--json", "--threads", "1"})
                                              .out);
    const auto j2 = nlohmann::json::parse(Run({"--dispersion", "50000", "--vary", "mass=2%",
                                               "--until", "apogee=3", "--json", "--threads", "2"})
                                              .out);
    EXPECT_EQ(j1, j2);
    EXPECT_EQ(j1["stoppedByUntil"], true);
    EXPECT_LT(j1["variants"].get<int>(), 50000);
    // This confirms the stop condition: the reported half-width is under the 3 m that was asked
    // for.
    EXPECT_LT(j1["results"]["apogee"]["meanHalfWidth95"].get<double>(), 3.0);
}

TEST_F(VoluteSimScale, PlotWritesAPngOrAnSvgPicture) {
#ifndef VOLUTE_SIM_PLOT
    // `GTEST_SKIP` returns from the test body, so the code below runs only when the build can
    // draw.
    GTEST_SKIP() << "volute-sim is built without Qt Gui";
#endif
    for (const char* name : {"d.png", "d.svg"}) {
        const TRun r = Run({"--dispersion", "200", "--vary", "mass=3%", "--plot", name});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string picture = Slurp(dir_ / name);
        // The check accepts either the PNG file signature or an SVG root element, whichever format
        // the name asked for.
        EXPECT_TRUE(picture.starts_with("\x89PNG") || picture.find("<svg") != std::string::npos)
            << name;
    }
    // A folder that cannot be written is a run-time failure and gives status 1. Usage errors give
    // status 2.
    const TRun lost = Run({"--dispersion", "20", "--plot", "no/such/folder/d.png"});
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("Impossible d'écrire l'image"), std::string::npos) << lost.err;
}

// --zone-plot draws where the flights land, the same bytes each time; a
// dispersion with no landing to draw refuses it before any flight, as a
// usage error, and so does a command line it cannot go with.
TEST_F(VoluteSimScale, ZonePlotDrawsWhereTheFlightsLandOrIsRefused) {
#ifndef VOLUTE_SIM_PLOT
    GTEST_SKIP() << "volute-sim is built without Qt Gui";
#endif
    // A crosswind, with its variation, and a first parachute move the landing points off the line
    // of flight, so there is a zone to draw.
    const std::vector<std::string> landing = {"--dispersion", "150",        "--crosswind",
                                              "2",            "--parachute1", "0.5",
                                              "--vary",       "crosswind=1"};
    for (const char* name : {"z.png", "z.svg"}) {
        std::vector<std::string> args = landing;
        args.insert(args.end(), {"--zone-plot", name});
        const TRun first = Run(args);
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string picture = Slurp(dir_ / name);
        // The picture is removed before the second run, so that a stale file cannot pass the
        // comparison. The second run must draw the same bytes again.
        std::filesystem::remove(dir_ / name);
        ASSERT_EQ(Run(args).status, 0);
        EXPECT_EQ(Slurp(dir_ / name), picture) << name;
        if (std::string_view(name).ends_with(".png")) {
            EXPECT_TRUE(picture.starts_with("\x89PNG"));
        } else {
            EXPECT_NE(picture.find("<title>Zone de chute</title>"), std::string::npos);
            // Dashed strokes are expected in the SVG. The comment names them R50 and R95.
            EXPECT_NE(picture.find("stroke-dasharray"), std::string::npos);  // R50, R95
        }
    }
    // Each refused command line comes with a fragment its error message must contain.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"--zone-plot", "z.png"}, "--zone-plot demande --dispersion N"},
        {{"--dispersion", "10", "--crosswind", "2", "--zone-plot", "z.jpg"}, ".png ou .svg"},
        {{"--dispersion", "10", "--crosswind", "2", "--shard", "1/2", "--zone-plot", "z.png"},
         "--zone-plot ne va pas avec --shard"},
        {{"--merge", "a.json", "--zone-plot", "z.png"}, "--zone-plot est de trop"},
        // Still air, no parachute: everything lands on the line of flight.
        {{"--dispersion", "1000000000000", "--vary", "mass=2%", "--zone-plot", "n.png"},
         "--zone-plot n.png : cette dispersion ne donne aucun point de chute"},
    };
    // Every refusal is a usage error: status 2, the message, the help hint, and nothing on
    // standard output.
    for (const auto& c : refused) {
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Voir volute-sim --help."), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // No picture is left behind, because the refusal comes before anything is drawn.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "n.png"));
}

TEST_F(VoluteSimScale, PlotTickLabelsUseTheActiveDecimalSeparator) {
#ifndef VOLUTE_SIM_PLOT
    GTEST_SKIP() << "volute-sim is built without Qt Gui";
#endif
    // A tiny variation: the value axes are ticked in fractions of a metre.
    for (const std::string separator : {".", ","}) {
        // The separator that must never appear in a tick label under this setting.
        const std::string other = separator == "." ? "," : ".";
        const TRun r = Run({"--dispersion", "200", "--vary", "mass=0.01%", "--plot", "d.svg",
                            "--decimal-separator", separator});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = Slurp(dir_ / "d.svg");
        int withSeparator = 0;
        // Each piece of text between a '>' and the next '<' is examined as the text of one SVG
        // element. When there is no '<' left, `substr` takes the rest of the string.
        for (std::size_t at = 0; (at = svg.find('>', at)) != std::string::npos; ++at) {
            const std::size_t end = svg.find('<', at);
            const std::string text = svg.substr(at + 1, end - at - 1);
            // A tick label: digits around one separator.
            const auto isLabel = [&](const std::string& sep) {
                const auto s = text.find(sep);
                return s != std::string::npos && s > 0 && s + 1 < text.size() &&
                       text.find_first_not_of("0123456789-" + sep) == std::string::npos;
            };
            // The bool adds 0 or 1 to the count.
            withSeparator += isLabel(separator);
            EXPECT_FALSE(isLabel(other)) << separator << ": " << text;
        }
        // At least four labels must use the active separator, so that the check cannot pass on a
        // picture with no decimal ticks.
        EXPECT_GE(withSeparator, 4) << separator;
    }
}

TEST_F(VoluteSimScale, TheSummaryReadsSpeedsInKmhAndBandsAsPercentages) {
    for (const std::string separator : {".", ","}) {
        // A variation of mass=0 makes every variant equal the nominal flight, so the mean shown
        // must equal the nominal value.
        const TRun r = Run({"--dispersion", "10", "--vary", "mass=0", "--decimal-separator",
                            separator});
        ASSERT_EQ(r.status, 0) << r.err;
        // The nominal flight's 101,8 km/h and 666,4 km/h, as the result texts
        // give them (to six digits here).
        EXPECT_NE(r.out.find("Vitesse en sortie de rampe (km/h)\n  nominal 101" + separator +
                             "807   moyenne 101" + separator + "807"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Vitesse maximale (km/h)\n  nominal 666" + separator + "422"),
                  std::string::npos)
            << r.out;
        // Speeds must appear only in km/h: "m/s" may not appear anywhere in the text summary.
        EXPECT_EQ(r.out.find("m/s"), std::string::npos) << r.out;
        for (const char* share : {"68", "95", "99"}) {
            // The bands are shown as 68,3 %, 95,4 % and 99,7 %, the usual shares within one, two
            // and three standard deviations, written with the active separator.
            const std::string decimal = share == std::string("68")   ? "3"
                                        : share == std::string("95") ? "4"
                                                                     : "7";
            EXPECT_NE(r.out.find(std::string(share) + separator + decimal + " % central"),
                      std::string::npos)
                << r.out;
        }
    }
    // JSON stays in SI units.
    const auto j = nlohmann::json::parse(Run({"--dispersion", "10", "--json"}).out);
    // JSON keeps m/s, so multiplying by 3.6 must give the 101.8 km/h of the text. That is about
    // 28.28 m/s.
    EXPECT_NEAR(j["nominal"]["rail-exit-speed"].get<double>() * 3.6, 101.8, 0.05);
    // With no --vary at all, the test expects the mean maximum speed to equal the nominal one
    // exactly.
    EXPECT_EQ(j["results"]["max-speed"]["mean"], j["nominal"]["max-speed"]);
}

TEST_F(VoluteSimScale, WithNoVariantFlownTheSummaryShowsNoStatistic) {
    // A mass drawn between -3 and -1 is never possible, so not one variant is flown.
    const std::vector<std::string> none{"--dispersion", "20", "--vary", "mass=-3..-1"};
    const TRun text = Run(none);
    ASSERT_EQ(text.status, 0) << text.err;
    // With nothing flown, each statistic is shown as a dash rather than as a misleading 0.
    EXPECT_NE(text.out.find("Vols calculés : 0\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("moyenne —   écart type —\n  min —   1 % —"), std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("moyenne 0"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("min 0"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Altitude maximale (m) : —\n"), std::string::npos) << text.out;
#ifdef VOLUTE_SIM_PLOT
    // The picture shows a dash in each frame, the two histograms' and the
    // two shares of variance's, no bars and no ticks but the shares' scale.
    auto plot = none;
    plot.insert(plot.end(), {"--plot", "n.svg"});
    ASSERT_EQ(Run(plot).status, 0);
    const std::string svg = Slurp(dir_ / "n.svg");
    std::size_t dashes = 0;
    // Each "—" standing as a whole element text counts once. Four are expected, one for each
    // frame.
    for (std::size_t at = 0; (at = svg.find(">—<", at)) != std::string::npos; ++at) ++dashes;
    EXPECT_EQ(dashes, 4u) << svg;
    EXPECT_EQ(svg.find(">0<"), std::string::npos) << svg;
#endif

    auto args = none;
    args.push_back("--json");
    // In JSON, every statistic of a result with no flights is null, but the nominal flight, which
    // keeps the default mass, is still flown and reported.
    const auto j = nlohmann::json::parse(Run(args).out);
    EXPECT_EQ(j["flown"], 0);
    for (const char* key : {"mean", "stdDev", "min", "p1", "p50", "p99", "max", "meanHalfWidth95"})
        EXPECT_TRUE(j["results"]["apogee"][key].is_null()) << key;
    EXPECT_TRUE(j["results"]["range"]["bands"]["sigma1"]["central"][0].is_null());
    EXPECT_TRUE(j["sensitivity"]["apogee"][0]["src"].is_null());
    EXPECT_GT(j["nominal"]["apogee"].get<double>(), 1000);
}

TEST_F(VoluteSimScale, ALandingIsReportedWithAWindOrAParachute) {
    // Without either: the results and columns of before.
    const TRun plain = Run({"--dispersion", "20", "--vary", "mass=2%"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("Point de chute"), std::string::npos) << plain.out;

    // A wind drawn around 0 crosses it: every variant is flown.
    const TRun r = Run({"--dispersion", "40", "--parachute1", "0.8", "--vary", "wind=2", "--vary",
                        "parachute1=10%", "--samples", "s.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Vols calculés : 40\n"), std::string::npos) << r.out;
    for (const char* label : {"Point de chute (m)\n", "Vitesse à l'impact (m/s)\n",
                              "Durée du vol (s)\n", "Sans parachute (m)\n"})
        EXPECT_NE(r.out.find(label), std::string::npos) << label;
    EXPECT_NE(r.out.find("Point de chute (m) : wind +"), std::string::npos) << r.out;
    const std::string csv = Slurp(dir_ / "s.csv");
    // The landing columns follow the usual ones. A ballistic landing column appears because a
    // parachute is given.
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "variant,wind,parachute1,status,rail-exit-speed,apogee,range,max-speed,apogee-time,"
              "landing-x,landing-speed,flight-time,ballistic-landing-x,reason");

    const auto j = nlohmann::json::parse(
        Run({"--dispersion", "40", "--two-stage", "--wind", "3", "--vary", "wind=1", "--json"})
            .out);
    EXPECT_EQ(j["flown"], 40);
    for (const char* name : {"landing-x", "landing-speed", "flight-time", "landing-x2",
                             "landing-speed2", "flight-time2"}) {
        EXPECT_TRUE(j["results"][name]["p50"].is_number()) << name;
        EXPECT_TRUE(j["nominal"][name].is_number()) << name;
    }
    EXPECT_TRUE(j["results"]["landing-x"]["bands"]["sigma2"]["central"].is_array());
    EXPECT_FALSE(j["results"].contains("ballistic-landing-x"));  // no parachute
}

TEST_F(VoluteSimScale, ATwoStagePlotDrawsBothStagesWithinTheirFrames) {
#ifndef VOLUTE_SIM_PLOT
    GTEST_SKIP() << "volute-sim is built without Qt Gui";
#else
    const TRun r = Run({"--dispersion", "300", "--two-stage", "--vary", "mass=3%", "--vary",
                        "mass2=5%", "--plot", "d.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The PNG is read back with Qt, so that individual pixels can be checked.
    const QImage image(QString::fromStdString((dir_ / "d.png").string()));
    ASSERT_FALSE(image.isNull());
    // Each stage's bars are found by this exact fill colour.
    const QRgb colours[] = {qRgb(0x3a, 0x6e, 0xa5), qRgb(0xd9, 0x7b, 0x29)};  // stage 1, 2
    for (int stage = 0; stage < 2; ++stage) {
        // `topY` starts below the image, so any matching pixel lowers it, and `topX` stays -1 if
        // none is found. The scan runs from the top row down and only a strictly higher row
        // replaces the result, so the leftmost pixel of the highest row is kept.
        int count = 0, topY = image.height(), topX = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colours[stage]) {
                    ++count;
                    if (y < topY) topY = y, topX = x;
                }
        EXPECT_GT(count, 1000) << "stage " << stage + 1;
        ASSERT_GT(topX, 0) << "stage " << stage + 1;
        // The tallest bar reaches the frame's top line from below: a dark
        // line within a few pixels above its highest pixel.
        bool frame = false;
        // The test looks at most three pixels up from the bar's top, without leaving the image,
        // for a dark pixel (grey level under 110) that belongs to the frame.
        for (int y = topY - 1; y >= std::max(0, topY - 3); --y)
            frame = frame || qGray(image.pixel(topX, y)) < 110;
        EXPECT_TRUE(frame) << "stage " << stage + 1 << " top at " << topX << "," << topY;
    }
#endif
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
        // The folder is emptied before each signal, so that files left by the previous run cannot
        // meet the checks below.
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
        // 10^12 variants never finish by themselves, so the run ends only through the signal, sent
        // once the samples file is open.
        const TRun r = Launch({.args = {"--dispersion", "1000000000000", "--vary", "mass=2%",
                                        "--samples", "s.csv", "--threads", "2"},
                               .locale = "C",
                               .dir = dir_,
                               .signal = signal,
                               .sendWhen = samplesOpen});
        // The exit status is 128 plus the signal number, as a shell reports a process killed by
        // that signal.
        EXPECT_EQ(r.status, 128 + signal) << signal << ": " << r.err;
        EXPECT_NE(r.out.find(", interrompue"), std::string::npos) << signal << ": " << r.out;
        const std::string samples = Slurp(dir_ / "s.csv");
        EXPECT_TRUE(samples.starts_with("variant,mass,status,")) << signal;
        EXPECT_TRUE(samples.ends_with("\n")) << signal;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // Only the standard streams' files and a complete s.csv may remain, which shows no
        // temporary file is left.
        EXPECT_EQ(names, (std::vector<std::string>{"err", "out", "s.csv"})) << signal;
    }
}

TEST_F(VoluteSimScale, AFailedWriteSaysWhyAndMissingFoldersComeFirst) {
    // The file size limit is 8 * 1024 = 8192 bytes, which 3000 sample rows exceed. Standard output
    // goes to soNull.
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
    // After the failed write, no partial samples file is left under the requested name.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "s.csv"));
    // A folder that is not there is said at once, naming it, before a
    // trillion flights.
    for (const char* option : {"--samples", "--plot"}) {
        // The parent folder is checked before any flight. Otherwise 10^12 flights would run into
        // the 60-second kill instead of giving status 1 with the missing folder's name.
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
        {{"--dispersion", "10", "--vary", "mass=1", "--vary", "cx=1", "--vary", "mass=2%"},
         "--vary mass=2% : mass varie déjà (--vary mass=1)"},
        {{"--batch", "--dispersion", "3"}, "ne vont pas ensemble"},
        {{"--batch", "--points", "p.csv"}, "--points ne vaut que"},
    };
    for (const auto& c : cases) {
        const TRun r = Run(c.args);
        // Every case has at least two arguments, so printing `c.args[0]` and `c.args[1]` stays in
        // range.
        EXPECT_EQ(r.status, 2) << c.args[0] << ' ' << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The dispersion's reports come from its library: flown in-process, the
// same plan gives volute-sim's bytes, summary and samples alike, so that any
// front end that flies it writes the same files.
TEST_F(VoluteSimScale, TheLibrarysReportsAreVoluteSimsToTheByte) {
    // These are the same arguments for both runs. The JSON and text summaries are compared with
    // the library's reports, and the text run also writes its samples.
    const std::vector<std::string> common = {"--dispersion",  "300",         "--vary",
                                             "mass=2%",       "--vary",      "wind=1",
                                             "--parachute1",  "0.5",         "--decimal-separator",
                                             ".",             "--threads",   "2"};
    std::vector<std::string> json = common, samples = common;
    json.push_back("--json");
    samples.insert(samples.end(), {"--samples", "s.csv"});
    const TRun asJson = Run(json);
    const TRun asText = Run(samples);
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    ASSERT_EQ(asText.status, 0) << asText.err;

    // The plan rebuilds that command line in code. No --seed was given there, so the plan uses
    // seed 1, which the test expects to be the command line's default.
    TDispersionPlan plan;
    plan.nominal.parachute1 = 0.5;
    plan.variations = {ParseVariation("mass=2%", "."), ParseVariation("wind=1", ".")};
    plan.seed = 1;
    plan.count = 300;
    plan.threads = 2;
    // The nominal flight is flown on its own, because the report shows it next to the statistics.
    const TFlightResults nominal = RunFlight(plan.nominal);
    TDispersionSummary summary(plan.variations.size(), false,
                               LandingRows(plan.nominal, plan.variations));
    // The header and each row are built against `summary.Results()`, so the columns follow the
    // results the summary tracks, landing ones included.
    std::string rows = SamplesHeader(plan.variations, summary.Results());
    TRunHooks hooks;
    // Each outcome is both added to the summary and appended as a row. The rows must equal the
    // file volute-sim wrote with two threads, so outcomes reach `consume` in the same order
    // whatever the threads.
    hooks.consume = [&](const TVariantOutcome& o) {
        summary.Add(o);
        rows += SampleRow(o, summary.Results());
    };
    RunVariants(plan, hooks);
    // The same report value feeds both `JsonReport` and `HumanReport`, which must give
    // volute-sim's standard output for --json and for text.
    const TDispersionReport report{summary, 1, plan.variations, nominal, 300, false, false};
    EXPECT_EQ(asJson.out, JsonReport(report));
    EXPECT_EQ(asText.out, HumanReport(report, "."));
    // The file is read in binary, so its bytes are compared unchanged.
    std::ifstream file(dir_ / "s.csv", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, rows);
}

}  // namespace
