// The results table: each result described once, and the texts and labels
// that walk it.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/export.h"
#include "results/format.h"
#include "results/resulttable.h"

namespace {

// Tests the results table kResults and the functions that read its rows. The first tests check the
// table itself: unique names, JSON keys and value members; each stage-2 row mirrors exactly one
// stage-1 row; and a fixed row order. Parameterised cases then look up single rows by name and
// check Shows, ResultLabel, ResultValue and ResultInUnit, plus the landing texts that ResultTexts
// and LandingText build. Row is a linear search that throws logic_error on an unknown name, so a
// misspelt case name fails its test instead of reading a wrong row.
const TResultRow& Row(std::string_view name) {
    for (const TResultRow& row : kResults)
        if (row.name == name) return row;
    throw std::logic_error("no result " + std::string(name));
}

TEST(ResultTable, NamesKeysAndValuesAreEachOnce) {
    std::set<std::string_view> names, json, textKeys, controls;
    // Member pointers have no operator<, so they cannot go in a std::set; duplicates are found
    // with std::count over a vector instead.
    std::vector<double TFlightResults::*> values;
    for (const TResultRow& row : kResults) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(json.insert(row.json).second) << row.json;
        EXPECT_EQ(std::count(values.begin(), values.end(), row.value), 0) << row.name;
        values.push_back(row.value);
        // Text keys and caption controls must be unique only for stage-1 rows on the panel,
        // because every other row leaves them empty.
        if (row.stage == 1 && row.panel) {
            EXPECT_TRUE(textKeys.insert(row.textKey).second) << row.textKey;
            EXPECT_TRUE(controls.insert(row.captionControl).second) << row.captionControl;
        }
    }
}

// A stage-2 result joins the text of one stage-1 result, read alike; it has
// no row of the panel of its own.
TEST(ResultTable, AStageTwoResultJoinsOneStageOneResult) {
    // Each row falls into one of three kinds: a stage-1 row off the panel, a stage-1 row on the
    // panel, or a stage-2 row that must match one stage-1 row.
    for (const TResultRow& two : kResults) {
        if (two.stage == 1 && !two.panel) {
            EXPECT_TRUE(two.textKey.empty() && two.caption.empty()) << two.name;
            continue;
        }
        if (two.stage == 1) {
            EXPECT_FALSE(two.textKey.empty() || two.captionControl.empty()) << two.name;
            // A panel caption ends with " :", matching the "Point de chute : ..." form of the
            // printed texts.
            EXPECT_TRUE(two.caption.ends_with(" :")) << two.name;
            EXPECT_GT(two.blanks, 0) << two.name;
            continue;
        }
        ASSERT_EQ(two.stage, 2) << two.name;
        EXPECT_TRUE(two.textKey.empty() && two.caption.empty()) << two.name;
        int ones = 0;
        for (const TResultRow& one : kResults) {
            // Stage-1 and stage-2 rows are paired through their shared text, and a pair must agree
            // on label, unit, format, visibility and bands.
            if (one.stage != 1 || one.text != two.text) continue;
            ++ones;
            EXPECT_EQ(one.label, two.label) << two.name;
            EXPECT_EQ(one.unit, two.unit) << two.name;
            EXPECT_EQ(one.format, two.format) << two.name;
            EXPECT_EQ(one.shown, two.shown) << two.name;
            EXPECT_EQ(one.bands, two.bands) << two.name;
            // A stage-2 name is its stage-1 name with '2' appended, e.g. "max-speed" and
            // "max-speed2".
            EXPECT_EQ(std::string(two.name), std::string(one.name) + '2');
        }
        // A count of zero means the stage-2 row has no partner, and two or more means its text is
        // ambiguous.
        EXPECT_EQ(ones, 1) << two.name;
    }
}

// Every list keeps the table's order, and a list that adds the landing
// results after the others keeps the places of those before them: the
// results always shown come first, stage 1's before stage 2's in each group.
TEST(ResultTable, TheResultsAlwaysShownComeFirst) {
    for (std::size_t i = 1; i < kResults.size(); ++i) {
        const TResultRow& before = kResults[i - 1];
        const TResultRow& row = kResults[i];
        // Once one row is not always shown, no later row may be always shown.
        EXPECT_FALSE(row.shown == rsAlways && before.shown != rsAlways) << row.name;
        // Stage order is checked only within a group, so a stage-2 always-shown row may still be
        // followed by a stage-1 row of the next group.
        if ((row.shown == rsAlways) == (before.shown == rsAlways)) {
            EXPECT_LE(before.stage, row.stage) << row.name;
        }
    }
    for (const TResultRow& row : kResults) {
        // Each label must end with its unit in brackets, e.g. unit "m" gives "... (m)".
        EXPECT_TRUE(row.label.ends_with(" (" + std::string(row.unit) + ")")) << row.name;
        // Only the two ballistic visibilities carry a withoutParachute pointer.
        EXPECT_EQ(row.withoutParachute != nullptr,
                  row.shown == rsBallistic || row.shown == rsGroundBallistic)
            << row.name;
    }
}

struct TShowsCase {
    const char* name;
    TResultsShown shown;
    bool shows;
};

class ResultShows : public testing::TestWithParam<TShowsCase> {};

TEST_P(ResultShows, ByStageAndLanding) {
    EXPECT_EQ(Shows(Row(GetParam().name), GetParam().shown), GetParam().shows);
}

// A stage-2 row needs twoStage, a landing row needs landing, and a ballistic row needs both
// landing and ballistic; the last case fails only because twoStage is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultShows,
    testing::Values(TShowsCase{"rail-exit-speed", {}, true}, TShowsCase{"apogee2", {}, false},
                    TShowsCase{"apogee2", {.twoStage = true}, true},
                    TShowsCase{"landing-x", {.twoStage = true}, false},
                    TShowsCase{"landing-x", {.landing = true}, true},
                    TShowsCase{"landing-x2", {.landing = true}, false},
                    TShowsCase{"ballistic-landing-x", {.landing = true}, false},
                    TShowsCase{"ballistic-landing-x", {.ballistic = true}, false},
                    TShowsCase{"ballistic-landing-x", {.landing = true, .ballistic = true}, true},
                    TShowsCase{"ballistic-landing-x2",
                               {.twoStage = false, .landing = true, .ballistic = true}, false}));

struct TLabelCase {
    const char* name;
    bool twoStage;
    const char* label;
};

class ResultLabels : public testing::TestWithParam<TLabelCase> {};

TEST_P(ResultLabels, NameTheStageInTwoStageModeWhenEachHasOne) {
    EXPECT_EQ(ResultLabel(Row(GetParam().name), GetParam().twoStage), GetParam().label);
}

// In two-stage mode, range gains ", étage 1" before its unit, while rail-exit-speed reads the same
// in both modes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultLabels,
    testing::Values(TLabelCase{"rail-exit-speed", false, "Vitesse en sortie de rampe (km/h)"},
                    TLabelCase{"rail-exit-speed", true, "Vitesse en sortie de rampe (km/h)"},
                    TLabelCase{"range", false, "Portée (m)"},
                    TLabelCase{"range", true, "Portée, étage 1 (m)"},
                    TLabelCase{"max-speed2", true, "Vitesse maximale, étage 2 (km/h)"},
                    TLabelCase{"landing-speed", true, "Vitesse à l'impact, étage 1 (m/s)"},
                    TLabelCase{"ballistic-landing-x2", true, "Sans parachute, étage 2 (m)"}));

// A ballistic landing point of a flight without a parachute is its landing
// point; every other result is its own value.
TEST(ResultTable, ValuesAndTheirUnits) {
    // Since r.ballistic is still false, the ballistic landing point reads landingX1 (300) rather
    // than ballisticLandingX1 (500).
    TFlightResults r;
    r.landingX1 = 300;
    r.ballisticLandingX1 = 500;
    r.maxSpeed2 = 10;
    EXPECT_EQ(ResultValue(Row("ballistic-landing-x"), r), 300);
    r.ballistic = true;
    EXPECT_EQ(ResultValue(Row("ballistic-landing-x"), r), 500);
    EXPECT_EQ(ResultValue(Row("landing-x"), r), 300);
    // 10 m/s shown in km/h is 10 × 3.6 = 36.
    EXPECT_EQ(ResultInUnit(Row("max-speed2"), ResultValue(Row("max-speed2"), r)), 36);
    EXPECT_EQ(ResultInUnit(Row("landing-speed"), 4.5), 4.5);  // read in m/s
}

struct TLandingCase {
    bool twoStage;
    bool ballistic;
    const char* pointChute;
    const char* vitesseImpact;
    const char* sansParachute;
    const char* printed;
};

class LandingTexts : public testing::TestWithParam<TLandingCase> {};

TEST_P(LandingTexts, FollowTheStagesAndTheParachute) {
    const TLandingCase& c = GetParam();
    TFlightResults r;
    r.twoStage = c.twoStage;
    r.ballistic = c.ballistic;
    // 308.3 checks the "," separator and 500 checks that whole numbers print without decimals;
    // stage-2 values appear after " / " only when twoStage is set.
    r.landingX1 = 308.3;
    r.landingX2 = 12;
    r.landingSpeed1 = 4.5;
    r.landingSpeed2 = 30;
    r.flightTime1 = 60;
    r.flightTime2 = 20;
    r.ballisticLandingX1 = 500;
    r.ballisticLandingX2 = 40;
    // The second argument is the decimal separator that ResultTexts puts into its texts.
    const TResultTexts t = ResultTexts(r, ",");
    EXPECT_EQ(t.pointChute, c.pointChute);
    EXPECT_EQ(t.vitesseImpact, c.vitesseImpact);
    EXPECT_EQ(t.sansParachute, c.sansParachute);
    EXPECT_EQ(LandingText(t), c.printed);
}

// When the flight is not ballistic, sansParachute is empty and LandingText leaves out the "Sans
// parachute" line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LandingTexts,
    testing::Values(
        TLandingCase{false, false, "308,3 m", "4,5 m/s", "",
                     "Point de chute : 308,3 m\nVitesse à l'impact : 4,5 m/s\n"
                     "Durée du vol : 60 s\n"},
        TLandingCase{false, true, "308,3 m", "4,5 m/s", "500 m",
                     "Point de chute : 308,3 m\nVitesse à l'impact : 4,5 m/s\n"
                     "Durée du vol : 60 s\nSans parachute : 500 m\n"},
        TLandingCase{true, true, "308,3 m / 12 m", "4,5 m/s / 30 m/s", "500 m / 40 m",
                     "Point de chute : 308,3 m / 12 m\nVitesse à l'impact : 4,5 m/s / 30 m/s\n"
                     "Durée du vol : 60 s / 20 s\nSans parachute : 500 m / 40 m\n"}));

}  // namespace
