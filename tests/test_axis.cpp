// The mapping of values to pixels, the ticks and their labels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/axis.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------- mapping

TEST(AxisMap, EndsLandOnTheirPixelsEitherWay) {
    const TAxisMap bottom({-0.907, 1060.8}, 40.0, 330.0);
    EXPECT_DOUBLE_EQ(bottom.ToPixel(-0.907), 40.0);
    EXPECT_DOUBLE_EQ(bottom.ToPixel(1060.8), 330.0);
    EXPECT_NEAR(bottom.ToValue(bottom.ToPixel(500.0)), 500.0, 1e-9);

    // The left axis: pixels grow downwards.
    const TAxisMap left({0.0, 100.0}, 299.0, 20.0);
    EXPECT_DOUBLE_EQ(left.ToPixel(0.0), 299.0);
    EXPECT_DOUBLE_EQ(left.ToPixel(100.0), 20.0);
    EXPECT_LT(left.ToPixel(60.0), left.ToPixel(40.0));
    EXPECT_NEAR(left.ToValue(159.5), 50.0, 1e-12);
}

TEST(AxisMap, ShownRangeIsTheDataUnlessItHasNoExtent) {
    const TRange data{0.0000357, 308.3};
    const TRange shown = ShownRange(data);
    EXPECT_EQ(shown.min, data.min);  // no margin, no rounding outwards, no forced zero
    EXPECT_EQ(shown.max, data.max);

    for (const double v : {0.0, 1.0004, -0.907, 1e9, 1e-300}) {
        SCOPED_TRACE(v);
        const TRange around = ShownRange({v, v});
        EXPECT_LT(around.min, v);
        EXPECT_GT(around.max, v);
        EXPECT_DOUBLE_EQ((around.min + around.max) / 2, v);
    }
}

// ---------------------------------------------------------------- ticks

TEST(Ticks, StepIsTheSmallestRoundOneThatFits) {
    struct TCase {
        double span;
        int maxIntervals;
        int mantissa;
        int exponent;
    };
    const TCase cases[] = {
        {10.0, 10, 1, 0},                         // exactly ten parts
        {10.0, 5, 2, 0},    {1061.707, 7, 2, 2},  // the default flight's altitude axis
        {308.3, 5, 1, 2},   {308.3, 4, 1, 2},    {308.3, 3, 2, 2}, {0.003, 4, 1, -3},
        {0.0009, 2, 5, -4}, {31.0, 1, 5, 1},     {7.5e6, 6, 2, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.span << " in " << c.maxIntervals);
        const TTickStep step = TickStep(c.span, c.maxIntervals);
        EXPECT_EQ(step.mantissa, c.mantissa);
        EXPECT_EQ(step.exponent, c.exponent);
        EXPECT_LE(c.span / step.Value(), c.maxIntervals * (1 + 1e-9));
    }
    for (const double bad : {0.0, -1.0, kInfinity, kNan}) {
        EXPECT_FALSE(TickStep(bad, 5).Valid()) << bad;
    }
}

TEST(Ticks, CoarserStepsRunThroughOneTwoFiveOfEachPowerOfTen) {
    std::vector<double> steps;
    for (TTickStep step{5, -2}; steps.size() < 7; step = CoarserTickStep(step)) {
        steps.push_back(step.Value());
    }
    EXPECT_EQ(steps, (std::vector<double>{0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0}));
    EXPECT_FALSE(CoarserTickStep({}).Valid());
}

TEST(Ticks, ValuesAreTheMultiplesInsideTheRange) {
    EXPECT_EQ(TickValues({-0.907, 1060.8}, {2, 2}),
              (std::vector<double>{0.0, 200.0, 400.0, 600.0, 800.0, 1000.0}));
    // Decimal multiples come out as the decimals they stand for, and a tick
    // a rounding error inside the range's end still counts.
    EXPECT_EQ(TickValues({0.1 + 0.2, 0.7}, {1, -1}),
              (std::vector<double>{0.3, 0.4, 0.5, 0.6, 0.7}));
    EXPECT_EQ(TickValues({-25.0, -4.0}, {1, 1}), (std::vector<double>{-20.0, -10.0}));
    EXPECT_TRUE(TickValues({0.2, 0.8}, {1, 0}).empty());  // no multiple of 1 inside
    EXPECT_TRUE(TickValues({0.0, 1.0}, {}).empty());
    // Too far from zero for the step: the ticks could not be told apart.
    EXPECT_TRUE(TickValues({1e20, 1e20 + 1e5}, {1, 4}).empty());
}

TEST(Ticks, LabelsTakeTheStepsDecimalsAndTheSeparator) {
    struct TCase {
        double value;
        TTickStep step;
        const char* separator;
        const char* text;
    };
    const TCase cases[] = {
        {1000.0, {2, 2}, ",", "1000"},  {0.5, {1, -1}, ",", "0,5"},
        {0.3, {1, -1}, ".", "0.3"},     {-2.5e-5, {5, -6}, ",", "-0,000025"},
        {12.0, {5, -1}, ",", "12,0"},   {-0.0, {1, 0}, ",", "0"},
        {-1e-17, {1, -2}, ",", "0,00"},  // no sign on a zero
        {-300.0, {1, 2}, ",", "-300"},  {2e16, {1, 16}, ",", "2e+16"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TickLabel(c.value, c.step, c.separator), c.text);
    }
}

}  // namespace
