// Reading the fields: the number rule, the reading order and the messages.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/errors.h"
#include "inputs/inputs.h"
#include "tests/case_names.h"

namespace {

// A text and the double that StrToFloat must return for it.
struct TNumberCase {
    const char* text;
    double value;
};

class NumberRuleAccepts : public testing::TestWithParam<TNumberCase> {};

TEST_P(NumberRuleAccepts, WithACommaSeparator) {
    EXPECT_EQ(StrToFloat(GetParam().text, ","), GetParam().value) << "'" << GetParam().text << "'";
}

// "," alone reads as 0, and a trailing "e" or "e+" is dropped, so "1e" gives 1. "1e-400"
// underflows to 0 instead of failing. Spaces around the number pass, but the refused list shows
// tabs do not.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberRuleAccepts,
    testing::Values(TNumberCase{"12", 12}, TNumberCase{" 12 ", 12}, TNumberCase{"   12", 12},
                    TNumberCase{"1e3", 1000}, TNumberCase{"-1,5E-2", -0.015}, TNumberCase{"+5", 5},
                    TNumberCase{",", 0}, TNumberCase{"1e", 1}, TNumberCase{"1e+", 1},
                    TNumberCase{"5,", 5}, TNumberCase{",5", 0.5}, TNumberCase{"0,01", 0.01},
                    TNumberCase{"9,58", 9.58}, TNumberCase{"1e-400", 0}, TNumberCase{"1E-0499", 0},
                    TNumberCase{"1e0308", 1e308}, TNumberCase{"-0", 0},
                    TNumberCase{"000000000000000000000000000012,5", 12.5}),
    [](const auto& info) { return TextCaseName(info.param.text); });

class NumberRuleRefuses : public testing::TestWithParam<const char*> {};

// Every refusal is an EConvertError whose message quotes the whole text, spaces included.
TEST_P(NumberRuleRefuses, QuotingTheWholeText) {
    const std::string text = GetParam();
    try {
        StrToFloat(text, ",");
        FAIL() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + text + "' n'est pas une valeur en virgule flottante correcte");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberRuleRefuses,
                         testing::Values("", " ", "12 a", "1\t", "\t1", "E5", "1.5", "1e5000",
                                         "1 000", "1,5,0", "inf", "nan", "0x10", "--1", "+", "-",
                                         "1e5 0", "12a", "1,2e-5000", "1e4999"),
                         [](const auto& info) { return TextCaseName(info.param); });

TEST(NumberRule, OverflowsBeyondTheDoubleRangeButNotBeyondTheWideFormat) {
    // These texts read as numbers but exceed the double range, so they give EOverflow instead of
    // EConvertError.
    for (const char* text : {"1e400", "-1e400", "1e500", "2e308"})
        EXPECT_THROW(StrToFloat(text, ","), EOverflow) << text;
}

TEST(NumberRule, FollowsTheSeparatorItIsGiven) {
    EXPECT_EQ(StrToFloat("0.4", "."), 0.4);
    EXPECT_THROW(StrToFloat("0,4", "."), EConvertError);
    // The separator is matched as a whole multi-byte string, not as a single character.
    EXPECT_EQ(StrToFloat("2٫5", "٫"), 2.5);  // a separator of more than one byte
}

TEST(NumberRule, SubnormalsAreKept) {
    EXPECT_EQ(StrToFloat("5e-324", ","), 5e-324);
    // 1e-310 lies below the smallest normal double and must not be flushed to zero.
    EXPECT_GT(StrToFloat("1e-310", ","), 0.0);
}

TEST(ReadFlightInputs, TheDefaultTextsGiveASingleStageChamoisRun) {
    const TFlightInputs in = ReadFlightInputs(DefaultFieldTexts(","), false, ",");
    EXPECT_EQ(in.cx2, 0.4);
    EXPECT_EQ(in.s2, 0.002);
    EXPECT_EQ(in.mass2, 0.48);
    EXPECT_EQ(in.motor2, "Wapiti");
    EXPECT_EQ(in.launchAngle, 85.0);
    EXPECT_EQ(in.mass, 9.58);
    EXPECT_EQ(in.railLength, 6.0);
    EXPECT_EQ(in.cx, 1.0);
    EXPECT_EQ(in.s, 0.0115);
    EXPECT_EQ(in.timeStep, 0.01);
    EXPECT_EQ(in.motor1, "Chamois");
    EXPECT_EQ(in.ignitionDelay2, 0.0);
    EXPECT_FALSE(in.twoStage);
    // twoStage comes only from the second argument; every field text is the same in both calls.
    EXPECT_TRUE(ReadFlightInputs(DefaultFieldTexts(","), true, ",").twoStage);
}

TEST(ReadFlightInputs, WithAPointSeparatorTheFirstFieldReadIsRefused) {
    // The stage-2 drag coefficient comes first, read in single-stage mode too.
    try {
        ReadFlightInputs(DefaultFieldTexts(","), false, ".");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The text default-filled with "," fails on "0,4", the first field read, even though the
        // run is single-stage.
        EXPECT_EQ(e.Message(), "'0,4' n'est pas une valeur en virgule flottante correcte");
    }
    EXPECT_EQ(ReadFlightInputs(DefaultFieldTexts("."), false, ".").mass, 9.58);
}

// The message of the conversion error that reading `t` raises.
std::string RefusalOf(const TFieldTexts& t) {
    try {
        ReadFlightInputs(t, false, ",");
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "no error";
}

TEST(ReadFlightInputs, ReportsOnlyTheFirstBadFieldInReadingOrder) {
    TFieldTexts t = DefaultFieldTexts(",");
    t.timeStep = "pas";
    t.cx = "";
    // cx is read before timeStep, so its empty text is reported instead of "pas".
    EXPECT_EQ(RefusalOf(t), "'' n'est pas une valeur en virgule flottante correcte");
    t.cx2 = "x";
    // cx2 is read before cx, so it now wins.
    EXPECT_EQ(RefusalOf(t), "'x' n'est pas une valeur en virgule flottante correcte");
    t = DefaultFieldTexts(",");
    t.ignitionDelay2 = "0 s";
    EXPECT_EQ(RefusalOf(t), "'0 s' n'est pas une valeur en virgule flottante correcte");
    // An overflow is raised where the field is stored, in the same order.
    TFieldTexts big = DefaultFieldTexts(",");
    big.mass2 = "1e400";
    big.timeStep = "x";
    // mass2 comes before timeStep in the reading order, so its overflow is raised before the
    // conversion error of timeStep.
    EXPECT_THROW(ReadFlightInputs(big, false, ","), EOverflow);
}

TEST(ReadFlightInputs, TakesMotorTextsUnchanged) {
    TFieldTexts t = DefaultFieldTexts(",");
    t.motor1 = " koudou ";
    t.motor2 = "";
    const TFlightInputs in = ReadFlightInputs(t, false, ",");
    // Surrounding spaces and an empty motor name are kept exactly as given.
    EXPECT_EQ(in.motor1, " koudou ");
    EXPECT_EQ(in.motor2, "");
}

TEST(ErrorBoxText, AddsAFullStopAfterCodesAboveTheFullStop) {
    // A full stop is added when the last byte is above '.' (0x2E): '/' (0x2F), '2' and the last
    // byte of 'é' get one. ' ', ')', '!' and '\'' are below '.', and an existing '.' or an empty
    // text are left as they are.
    EXPECT_EQ(ErrorBoxText("Débordement en virgule flottante"),
              "Débordement en virgule flottante.");
    EXPECT_EQ(ErrorBoxText("valeur 12"), "valeur 12.");
    EXPECT_EQ(ErrorBoxText("fin."), "fin.");
    EXPECT_EQ(ErrorBoxText("fin "), "fin ");
    EXPECT_EQ(ErrorBoxText("(fin)"), "(fin)");
    EXPECT_EQ(ErrorBoxText("fin !"), "fin !");
    EXPECT_EQ(ErrorBoxText("fin/"), "fin/.");
    EXPECT_EQ(ErrorBoxText("'x'"), "'x'");
    EXPECT_EQ(ErrorBoxText("x é"), "x é.");
    EXPECT_EQ(ErrorBoxText(""), "");
}

}  // namespace
