// volute-sim --check end to end: the checklist in the text, the JSON and
// the batch lines, a club's rule file, and the exit status a script reads.

#include <gtest/gtest.h>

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

using TJson = nlohmann::json;

// Each test gets its own temporary folder, so files written by one test and the program's data
// folder are never seen by another.
class CheckSim : public testing::Test {
  protected:
    // Runs the simulator from dir_ with XDG_DATA_HOME set to a data subfolder of it, so nothing
    // outside the folder affects the result; input, when given, is the text the run reads, as the
    // batch lines below are.
    TRun Run(const std::vector<std::string>& args, std::optional<std::string> input = {}) {
        return Launch({.args = args,
                       .dir = dir_,
                       .xdgDataHome = (dir_ / "data").string(),
                       .input = std::move(input)});
    }
    // Binary mode keeps the text byte for byte with no newline translation; the full path is
    // returned because tests pass it as an argument or put it into batch lines.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }

    // folder_ must stay declared before dir_: members are built in declaration order, and dir_
    // reads folder_.Path() when it is initialised.
    TTempFolder folder_{"volute-check-test"};
    std::filesystem::path dir_ = folder_.Path();
};

// The output with --check must be exactly the plain output followed by the checklist, so checking
// changes nothing before it; the parachute rule reports "sans objet" and still leaves the status
// at 0.
TEST_F(CheckSim, TheDefaultSetAfterTheResults) {
    const TRun plain = Run({});
    const TRun passed = Run({"--check"});
    EXPECT_EQ(passed.status, 0) << passed.err;
    EXPECT_EQ(passed.out, plain.out +
                              "Contrôles (Règles générales) :\n"
                              "  Vitesse en sortie de rampe : 28,28 m/s (≥ 15 m/s) OK\n"
                              "  Poussée / poids au décollage : 7,989 (≥ 5) OK\n"
                              "  Angle de la rampe : 85° (≥ 60°) OK\n"
                              "  Vent : 0 m/s (≤ 9 m/s) OK\n"
                              "  Vitesse à l'impact sous parachute : (≤ 15 m/s) sans objet\n");
    // A rule that fails: exit status 3, the results written all the same.
    const TRun failed = Run({"--check", "--launch-angle", "55", "--ceiling", "200",
                             "--field-radius", "50"});
    // Status 3 means a rule failed; the refusals further down use 1 and 2, so a script can tell
    // the cases apart.
    EXPECT_EQ(failed.status, 3) << failed.err;
    EXPECT_NE(failed.out.find("  Angle de la rampe : 55° (≥ 60°) ÉCHEC\n"), std::string::npos)
        << failed.out;
    // The ceiling and field rules appear only because --ceiling and --field-radius are given. The
    // ceiling's measured altitude is not pinned, only its threshold and verdict, and the field
    // rule is the last line.
    EXPECT_NE(failed.out.find("  Altitude maximale (plafond) : "), std::string::npos);
    EXPECT_NE(failed.out.find("(≤ 200 m) ÉCHEC\n"), std::string::npos);
    EXPECT_TRUE(failed.out.ends_with("  Chute dans le terrain : hors du terrain ÉCHEC\n"))
        << failed.out;
}

// The JSON holds a "checks" member only with --check, and the plain run must not gain one.
TEST_F(CheckSim, ChecksInTheJsonAndOnlyWithCheck) {
    const TRun plain = Run({"--json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(TJson::parse(plain.out).contains("checks"));
    // A wind of 9,5 m/s exceeds the default limit of 9 m/s, so exactly one rule fails and the
    // status is 3.
    const TRun r = Run({"--json", "--check", "--wind", "9,5"});
    EXPECT_EQ(r.status, 3) << r.err;
    const TJson json = TJson::parse(r.out);
    // The rest of the line is the flight's as it was.
    TJson rest = json;
    rest.erase("checks");
    EXPECT_EQ(rest, TJson::parse(Run({"--json", "--wind", "9,5"}).out));
    const TJson& checks = json["checks"];
    EXPECT_EQ(checks["name"], "Règles générales");
    EXPECT_EQ(checks["failed"], 1);
    ASSERT_EQ(checks["rules"].size(), 5u);
    // Rules keep the order of the text, so index 3 is the wind, the fourth line. Its result is the
    // number 9.5 although it was given as "9,5".
    EXPECT_EQ(checks["rules"][3]["value"], "wind");
    EXPECT_EQ(checks["rules"][3]["result"], 9.5);
    EXPECT_EQ(checks["rules"][3]["verdict"], "failed");
}

// Three lines: a mass that passes, a launch angle of 50° below the 60° rule, and a mass that does
// not read.
TEST_F(CheckSim, EachBatchLineIsChecked) {
    const std::string lines = "{\"mass\": \"3\"}\n{\"launch-angle\": \"50\"}\n{\"mass\": \"x\"}\n";
    const TRun r = Run({"--batch", "--check"}, lines);
    // One line failing a rule is enough for status 3 over the whole batch.
    EXPECT_EQ(r.status, 3) << r.err;
    std::istringstream out(r.out);
    std::vector<TJson> answers;
    for (std::string line; std::getline(out, line);) answers.push_back(TJson::parse(line));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]["checks"]["failed"], 0);
    EXPECT_EQ(answers[1]["checks"]["failed"], 1);
    // Index 2 is the launch-angle rule, the third line of the default set.
    EXPECT_EQ(answers[1]["checks"]["rules"][2]["verdict"], "failed");
    // A refused line gets its own answer with an error and no checks, and the lines after it are
    // still answered.
    EXPECT_TRUE(answers[2].contains("error") && !answers[2].contains("checks"));
    // Every line passing (a line refused is not a rule failed): 0.
    EXPECT_EQ(Run({"--batch", "--check"}, "{\"mass\": \"3\"}\n{\"mass\": \"x\"}\n").status, 0);
    // Without --check, no line has checks.
    const TRun plain = Run({"--batch"}, lines);
    // Without --check even the 50° line leaves the status at 0.
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.find("\"checks\""), std::string::npos);
}

// A line's design brings its field's rule to that line; the command line's
// field, when given, is every line's.
TEST_F(CheckSim, ABatchLinesDesignBringsItsField) {
    // The two radii straddle the default landing distance of 308,3 m: 300 m fails and 310 m
    // passes.
    const std::string near = Write(
        "pres.volute", R"({"format": "volute-design", "version": 1, "field": {"radius": "300"}})");
    const std::string far = Write(
        "loin.volute", R"({"format": "volute-design", "version": 1, "field": {"radius": "310"}})");
    // This design's field names a CSV that does not exist, so only that line is refused, with an
    // error naming the file.
    const std::string area = Write("zone.volute", R"({"format": "volute-design", "version": 1,)"
                                                  R"( "field": {"file": "absente.csv"}})");
    // The third line is an empty object: default inputs and no design, so no field and only the
    // five default rules.
    const std::string lines = "{\"design\": \"" + near + "\"}\n{\"design\": \"" + far +
                              "\"}\n{}\n{\"design\": \"" + area + "\"}\n";
    const TRun r = Run({"--batch", "--check"}, lines);
    EXPECT_EQ(r.status, 3) << r.err;
    std::istringstream out(r.out);
    std::vector<TJson> answers;
    for (std::string line; std::getline(out, line);) answers.push_back(TJson::parse(line));
    ASSERT_EQ(answers.size(), 4u);
    // The default flight lands 308,3 m from the pad.
    ASSERT_EQ(answers[0]["checks"]["rules"].size(), 6u);
    EXPECT_EQ(answers[0]["checks"]["rules"][5]["value"], "field");
    EXPECT_EQ(answers[0]["checks"]["rules"][5]["verdict"], "failed");
    EXPECT_EQ(answers[1]["checks"]["rules"][5]["verdict"], "passed");
    EXPECT_EQ(answers[2]["checks"]["rules"].size(), 5u);
    ASSERT_TRUE(answers[3].contains("error")) << answers[3];
    EXPECT_NE(answers[3]["error"].get<std::string>().find("absente.csv"), std::string::npos)
        << answers[3];
    // The command line's field stands for every line.
    const TRun given = Run({"--batch", "--check", "--field-radius", "400"}, lines);
    EXPECT_EQ(given.status, 0) << given.err;
    std::istringstream givenOut(given.out);
    std::string first;
    std::getline(givenOut, first);
    EXPECT_EQ(TJson::parse(first)["checks"]["rules"][5]["verdict"], "passed");
}

// A club's rule file replaces the default set, and its name heads the checklist.
TEST_F(CheckSim, AClubsRulesAndARefusedFile) {
    const std::string rules = Write(
        "club.json",
        R"({"format": "volute-rules", "version": 1, "name": "Club",
            "rules": [{"value": "rail-exit-speed", "compare": ">=", "threshold": 110,
                       "unit": "km/h", "label": "Sortie de rampe"}]})");
    // --rules alone, without --check, is enough to judge the flight and set status 3.
    const TRun r = Run({"--rules", rules});
    EXPECT_EQ(r.status, 3) << r.err;
    // The value is shown in the rule's unit: the default 28,28 m/s × 3,6 = 101,8 km/h, below 110
    // km/h, so the rule fails.
    EXPECT_NE(r.out.find("Contrôles (Club) :\n  Sortie de rampe : 101,8 km/h (≥ 110 km/h) ÉCHEC\n"),
              std::string::npos)
        << r.out;
    // "kg" is not a unit for the wind, so the whole run is refused: status 1, nothing on standard
    // output, and a message naming the file, the rule by its 1-based number and label, and the
    // key.
    const std::string bad = Write("bad.json",
                                  R"({"format": "volute-rules", "version": 1, "name": "Club",
            "rules": [{"value": "wind", "compare": "<=", "threshold": 9, "unit": "kg",
                       "label": "Vent"}]})");
    const TRun refused = Run({"--check", "--rules", bad});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Règles « " + bad +
                               " » : règle 1 (« Vent »), clé « unit » : « kg » ne convient pas "
                               "(unités : m/s, km/h, ft/s, mph)\n");
    // A dispersion judges its flights too: the nominal flight passes.
    EXPECT_EQ(Run({"--check", "--dispersion", "10"}).status, 0);
    // Status 2 is for the command line itself: a ceiling that is not a number, or an option
    // combination refused before any flight.
    EXPECT_EQ(Run({"--ceiling", "haut"}).status, 2);
    EXPECT_EQ(Run({"--check", "--points", "-"}).status, 2);
}

// The design's field is the field rule's, unless the command line gives one.
TEST_F(CheckSim, TheDesignsFieldUnlessTheCommandLineGivesOne) {
    // The design sits in club/ and names near.csv alone, so the field file is found next to the
    // design rather than in the working folder. It holds a square of 120 m sides centred on the
    // pad.
    std::filesystem::create_directory(dir_ / "club");
    std::ofstream(dir_ / "club" / "near.csv") << "east,north\n-60,-60\n60,-60\n60,60\n-60,60\n";
    std::ofstream(dir_ / "club" / "d.volute")
        << R"({"format": "volute-design", "version": 1, "decimal-separator": ".", "wind": "3",)"
        << R"( "parachute1": "0.8", "field": {"file": "near.csv"}})";
    // With 3 m/s of wind under a parachute the landing falls outside that square.
    const TRun outside = Run({"--design", "club/d.volute", "--check"});
    EXPECT_EQ(outside.status, 3) << outside.err;
    EXPECT_TRUE(outside.out.ends_with("  Chute dans le terrain : hors du terrain ÉCHEC\n"))
        << outside.out;
    // --field-radius replaces the design's polygon: a 5000 m circle contains the landing.
    const TRun wide = Run({"--design", "club/d.volute", "--check", "--field-radius", "5000"});
    EXPECT_TRUE(wide.out.ends_with("  Chute dans le terrain : dans le terrain OK\n")) << wide.out;
    // Without a field, no field rule.
    EXPECT_EQ(Run({"--check"}).out.find("terrain"), std::string::npos);
}

// A club's script: the status says whether the design passed.
TEST_F(CheckSim, AScriptReadsTheExitStatus) {
    // A real shell runs this, as a club's script would. timeout bounds a hung run, $? is the
    // simulator's own status, and 85° (the default) should pass while 55° fails. VOLUTE_SIM is
    // joined as a string literal.
    const std::string script =
        "cd '" + dir_.string() + "' && export XDG_DATA_HOME=data; for a in 85 55; do "
        "timeout 60 '" VOLUTE_SIM "' --check --launch-angle $a > /dev/null; echo $a:$?; done";
    FILE* pipe = ::popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // pclose reports the shell's status, which is the last echo's, so 0 here says the loop ran.
    // The simulator's statuses are read only from the echoed text.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, "85:0\n55:3\n");
}

}  // namespace

namespace {

// A design keeps the rules its window checks flights by: --check takes
// them, --rules and --ceiling given on the command line replace each part.
TEST_F(CheckSim, ADesignsRulesAreThoseOfCheck) {
    // Two rule files. The design points to club.json by a path relative to itself and adds a
    // ceiling written with its own comma separator.
    Write("club.json",
          R"({"format": "volute-rules", "version": 1, "name": "Club", "rules": [)"
          R"({"value": "rail-exit-speed", "compare": ">=", "threshold": 110, "unit": "km/h", "label": "Sortie"}]})");
    Write("autre.json",
          R"({"format": "volute-rules", "version": 1, "name": "Autre", "rules": [)"
          R"({"value": "wind", "compare": "<=", "threshold": 5, "unit": "m/s", "label": "Vent"}]})");
    const std::string design = Write(
        "f.volute", R"({"format": "volute-design", "version": 1, "decimal-separator": ",",)"
                    R"( "rules": {"file": "club.json", "ceiling": "999,5"}})");
    // With --check the design supplies both parts: the club's rule fails (101,8 km/h < 110), and
    // the 1061 m apogee exceeds 999,5 m.
    const TRun run = Run({"--design", design, "--check"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_TRUE(run.out.ends_with("Contrôles (Club) :\n"
                                  "  Sortie : 101,8 km/h (≥ 110 km/h) ÉCHEC\n"
                                  "  Altitude maximale (plafond) : 1061 m (≤ 999,5 m) ÉCHEC\n"))
        << run.out;
    // --rules and --ceiling each replace their part of the design's rules, and giving them turns
    // checking on without --check; the wind rule and the 2000 m ceiling both pass, so status 0.
    const TRun other = Run({"--design", design, "--rules", (dir_ / "autre.json").string(),
                            "--ceiling", "2000"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_TRUE(other.out.ends_with("Contrôles (Autre) :\n"
                                    "  Vent : 0 m/s (≤ 5 m/s) OK\n"
                                    "  Altitude maximale (plafond) : 1061 m (≤ 2000 m) OK\n"))
        << other.out;
    // Without --check the design's rules judge nothing.
    EXPECT_EQ(Run({"--design", design}).out, Run({}).out);
    // A ceiling that is not a number is refused naming the design.
    const std::string broken = Write(
        "g.volute", R"({"format": "volute-design", "version": 1, "rules": {"ceiling": "haut"}})");
    // An unreadable ceiling in the design is a refusal (status 1) whose message names the design
    // file and its "rules" key.
    const TRun refused = Run({"--design", broken, "--check"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "'" + broken +
                               "' : \"rules\" : le plafond « haut » n'est pas une altitude en "
                               "mètres strictement positive.\n");
}

}  // namespace
