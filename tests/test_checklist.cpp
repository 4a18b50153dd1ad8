// The safety checklist: the lift-off thrust-to-weight ratio the engine
// reports, the default rule set at each of its thresholds, units, the text
// and JSON of a checklist, and rule files that do not read.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/flight.h"
#include "motors/eng.h"
#include "motors/motorset.h"
#include "results/checklist.h"
#include "results/resulttable.h"
#include "temp_folder.h"

namespace {

// 0 N at ignition, 100 N from 0.5 s to 1.5 s, 0 N at 2 s: 150 N·s over 2 s,
// an average of 75 N.
TMotorSet RampSet() {
    TEngRead read = ParseEng("Ramp 29 124 P 0.1 0.2 Test\n0 0\n0.5 100\n1.5 100\n2 0\n", "club.eng");
    // EXPECT rather than ASSERT: a parse problem is reported, but the set is still built from
    // whatever motors were read.
    EXPECT_TRUE(read.problems.empty());
    TMotorSet set;
    // The parsed motors are moved into the set; tests below point TFlightInputs::motors at the
    // returned set, so it must outlive each RunFlight call.
    set.Add(std::move(read.motors));
    return set;
}

TEST(ThrustToWeight, IsTheAverageThrustOverTheWholeRocketsWeightAtLiftOff) {
    const TMotorSet set = RampSet();
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so the expectations must divide by
    // this same g to match the engine's ratio.
    const double g = 9.81f;
    TFlightInputs in;
    in.motors = &set;
    in.motor1 = "Ramp";
    in.mass = 1.5;
    in.launchAngle = 80;
    // The average thrust over the whole burn against the lift-off weight: 75 / (1.5 × 9.81) ≈
    // 5.10.
    EXPECT_DOUBLE_EQ(RunFlight(in).thrustToWeight, 75.0 / (1.5 * g));
    // Stage 2 is lifted too; the thrust factor scales the thrust.
    in.twoStage = true;
    in.mass2 = 0.5;
    // With two stages both masses are lifted: 75 / (2.0 × 9.81) ≈ 3.82.
    EXPECT_DOUBLE_EQ(RunFlight(in).thrustToWeight, 75.0 / (2.0 * g));
    in.thrustScale = 2.0;
    // Doubling the thrust doubles the average: 150 / 19.62 ≈ 7.65.
    EXPECT_DOUBLE_EQ(RunFlight(in).thrustToWeight, 150.0 / (2.0 * g));
    // A catalogue motor: the same figure as the motor list's.
    TFlightInputs chamois;
    // Default inputs fly the built-in Chamois, so the engine's ratio must equal the motor
    // summary's average thrust over the default mass.
    EXPECT_DOUBLE_EQ(RunFlight(chamois).thrustToWeight,
                     SummariseMotor(*FindMotor("Chamois")).averageThrust / (chamois.mass * g));
    // A flight with a parachute keeps it past its ballistic twin.
    chamois.parachute1 = 0.5;
    // Opening a parachute must leave the lift-off ratio unchanged.
    EXPECT_DOUBLE_EQ(RunFlight(chamois).thrustToWeight,
                     SummariseMotor(*FindMotor("Chamois")).averageThrust / (chamois.mass * g));
}

// The ratio row is kept off the results panel and every other view, and appears only when the
// checklist flag is set.
TEST(ThrustToWeight, IsInNoListButTheChecklists) {
    const auto row = std::find_if(kResults.begin(), kResults.end(),
                                  [](const TResultRow& r) { return r.name == "thrust-to-weight"; });
    ASSERT_NE(row, kResults.end());
    EXPECT_FALSE(row->panel);
    // Every view flag but check is set; fields not named keep their defaults.
    const TResultsShown everything{.twoStage = true, .landing = true, .ballistic = true,
                                   .space = true, .map = true};
    EXPECT_FALSE(Shows(*row, everything));
    TResultsShown check = everything;
    check.check = true;
    EXPECT_TRUE(Shows(*row, check));
    // The other results are shown as they were.
    for (const TResultRow& other : kResults)
        if (&other != &*row) {
            EXPECT_EQ(Shows(other, everything), Shows(other, check)) << other.name;
        }
}

// A flight that passes every default rule: each case changes one value.
struct TFlightCase {
    // Also the generated test's name, through the name lambda at the end of the instantiation.
    const char* name;
    // Applied after Passing, so it changes only what the case is about.
    std::function<void(TFlightInputs&, TFlightResults&)> set;
    // The one rule whose verdict and value are checked; every other rule must merely not fail.
    TCheckValue rule;
    TCheckVerdict verdict;
    double value;  // in the rule's unit; NaN: not checked
};

// Each value clears its default threshold: 20 ≥ 15 m/s, ratio 8 ≥ 5, 80° ≥ 60°, wind 2 ≤ 9 m/s,
// apogee 250 ≤ 300 m. The landing rule is not applicable, because no parachute is set.
void Passing(TFlightInputs& in, TFlightResults& r) {
    in.launchAngle = 80;
    in.wind = 2;
    r.railExitSpeed = 20;
    r.thrustToWeight = 8;
    r.maxAltitude1 = 250;
    r.landingSpeed1 = 6;
}

// Serves both as the "value not checked" marker in TFlightCase and as a ratio in the ratioNaN
// case.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fixture with no state of its own; each parameter is one TFlightCase.
class DefaultRulesAt : public testing::TestWithParam<TFlightCase> {};

// Starts from the passing flight, applies the case's change, and runs the default rules with a 300
// m ceiling.
TEST_P(DefaultRulesAt, TheirThresholds) {
    const TFlightCase& c = GetParam();
    TFlightInputs in;
    TFlightResults r;
    Passing(in, r);
    c.set(in, r);
    // The 300 m ceiling adds an apogee rule; it is what the ceilingAt300 and stageTwoAboveCeiling
    // cases test.
    const TRuleSet set = DefaultRules(300.0, false);
    const std::vector<TCheckResult> checks = RunChecks(set, in, r);
    // RunChecks returns one result per rule, in rule order, so index i pairs a result with
    // set.rules[i].
    ASSERT_EQ(checks.size(), set.rules.size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const TCheckRule& rule = set.rules[i];
        if (rule.value != c.rule) {
            // The other rules may pass or be not applicable, but none may fail.
            EXPECT_NE(checks[i].verdict, cvFailed) << CheckValueName(rule.value);
            continue;
        }
        EXPECT_EQ(checks[i].verdict, c.verdict);
        if (!std::isnan(c.value)) {
            // Exact equality: the rule units here are the flight's own, so the value is reported
            // unconverted.
            EXPECT_EQ(checks[i].value, c.value);
        }
    }
    // The other rules never fail, so the whole checklist fails exactly when the targeted rule
    // does.
    EXPECT_EQ(AnyFailed(checks), c.verdict == cvFailed);
}

// The bounds are inclusive and exact. 15 passes, while the next double below 15 fails. A NaN ratio
// fails. Wind counts its magnitude, so −9 reports 9, and wind 6 with crosswind 8 reports 10, which
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultRulesAt,
    testing::Values(
        TFlightCase{"railExitAt15", [](auto&, auto& r) { r.railExitSpeed = 15; }, cvRailExitSpeed,
                    cvPassed, 15},
        TFlightCase{"railExitBelow",
                    [](auto&, auto& r) { r.railExitSpeed = std::nextafter(15.0, 0.0); },
                    cvRailExitSpeed, cvFailed, kNaN},
        TFlightCase{"ratioAt5", [](auto&, auto& r) { r.thrustToWeight = 5; }, cvThrustToWeight,
                    cvPassed, 5},
        TFlightCase{"ratioBelow", [](auto&, auto& r) { r.thrustToWeight = 4.99; },
                    cvThrustToWeight, cvFailed, 4.99},
        TFlightCase{"ratioNaN", [](auto&, auto& r) { r.thrustToWeight = kNaN; }, cvThrustToWeight,
                    cvFailed, kNaN},
        TFlightCase{"angleAt60", [](auto& in, auto&) { in.launchAngle = 60; }, cvLaunchAngle,
                    cvPassed, 60},
        TFlightCase{"angleBelow", [](auto& in, auto&) { in.launchAngle = 59.9; }, cvLaunchAngle,
                    cvFailed, 59.9},
        TFlightCase{"windAt9", [](auto& in, auto&) { in.wind = -9; }, cvWind, cvPassed, 9},
        TFlightCase{"crossWindAt9",
                    [](auto& in, auto&) {
                        // Crosswind alone is judged when the head wind is zero.
                        in.wind = 0;
                        in.crosswind = 9;
                    },
                    cvWind, cvPassed, 9},
        TFlightCase{"windAndCrossWind",
                    [](auto& in, auto&) {
                        // Combined as a vector: √(6² + 8²) = 10 > 9.
                        in.wind = 6;
                        in.crosswind = 8;
                    },
                    cvWind, cvFailed, 10},
        TFlightCase{"profileLargestAt9",
                    [](auto& in, auto&) {
                        in.wind = 0;
                        // The largest speed in the profile, 6, scaled by 1.5, gives 9, which sits
                        // exactly at the limit.
                        in.windProfile = {{0, 2, 0}, {100, 6, 90}, {200, 4, 180}};
                        in.windScale = 1.5;
                    },
                    cvWind, cvPassed, 9},
        TFlightCase{"profileAbove",
                    [](auto& in, auto&) {
                        in.wind = 0;
                        // Without a scale, the 9.5 entry is reported as is and fails.
                        in.windProfile = {{0, 2, 0}, {300, 9.5, 90}};
                    },
                    cvWind, cvFailed, 9.5},
        TFlightCase{"noParachute", [](auto&, auto& r) { r.landingSpeed1 = 40; }, cvLandingSpeed,
                    cvNotApplicable, kNaN},
        TFlightCase{"parachuteAt15",
                    [](auto& in, auto& r) {
                        // With a parachute on stage 1, its landing speed is judged: 15 passes at
                        // the bound.
                        in.parachute1 = 0.5;
                        r.landingSpeed1 = 15;
                    },
                    cvLandingSpeed, cvPassed, 15},
        TFlightCase{"parachuteAbove",
                    [](auto& in, auto& r) {
                        in.parachute1 = 0.5;
                        // Just over the 15 m/s bound fails.
                        r.landingSpeed1 = 15.01;
                    },
                    cvLandingSpeed, cvFailed, 15.01},
        // Only a stage with a parachute counts; stage 2 only in two-stage mode.
        TFlightCase{"stageTwoParachute",
                    [](auto& in, auto& r) {
                        in.parachute2 = 0.3;
                        r.twoStage = true;
                        // Stage 1 has no parachute, so its 40 m/s is ignored; stage 2's 16 m/s
                        // fails.
                        r.landingSpeed1 = 40;
                        r.landingSpeed2 = 16;
                    },
                    cvLandingSpeed, cvFailed, 16},
        TFlightCase{"stageTwoParachuteSingleStage",
                    [](auto& in, auto& r) {
                        in.parachute2 = 0.3;
                        // r.twoStage is left false, so stage 2's parachute is ignored and the rule
                        // has nothing to judge.
                        r.landingSpeed2 = 16;
                    },
                    cvLandingSpeed, cvNotApplicable, kNaN},
        TFlightCase{"ceilingAt300", [](auto&, auto& r) { r.maxAltitude1 = 300; }, cvApogee,
                    cvPassed, 300},
        TFlightCase{"stageTwoAboveCeiling",
                    [](auto&, auto& r) {
                        r.twoStage = true;
                        // Stage 1 keeps 250 m from Passing; the higher apogee, stage 2's 300.5 m,
                        // is the one reported.
                        r.maxAltitude2 = 300.5;
                    },
                    cvApogee, cvFailed, 300.5}),
    [](const testing::TestParamInfo<TFlightCase>& info) { return info.param.name; });

// Thresholds are written in the rule's unit, and the flight's SI values are converted before the
// comparison.
TEST(Checklist, ComparesInTheRulesUnit) {
    const TRuleSet set = ReadRuleSetText(
        R"({"format": "volute-rules", "version": 1, "name": "Club",
            "rules": [{"value": "rail-exit-speed", "compare": ">=", "threshold": 54,
                       "unit": "km/h", "label": "Sortie"},
                      {"value": "apogee", "compare": "<=", "threshold": 1000,
                       "unit": "ft", "label": "Plafond"},
                      {"value": "landing-distance", "compare": "<=", "threshold": 0.1,
                       "unit": "km", "label": "Distance"}]})",
        "club.json");
    TFlightInputs in;
    TFlightResults r;
    // 15 m/s × 3.6 = 54 km/h, which equals the threshold and passes, as ">=" includes it.
    r.railExitSpeed = 15;      // 54 km/h
    // 304.8 m / 0.3048 = 1000 ft, again exactly at the bound.
    r.maxAltitude1 = 304.8;    // 1000 ft
    r.landingDistance1 = 100;  // 0.1 km
    std::vector<TCheckResult> checks = RunChecks(set, in, r);
    ASSERT_EQ(checks.size(), 3u);
    for (const TCheckResult& c : checks) EXPECT_EQ(c.verdict, cvPassed);
    // The reported value is in the rule's unit and converts exactly back to the threshold.
    EXPECT_EQ(checks[0].value, 54.0);
    EXPECT_EQ(checks[1].value, 1000.0);
    r.twoStage = true;
    // Stage 2 lands 100.5 m away, which is 0.1005 km > 0.1, so the distance rule judges the
    // farther of the two stages.
    r.landingDistance2 = 100.5;
    checks = RunChecks(set, in, r);
    EXPECT_EQ(checks[2].verdict, cvFailed);
}

// The field: a circle of 100 m; a landing 100 m away is inside.
TEST(Checklist, TheFieldRuleJudgesEveryStagesLanding) {
    // No ceiling means no apogee rule; true appends the field rule as the last rule.
    TRuleSet set = DefaultRules(std::nullopt, true);
    ASSERT_EQ(set.rules.back().value, cvField);
    TLandingField field;
    field.radius = 100;
    TFlightInputs in;
    TFlightResults r;
    Passing(in, r);
    // √(60² + 80²) = 100, exactly the radius, which counts as inside.
    r.landingX1 = 60;
    r.landingY1 = 80;
    EXPECT_EQ(RunChecks(set, in, r, &field).back().verdict, cvPassed);
    // Without a field to judge against, the rule is not applicable.
    EXPECT_EQ(RunChecks(set, in, r, nullptr).back().verdict, cvNotApplicable);
    r.twoStage = true;
    r.landingX2 = 60;
    // √(60² + 80.1²) ≈ 100.08 > 100: one stage outside fails the rule, even with stage 1 inside.
    r.landingY2 = 80.1;
    EXPECT_EQ(RunChecks(set, in, r, &field).back().verdict, cvFailed);
}

TEST(Checklist, TextAndJson) {
    TFlightInputs in;
    TFlightResults r;
    Passing(in, r);
    r.railExitSpeed = 12.5;
    // With no ceiling and no field, the default set has five rules, as the JSON check below
    // confirms.
    const TRuleSet set = DefaultRules();
    const std::vector<TCheckResult> checks = RunChecks(set, in, r);
    // The last argument is the decimal separator, hence "12,5". A not-applicable rule prints its
    // bound without a value.
    EXPECT_EQ(ChecksText(set, checks, ","),
              "Contrôles (Règles générales) :\n"
              "  Vitesse en sortie de rampe : 12,5 m/s (≥ 15 m/s) ÉCHEC\n"
              "  Poussée / poids au décollage : 8 (≥ 5) OK\n"
              "  Angle de la rampe : 80° (≥ 60°) OK\n"
              "  Vent : 2 m/s (≤ 9 m/s) OK\n"
              "  Vitesse à l'impact sous parachute : (≤ 15 m/s) sans objet\n");
    // ordered_json keeps the keys in the order they were written.
    const nlohmann::ordered_json json = ChecksJson(set, checks);
    EXPECT_EQ(json["name"], "Règles générales");
    // The count of failed rules: only the rail-exit rule, at 12.5 < 15.
    EXPECT_EQ(json["failed"], 1);
    ASSERT_EQ(json["rules"].size(), 5u);
    EXPECT_EQ(json["rules"][0]["value"], "rail-exit-speed");
    EXPECT_EQ(json["rules"][0]["result"], 12.5);
    EXPECT_EQ(json["rules"][0]["threshold"], 15.0);
    EXPECT_EQ(json["rules"][0]["compare"], ">=");
    EXPECT_EQ(json["rules"][0]["verdict"], "failed");
    // A not-applicable rule has no result, which is written as JSON null.
    EXPECT_TRUE(json["rules"][4]["result"].is_null());
    EXPECT_EQ(json["rules"][4]["verdict"], "not-applicable");
}

// The file under docs/ that clubs copy is the set the program ships.
TEST(Checklist, TheShippedFileIsTheDefaultSet) {
    // VOLUTE_DOCS is a path macro; every field of every rule must match the code's defaults,
    // thresholds compared exactly.
    const TRuleSet file = ReadRuleSetFile(VOLUTE_DOCS "/regles-generales.json");
    const TRuleSet code = DefaultRules();
    EXPECT_EQ(file.name, code.name);
    ASSERT_EQ(file.rules.size(), code.rules.size());
    for (std::size_t i = 0; i < file.rules.size(); ++i) {
        EXPECT_EQ(file.rules[i].value, code.rules[i].value) << i;
        EXPECT_EQ(file.rules[i].compare, code.rules[i].compare) << i;
        EXPECT_EQ(file.rules[i].threshold, code.rules[i].threshold) << i;
        EXPECT_EQ(file.rules[i].unit, code.rules[i].unit) << i;
        EXPECT_EQ(file.rules[i].label, code.rules[i].label) << i;
        EXPECT_EQ(file.rules[i].source, code.rules[i].source) << i;
    }
}

struct TRefusedCase {
    const char* name;
    std::string text;
    const char* message;  // the whole message, after "Règles « r.json » : "
};

// A valid wind rule comes first, so the case's rule is always rule 2 in the expected messages.
std::string OneRule(const std::string& rule) {
    return R"({"format": "volute-rules", "version": 1, "name": "Club", "rules": [)"
           R"({"value": "wind", "compare": "<=", "threshold": 9, "unit": "m/s", "label": "Vent"}, )" +
           rule + "]}";
}

class RulesRefused : public testing::TestWithParam<TRefusedCase> {};

// A read that returns records a failure; the thrown message must be the file prefix followed by
// the whole expected text.
TEST_P(RulesRefused, NamingTheFileTheRuleAndTheKey) {
    try {
        ReadRuleSetText(GetParam().text, "r.json");
        ADD_FAILURE() << "read";
    } catch (const ERulesRefused& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Règles « r.json » : ") + GetParam().message);
    }
}

// Some cases show the check order. A missing name is reported before an empty rule list. A number
// too large for a double is refused while reading the JSON, so its message names no rule. Nesting
// is refused past 32 levels, at the 33rd byte. A rule whose label is missing or refused is named
// by number only.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesRefused,
    testing::Values(
        TRefusedCase{"notJson", "{\"format\": ", "le fichier est tronqué (le JSON s'arrête avant sa fin)"},
        TRefusedCase{"array", "[]", "un objet JSON est attendu"},
        TRefusedCase{"deep", std::string(40, '[') + std::string(40, ']'),
                     "JSON trop imbriqué (plus de 32 niveaux, à l'octet 33)"},
        TRefusedCase{"format", R"({"format": "volute-design", "version": 1})",
                     "clé « format » : \"volute-rules\" est attendu"},
        TRefusedCase{"version", R"({"format": "volute-rules", "version": 2})",
                     "clé « version » : la version 1 est attendue"},
        TRefusedCase{"unknownTopKey", R"({"format": "volute-rules", "regles": []})",
                     "clé « regles » inconnue"},
        TRefusedCase{"noRules", R"({"format": "volute-rules", "version": 1, "name": "Club"})",
                     "clé « rules » : une liste de règles est attendue"},
        TRefusedCase{"emptyRules",
                     R"({"format": "volute-rules", "version": 1, "name": "Club", "rules": []})",
                     "clé « rules » : la liste est vide"},
        TRefusedCase{"noName", R"({"format": "volute-rules", "version": 1, "rules": []})",
                     "clé « name » : elle manque"},
        TRefusedCase{"ruleNotObject", OneRule("3"), "règle 2 : un objet est attendu"},
        TRefusedCase{"unknownValue",
                     OneRule(R"({"value": "speed", "compare": ">=", "threshold": 1, "unit": "m/s", "label": "V"})"),
                     "règle 2 (« V »), clé « value » : « speed » inconnue (valeurs : rail-exit-speed, "
                     "thrust-to-weight, launch-angle, wind, landing-speed, apogee, landing-distance, "
                     "field)"},
        TRefusedCase{"compare",
                     OneRule(R"({"value": "wind", "compare": "<", "threshold": 1, "unit": "m/s", "label": "V"})"),
                     "règle 2 (« V »), clé « compare » : \">=\" ou \"<=\" est attendu"},
        TRefusedCase{"thresholdText",
                     OneRule(R"({"value": "wind", "compare": "<=", "threshold": "9", "unit": "m/s", "label": "V"})"),
                     "règle 2 (« V »), clé « threshold » : un nombre fini est attendu"},
        TRefusedCase{"thresholdHuge",
                     OneRule(R"({"value": "wind", "compare": "<=", "threshold": 1e999, "unit": "m/s", "label": "V"})"),
                     "JSON illisible : un nombre dépasse les limites d'un double"},
        TRefusedCase{"noThreshold",
                     OneRule(R"({"value": "wind", "compare": "<=", "unit": "m/s", "label": "V"})"),
                     "règle 2 (« V »), clé « threshold » : elle manque"},
        TRefusedCase{"unitOfAnother",
                     OneRule(R"({"value": "wind", "compare": "<=", "threshold": 9, "unit": "m", "label": "V"})"),
                     "règle 2 (« V »), clé « unit » : « m » ne convient pas (unités : m/s, km/h, ft/s, mph)"},
        TRefusedCase{"ratioUnit",
                     OneRule(R"({"value": "thrust-to-weight", "compare": ">=", "threshold": 5, "unit": "N", "label": "P"})"),
                     "règle 2 (« P »), clé « unit » : un rapport n'a pas d'unité (\"-\" ou rien)"},
        TRefusedCase{"noLabel",
                     OneRule(R"({"value": "wind", "compare": "<=", "threshold": 9, "unit": "m/s"})"),
                     "règle 2, clé « label » : elle manque"},
        TRefusedCase{"controlInLabel",
                     OneRule(R"({"value": "wind", "compare": "<=", "threshold": 9, "unit": "m/s", "label": "a\u001b[2Jb"})"),
                     "règle 2, clé « label » : le texte contient un caractère de contrôle"},
        TRefusedCase{"unknownKey",
                     OneRule(R"({"value": "wind", "compare": "<=", "threshold": 9, "unit": "m/s", "label": "V", "seuil": 3})"),
                     "règle 2 (« V »), clé « seuil » : clé inconnue"},
        TRefusedCase{"fieldThreshold",
                     OneRule(R"({"value": "field", "threshold": 9, "label": "T"})"),
                     "règle 2 (« T »), clé « threshold » : une règle « field » n'a ni comparaison, "
                     "ni seuil, ni unité"}),
    [](const testing::TestParamInfo<TRefusedCase>& info) { return info.param.name; });

// Sixty-five rules exceed the 64-rule cap.
TEST(RulesFile, TooManyRulesTooLongAndNotAFile) {
    std::string many = R"({"format": "volute-rules", "version": 1, "name": "Club", "rules": [)";
    for (int i = 0; i < 65; ++i)
        many += std::string(i ? "," : "") +
                R"({"value": "wind", "compare": "<=", "threshold": 9, "unit": "m/s", "label": "V"})";
    many += "]}";
    // The inner catch checks the message, then rethrows so that EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        {
            try {
                ReadRuleSetText(many, "r.json");
            } catch (const ERulesRefused& e) {
                EXPECT_STREQ(e.what(), "Règles « r.json » : clé « rules » : au plus 64 règles");
                throw;
            }
        },
        ERulesRefused);
    TTempFolder folder;
    const std::string big = (folder.Path() / "big.json").string();
    // One byte over the size cap, all spaces: the file is refused for its size alone.
    std::ofstream(big) << std::string(kRulesMaxFileBytes + 1, ' ');
    EXPECT_THROW(ReadRuleSetFile(big), ERulesRefused);
    // A folder passed as a rules file is refused too.
    EXPECT_THROW(ReadRuleSetFile(folder.Path().string()), ERulesRefused);
    try {
        ReadRuleSetFile((folder.Path() / "none.json").string());
    } catch (const ERulesRefused& e) {
        // A missing file's message starts with the "cannot read" text and names the file.
        EXPECT_NE(std::string(e.what()).find("Impossible de lire les règles « "), std::string::npos)
            << e.what();
    }
}

}  // namespace
