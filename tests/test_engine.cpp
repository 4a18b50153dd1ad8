// The flight engine: golden flights, transitions, faults, refusals, bounds.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/flight.h"
#include "motors/eng.h"
#include "motors/motorset.h"
#include "results/format.h"
#include "results/flight.h"
#include "results/series.h"

namespace {

// A chart point as the series receive it: the series, x, y and the colour
// it is drawn in.
struct TPlotPoint {
    TSeriesId series;
    double x;
    double y;
    TPlotColour colour;
};

// Records every chart point in arrival order with the step it belongs to,
// and the domain errors told.
class TRecordingSink final : public TFlightObserver {
  public:
    struct TEntry {
        TPlotPoint point;
        std::int64_t step;
    };
    void OnStart() override { cleared = {siSeries1, siSeries2, siSeries3}; }
    void OnPoint(const TFlightPoint& p) override {
        ForEachSeriesPoint(p, [&](TSeriesId s, double x, double y, TPointKind kind) {
            entries.push_back({{s, x, y, PointColour(kind)}, p.step});
        });
    }
    void OnMathError(std::string_view f, std::string_view k) override {
        mathErrors.push_back(MathErrorText(f, k));
    }

    std::vector<TPlotPoint> Points(TSeriesId s) const {
        std::vector<TPlotPoint> out;
        for (const auto& e : entries)
            if (e.point.series == s) out.push_back(e.point);
        return out;
    }
    // The step of the first point of `s` with colour `c`, or 0.
    int FirstStep(TSeriesId s, TPlotColour c) const {
        for (const auto& e : entries)
            if (e.point.series == s && e.point.colour == c) return e.step;
        return 0;
    }

    std::vector<TSeriesId> cleared;
    std::vector<TEntry> entries;
    std::vector<std::string> mathErrors;
};

// Counts points without storing them, for the very long runs.
class TCountingSink final : public TFlightObserver {
  public:
    void OnStart() override { counts[0] = counts[1] = counts[2] = 0; }
    void OnPoint(const TFlightPoint& p) override {
        ForEachSeriesPoint(p, [&](TSeriesId s, double, double, TPointKind) { ++counts[s]; });
    }
    long counts[3] = {-1, -1, -1};
};

// Hands every report to two observers, in turn.
using TBoth = TBothObservers;

TFlightResults RunFlight(const TFlightInputs& in, TFlightObserver& points,
                         TFlightObserver& events) {
    TBoth both(points, events);
    return RunFlight(in, both);
}

TFlightInputs TwoStage() {
    TFlightInputs in;
    in.twoStage = true;
    return in;
}

TResultTexts Texts(const TFlightInputs& in) {
    TCountingSink sink;
    return ResultTexts(RunFlight(in, sink), ",");
}

TEST(DefaultFlight, SingleStageTransitionsPointsAndResults) {
    TRecordingSink sink;
    const TFlightResults r = RunFlight(TFlightInputs{}, sink);

    EXPECT_EQ(sink.cleared, (std::vector<TSeriesId>{siSeries1, siSeries2, siSeries3}));
    EXPECT_EQ(sink.Points(siSeries1).size(), 3094u);
    EXPECT_EQ(sink.Points(siSeries2).size(), 0u);
    EXPECT_EQ(sink.Points(siSeries3).size(), 3094u);
    // The rail is left at the top of step 39, the motor burns out in step 280,
    // descent is seen in step 1407.
    EXPECT_EQ(sink.FirstStep(siSeries1, clYellow), 1);
    EXPECT_EQ(sink.FirstStep(siSeries1, clRed), 39);
    EXPECT_EQ(sink.FirstStep(siSeries1, clBlue), 280);
    EXPECT_EQ(sink.FirstStep(siSeries1, clGreen), 1407);

    // Time is advanced by repeated addition.
    const auto s3 = sink.Points(siSeries3);
    EXPECT_EQ(s3[279].x, 2.7999999999999843);
    EXPECT_NEAR(s3.back().x, 30.94, 1e-9);
    for (const auto& p : s3) EXPECT_EQ(p.colour, clRed);

    // The first point is the state after the first step; the last is at or
    // below the ground.
    const auto s1 = sink.Points(siSeries1);
    EXPECT_NEAR(s1.front().x, 0.0000357, 1e-7);
    EXPECT_NEAR(s1.front().y, 1.0004, 1e-4);
    EXPECT_NEAR(s1.back().x, 308.3, 0.05);
    EXPECT_NEAR(s1.back().y, -0.907, 1e-3);

    // Pinned to the last digit: the same inputs give the same flight on
    // every build.
    EXPECT_EQ(r.railExitSpeed, 28.2797279923904);
    EXPECT_EQ(r.maxAltitude1, 1060.8228468467203);
    EXPECT_EQ(r.maxRange1, 308.31821139236837);
    EXPECT_EQ(r.maxSpeed1, 185.1171974377235);
    EXPECT_EQ(r.apogeeTime1, 14.069999999999744);
    // Stage 2 never moved.
    EXPECT_EQ(r.maxAltitude2, 1.0);
    EXPECT_EQ(r.maxRange2, 0.0);
    EXPECT_EQ(r.maxSpeed2, 0.0);
    EXPECT_EQ(r.apogeeTime2, 0.0);
    EXPECT_FALSE(r.twoStage);
}

TEST(DefaultFlight, TwoStageTransitionsPointsAndResults) {
    TRecordingSink sink;
    const TFlightResults r = RunFlight(TwoStage(), sink);

    EXPECT_EQ(sink.Points(siSeries1).size(), 3018u);
    EXPECT_EQ(sink.Points(siSeries2).size(), 3109u);
    EXPECT_EQ(sink.Points(siSeries3).size(), 3388u);
    EXPECT_EQ(sink.FirstStep(siSeries1, clRed), 40);
    EXPECT_EQ(sink.FirstStep(siSeries1, clBlue), 280);
    EXPECT_EQ(sink.FirstStep(siSeries2, clRed), 280);  // separation
    EXPECT_EQ(sink.FirstStep(siSeries2, clBlue), 632);
    EXPECT_EQ(sink.FirstStep(siSeries1, clGreen), 1384);
    EXPECT_EQ(sink.FirstStep(siSeries2, clGreen), 1484);
    // Stage 1 lands first; Series3 then goes on flat at its last altitude.
    const auto s3 = sink.Points(siSeries3);
    EXPECT_EQ(s3.back().y, sink.Points(siSeries1).back().y);
    EXPECT_LE(sink.Points(siSeries2).back().y, 0.0);

    EXPECT_NEAR(r.railExitSpeed, 27.49, 0.005);
    EXPECT_NEAR(r.maxAltitude1, 1008.3, 0.05);
    EXPECT_NEAR(r.maxAltitude2, 1189.7, 0.05);
    EXPECT_NEAR(r.maxRange1, 299.2, 0.05);
    EXPECT_NEAR(r.maxRange2, 331.3, 0.05);
    EXPECT_NEAR(r.maxSpeed1, 176.6, 0.05);
    EXPECT_NEAR(r.maxSpeed2, 171.1, 0.05);
    EXPECT_NEAR(r.apogeeTime1, 13.84, 1e-9);
    EXPECT_NEAR(r.apogeeTime2, 14.84, 1e-9);
    EXPECT_TRUE(r.twoStage);
}

struct TTextsCase {
    const char* name;
    TFlightInputs inputs;
    TResultTexts texts;
};

TFlightInputs With(void (*change)(TFlightInputs&)) {
    TFlightInputs in;
    change(in);
    return in;
}

class ResultTextsOfFlights : public testing::TestWithParam<TTextsCase> {};

TEST_P(ResultTextsOfFlights, ShowTheFiveTexts) {
    const TResultTexts t = Texts(GetParam().inputs);
    const TResultTexts& want = GetParam().texts;
    EXPECT_EQ(t.vMaxRampe, want.vMaxRampe);
    EXPECT_EQ(t.altitudeMax, want.altitudeMax);
    EXPECT_EQ(t.portee, want.portee);
    EXPECT_EQ(t.vMax, want.vMax);
    EXPECT_EQ(t.culmination, want.culmination);
}

INSTANTIATE_TEST_SUITE_P(
    Flights, ResultTextsOfFlights,
    testing::Values(TTextsCase{"Default",
                               TFlightInputs{},
                               {"101,8 km/h", "1061 m", "308,3 m", "666,4 km/h", "14,07 s"}},
                    TTextsCase{"TwoStage",
                               TwoStage(),
                               {"98,98 km/h", "1008 m / 1190 m", "299,2 m / 331,3 m",
                                "635,9 km/h / 615,9 km/h", "13,84 s / 14,84 s"}},
                    // Too weak to climb the rail: it slides back down it.
                    TTextsCase{"Wapiti",
                               With([](TFlightInputs& in) { in.motor1 = "Wapiti"; }),
                               {"15,19 km/h", "0,9998 m", "0 m", "15,19 km/h", "0 s"}},
                    // cos(a0) is not exactly 0 at 90°.
                    TTextsCase{"Vertical",
                               With([](TFlightInputs& in) { in.launchAngle = 90; }),
                               {"101,8 km/h", "1071 m", "5,546E-12 m", "666,1 km/h", "14,15 s"}},
                    // Above 90° x falls: the range stays 0.
                    TTextsCase{"Backwards",
                               With([](TFlightInputs& in) { in.launchAngle = 95; }),
                               {"101,8 km/h", "1061 m", "0 m", "666,4 km/h", "14,07 s"}},
                    // A rail lower than the starting altitude is left before any move.
                    TTextsCase{"ShortRail",
                               With([](TFlightInputs& in) { in.railLength = 1; }),
                               {"0 km/h", "871 m", "1196 m", "672,9 km/h", "12,72 s"}}),
    [](const auto& info) { return std::string(info.param.name); });

// FNV-1a over the bytes of every point as it arrives (series, the bits of x
// and y, colour) and then of the results: one number that changes when any
// bit of any point or result does.
class THashingSink final : public TFlightObserver {
  public:
    void OnPoint(const TFlightPoint& p) override {
        ForEachSeriesPoint(p, [&](TSeriesId s, double x, double y, TPointKind kind) {
            Add(static_cast<std::uint8_t>(s), 1);
            Add(std::bit_cast<std::uint64_t>(x), 8);
            Add(std::bit_cast<std::uint64_t>(y), 8);
            Add(static_cast<std::uint32_t>(PointColour(kind)), 4);
        });
    }
    void AddResults(const TFlightResults& r) {
        for (const double d :
             {r.railExitSpeed, r.maxAltitude1, r.maxRange1, r.maxSpeed1, r.apogeeTime1,
              r.maxAltitude2, r.maxRange2, r.maxSpeed2, r.apogeeTime2})
            Add(std::bit_cast<std::uint64_t>(d), 8);
        Add(r.twoStage ? 1 : 0, 1);
    }
    std::uint64_t hash = 0xcbf29ce484222325u;

  private:
    void Add(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 0x100000001b3u;
        }
    }
};

std::uint64_t FlightHash(const TFlightInputs& in, TFlightObserver* events = nullptr) {
    THashingSink sink;
    sink.AddResults(events ? RunFlight(in, sink, *events) : RunFlight(in, sink));
    return sink.hash;
}

// Every point and result of the default flights, to the last bit, on every
// build.
constexpr std::uint64_t kSingleStageHash = 0xa8d7c8b17bd5e75au;
constexpr std::uint64_t kTwoStageHash = 0xfb459ea3096c1563u;

TEST(Flight, IsDeterministic) {
    EXPECT_EQ(FlightHash(TFlightInputs{}), kSingleStageHash);
    EXPECT_EQ(FlightHash(TwoStage()), kTwoStageHash);

    TRecordingSink a, b;
    const TFlightResults ra = RunFlight(TwoStage(), a);
    const TFlightResults rb = RunFlight(TwoStage(), b);
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        ASSERT_EQ(a.entries[i].point.x, b.entries[i].point.x) << i;
        ASSERT_EQ(a.entries[i].point.y, b.entries[i].point.y) << i;
        ASSERT_EQ(a.entries[i].point.colour, b.entries[i].point.colour) << i;
    }
    EXPECT_EQ(ra.maxAltitude2, rb.maxAltitude2);
}

TEST(TwoStage, LongDelayKeepsStage2AttachedAfterStage1Lands) {
    TFlightInputs in = TwoStage();
    in.ignitionDelay2 = 40;  // stage 1 is down after about 31 s
    TRecordingSink sink;
    RunFlight(in, sink);
    const auto s1 = sink.Points(siSeries1);
    const auto s2 = sink.Points(siSeries2);
    // Stage 2 takes over stage 1's state on the ground and the run ends
    // after its first step.
    ASSERT_EQ(s2.size(), 1u);
    EXPECT_LT(s2[0].y, 0.0);
    EXPECT_NEAR(sink.Points(siSeries3).back().x, 42.8, 0.011);
    EXPECT_LT(s1.back().y, 0.0);
}

TEST(TwoStage, NegativeDelaySeparatesDuringBoost) {
    TFlightInputs in = TwoStage();
    in.ignitionDelay2 = -1;
    TRecordingSink sink;
    RunFlight(in, sink);
    const int separation = sink.FirstStep(siSeries2, clRed);
    EXPECT_GT(separation, sink.FirstStep(siSeries1, clRed));
    EXPECT_LT(separation, sink.FirstStep(siSeries1, clBlue));
}

// ---- Arithmetic faults: which error, and what stays in the sink.

struct TFaultCase {
    const char* name;
    TFlightInputs inputs;
    const char* message;
    std::size_t series1Points;  // emitted before the fault
    bool cleared;
};

class ArithmeticFaults : public testing::TestWithParam<TFaultCase> {};

TEST_P(ArithmeticFaults, EndTheRunWithTheRightError) {
    const TFaultCase& c = GetParam();
    TRecordingSink sink;
    try {
        RunFlight(c.inputs, sink);
        FAIL() << "no error";
    } catch (const EMathError& e) {
        EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(sink.Points(siSeries1).size(), c.series1Points);
    EXPECT_EQ(sink.cleared.size(), c.cleared ? 3u : 0u);
    // Only the huge launch angle meets a domain error, reported once.
    if (std::string(c.name) == "HugeAngle")
        EXPECT_EQ(sink.mathErrors, std::vector<std::string>{"sin: TLOSS error"});
    else
        EXPECT_TRUE(sink.mathErrors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Flight, ArithmeticFaults,
    testing::Values(
        // The step's time rounded to single precision for the thrust look-up
        // overflows in the first step.
        TFaultCase{"HugeStep", With([](TFlightInputs& in) { in.timeStep = 1e200; }),
                   "Débordement en virgule flottante", 0, true},
        // The mass law reaches exactly 0 kg in the second step of boost.
        TFaultCase{"ZeroMass", With([](TFlightInputs& in) {
                       in.mass = 0.473;
                       in.timeStep = 0.5;
                       in.railLength = 0;
                   }),
                   "Division par zéro en virgule flottante", 1, true},
        // 0 N of thrust over 0 kg: 0 / 0.
        TFaultCase{"ZeroOverZero", With([](TFlightInputs& in) {
                       in.mass = 0.571;
                       in.timeStep = 1;
                       in.motor1 = "Koudou";
                   }),
                   "Opération en virgule flottante incorrecte", 0, true},
        // sin(a0) with a0 beyond 2^53: a NaN, then the rail test fails.
        TFaultCase{"HugeAngle", With([](TFlightInputs& in) { in.launchAngle = 1e18; }),
                   "Opération en virgule flottante incorrecte", 0, true},
        // The ignition time is held in single precision: an overflow before
        // anything is cleared.
        TFaultCase{"HugeDelay", With([](TFlightInputs& in) { in.ignitionDelay2 = 1e39; }),
                   "Débordement en virgule flottante", 0, false},
        // A time beyond single precision for stage 1's look-up on the rail:
        // the thrust it gives is finite, the overflow is in the conversion.
        TFaultCase{"SinglePrecisionTime", With([](TFlightInputs& in) { in.timeStep = 1e39; }),
                   "Débordement en virgule flottante", 0, true},
        TFaultCase{"SinglePrecisionTimeTwoStage", With([](TFlightInputs& in) {
                       in.twoStage = true;
                       in.timeStep = 1e39;
                   }),
                   "Débordement en virgule flottante", 0, true},
        // Two faults in one step: 0 / 0 in the coast forces comes before the
        // overflow of dt dt; the first one is reported.
        TFaultCase{"FirstFaultOfTheStep", With([](TFlightInputs& in) {
                       in.mass = 0;
                       in.railLength = 0;
                       in.timeStep = 1e200;
                   }),
                   "Opération en virgule flottante incorrecte", 0, true},
        // Far into the run, on a rail it never leaves: the mass law reaches
        // exactly 0 kg at t = 8 s, step 8192.
        TFaultCase{"LateZeroMass", With([](TFlightInputs& in) {
                       in.mass = 0.571 * 8;
                       in.railLength = 1e9;
                       in.timeStep = 0x1p-10;
                   }),
                   "Division par zéro en virgule flottante", 8191, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Faults, AMidFlightFaultKeepsThePointsBeforeIt) {
    TFlightInputs in;
    in.mass = 0.473;
    in.timeStep = 0.5;
    in.railLength = 0;
    TFlight flight;
    flight.series2.AddPoint(5, 5, pkBoost);  // left by an earlier run
    EXPECT_THROW(FlyInto(flight, in), EZeroDivide);
    EXPECT_EQ(flight.series1.Count(), 1u);
    EXPECT_EQ(flight.series3.Count(), 1u);
    EXPECT_EQ(flight.series2.Count(), 0u);
    EXPECT_FALSE(flight.results.has_value());
}

// A time is too large for single precision from half a unit in the last
// place above the largest single-precision number: the conversion rounds to
// an infinity there.
TEST(Faults, TheSinglePrecisionTimeOverflowsFromItsRoundingLimit) {
    const double limit =
        static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;  // 2^128 - 2^103
    TFlightInputs in;
    in.timeStep = limit;
    TCountingSink sink;
    EXPECT_THROW(RunFlight(in, sink), EOverflow);
    in.timeStep = std::nextafter(limit, 0.0);  // rounds to the largest float
    EXPECT_NO_THROW(RunFlight(in, sink));
    EXPECT_EQ(sink.counts[siSeries3], 1);
}

// A fault in stage 2's update, found by the check after it: the points of
// stage 1 in that step were emitted once, and finding which fault came first
// emits nothing more.
TEST(Faults, AStage2FaultKeepsStage1sPointsOfTheStepOnce) {
    TFlightInputs in = TwoStage();
    in.ignitionDelay2 = -static_cast<double>(2.8f);  // ignition at t = 0
    in.mass2 = 0.0156;                               // 0 kg at t = 1 s, step 2
    in.timeStep = 0.5;
    TRecordingSink sink;
    EXPECT_THROW(RunFlight(in, sink), EZeroDivide);
    EXPECT_EQ(sink.Points(siSeries1).size(), 2u);
    EXPECT_EQ(sink.Points(siSeries3).size(), 2u);
    EXPECT_EQ(sink.Points(siSeries2).size(), 1u);
}

TEST(Faults, ARunAfterAFaultIsClean) {
    TFlightInputs bad;
    bad.timeStep = 1e200;
    TCountingSink sink;
    EXPECT_THROW(RunFlight(bad, sink), EOverflow);
    EXPECT_EQ(Texts(TFlightInputs{}).altitudeMax, "1061 m");
}

// ---- Refusals: before anything is cleared.

struct TRefusalCase {
    const char* name;
    TFlightInputs inputs;
    const char* message;
};

class Refusals : public testing::TestWithParam<TRefusalCase> {};

TEST_P(Refusals, LeaveTheSinkUntouched) {
    TRecordingSink sink;
    try {
        RunFlight(GetParam().inputs, sink);
        FAIL() << "no error";
    } catch (const ERunRefused& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
    EXPECT_TRUE(sink.cleared.empty());
    EXPECT_TRUE(sink.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Flight, Refusals,
    testing::Values(
        TRefusalCase{"LowerCaseMotor", With([](TFlightInputs& in) { in.motor1 = "chamois"; }),
                     "'chamois' n'est pas un moteur connu (Moteur 1) : choisissez Chamois, Koudou "
                     "ou Wapiti"},
        TRefusalCase{"TrailingBlank", With([](TFlightInputs& in) { in.motor1 = "Koudou "; }),
                     "'Koudou ' n'est pas un moteur connu (Moteur 1) : choisissez Chamois, Koudou "
                     "ou Wapiti"},
        // Motor 2 is looked up first, in single-stage mode too.
        TRefusalCase{"BothMotors", With([](TFlightInputs& in) {
                         in.motor1 = "";
                         in.motor2 = "X";
                     }),
                     "'X' n'est pas un moteur connu (Moteur 2) : choisissez Chamois, Koudou ou "
                     "Wapiti"},
        TRefusalCase{"ZeroStep", With([](TFlightInputs& in) { in.timeStep = 0; }),
                     "Le pas de calcul doit être un nombre strictement positif"},
        TRefusalCase{"NegativeStep", With([](TFlightInputs& in) { in.timeStep = -0.01; }),
                     "Le pas de calcul doit être un nombre strictement positif"},
        TRefusalCase{"InfiniteStep", With([](TFlightInputs& in) {
                         in.timeStep = std::numeric_limits<double>::infinity();
                     }),
                     "Le pas de calcul doit être un nombre strictement positif"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The step bound.

TEST(StepBound, ATinyStepEndsAfterFiveMillionSteps) {
    TFlightInputs in;
    in.timeStep = 1e-6;  // about 31 million steps
    TCountingSink sink;
    EXPECT_THROW(RunFlight(in, sink), EStepLimit);
    EXPECT_EQ(sink.counts[siSeries3], kMaxSteps);
}

TEST(StepBound, AVeryLongStage2DelayMeetsTheBound) {
    TFlightInputs in = TwoStage();
    in.ignitionDelay2 = 1e9;
    TCountingSink sink;
    try {
        RunFlight(in, sink);
        FAIL() << "no error";
    } catch (const EStepLimit& e) {
        EXPECT_EQ(e.Message(),
                  "Le vol dépasse 5 000 000 pas de calcul : augmentez le pas de calcul");
    }
    EXPECT_EQ(sink.counts[siSeries3], kMaxSteps);
    EXPECT_EQ(sink.counts[siSeries2], 0);
}

// ---- Events.

class TEventRecorder final : public TFlightObserver {
  public:
    void OnEvent(const TFlightEvent& e) override { events.push_back(e); }
    std::vector<TFlightEvent> events;
};

struct TExpectedEvent {
    TFlightEventKind kind;
    int stage;
    std::int64_t step;
};

std::vector<TExpectedEvent> KindsAndSteps(const std::vector<TFlightEvent>& events) {
    std::vector<TExpectedEvent> out;
    for (const auto& e : events) out.push_back({e.kind, e.stage, e.step});
    return out;
}

bool operator==(const TExpectedEvent& a, const TExpectedEvent& b) {
    return a.kind == b.kind && a.stage == b.stage && a.step == b.step;
}

std::ostream& operator<<(std::ostream& os, const TExpectedEvent& e) {
    return os << EventName(e.kind) << " " << e.stage << " @" << e.step;
}

// Each event's time is its step's, and its position is the one the stage's
// previous step left, the last point before the event's step; a landing that
// ends the run has the position of the run's last point.
void ExpectTimesAndPositions(const std::vector<TFlightEvent>& events, const TRecordingSink& sink,
                             std::int64_t lastStep) {
    const auto s3 = sink.Points(siSeries3);
    const auto s1 = sink.Points(siSeries1);
    const auto s2 = sink.Points(siSeries2);
    const std::int64_t s2FirstStep = static_cast<std::int64_t>(s3.size() - s2.size()) + 1;
    for (const auto& e : events) {
        SCOPED_TRACE(testing::Message() << EventName(e.kind) << " of stage " << e.stage);
        EXPECT_EQ(e.t, s3[e.step - 1].x);
        const bool atEnd = e.kind == evLanding && e.step == lastStep;
        // The step whose point holds the position; stage 2's first position
        // is stage 1's.
        const std::int64_t pointStep = atEnd ? e.step : e.step - 1;
        const bool fromStage1 = e.stage == 1 || pointStep < s2FirstStep;
        const TPlotPoint& p = fromStage1 ? s1[pointStep - 1] : s2[pointStep - s2FirstStep];
        EXPECT_EQ(e.x, p.x);
        EXPECT_EQ(e.z, p.y);
    }
}

TEST(Events, OfTheDefaultSingleStageFlight) {
    TRecordingSink sink;
    TEventRecorder recorder;
    RunFlight(TFlightInputs{}, sink, recorder);
    EXPECT_EQ(
        KindsAndSteps(recorder.events),
        (std::vector<TExpectedEvent>{
            {evRailExit, 1, 39}, {evBurnOut, 1, 280}, {evApogee, 1, 1407}, {evLanding, 1, 3094}}));
    ExpectTimesAndPositions(recorder.events, sink, 3094);
    // The rail is left above its height; the run ends at or below the ground.
    EXPECT_GT(recorder.events.front().z, 6.0 * std::sin(85.0 * std::numbers::pi / 180.0) - 1e-12);
    EXPECT_LE(recorder.events.back().z, 0.0);
}

TEST(Events, OfTheDefaultTwoStageFlight) {
    TRecordingSink sink;
    TEventRecorder recorder;
    RunFlight(TwoStage(), sink, recorder);
    EXPECT_EQ(KindsAndSteps(recorder.events), (std::vector<TExpectedEvent>{{evRailExit, 1, 40},
                                                                           {evBurnOut, 1, 280},
                                                                           {evSeparation, 2, 280},
                                                                           {evBurnOut, 2, 632},
                                                                           {evApogee, 1, 1384},
                                                                           {evApogee, 2, 1484},
                                                                           {evLanding, 1, 3019},
                                                                           {evLanding, 2, 3388}}));
    ExpectTimesAndPositions(recorder.events, sink, 3388);
    EXPECT_LT(recorder.events[6].z, 0.0);  // stage 1 is seen below the ground
}

TEST(Events, ASinkChangesNoBitOfTheFlight) {
    TEventRecorder recorder;
    EXPECT_EQ(FlightHash(TFlightInputs{}, &recorder), kSingleStageHash);
    EXPECT_EQ(FlightHash(TwoStage(), &recorder), kTwoStageHash);
    TFlightObserver ignoring;
    EXPECT_EQ(FlightHash(TwoStage(), &ignoring), kTwoStageHash);
}

// The replay that finds the first fault reports no event again, and a run
// that ends with an error reports no landing.
TEST(Events, AFaultyRunReportsEachEventOnceAndNoLanding) {
    TFlightInputs in = TwoStage();
    in.ignitionDelay2 = -static_cast<double>(2.8f);  // ignition at t = 0
    in.mass2 = 0.0156;                               // 0 kg at t = 1 s, step 2
    in.timeStep = 0.5;
    TCountingSink sink;
    TEventRecorder recorder;
    EXPECT_THROW(RunFlight(in, sink, recorder), EZeroDivide);
    // The rail exit comes before the fault in the failing step, once.
    EXPECT_EQ(KindsAndSteps(recorder.events),
              (std::vector<TExpectedEvent>{{evSeparation, 2, 1}, {evRailExit, 1, 2}}));
}

TEST(Events, HaveStableNamesAndFrenchLabels) {
    const std::vector<std::pair<TFlightEventKind, std::pair<std::string, std::string>>> want = {
        {evRailExit, {"rail-exit", "Rampe"}},
        {evBurnOut, {"burn-out", "Fin de poussée"}},
        {evSeparation, {"separation", "Séparation"}},
        {evApogee, {"apogee", "Culmination"}},
        {evLanding, {"landing", "Atterrissage"}},
        {evParachute, {"parachute", "Parachute"}}};
    for (const auto& [kind, texts] : want) {
        EXPECT_EQ(EventName(kind), texts.first);
        EXPECT_EQ(EventLabel(kind), texts.second);
    }
    // A value outside the enum has no name and no label.
    const auto outside = static_cast<TFlightEventKind>(evParachute + 1);
    EXPECT_STREQ(EventName(outside), "");
    EXPECT_EQ(EventLabel(outside), "");
}

// ---- The thrust scale.

TEST(ThrustScale, OfExactlyOneChangesNoBit) {
    TFlightInputs in = TwoStage();
    in.thrustScale = 1.0;
    EXPECT_EQ(FlightHash(in), kTwoStageHash);
}

// The first step's climb is (dt²/2) (s F/m - g k), s = sin(a0): on the
// rail k = s², the rail bearing the rest of the weight; stage 2, ignited at
// launch, is free at once and k = 1. Twice the thrust doubles the thrust
// term and leaves gravity's.
TEST(ThrustScale, ScalesTheThrustOfEachStage) {
    struct TCase {
        const char* name;
        TSeriesId series;
        void (*change)(TFlightInputs&);
        bool onRail;
    };
    const TCase cases[] = {{"stage 1", siSeries1, [](TFlightInputs&) {}, true},
                           {"stage 2", siSeries2,
                            [](TFlightInputs& in) {
                                in.twoStage = true;
                                in.ignitionDelay2 =
                                    -static_cast<double>(2.8f);  // ignition at t = 0
                            },
                            false}};
    const double dt = TFlightInputs{}.timeStep;
    const double sinA0 = std::sin(85.0 * std::numbers::pi / 180.0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto firstClimb = [&](double scale) {
            TFlightInputs in;
            c.change(in);
            in.thrustScale = scale;
            TRecordingSink sink;
            RunFlight(in, sink);
            return sink.Points(c.series).front().y - 1.0;
        };
        const double k = c.onRail ? sinA0 * sinA0 : 1.0;
        const double gravityTerm = 0.5 * dt * dt * k * static_cast<double>(9.81f);
        const double once = firstClimb(1.0) + gravityTerm;
        EXPECT_GT(once, 1e-6);
        EXPECT_NEAR(firstClimb(2.0) + gravityTerm, 2.0 * once, 1e-12);
    }
}

TEST(ThrustScale, OfTwoGivesAFasterHigherFiniteFlight) {
    TFlightInputs in = TwoStage();
    in.thrustScale = 2.0;
    TCountingSink sink;
    TEventRecorder recorder;
    const TFlightResults r = RunFlight(in, sink, recorder);
    TCountingSink defaultSink;
    const TFlightResults d = RunFlight(TwoStage(), defaultSink);
    for (const double v : {r.railExitSpeed, r.maxAltitude1, r.maxAltitude2, r.maxSpeed2})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(r.railExitSpeed, d.railExitSpeed);
    EXPECT_GT(r.maxAltitude1, d.maxAltitude1);
    EXPECT_GT(r.maxAltitude2, d.maxAltitude2);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front().kind, evRailExit);
    EXPECT_LT(recorder.events.front().step, 40);
}

}  // namespace

// ---- Motors read from files.

namespace {

// A set holding the motors of `text`, read as "club.eng".
TMotorSet SetOf(std::string_view text) {
    TEngRead read = ParseEng(text, "club.eng");
    EXPECT_TRUE(read.problems.empty()) << read.problems.front().message;
    TMotorSet set;
    set.Add(std::move(read.motors));
    return set;
}

// 100 N from ignition to 5 s, then down to 0 N at 5.5 s; 1.1 kg of
// propellant in a 1.5 kg motor.
constexpr std::string_view kConstantThrust =
    "; constant thrust\n"
    "Flat 29 124 P 1.1 1.5 Test\n"
    "0 100\n"
    "5 100\n"
    "5.5 0\n";

// Checks the first `steps` points of a flight on the rail with `name` as
// motor 1 against the equations written out one operation at a time in the
// engine's order, with the propellant burnt at the constant rate until the
// burn time and no more after it.
void ExpectRailSteps(const TMotorSet& set, std::string_view name, int steps) {
    const TMotorModel& motor = *set.Find(name);
    TFlightInputs in;
    in.motors = &set;
    in.motor1 = std::string(name);
    TRecordingSink sink;
    RunFlight(in, sink);
    const std::vector<TPlotPoint> points = sink.Points(siSeries1);
    ASSERT_GT(points.size(), static_cast<std::size_t>(steps));

    const double g = 9.81f;
    const double a0 = in.launchAngle * (3.14159265358979 / 180.0);
    const double sinA0 = std::sin(a0), cosA0 = std::cos(a0);
    const double dt = in.timeStep;
    const double burnTime = motor.burnTime;
    const double rate = motor.propellantMass / burnTime;  // kg/s
    double t = 0.0, x = 0.0, z = 1.0, vx = 0.0, vz = 0.0, drag = 0.0;
    for (int step = 0; step < steps; ++step) {
        t = t + dt;
        const double burnt = t >= burnTime ? motor.propellantMass : rate * t;
        const double mass = in.mass - burnt;
        const double thrust = motor.ThrustAt(static_cast<float>(t));
        const double f = (thrust - drag) / mass;
        const double ax = cosA0 * f - sinA0 * (cosA0 * g);
        const double az = (sinA0 * f - g) + cosA0 * (cosA0 * g);
        const double vxPrev = vx, vzPrev = vz;
        vx = vx + ax * dt;
        vz = vz + az * dt;
        z = (z + vzPrev * dt) + (0.5 * az) * (dt * dt);
        x = (x + vxPrev * dt) + (0.5 * ax) * (dt * dt);
        const double density = ((20000.0 - z) / (20000.0 + z)) * 1.225;
        const double v = std::sqrt(vx * vx + vz * vz);
        drag = ((0.5 * density) * in.cx) * in.s * (v * v);
        ASSERT_EQ(points[step].colour, clYellow) << "step " << step + 1;
        EXPECT_EQ(points[step].x, x) << "step " << step + 1;
        EXPECT_EQ(points[step].y, z) << "step " << step + 1;
    }
}

TEST(FileMotor, AConstantThrustStepsOnTheRailAsTheEquationsGiveIt) {
    const TMotorSet set = SetOf(kConstantThrust);
    for (float t : {0.01f, 0.02f, 0.03f, 0.04f, 0.05f})
        ASSERT_EQ(set.Find("Flat")->ThrustAt(t), 100.0f);
    ExpectRailSteps(set, "Flat", 5);
}

TEST(FileMotor, LosesNoMassAfterBurnOutStillOnTheRail) {
    // 1.1 kg burnt by 0.05 s; the rocket is still on the rail ten steps on.
    const TMotorSet set = SetOf("Short 29 124 P 1.1 1.5 Test\n0 200\n0.03 200\n0.05 0\n");
    ExpectRailSteps(set, "Short", 10);
}

TEST(FileMotor, TheCatalogueMotorsOfASetFlyToTheLastBit) {
    // A file motor named as a built-in is listed under another name: the
    // built-in keeps its flight.
    const TMotorSet set = SetOf(
        "Chamois 29 124 P 0.1 0.2 Club\n0 10\n1 0\n"
        "Wapiti 29 124 P 0.1 0.2 Club\n0 10\n1 0\n");
    TFlightInputs single;
    single.motors = &set;
    EXPECT_EQ(FlightHash(single), kSingleStageHash);
    TFlightInputs two = TwoStage();
    two.motors = &set;
    EXPECT_EQ(FlightHash(two), kTwoStageHash);

    single.motor1 = "Chamois (club.eng)";
    EXPECT_NE(FlightHash(single), kSingleStageHash);
}

TEST(FileMotor, Stage2LosesItsPropellantFromItsIgnition) {
    // Stage 2 with a file motor: its mass at separation is mass2, and the
    // flight is that of the catalogue's stage 1 until then.
    const TMotorSet set = SetOf(kConstantThrust);
    TFlightInputs in = TwoStage();
    in.motors = &set;
    in.motor2 = "Flat";
    in.mass2 = 2.0;
    TRecordingSink sink;
    const TFlightResults r = RunFlight(in, sink);
    TRecordingSink builtIn;
    TFlightInputs catalogue = TwoStage();
    catalogue.mass2 = 2.0;
    RunFlight(catalogue, builtIn);
    const int separation = sink.FirstStep(siSeries2, clRed);
    ASSERT_GT(separation, 1);
    EXPECT_EQ(separation, builtIn.FirstStep(siSeries2, clRed));
    const std::vector<TPlotPoint> a = sink.Points(siSeries1), b = builtIn.Points(siSeries1);
    for (int i = 0; i < separation - 1; ++i) ASSERT_EQ(a[i].y, b[i].y) << i;
    // 100 N for 5 s on 2 kg going down to 0.9 kg climbs well above the
    // catalogue's stage 2 on the same mass.
    EXPECT_GT(r.maxAltitude2, 1000.0);
    EXPECT_TRUE(std::isfinite(r.maxSpeed2));
}

// Up to twelve motors are named; past that, their number is given, so that
// no box or terminal ever has to cut the list.
TEST(UnknownMotor, NamesUpToTwelveMotorsAndCountsMore) {
    std::vector<std::string> names;
    for (int i = 1; i <= 13; ++i) names.push_back("Moteur-" + std::to_string(i) + " (club.eng)");
    const auto message = [&names](std::size_t count) {
        const std::vector<std::string_view> listed(names.begin(), names.begin() + count);
        return UnknownMotorMessage("x", "Moteur 2", listed);
    };
    EXPECT_EQ(message(1), "'x' n'est pas un moteur connu (Moteur 2) : choisissez Moteur-1 (club.eng)");
    EXPECT_EQ(message(2), "'x' n'est pas un moteur connu (Moteur 2) : choisissez Moteur-1 "
                          "(club.eng) ou Moteur-2 (club.eng)");
    EXPECT_EQ(message(12),
              "'x' n'est pas un moteur connu (Moteur 2) : choisissez Moteur-1 (club.eng), "
              "Moteur-2 (club.eng), Moteur-3 (club.eng), Moteur-4 (club.eng), Moteur-5 "
              "(club.eng), Moteur-6 (club.eng), Moteur-7 (club.eng), Moteur-8 (club.eng), "
              "Moteur-9 (club.eng), Moteur-10 (club.eng), Moteur-11 (club.eng) ou Moteur-12 "
              "(club.eng)");
    EXPECT_EQ(message(13), "'x' n'est pas un moteur connu (Moteur 2) : 13 moteurs sont connus, "
                           "voir volute-sim --list-motors");
}

TEST(FileMotor, AnUnknownNameListsTheSetsNames) {
    const TMotorSet set = SetOf(kConstantThrust);
    TFlightInputs in;
    in.motors = &set;
    in.motor1 = "Flatt";
    TRecordingSink sink;
    try {
        RunFlight(in, sink);
        FAIL() << "no error";
    } catch (const ERunRefused& e) {
        EXPECT_EQ(e.Message(),
                  "'Flatt' n'est pas un moteur connu (Moteur 1) : choisissez Chamois, Koudou, "
                  "Wapiti ou Flat");
    }
    EXPECT_TRUE(sink.entries.empty());
}

}  // namespace
