// The safety checklist over a dispersion: the flights failing each rule
// counted as each flight judged alone would be, the shares and their
// Clopper-Pearson intervals, the stopping rule on them, and volute-sim's
// --check with --dispersion, its shards and their merge.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/vary.h"
#include "dispersion/stats.h"
#include "dispersion/study.h"
#include "dispersion/summary.h"
#include "results/checklist.h"
#include "run_sim.h"
#include "tests/temp_folder.h"

namespace {

using TJson = nlohmann::ordered_json;

// A field of 400 m around the pad, a ceiling near the nominal apogee, and
// draws that cross the thresholds: every rule fails for some flights and
// passes for others, but the landing speed under a parachute, which
// applies to none.
TStudySetup CheckedStudy(std::uint64_t asked) {
    TStudySetup s;
    s.variations = {ParseVariation("launch-angle=50..90", ","), ParseVariation("wind=0..14", ","),
                    ParseVariation("mass=5%", ","), ParseVariation("thrust=0.3..1.2", ",")};
    // A fixed seed makes the draws repeatable, so the replay below can redraw each variant from
    // the same seed and index.
    s.seed = 11;
    s.asked = asked;
    s.field.radius = 400;
    // The rules are derived from the nominal flight's maximum altitude, so that ceiling sits at
    // the nominal apogee. This is why the nominal flight later meets it exactly.
    s.rules = DefaultRules(RunFlight(s.nominal).maxAltitude1, true);
    return s;
}

// Runs the study on two threads, then replays every variant on its own in index order. Every
// per-rule count must match what the study gathered.
TEST(DispersionChecks, CountsAreThoseOfEachFlightJudgedAlone) {
    // A study of 300 variants. The constant 7 below is the number of rules DefaultRules gives in
    // this setup; every later loop runs over that many verdicts.
    const TStudySetup setup = CheckedStudy(300);
    TDispersionStudy study(setup);
    TStudyRun run;
    run.threads = 2;
    study.Run(run);
    const TDispersionSummary summary = study.SummaryCopy();
    ASSERT_NE(summary.Checks(), nullptr);
    const TDispersionChecks& checks = *summary.Checks();
    const std::size_t rules = setup.rules->rules.size();
    ASSERT_EQ(rules, 7u);

    // Each variant drawn, flown and judged on its own, one after the other.
    std::vector<std::uint64_t> failed(rules), notApplicable(rules);
    // Counts only the variants that were both drawn and flown. This must equal summary.Flown(),
    // which rules out counting skipped variants in either place.
    std::uint64_t flown = 0;
    for (std::uint64_t i = 0; i < setup.asked; ++i) {
        TFlightInputs inputs = setup.nominal;
        std::vector<double> drawn(setup.variations.size());
        // The variant is drawn from the seed and its index i alone. That is what lets this
        // sequential loop be compared with a two-thread run. A variant for which DrawVariant
        // returns true is skipped without being flown or judged.
        if (DrawVariant(setup.nominal, setup.variations, setup.seed, i, inputs, drawn)) continue;
        TFlightResults results;
        // A flight whose simulation throws is left out of every count, not counted as failed.
        try {
            results = RunFlight(inputs);
        } catch (const std::exception&) {
            continue;
        }
        ++flown;
        const auto verdicts = RunChecks(*setup.rules, inputs, results, &setup.field);
        for (std::size_t r = 0; r < rules; ++r) {
            // The comparison gives a bool, which adds 0 or 1 to the count.
            failed[r] += verdicts[r].verdict == cvFailed;
            notApplicable[r] += verdicts[r].verdict == cvNotApplicable;
        }
    }
    ASSERT_EQ(summary.Flown(), flown);
    for (std::size_t r = 0; r < rules; ++r) {
        const std::string label = setup.rules->rules[r].label;
        EXPECT_EQ(checks.Failed(r), failed[r]) << label;
        EXPECT_EQ(checks.NotApplicable(r), notApplicable[r]) << label;
        // The study's draws do cross the thresholds they aim at.
        if (setup.rules->rules[r].value == cvLandingSpeed) {
            EXPECT_EQ(notApplicable[r], flown) << label;
        } else {
            EXPECT_GT(failed[r], 0u) << label;
            EXPECT_LT(failed[r], flown) << label;
        }
    }
    // The nominal flight is judged on the nominal inputs: it meets the
    // ceiling exactly, and passes.
    const auto nominal = study.NominalChecks();
    const auto alone = RunChecks(*setup.rules, setup.nominal, RunFlight(setup.nominal), &setup.field);
    ASSERT_EQ(nominal.size(), rules);
    // The study's nominal verdicts must equal those of the nominal inputs judged alone, rule by
    // rule.
    for (std::size_t r = 0; r < rules; ++r) EXPECT_EQ(nominal[r].verdict, alone[r].verdict) << r;
    EXPECT_EQ(nominal[5].verdict, cvPassed);
}

// For a rule no variant passes, k = n: the interval is [0.025^(1/n) ; 1];
// for one every variant passes, k = 0: [0 ; 1 - 0.025^(1/n)].
TEST(DispersionChecks, SharesAndIntervalsOfACaseWorkedOutByHand) {
    // Twenty variants judged by three rules chosen so the outcomes are known. An apogee of at most
    // 1 m fails every flight, at least 1 m passes every flight, and the parachute landing speed
    // applies to none.
    TStudySetup setup;
    setup.variations = {ParseVariation("mass=2%", ",")};
    setup.asked = 20;
    setup.rules = TRuleSet{"Essai",
                           {{cvApogee, ccAtMost, 1.0, "m", "Plafond impossible", ""},
                            {cvApogee, ccAtLeast, 1.0, "m", "Plancher", ""},
                            {cvLandingSpeed, ccAtMost, 15.0, "m/s", "Sous parachute", ""}}};
    TDispersionStudy study(setup);
    study.Run({});
    ASSERT_EQ(study.SummaryCopy().Flown(), 20u);
    // With n = 20, edge = 0.025^(1/20) ≈ 0.8316. So the all-failed rule's interval is about
    // [0.8316 ; 1], and the never-failed rule's is about [0 ; 0.1684].
    const double edge = std::pow(0.025, 1.0 / 20);

    const TJson json = TJson::parse(study.JsonText());
    const TJson& checks = json.at("checks");
    EXPECT_EQ(checks.at("name"), "Essai");
    const TJson& r = checks.at("rules");
    ASSERT_EQ(r.size(), 3u);
    // "nominal" holds the nominal flight's verdict as text: failed, passed or not-applicable.
    EXPECT_EQ(r[0].at("nominal"), "failed");
    EXPECT_EQ(r[0].at("failed"), 20);
    EXPECT_EQ(r[0].at("notApplicable"), 0);
    EXPECT_EQ(r[0].at("share"), 1.0);
    EXPECT_NEAR(r[0].at("low").get<double>(), edge, 1e-15);
    EXPECT_EQ(r[0].at("high"), 1.0);
    EXPECT_EQ(r[1].at("nominal"), "passed");
    EXPECT_EQ(r[1].at("failed"), 0);
    EXPECT_EQ(r[1].at("share"), 0.0);
    EXPECT_EQ(r[1].at("low"), 0.0);
    EXPECT_NEAR(r[1].at("high").get<double>(), 1 - edge, 1e-15);
    EXPECT_EQ(r[1].at("compare"), ">=");
    EXPECT_EQ(r[1].at("threshold"), 1.0);
    EXPECT_EQ(r[1].at("unit"), "m");
    EXPECT_EQ(r[2].at("nominal"), "not-applicable");
    EXPECT_EQ(r[2].at("failed"), 0);
    EXPECT_EQ(r[2].at("notApplicable"), 20);
    // True because the nominal flight fails the impossible ceiling of rule 0.
    EXPECT_TRUE(AnyFailed(study.NominalChecks()));

    // The report is asked for with "," as decimal separator. The percents are printed with %.6g
    // and their point swapped for a comma: edge ≈ 0.8316 shows as about 83,16 %.
    char low[40], high[40];
    std::snprintf(low, sizeof low, "%.6g", 100 * edge);
    std::snprintf(high, sizeof high, "%.6g", 100 * (1 - edge));
    std::string lowText = low, highText = high;
    lowText.replace(lowText.find('.'), 1, ",");
    highText.replace(highText.find('.'), 1, ",");
    const std::string text = study.HumanText(",");
    const std::string expected =
        "\nContrôles (Essai) : part des vols en échec, intervalle de confiance à 95 % de "
        "Clopper-Pearson\n"
        "  Plafond impossible (≤ 1 m) : nominal ÉCHEC ; échec dans 100 % des vols [" +
        lowText + " % ; 100 %] (20 sur 20)\n" +
        "  Plancher (≥ 1 m) : nominal OK ; échec dans 0 % des vols [0 % ; " + highText +
        " %] (0 sur 20)\n" +
        "  Sous parachute (≤ 15 m/s) : nominal sans objet ; échec dans 0 % des vols [0 % ; " +
        highText + " %] (0 sur 20), sans objet pour 20\n";
    // Only the end is compared because the checklist closes a report whose earlier sections are
    // not checked here.
    ASSERT_TRUE(text.ends_with(expected)) << text;

    // Without rules the report has no trace of a checklist.
    setup.rules.reset();
    TDispersionStudy plain(setup);
    plain.Run({});
    EXPECT_EQ(plain.HumanText(",").find("Contrôles"), std::string::npos);
    EXPECT_EQ(plain.JsonText().find("\"checks\""), std::string::npos);
    EXPECT_FALSE(plain.SummaryState().contains("checks"));
}

TEST(DispersionChecks, TheStoppingRuleOnTheSharesStopsOnceEveryIntervalIsNarrow) {
    // "checks=3%" reads as a half-width of 0.03. With "," as separator, "0,03" reads the same. A
    // half-width of zero throws TToleranceError.
    const TUntil rule = ReadUntil("checks=3%", false, {}, ",");
    EXPECT_EQ(rule.kind, ukChecks);
    EXPECT_DOUBLE_EQ(rule.halfWidth, 0.03);
    EXPECT_DOUBLE_EQ(ReadUntil("checks=0,03", false, {}, ",").halfWidth, 0.03);
    EXPECT_THROW(ReadUntil("checks=0", false, {}, ","), TToleranceError);

    // A million variants are asked for. The stopping rule must end the run well before that, under
    // 10,000.
    TStudySetup setup = CheckedStudy(1'000'000);
    setup.until = {rule};
    TDispersionStudy study(setup);
    TStudyRun run;
    run.threads = 2;
    study.Run(run);
    ASSERT_TRUE(study.StoppedByRule());
    const TDispersionSummary summary = study.SummaryCopy();
    EXPECT_LT(study.Done(), 10'000u);
    EXPECT_LT(UntilHalfWidth(summary, rule), 0.03);
    // The widest interval is the one judged: a rule near half the flights.
    const TDispersionChecks& checks = *summary.Checks();
    double widest = 0;
    for (std::size_t i = 0; i < checks.Rules().rules.size(); ++i) {
        // Each rule's interval takes its failures over every flown variant, not-applicable ones
        // included. The half-width judged is the largest of these.
        const TInterval ci = ClopperPearson95(checks.Failed(i), summary.Flown());
        widest = std::max(widest, (ci.high - ci.low) / 2);
    }
    // Exact equality holds because UntilHalfWidth must reach the same double by the same
    // Clopper-Pearson computation.
    EXPECT_EQ(UntilHalfWidth(summary, rule), widest);
    EXPECT_NE(study.HumanText(",").find("arrêt par --until"), std::string::npos);

    // Without rules nothing can meet it.
    setup.rules.reset();
    // With no rules the checks stopping rule can never be met, so all 300 variants are run.
    setup.asked = 300;
    TDispersionStudy plain(setup);
    plain.Run({});
    EXPECT_FALSE(plain.StoppedByRule());
    EXPECT_EQ(plain.Done(), 300u);
}

// ---- volute-sim end to end.

class VoluteSimChecks : public testing::Test {
  protected:
    // Launches volute-sim in the French locale with the temporary folder as working directory.
    // Relative file names such as club.json resolve inside that folder.
    TRun Run(const std::vector<std::string>& args) {
        return Launch({.args = args, .locale = "fr_FR.UTF-8", .dir = dir_});
    }
    TTempFolder folder_{"volute-sim-checks"};
    std::filesystem::path dir_ = folder_.Path();
};

// Takes the argument list by value and returns it with the extra arguments appended, leaving the
// caller's list unchanged.
std::vector<std::string> With(std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
}

TEST_F(VoluteSimChecks, ThreeShardsMergedWithoutTheRuleFileAreOneRun) {
    // A rule file with two rules: ramp angle and wind. The --ceiling option adds a third rule on
    // the apogee, which the JSON lists last as rules[2].
    std::ofstream(dir_ / "club.json")
        << R"({"format": "volute-rules", "version": 1, "name": "Règles du club",
               "rules": [{"value": "launch-angle", "compare": ">=", "threshold": 70, "unit": "°",
                          "label": "Angle de la rampe"},
                         {"value": "wind", "compare": "<=", "threshold": 30, "unit": "km/h",
                          "label": "Vent", "source": "règlement du club"}]})";
    const std::vector<std::string> study{"--dispersion", "300",  "--seed", "4", "--vary",
                                         "launch-angle=50..90", "--vary", "wind=0..14",
                                         "--rules", "club.json", "--ceiling", "900"};
    const TRun text = Run(study);
    const TRun json = Run(With(study, {"--json"}));
    // The nominal flight goes above the ceiling: the status is 3, as for
    // one flight, and the shares are reported all the same.
    ASSERT_EQ(text.status, 3) << text.err;
    ASSERT_EQ(json.status, 3) << json.err;
    EXPECT_NE(text.out.find("Contrôles (Règles du club) : part des vols en échec"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  Altitude maximale (plafond) (≤ 900 m) : nominal ÉCHEC ; échec dans "),
              std::string::npos)
        << text.out;
    const TJson rules = TJson::parse(json.out).at("checks").at("rules");
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[1].at("unit"), "km/h");
    EXPECT_EQ(rules[2].at("value"), "apogee");
    EXPECT_EQ(rules[2].at("nominal"), "failed");

    // Each shard exits with status 0 even though the full run exits with 3. Its JSON output is
    // saved for the merge.
    for (const char* shard : {"1", "2", "3"}) {
        const TRun r = Run(With(study, {"--shard", std::string(shard) + "/3"}));
        ASSERT_EQ(r.status, 0) << r.err;
        std::ofstream(dir_ / ("s" + std::string(shard) + ".json"), std::ios::binary) << r.out;
    }
    // The rule file is removed before merging, so the merge can take the rules only from the shard
    // files.
    std::filesystem::remove(dir_ / "club.json");
    // The shards are given in shuffled order. The merged text and JSON must still be
    // byte-identical to the single run's, status included.
    const TRun mergedText = Run({"--merge", "s3.json", "s1.json", "s2.json"});
    EXPECT_EQ(mergedText.status, 3) << mergedText.err;
    EXPECT_EQ(mergedText.out, text.out);
    const TRun mergedJson = Run({"--merge", "s2.json", "s3.json", "s1.json", "--json", "--check"});
    EXPECT_EQ(mergedJson.status, 3) << mergedJson.err;
    EXPECT_EQ(mergedJson.out, json.out);
}

TEST_F(VoluteSimChecks, TheRulesArePassedAndAskedForWhereTheyMakeSense) {
    // A nominal flight that passes every rule: status 0, whatever the shares.
    const TRun passed = Run({"--dispersion", "200", "--vary", "launch-angle=50..90", "--check"});
    EXPECT_EQ(passed.status, 0) << passed.err;
    EXPECT_NE(passed.out.find("  Angle de la rampe (≥ 60°) : nominal OK ; échec dans "),
              std::string::npos)
        << passed.out;
    // Options the command line refuses. Each must give status 2 and name its reason on standard
    // error.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } refused[] = {
        {{"--dispersion", "200", "--until", "checks=1%"}, "--until checks=… demande --check"},
        {{"--dispersion", "200", "--check", "--until", "checks=-1%"},
         "la demi-largeur doit être un nombre strictement positif"},
    };
    for (const auto& c : refused) {
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.expected;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }
    // --until checks=… stops a long study once every interval is narrow.
    const TRun stopped = Run({"--dispersion", "1000000", "--vary", "launch-angle=50..90",
                              "--check", "--until", "checks=3%", "--json"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    const TJson j = TJson::parse(stopped.out);
    EXPECT_EQ(j.at("stoppedByUntil"), true);
    EXPECT_LT(j.at("flown").get<std::uint64_t>(), 10'000u);
    // Every rule's interval, not only the widest, must end narrower than 3 % on each side.
    for (const TJson& rule : j.at("checks").at("rules"))
        EXPECT_LT((rule.at("high").get<double>() - rule.at("low").get<double>()) / 2, 0.03);

    // A merge asked to --check shards that judged nothing is refused.
    const TRun shard = Run({"--dispersion", "50", "--shard", "1/1"});
    ASSERT_EQ(shard.status, 0) << shard.err;
    std::ofstream(dir_ / "plain.json", std::ios::binary) << shard.out;
    const TRun merged = Run({"--merge", "plain.json", "--check"});
    EXPECT_EQ(merged.status, 2);
    EXPECT_NE(merged.err.find("calculées sans --check"), std::string::npos) << merged.err;
}

}  // namespace
