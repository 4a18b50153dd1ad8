// The general number format with four significant digits and the five texts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "results/format.h"
#include "tests/case_names.h"

namespace {

struct TFormatCase {
    double value;
    const char* text;
};

class FormatResultValueTable : public testing::TestWithParam<TFormatCase> {};

// Each table row is formatted with a comma separator. Rows are named by NumberCaseName from their
// value.
TEST_P(FormatResultValueTable, WithACommaSeparator) {
    EXPECT_EQ(FormatResultValue(GetParam().value, ","), GetParam().text) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatResultValueTable,
    testing::Values(TFormatCase{0, "0"}, TFormatCase{-0.0, "0"}, TFormatCase{0.5, "0,5"},
                    TFormatCase{0.01234, "0,01234"}, TFormatCase{0.0001, "0,0001"},
                    TFormatCase{0.00001234, "1,234E-5"}, TFormatCase{4.2, "4,2"},
                    TFormatCase{12.5, "12,5"}, TFormatCase{99.99, "99,99"}, TFormatCase{100, "100"},
                    TFormatCase{100.008, "100"}, TFormatCase{152.34, "152,3"},
                    TFormatCase{1234.5, "1235"}, TFormatCase{9999.4, "9999"},
                    TFormatCase{9999.5, "1E4"}, TFormatCase{12345.6, "1,235E4"},
                    TFormatCase{123456, "1,235E5"}, TFormatCase{-12.5, "-12,5"},
                    // Rounding to four digits can carry into a fifth place.
                    TFormatCase{0.99996, "1"}, TFormatCase{0.000099996, "0,0001"},
                    TFormatCase{0.00009999, "9,999E-5"}, TFormatCase{1e300, "1E300"},
                    TFormatCase{5.546e-12, "5,546E-12"}, TFormatCase{27.78 * 3.6, "100"},
                    TFormatCase{100 * 3.6, "360"}, TFormatCase{1000, "1000"},
                    TFormatCase{1020, "1020"}, TFormatCase{5e-324, "4,941E-324"},
                    TFormatCase{std::numeric_limits<double>::max(), "1,798E308"}),
    [](const auto& info) { return NumberCaseName(info.param.value); });

// The separator string given is used in both fixed and exponent forms.
TEST(FormatResultValue, UsesTheSeparatorItIsGiven) {
    EXPECT_EQ(FormatResultValue(152.34, "."), "152.3");
    EXPECT_EQ(FormatResultValue(12345.6, "."), "1.235E4");
}

// Infinities and NaN are spelled in capitals, with a minus sign for negative infinity.
TEST(FormatResultValue, ShowsValuesThatAreNotFinite) {
    EXPECT_EQ(FormatResultValue(std::numeric_limits<double>::infinity(), ","), "INF");
    EXPECT_EQ(FormatResultValue(-std::numeric_limits<double>::infinity(), ","), "-INF");
    EXPECT_EQ(FormatResultValue(std::numeric_limits<double>::quiet_NaN(), ","), "NAN");
}

TEST(ResultTexts, SingleStageShowsStageOneOnly) {
    TFlightResults r;
    r.railExitSpeed = 100;
    r.maxAltitude1 = 12345.6;
    r.maxRange1 = 308.3;
    r.maxSpeed1 = 27.78;
    r.apogeeTime1 = 0;
    r.maxAltitude2 = 1;  // never shown in single-stage mode
    const TResultTexts t = ResultTexts(r, ",");
    EXPECT_EQ(t.vMaxRampe, "360 km/h");
    EXPECT_EQ(t.altitudeMax, "1,235E4 m");
    EXPECT_EQ(t.portee, "308,3 m");
    EXPECT_EQ(t.vMax, "100 km/h");
    EXPECT_EQ(t.culmination, "0 s");
}

TEST(ResultTexts, TwoStageShowsBothStagesButOneRailSpeed) {
    TFlightResults r;
    r.twoStage = true;
    r.railExitSpeed = 27.49;
    r.maxAltitude1 = 1008.3;
    r.maxAltitude2 = 1189.7;
    r.maxRange1 = 299.2;
    r.maxRange2 = 331.3;
    r.maxSpeed1 = 10;
    r.maxSpeed2 = 20;
    r.apogeeTime1 = 13.84;
    r.apogeeTime2 = 14.84;
    const TResultTexts t = ResultTexts(r, ",");
    EXPECT_EQ(t.vMaxRampe, "98,96 km/h");
    EXPECT_EQ(t.altitudeMax, "1008 m / 1190 m");
    EXPECT_EQ(t.portee, "299,2 m / 331,3 m");
    EXPECT_EQ(t.vMax, "36 km/h / 72 km/h");
    EXPECT_EQ(t.culmination, "13,84 s / 14,84 s");
}

}  // namespace
