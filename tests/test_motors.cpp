// The motor catalogue: the curves, the look-up and finding a motor by name.

#include <gtest/gtest.h>

#include <string>

#include "motors/motors.h"
#include "tests/case_names.h"

namespace {

// Turns a failed look-up into a thrown exception, so a test with a misspelt motor fails at once
// instead of reading through a null pointer.
const TMotorModel& Motor(const char* name) {
    const TMotorModel* m = FindMotor(name);
    if (!m) throw std::runtime_error(std::string("no motor ") + name);
    return *m;
}

// Burn times are stored as float: each is widened to double and compared exactly, so 2.8 must be
// held as the float nearest 2.8 and not as a double.
TEST(Catalogue, HoldsThreeMotorsInListOrderWithSinglePrecisionBurnTimes) {
    const auto cat = MotorCatalogue();
    ASSERT_EQ(cat.size(), 3u);
    EXPECT_EQ(cat[0].name, "Chamois");
    EXPECT_EQ(cat[1].name, "Koudou");
    EXPECT_EQ(cat[2].name, "Wapiti");
    EXPECT_EQ(static_cast<double>(cat[0].burnTime), 2.799999952316284);
    EXPECT_EQ(static_cast<double>(cat[1].burnTime), 0.5);
    EXPECT_EQ(static_cast<double>(cat[2].burnTime), 3.5199999809265137);
    EXPECT_EQ(cat[0].curve.breakpoints.size(), 11u);
    EXPECT_EQ(cat[1].curve.breakpoints.size(), 7u);
    EXPECT_EQ(cat[2].curve.breakpoints.size(), 17u);
}

// Checks the shape the look-up relies on: zero thrust at time zero and at the last breakpoint,
// which falls on the burn time, strictly rising times and no negative thrust.
TEST(Catalogue, CurvesStartAtZeroRiseInTimeAndEndAtZeroOnTheBurnTime) {
    for (const TMotorModel& m : MotorCatalogue()) {
        const auto& p = m.curve.breakpoints;
        SCOPED_TRACE(std::string(m.name));
        EXPECT_EQ(p.front().time, 0.0f);
        EXPECT_EQ(p.front().thrust, 0.0f);
        EXPECT_EQ(p.back().thrust, 0.0f);
        EXPECT_EQ(p.back().time, m.burnTime);
        // Starting at 1 pairs each breakpoint with the one before; the exact comparison requires
        // ThrustAt to return a breakpoint's thrust without rounding.
        for (std::size_t k = 1; k < p.size(); ++k) {
            EXPECT_LT(p[k - 1].time, p[k].time);
            EXPECT_GE(p[k].thrust, 0.0f);
            // At a breakpoint the curve gives its thrust.
            EXPECT_EQ(m.ThrustAt(p[k].time), p[k].thrust);
        }
    }
}

struct TThrustCase {
    const char* motor;
    float t;
    float thrust;
};

class ThrustLookUp : public testing::TestWithParam<TThrustCase> {};

TEST_P(ThrustLookUp, InterpolatesLinearly) {
    const TThrustCase& c = GetParam();
    EXPECT_FLOAT_EQ(Motor(c.motor).ThrustAt(c.t), c.thrust) << c.motor << " at " << c.t;
}

// Each interpolated value follows from its two neighbouring breakpoints: from Koudou's 0 at 0.02 s
// to 800 at 0.03 s the thrust rises 80 per millisecond, so 0.021 s gives 80 and 0.025 s gives 400.
INSTANTIATE_TEST_SUITE_P(
    Curves, ThrustLookUp,
    testing::Values(
        // Breakpoints.
        TThrustCase{"Chamois", 0.0f, 0.0f}, TThrustCase{"Koudou", 0.0f, 0.0f},
        TThrustCase{"Wapiti", 0.0f, 0.0f}, TThrustCase{"Chamois", 0.05f, 860.0f},
        TThrustCase{"Chamois", 2.15f, 1050.0f}, TThrustCase{"Koudou", 0.03f, 800.0f},
        TThrustCase{"Wapiti", 0.01f, 60.0f},
        // Between breakpoints, rounded to single precision.
        TThrustCase{"Chamois", 2.0f, 993.75f}, TThrustCase{"Chamois", 2.5f, 105.0f},
        TThrustCase{"Koudou", 0.02f, 0.0f}, TThrustCase{"Koudou", 0.021f, 80.0f},
        TThrustCase{"Koudou", 0.025f, 400.0f},
        TThrustCase{"Koudou", 0.05f, static_cast<float>(1880.0 / 3.0)},
        TThrustCase{"Koudou", 0.1f, 279.142853f}, TThrustCase{"Wapiti", 0.005f, 30.0f},
        TThrustCase{"Wapiti", 0.025f, 59.75f}, TThrustCase{"Wapiti", 0.5f, 8.5f},
        TThrustCase{"Wapiti", 2.0f, 6.0f},
        // At and after the burn time, and before ignition: nothing.
        TThrustCase{"Chamois", 2.8f, 0.0f}, TThrustCase{"Chamois", 2.9f, 0.0f},
        TThrustCase{"Koudou", 1.0f, 0.0f}, TThrustCase{"Wapiti", 4.0f, 0.0f},
        TThrustCase{"Wapiti", 1e30f, 0.0f}, TThrustCase{"Chamois", -0.01f, 0.0f}),
    [](const auto& info) {
        // Names each case after its motor and time; gtest refuses repeated names, so no two cases
        // may share both.
        return std::string(info.param.motor) + "_At_" + NumberCaseName(info.param.t) + "s";
    });

// The times a run asks for: repeated additions of 0.01 s, rounded to single
// precision.
float RunTime(int steps) {
    // Summing in double gives times that are not exactly k × 0.01, so these checks cover the
    // rounding a run meets.
    double t = 0.0;
    for (int i = 0; i < steps; ++i) t = t + 0.01;
    return static_cast<float>(t);
}

TEST(ThrustLookUp, AtTheTimesOfARun) {
    const TMotorModel& chamois = Motor("Chamois");
    const float first[] = {172.0f, 344.0f, 516.0f, 688.0f, 860.0f};
    // Chamois rises linearly from 0 to 860 over its first 0.05 s, so each 0.01 s step adds 172.
    for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(chamois.ThrustAt(RunTime(k)), first[k - 1]) << k;
    // Near the 2.8 s burn time the thrust is small; the summed time is not exactly 2.79, hence the
    // tolerance.
    EXPECT_NEAR(chamois.ThrustAt(RunTime(279)), 1.5f, 1e-3f);

    const TMotorModel& koudou = Motor("Koudou");
    EXPECT_EQ(koudou.ThrustAt(RunTime(1)), 0.0f);
    EXPECT_EQ(koudou.ThrustAt(RunTime(2)), 0.0f);
    EXPECT_FLOAT_EQ(koudou.ThrustAt(RunTime(3)), 800.0f);
    // From 800 at 0.03 s to 1880/3 at 0.05 s the thrust falls about 86.67 per step, so 0.04 s
    // gives about 713.333.
    EXPECT_NEAR(koudou.ThrustAt(RunTime(4)), 713.333f, 1e-3f);
}

TEST(FindMotor, MatchesTheWholeNameExactly) {
    for (const char* name : {"Chamois", "Koudou", "Wapiti"}) {
        ASSERT_NE(FindMotor(name), nullptr) << name;
        EXPECT_EQ(FindMotor(name)->name, name);
    }
    // Case changes, surrounding spaces, the empty name, a prefix and a longer name all miss: the
    // match is on the whole name only.
    for (const char* name :
         {"chamois", "CHAMOIS", "koudou", "WAPITI", " Wapiti", "Wapiti ", "", "Cham", "Chamoisx"})
        EXPECT_EQ(FindMotor(name), nullptr) << "'" << name << "'";
}

}  // namespace
