// volute-sim end to end: the built program, run as a user would run it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "run_sim.h"
#include "tests/temp_folder.h"

namespace {

class VoluteSim : public testing::Test {
  protected:

    // Runs volute-sim with `args` under the locale `lang`, in the test's
    // folder, the motor folder under data/ there: the user's own motors
    // stay out of the tests.
    TRun Run(const std::vector<std::string>& args, const std::string& lang = "fr_FR.UTF-8") {
        return Launch(
            {.args = args, .locale = lang, .dir = dir_, .xdgDataHome = (dir_ / "data").string()});
    }

    // Writes `text` to `name` in the motor folder, or in the test's folder.
    std::filesystem::path WriteMotorFile(const std::string& name, std::string_view text,
                                         bool inMotorFolder) {
        const auto folder = inMotorFolder ? dir_ / "data" / "Volute" / "motors" : dir_;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    TTempFolder folder_{"volute-sim-test"};
    std::filesystem::path dir_ = folder_.Path();
};

TEST_F(VoluteSim, PrintsTheFiveTextsOfTheDefaultFlightInTheUsersLocale) {
    const TRun fr = Run({});
    EXPECT_EQ(fr.status, 0) << fr.err;
    EXPECT_EQ(fr.out,
              "Vitesse en sortie de rampe : 101,8 km/h\n"
              "Altitude maximale atteinte : 1061 m\n"
              "Portée Balistique : 308,3 m\n"
              "Vitesse maximale atteinte : 666,4 km/h\n"
              "Culmination : 14,07 s\n");
    // Left-out fields take the defaults written with the active separator.
    const TRun c = Run({}, "C");
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("Portée Balistique : 308.3 m\n"), std::string::npos) << c.out;
    const TRun forced = Run({"--decimal-separator", ".", "--mass", "9.58"}, "fr_FR.UTF-8");
    EXPECT_NE(forced.out.find("666.4 km/h"), std::string::npos) << forced.err;
}

TEST_F(VoluteSim, JsonHoldsResultsTextsAndPointCounts) {
    const TRun r = Run({"--two-stage", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* piece :
         {"\"apogeeTime2\":14.839999999999728", "\"twoStage\":true",
          "\"LAltitudeMax\":\"1008 m / 1190 m\"", "\"LCulmination\":\"13,84 s / 14,84 s\"",
          "\"points\":{\"Series1\":3018,\"Series2\":3109,\"Series3\":3388}"})
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
}

// The events of the default flights come at the steps of their published
// transitions; each is written with its stage, step, time and position.
TEST_F(VoluteSim, JsonListsTheEventsOfTheRun) {
    using TStep = std::tuple<std::string, int, int>;
    const std::vector<std::pair<std::vector<std::string>, std::vector<TStep>>> cases = {
        {{"--json"},
         {{"rail-exit", 1, 39}, {"burn-out", 1, 280}, {"apogee", 1, 1407}, {"landing", 1, 3094}}},
        {{"--two-stage", "--json"},
         {{"rail-exit", 1, 40},
          {"burn-out", 1, 280},
          {"separation", 2, 280},
          {"burn-out", 2, 632},
          {"apogee", 1, 1384},
          {"apogee", 2, 1484},
          {"landing", 1, 3019},
          {"landing", 2, 3388}}},
    };
    for (const auto& [args, expected] : cases) {
        const TRun r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json json = nlohmann::json::parse(r.out);
        std::vector<TStep> seen;
        for (const nlohmann::json& e : json.at("events")) {
            seen.emplace_back(e.at("name"), e.at("stage"), e.at("step"));
            // The step's time, to the rounding of the sum of the steps.
            EXPECT_NEAR(e.at("t").get<double>(), e.at("step").get<int>() * 0.01, 1e-9);
            EXPECT_TRUE(e.at("x").is_number() && e.at("z").is_number());
        }
        EXPECT_EQ(seen, expected) << r.out;
    }
    // The apogee of the default flight is its highest point.
    const nlohmann::json single = nlohmann::json::parse(Run({"--json"}).out);
    EXPECT_NEAR(single.at("events").at(2).at("z").get<double>(),
                single.at("results").at("maxAltitude1").get<double>(), 1.0);
}

TEST_F(VoluteSim, PointsFileHoldsEverySeriesInStoredOrder) {
    const auto csv = dir_ / "points.csv";
    const TRun r = Run({"--ortho", "--points", csv.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(Slurp(csv));
    std::string line, first, lastSeries1;
    std::getline(in, line);
    EXPECT_EQ(line, "series,x,y,colour");
    int n1 = 0, n3 = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Series1,", 0) == 0) {
            if (++n1 == 1) first = line;
            lastSeries1 = line;
        }
        if (line.rfind("Series3,", 0) == 0) ++n3;
    }
    EXPECT_EQ(n1, 3096);  // the flight and the two equal-axes points
    EXPECT_EQ(n3, 3094);
    EXPECT_EQ(first, "Series1,3.56994636680417e-05,1.0004080467369063,clYellow");
    EXPECT_EQ(lastSeries1, "Series1,1060.8228468467203,1060.8228468467203,clGreen");
}

// From the step after a stage's parachute opens, its points are purple: on
// its path and, for stage 1, on the altitude line to its end (flat on the
// ground). A flight without a parachute has none.
TEST_F(VoluteSim, PointsUnderAParachuteArePurpleFromTheStepAfterItOpens) {
    const std::vector<std::vector<std::string>> flights = {
        {"--parachute1", "0.8", "--deploy-delay1", "1"},
        {"--two-stage", "--wind", "-3", "--parachute1", "0.8", "--parachute2", "0.15"},
        {"--two-stage", "--wind", "4"},
    };
    for (const auto& flight : flights) {
        std::string name;
        for (const std::string& arg : flight) name += arg + ' ';
        std::vector<std::string> args = flight;
        const auto csv = dir_ / "points.csv";
        args.insert(args.end(), {"--decimal-separator", ".", "--json", "--points", csv.string()});
        const TRun r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json json = nlohmann::json::parse(r.out);
        // The step each stage's parachute opened in (0: none), and the
        // first step stage 2 moved on its own.
        std::int64_t opened[3] = {0, 0, 0}, separation = 0;
        for (const auto& e : json.at("events")) {
            const int stage = e.at("stage").get<int>();
            if (e.at("name") == "parachute") opened[stage] = e.at("step").get<std::int64_t>();
            if (e.at("name") == "separation") separation = e.at("step").get<std::int64_t>();
        }
        const bool parachutes = std::count(args.begin(), args.end(), "--parachute1") > 0;
        EXPECT_EQ(opened[1] > 0, parachutes) << name;

        // Per series: its rows' colours in order.
        std::map<std::string, std::vector<std::string>> colours;
        std::istringstream in(Slurp(csv));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line))
            colours[line.substr(0, line.find(','))].push_back(line.substr(line.rfind(',') + 1));
        // The altitude line: one row a step, step i on row i.
        const std::vector<std::string>& altitude = colours["Series3"];
        ASSERT_FALSE(altitude.empty()) << name;
        for (std::size_t i = 0; i < altitude.size(); ++i) {
            const bool under = opened[1] > 0 && std::int64_t(i + 1) > opened[1];
            ASSERT_EQ(altitude[i], under ? "clPurple" : "clRed") << name << " step " << i + 1;
        }
        // A path: the steps up to the opening, then nothing but purple.
        const auto expectPath = [&](const std::vector<std::string>& path, std::int64_t first,
                                    std::int64_t opening) {
            const auto purple = std::find(path.begin(), path.end(), "clPurple");
            EXPECT_EQ(std::count(purple, path.end(), "clPurple"), path.end() - purple) << name;
            if (opening == 0) {
                EXPECT_EQ(purple, path.end()) << name;
            } else {
                EXPECT_EQ(purple - path.begin(), opening - first + 1) << name;
                EXPECT_GT(path.end() - purple, 10) << name;
            }
        };
        expectPath(colours["Series1"], 1, opened[1]);
        if (separation > 0) expectPath(colours["Series2"], separation, opened[2]);
        EXPECT_EQ(separation > 0 && parachutes, opened[2] > 0) << name;
    }
}

TEST_F(VoluteSim, AFaultReportsTheBoxMessageAndKeepsThePointsBeforeIt) {
    const auto csv = dir_ / "points.csv";
    const TRun r = Run(
        {"--mass", "0,473", "--time-step", "0,5", "--rail-length", "0", "--points", csv.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Division par zéro en virgule flottante.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(csv),
              "series,x,y,colour\n"
              "Series1,38.694938640610005,442.0589224618535,clRed\n"
              "Series3,0.5,442.0589224618535,clRed\n");
}

TEST_F(VoluteSim, RefusedFieldsAndMathErrorsGoToStandardError) {
    const TRun bad = Run({"--time-step", "0.01", "--cx2", "x"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "--cx2 : 'x' n'est pas une valeur en virgule flottante correcte "
              "(séparateur décimal : « , »).\n");
    // A comma typed under a point separator, as the window's default text
    // would be.
    const TRun pointLocale = Run({"--cx2", "0,4"}, "en_US.UTF-8");
    EXPECT_EQ(pointLocale.status, 1);
    EXPECT_EQ(pointLocale.err,
              "--cx2 : '0,4' n'est pas une valeur en virgule flottante correcte "
              "(séparateur décimal : « . »).\n");
    const TRun angle = Run({"--launch-angle", "1e18"});
    EXPECT_EQ(angle.status, 1);
    EXPECT_EQ(angle.err, "sin: TLOSS error\nOpération en virgule flottante incorrecte.\n");
}

TEST_F(VoluteSim, UsageErrorsExitWithTwo) {
    const std::vector<std::string> usageErrors[] = {{"--bogus"},
                                                    {"--mass"},
                                                    {"--two-stage=1"},
                                                    {"--decimal-separator", "ab"},
                                                    {"--decimal-separator", ";"},
                                                    {"--json", "--points", "-"}};
    for (const std::vector<std::string>& args : usageErrors) {
        const TRun r = Run(args);
        EXPECT_EQ(r.status, 2) << args.front();
        // One line, then the way to the rest.
        EXPECT_TRUE(r.err.starts_with("volute-sim : ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nVoir volute-sim --help.\n")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_EQ(r.out, "") << args.front();
    }
    const TRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--points"), std::string::npos);
    const TRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("volute-sim ", 0), 0u);
}

}  // namespace

namespace {

TEST_F(VoluteSim, AResultThatCannotBeWrittenFailsTheRun) {
    // A full device, then a closed standard output: the results are lost,
    // and the run says so.
    const std::pair<std::vector<std::string>, TStdout> cases[] = {
        {{}, soFull},
        {{"--json"}, soFull},
        {{}, soClosed},
        {{"--points", "-"}, soFull},
        {{"--version"}, soFull},
    };
    for (const auto& [args, out] : cases) {
        const std::string name = (args.empty() ? std::string() : args.front()) +
                                 (out == soFull ? " >/dev/full" : " >&-");
        const TRun r = Launch({.args = args, .locale = "C.UTF-8", .dir = dir_, .out = out});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("Impossible d'écrire les "), std::string::npos)
            << name << ": " << r.err;
        EXPECT_NE(r.err.find(" sur la sortie standard.\n"), std::string::npos) << name;
    }
    // Standard output closed: the points file does not take its place.
    const TRun closed =
        Launch({.args = {"--points", "p.csv"}, .locale = "C.UTF-8", .dir = dir_, .out = soClosed});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(Slurp(dir_ / "p.csv").rfind("series,x,y,colour\n", 0), 0u);
    EXPECT_EQ(Slurp(dir_ / "p.csv").find("Vitesse"), std::string::npos);
}

TEST_F(VoluteSim, APointsFileThatCannotBeWrittenLeavesTheOldOneWhole) {
    const std::string old = "series,x,y,colour\nSeries1,1,2,clRed\n";
    std::ofstream(dir_ / "p.csv") << old;
    // A size limit stops the write half way (the signal ignored, the write
    // fails instead).
    const TRun r = Launch({.args = {"--points", "p.csv"},
                           .locale = "C.UTF-8",
                           .dir = dir_,
                           .out = soNull,
                           .fileSizeLimit = 8 * 1024});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Impossible d'écrire les points dans 'p.csv' : la taille maximale d'un fichier est "
              "atteinte (limite du système).\n");
    EXPECT_EQ(Slurp(dir_ / "p.csv"), old);
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 2);  // p.csv and err
}

TEST_F(VoluteSim, APointsFileInAFolderThatCannotBeWrittenStaysAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "run as root: folder permissions do not apply";
    const std::string old = "series,x,y,colour\nSeries1,1,2,clRed\n";
    std::filesystem::create_directory(dir_ / "ro");
    std::ofstream(dir_ / "ro" / "p.csv") << old;
    std::filesystem::permissions(
        dir_ / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const TRun r =
        Launch({.args = {"--points", "ro/p.csv"}, .locale = "C.UTF-8", .dir = dir_, .out = soNull});
    std::filesystem::permissions(dir_ / "ro", std::filesystem::perms::owner_all);
    EXPECT_EQ(r.status, 1);
    // The folder is checked before the flight, and named.
    EXPECT_EQ(r.err,
              "Impossible d'écrire les points dans 'ro/p.csv' : le dossier 'ro' n'est pas "
              "accessible en écriture.\n");
    EXPECT_EQ(Slurp(dir_ / "ro" / "p.csv"), old);
}

TEST_F(VoluteSim, WritesThroughALinkToItsFileAndStraightIntoADevice) {
    // A link stays a link; the file it names gets the points, written whole.
    std::ofstream(dir_ / "real.csv") << "old\n";
    std::filesystem::create_symlink("real.csv", dir_ / "link.csv");
    const TRun linked = Run({"--points", "link.csv"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.csv"));
    EXPECT_TRUE(Slurp(dir_ / "real.csv").starts_with("series,x,y,colour\n"));
    // A link to a file not yet there makes it.
    std::filesystem::create_symlink("new.csv", dir_ / "dangling.csv");
    EXPECT_EQ(Run({"--points", "dangling.csv"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "dangling.csv"));
    EXPECT_TRUE(Slurp(dir_ / "new.csv").starts_with("series,x,y,colour\n"));
    // A character device of its own (the null device's numbers), made in
    // the test's folder so that nothing else is at stake; a user who may not
    // make one may not replace /dev/null either, and is given that.
    std::filesystem::path device = dir_ / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        if (::geteuid() == 0) GTEST_SKIP() << "root without the right to make a device";
        device = "/dev/null";
    }
    const TRun straight = Run({"--points", device.string()});
    EXPECT_EQ(straight.status, 0) << straight.err;
    EXPECT_TRUE(std::filesystem::is_character_file(device));
}

TEST_F(VoluteSim, ControlCharactersOfAMotorNameReachTheTerminalEscaped) {
    WriteMotorFile("evil.eng", "\x1b[2JEvil 29 124 P 0.05 0.12 Club\n0 20\n1 0\n", true);
    const TRun list = Run({"--list-motors"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
    EXPECT_NE(list.out.find("\\x1b[2JEvil"), std::string::npos) << list.out;
    // A message quoting it.
    const TRun unknown = Run({"--motor1", "\x1b[2JNone"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err.find('\x1b'), std::string::npos);
    EXPECT_TRUE(unknown.err.starts_with("'\\x1b[2JNone'")) << unknown.err;
}

// ---- Motors read from files.

// A published-looking file: comments, CRLF ends, a point at time 0, a
// trailing comment, and a motor named as a built-in.
constexpr std::string_view kClubFile =
    "; Club motors\r\n"
    ";\r\n"
    "Chamois 29 124 5-7 0.05 0.12 Club\r\n"
    "0 20 ; lit at once\r\n"
    "0.5 30\r\n"
    "1 0\r\n"
    "Flat 29 124 P 1.1 1.5 Test\r\n"
    "0\t100\r\n"
    "5\t100\r\n"
    "5.5\t0\r\n";

TEST_F(VoluteSim, ListsTheBuiltInsThenTheMotorFolderThenTheGivenFiles) {
    WriteMotorFile("club.eng", kClubFile, true);
    const auto extra = WriteMotorFile("extra.eng",
                                      "Bad 29 124 P 0.1 0.2 X\n1 -5\n2 0\n"
                                      "Good 29 124 P 0.01 0.02 X\n1 4\n2 0\n",
                                      false);
    const TRun table = Run({"--list-motors", "--motor-file", extra.string()});
    ASSERT_EQ(table.status, 0) << table.err;
    // The bad motor is said on standard error and hides no other.
    EXPECT_EQ(table.err, "extra.eng, ligne 2 : la poussée est négative (-5 N)\n");
    std::vector<std::string> lines;
    std::istringstream in(table.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 7u) << table.out;
    EXPECT_EQ(lines[0].rfind("Moteur ", 0), 0u);
    const char* names[] = {"Chamois ", "Koudou ", "Wapiti ", "Chamois (club.eng) ",
                           "Flat ",    "Good "};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(lines[i + 1].rfind(names[i], 0), 0u) << lines[i + 1];
    // The French table: commas, a dash for the built-ins' propellant, the source.
    EXPECT_NE(lines[1].find("2,800"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("—  intégré"), std::string::npos) << lines[1];
    EXPECT_NE(lines[5].find("525,0"), std::string::npos) << lines[5];
    EXPECT_NE(lines[5].find("1,1000  "), std::string::npos) << lines[5];
    EXPECT_NE(lines[5].find("Volute/motors/club.eng"), std::string::npos) << lines[5];

    const TRun json = Run({"--list-motors", "--json", "--motor-file", extra.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0]["name"], "Chamois");
    EXPECT_TRUE(list[0]["propellantMass"].is_null());
    EXPECT_EQ(list[0]["source"], "intégré");
    const auto& flat = list[4];
    EXPECT_EQ(flat["name"], "Flat");
    EXPECT_EQ(flat["burnTime"], 5.5);
    EXPECT_EQ(flat["totalImpulse"], 525.0);
    EXPECT_EQ(flat["averageThrust"], 525.0 / 5.5);
    EXPECT_EQ(flat["peakThrust"], 100.0);
    EXPECT_EQ(flat["propellantMass"], 1.1);
    EXPECT_EQ(list[5]["source"], extra.string());
}

TEST_F(VoluteSim, FliesAFileMotorByItsListedName) {
    WriteMotorFile("club.eng", kClubFile, true);
    const TRun builtIn = Run({"--json"});
    const TRun clash = Run({"--json", "--motor1", "Chamois (club.eng)", "--mass", "1"});
    ASSERT_EQ(builtIn.status, 0) << builtIn.err;
    ASSERT_EQ(clash.status, 0) << clash.err;
    // The built-in's flight is unchanged by a file motor of its name.
    EXPECT_NE(builtIn.out.find("\"LAltitudeMax\":\"1061 m\""), std::string::npos) << builtIn.out;
    EXPECT_EQ(clash.out.find("\"LAltitudeMax\":\"1061 m\""), std::string::npos) << clash.out;

    // Two stages, a file motor above; the same run with the file given on
    // the command line instead gives the same bytes.
    const std::vector<std::string> twoStage = {"--json", "--two-stage", "--motor2",
                                               "Flat",   "--mass2",     "2"};
    const TRun fromFolder = Run(twoStage);
    ASSERT_EQ(fromFolder.status, 0) << fromFolder.err;
    std::filesystem::rename(dir_ / "data" / "Volute" / "motors" / "club.eng", dir_ / "club.eng");
    std::vector<std::string> withFile = twoStage;
    withFile.insert(withFile.end(), {"--motor-file", (dir_ / "club.eng").string()});
    const TRun fromFile = Run(withFile);
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, fromFolder.out);
}

// The message for an unknown motor lists the motors when they are few, and
// past twelve gives their number and where to read them, never a name cut.
TEST_F(VoluteSim, AnUnknownMotorNamesTheFewMotorsOrCountsTheMany) {
    const auto folderOf = [](int motors) {
        std::string text;
        for (int i = 1; i <= motors; ++i) {
            text += 'M';
            text += std::to_string(i);
            text += " 29 124 P 0.05 0.12 Club\n0 20\n1 0\n";
        }
        return text;
    };
    const struct {
        int fileMotors;
        std::string err;
    } cases[] = {
        {0, "'chamois' n'est pas un moteur connu (Moteur 1) : choisissez Chamois, Koudou ou "
            "Wapiti.\n"},
        {9, "'chamois' n'est pas un moteur connu (Moteur 1) : choisissez Chamois, Koudou, "
            "Wapiti, M1, M2, M3, M4, M5, M6, M7, M8 ou M9.\n"},
        {10, "'chamois' n'est pas un moteur connu (Moteur 1) : 13 moteurs sont connus, voir "
             "volute-sim --list-motors.\n"},
        {54, "'chamois' n'est pas un moteur connu (Moteur 1) : 57 moteurs sont connus, voir "
             "volute-sim --list-motors.\n"},
    };
    for (const auto& c : cases) {
        if (c.fileMotors > 0) WriteMotorFile("club.eng", folderOf(c.fileMotors), true);
        const TRun r = Run({"--motor1", "chamois"});
        EXPECT_EQ(r.status, 1) << c.fileMotors;
        EXPECT_EQ(r.err, c.err) << c.fileMotors;
    }
}

TEST_F(VoluteSim, AMotorFileThatCannotBeReadStopsTheRun) {
    const TRun missing = Run({"--motor-file", "absent.eng"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("absent.eng"), std::string::npos) << missing.err;

    // An unknown motor: the message lists every listed name.
    WriteMotorFile("club.eng", kClubFile, true);
    const TRun unknown = Run({"--motor1", "Flatt"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err,
              "'Flatt' n'est pas un moteur connu (Moteur 1) : choisissez Chamois, Koudou, Wapiti, "
              "Chamois (club.eng) ou Flat.\n");
}

}  // namespace
