// The machinery of dispersions: draws, statistics, sensitivity, the
// stopping rule and the threaded runner.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cli/dispersion_cli.h"
#include "cli/vary.h"
#include "dispersion/band.h"
#include "dispersion/ordered_runner.h"
#include "dispersion/paired.h"
#include "dispersion/exact_sum.h"
#include "dispersion/rng.h"
#include "dispersion/runner.h"
#include "dispersion/stats.h"
#include "dispersion/study.h"
#include "dispersion/summary.h"
#include "dispersion/variation.h"

namespace {

std::vector<TVariation> Vary(std::initializer_list<const char*> texts) {
    std::vector<TVariation> out;
    for (const char* t : texts) out.push_back(ParseVariation(t, ","));
    return out;
}

TDispersionPlan Plan(std::initializer_list<const char*> vary, std::uint64_t count, unsigned threads,
                     bool twoStage = false) {
    TDispersionPlan plan;
    plan.nominal.twoStage = twoStage;
    plan.variations = Vary(vary);
    plan.seed = 42;
    plan.count = count;
    plan.threads = threads;
    return plan;
}

// The outcomes of a run, as consumed.
std::vector<TVariantOutcome> Collect(const TDispersionPlan& plan, const TRunHooks& extra = {}) {
    std::vector<TVariantOutcome> out;
    TRunHooks hooks = extra;
    hooks.consume = [&](const TVariantOutcome& o) { out.push_back(o); };
    RunVariants(plan, hooks);
    return out;
}

std::vector<std::uint64_t> Bits(const TFlightResults& r) {
    std::vector<std::uint64_t> b;
    for (double v : {r.railExitSpeed, r.maxAltitude1, r.maxRange1, r.maxSpeed1, r.apogeeTime1,
                     r.maxAltitude2, r.maxRange2, r.maxSpeed2, r.apogeeTime2})
        b.push_back(std::bit_cast<std::uint64_t>(v));
    return b;
}

TEST(Variation, ReadsTheThreeFormsAndRefusesWhatCannotBeUsed) {
    const TVariation pct = ParseVariation("mass=2%", ",");
    EXPECT_EQ(pct.input, &TFlightInputs::mass);
    EXPECT_TRUE(pct.percent);
    EXPECT_EQ(pct.deviation, 2.0);
    const TVariation abs = ParseVariation("launch-angle=0,5", ",");
    EXPECT_EQ(abs.law, vlNormal);
    EXPECT_EQ(abs.deviation, 0.5);
    EXPECT_EQ(ParseVariation("cx=0.25", ",").deviation, 0.25);  // a point is always read
    const TVariation uni = ParseVariation("thrust=0.9..1.1", ",");
    EXPECT_EQ(uni.input, &TFlightInputs::thrustScale);
    EXPECT_EQ(uni.law, vlUniform);
    EXPECT_EQ(uni.low, 0.9);
    EXPECT_EQ(uni.high, 1.1);

    const struct {
        const char* text;
        const char* inMessage;
    } refused[] = {
        {"mass=-1", "positif"},        {"mass=-2%", "positif"},
        {"masse=1", "champ inconnu"},  {"motor1=1", "ne peut pas varier"},
        {"mass=3..2", "borne basse"},  {"mass", "forme attendue"},
        {"mass=abc", "pas un nombre"}, {"mass=", "forme attendue"},
    };
    for (const auto& c : refused) {
        try {
            ParseVariation(c.text, ",");
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const TVaryError& e) {
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
}

TEST(Draws, DependOnTheSeedAndTheIndexOnlyAndFollowTheirLaw) {
    const auto vary = Vary({"mass=1", "cx=10%", "thrust=0.5..1.5"});
    TFlightInputs nominal, a, b;
    std::vector<double> va(3), vb(3);
    DrawVariant(nominal, vary, 7, 123, a, va);
    DrawVariant(nominal, vary, 7, 123, b, vb);
    EXPECT_EQ(va, vb);
    EXPECT_EQ(a.mass, va[0]);
    EXPECT_EQ(a.thrustScale, va[2]);
    DrawVariant(nominal, vary, 8, 123, b, vb);
    EXPECT_NE(va, vb);
    DrawVariant(nominal, vary, 7, 124, b, vb);
    EXPECT_NE(va, vb);

    // 20 000 variants: the sample moments of each law near their targets.
    TMoments mass, cx, thrust;
    for (std::uint64_t i = 0; i < 20000; ++i) {
        DrawVariant(nominal, vary, 7, i, a, va);
        mass.Add(va[0]);
        cx.Add(va[1]);
        thrust.Add(va[2]);
        ASSERT_GE(va[2], 0.5);
        ASSERT_LE(va[2], 1.5);
    }
    EXPECT_NEAR(mass.Mean(), 9.58, 0.03);
    EXPECT_NEAR(mass.StdDev(), 1.0, 0.02);
    EXPECT_NEAR(cx.StdDev(), 0.1, 0.002);
    EXPECT_NEAR(thrust.Mean(), 1.0, 0.01);
    EXPECT_NEAR(thrust.StdDev(), 1.0 / std::sqrt(12.0), 0.005);
}

TEST(Draws, OfOneInputDoNotDependOnTheOtherInputsNorOnTheirOrder) {
    // Each input's draws, by name, in variations given in several ways.
    const auto drawsOf = [](const std::vector<TVariation>& vary, std::uint64_t index) {
        TFlightInputs nominal, inputs;
        std::vector<double> values(vary.size());
        DrawVariant(nominal, vary, 7, index, inputs, values);
        std::map<std::string, std::uint64_t> byName;
        for (std::size_t k = 0; k < vary.size(); ++k)
            byName[vary[k].name] = std::bit_cast<std::uint64_t>(values[k]);
        return byName;
    };
    const auto alone = Vary({"mass=1", "thrust=0.5..1.5"});
    const auto more = Vary({"mass=1", "cx=10%", "thrust=0.5..1.5"});
    const auto reordered = Vary({"launch-angle=2", "thrust=0.5..1.5", "cx=10%", "mass=1"});
    std::uint64_t differing = 0;
    for (std::uint64_t i = 0; i < 200; ++i) {
        const auto a = drawsOf(alone, i), b = drawsOf(more, i), c = drawsOf(reordered, i);
        for (const char* name : {"mass", "thrust"}) {
            EXPECT_EQ(a.at(name), b.at(name)) << name << " variant " << i;
            EXPECT_EQ(a.at(name), c.at(name)) << name << " variant " << i;
        }
        EXPECT_EQ(b.at("cx"), c.at("cx")) << "variant " << i;
        // The inputs do not share one stream: their standard draws differ.
        const double zMass = std::bit_cast<double>(a.at("mass")) - TFlightInputs{}.mass;
        const double zAngle =
            (std::bit_cast<double>(c.at("launch-angle")) - TFlightInputs{}.launchAngle) / 2;
        if (std::fabs(zMass - zAngle) > 1e-9) ++differing;
    }
    EXPECT_EQ(differing, 200u);

    // The same standard draw applied to each nominal value: a percentage
    // keeps its share of another mass, a uniform law its value.
    const auto pct = Vary({"mass=2%", "thrust=0.5..1.5"});
    TFlightInputs light, heavy, a, b;
    heavy.mass = 2 * light.mass;
    std::vector<double> va(2), vb(2);
    for (std::uint64_t i = 0; i < 50; ++i) {
        DrawVariant(light, pct, 3, i, a, va);
        DrawVariant(heavy, pct, 3, i, b, vb);
        EXPECT_EQ(vb[0] - heavy.mass, 2 * (va[0] - light.mass)) << i;
        EXPECT_EQ(va[1], vb[1]) << i;
    }
}

TEST(Draws, AValueAcrossZeroIsNotFlownAndIsCounted) {
    TDispersionPlan plan = Plan({"cx=1%", "mass=-3..-1"}, 10, 1);
    TDispersionSummary summary(plan.variations.size(), false);
    for (const TVariantOutcome& o : Collect(plan)) {
        EXPECT_EQ(o.status, osImpossible);
        EXPECT_EQ(o.reason, "mass");
        summary.Add(o);
    }
    EXPECT_EQ(summary.Variants(), 10u);
    EXPECT_EQ(summary.Flown(), 0u);
    EXPECT_EQ(summary.Impossible().at("mass"), 10u);
}

TEST(Draws, AValueIsFlownWhenItHasTheSignItsFieldAllows) {
    const double inf = INFINITY, nan = NAN;
    const struct {
        const char* option;
        double value;
        bool flown;
    } cases[] = {
        // Above zero only: masses, drag coefficients, areas, the rail, the step, the thrust.
        {"mass", 1e-9, true},          {"mass", 0.0, false},        {"mass", -9.58, false},
        {"mass2", -0.1, false},        {"cx", -0.01, false},        {"cx2", 0.0, false},
        {"s", -0.0115, false},         {"s2", 0.0, false},          {"rail-length", -1, false},
        {"time-step", 0.0, false},     {"thrust", 0.0, false},      {"thrust", 0.5, true},
        // Any sign: the angle, the ignition delay, the wind.
        {"launch-angle", -5, true},    {"ignition-delay2", -0.3, true},
        {"ignition-delay2", 0.0, true}, {"wind", -4, true},         {"wind", 0.0, true},
        // Zero and above: the parachutes and their delays.
        {"parachute1", 0.0, true},     {"parachute1", -0.01, false}, {"deploy-delay1", 0.0, true},
        {"deploy-delay1", -1, false},  {"parachute2", 0.3, true},   {"deploy-delay2", -0.5, false},
        // Never a number that is not finite.
        {"wind", inf, false},          {"launch-angle", nan, false}, {"mass", inf, false},
    };
    for (const auto& c : cases) {
        const TVariation v = ParseVariation(std::string(c.option) + "=1", ",");
        EXPECT_EQ(CanFly(v.input, c.value), c.flown) << c.option << " = " << c.value;
    }

    // Around a nominal of 0, a delay or a wind drawn below zero is flown:
    // every variant, none counted impossible.
    for (const char* vary : {"ignition-delay2=0,3", "wind=2", "launch-angle=-1..1"}) {
        TDispersionSummary summary(1, true);
        for (const TVariantOutcome& o : Collect(Plan({vary}, 100, 2, true))) summary.Add(o);
        EXPECT_EQ(summary.Flown(), 100u) << vary;
        EXPECT_TRUE(summary.Impossible().empty()) << vary;
    }
    // A parachute drawn below zero is not flown.
    const auto chutes = Collect(Plan({"parachute1=-1..1"}, 100, 2));
    const auto below = std::count_if(chutes.begin(), chutes.end(), [](const TVariantOutcome& o) {
        return o.drawn[0] < 0;
    });
    EXPECT_GT(below, 20);
    for (const TVariantOutcome& o : chutes)
        EXPECT_EQ(o.status == osImpossible, o.drawn[0] < 0) << o.drawn[0];
}

TEST(Summary, LandingRowsWithAParachuteAreThoseOfEachVariantsOwnFlight) {
    std::vector<std::string> names;
    for (const TResultKind& k : DispersionResults(false)) names.emplace_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{"rail-exit-speed", "apogee", "range", "max-speed",
                                               "apogee-time"}));
    // Without a wind or a parachute the results are those of before.
    EXPECT_FALSE(LandingRows(TFlightInputs{}, Vary({"mass=2%"})).landing);
    EXPECT_TRUE(LandingRows(TFlightInputs{}, Vary({"wind=2"})).landing);
    EXPECT_FALSE(LandingRows(TFlightInputs{}, Vary({"wind=2"})).ballistic);

    TDispersionPlan plan = Plan({"wind=2", "parachute1=10%", "parachute2=0..0,2", "mass=2%"}, 24,
                                2, true);
    plan.nominal.parachute1 = 0.8;
    plan.nominal.deployDelay1 = 1.0;
    const TLandingRows rows = LandingRows(plan.nominal, plan.variations);
    ASSERT_TRUE(rows.landing && rows.ballistic);
    TDispersionSummary summary(plan.variations.size(), true, rows);
    names.clear();
    for (const TResultKind& k : summary.Results()) names.emplace_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "rail-exit-speed", "apogee", "range", "max-speed", "apogee-time",
                         "apogee2", "range2", "max-speed2", "apogee-time2", "landing-x",
                         "landing-speed", "flight-time", "ballistic-landing-x", "landing-x2",
                         "landing-speed2", "flight-time2", "ballistic-landing-x2"}));
    // The results before the landing ones keep their places (--until).
    EXPECT_EQ(FindResult("range2", true, rows), FindResult("range2", true));

    const auto outcomes = Collect(plan);
    ASSERT_EQ(outcomes.size(), 24u);
    std::vector<std::vector<double>> expected(summary.Results().size());
    for (std::uint64_t i = 0; i < outcomes.size(); ++i) {
        const TVariantOutcome& o = outcomes[i];
        ASSERT_EQ(o.status, osFlown) << o.reason;
        EXPECT_EQ(o.drawn, FlyVariant(plan, i).drawn);
        // The same draws, flown alone.
        TFlightInputs inputs = plan.nominal;
        std::vector<double> drawn(plan.variations.size());
        DrawVariant(plan.nominal, plan.variations, plan.seed, i, inputs, drawn);
        const TFlightResults alone = RunFlight(inputs);
        ASSERT_TRUE(alone.ballistic);
        EXPECT_NE(alone.landingX1, alone.ballisticLandingX1);
        for (std::size_t k = 0; k < summary.Results().size(); ++k) {
            const TResultKind& kind = summary.Results()[k];
            EXPECT_EQ(kind.Of(o.results), kind.Of(alone)) << kind.name << " variant " << i;
            expected[k].push_back(kind.Of(alone));
        }
        EXPECT_EQ(summary.Results()[9].Of(o.results), alone.landingX1);
        EXPECT_EQ(summary.Results()[12].Of(o.results), alone.ballisticLandingX1);
        summary.Add(o);
    }
    for (std::size_t k = 0; k < summary.Results().size(); ++k) {
        const auto [lo, hi] = std::minmax_element(expected[k].begin(), expected[k].end());
        EXPECT_EQ(summary.Stats()[k].quantiles.Min(), *lo) << summary.Results()[k].name;
        EXPECT_EQ(summary.Stats()[k].quantiles.Max(), *hi) << summary.Results()[k].name;
        const double mean =
            std::accumulate(expected[k].begin(), expected[k].end(), 0.0) / expected[k].size();
        EXPECT_NEAR(summary.Stats()[k].moments.Mean(), mean, 1e-9 * (1 + std::fabs(mean)));
    }
    // The wind moves the landing point more than anything else here.
    const auto coefficients = summary.Sensitivity();
    const auto& onLanding = coefficients[9];
    EXPECT_EQ(std::max_element(onLanding.begin(), onLanding.end(),
                               [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
                  onLanding.begin(),
              0);
}

TEST(Progress, TheTimeLeftReadsInMinutesAndSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0 s"},           {42.4, "42 s"},          {59.6, "1 min 0 s"},
                 {421, "7 min 1 s"},   {3599, "59 min 59 s"},   {3600, "1 h 0 min"},
                 {7500, "2 h 5 min"},  {NAN, "0 s"},            {-3, "0 s"}};
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(Runner, EveryDeviationAtZeroFliesTheNominalFlightToTheBit) {
    for (bool twoStage : {false, true}) {
        const TDispersionPlan plan =
            Plan({"mass=0", "cx=0%", "thrust=0", "launch-angle=85..85", "ignition-delay2=0"}, 20, 2,
                 twoStage);
        const auto nominal = Bits(RunFlight(plan.nominal));
        const auto outcomes = Collect(plan);
        ASSERT_EQ(outcomes.size(), 20u);
        for (const TVariantOutcome& o : outcomes) {
            ASSERT_EQ(o.status, osFlown) << o.reason;
            EXPECT_EQ(Bits(o.results), nominal) << "variant " << o.index;
        }
    }
}

namespace {

// Stage 1's points, as (t, z).
class TStageOnePoints : public TFlightObserver {
  public:
    void OnPoint(const TFlightPoint& p) override {
        if (p.stage == 1) points.push_back({p.t, p.z});
    }
    std::vector<std::pair<double, double>> points;
};

}  // namespace

// Variants all equal to the nominal flight give a band of no width: at each
// time, the altitude of the first point at or after it, until the rocket is
// down, after which the band ends.
TEST(AltitudeBand, OfIdenticalFlightsIsTheFlightsAltitudeAtEachTime) {
    TDispersionPlan plan;
    plan.nominal.wind = 2.0;
    plan.nominal.parachute1 = 0.3;
    plan.variations.push_back({"mass", &TFlightInputs::mass, vlNormal, 0.0});
    plan.count = 25;
    TStageOnePoints nominal;
    RunFlight(plan.nominal, nominal);
    const double interval = 0.5;
    const TAltitudeBand band = AltitudeBand(plan, 25, interval);
    EXPECT_EQ(band.flights, 25u);
    const double end = nominal.points.back().first;
    ASSERT_EQ(band.t.size(), static_cast<std::size_t>(std::floor(end / interval)) + 1);
    std::size_t p = 0;
    for (std::size_t k = 0; k < band.t.size(); ++k) {
        EXPECT_EQ(band.t[k], static_cast<double>(k) * interval);
        while (nominal.points[p].first < band.t[k]) ++p;
        EXPECT_EQ(band.low[k], std::max(nominal.points[p].second, 0.0)) << k;
        EXPECT_EQ(band.high[k], band.low[k]) << k;
    }

    // Cancelled, or with nothing flown, there is no band.
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(AltitudeBand(plan, 25, interval, &cancel).t.empty());
    EXPECT_TRUE(AltitudeBand(plan, 0, interval).t.empty());
    EXPECT_TRUE(AltitudeBand(plan, 25, 0.0).t.empty());
}

// With the thrust drawn between half and all of the motor's, the band lies
// between the weakest and the strongest flights, with a width; once every
// flight is down it is at the ground.
TEST(AltitudeBand, LiesBetweenTheWeakestAndTheStrongestFlights) {
    TDispersionPlan plan;
    // Half the thrust or the full one, drawn per variant.
    plan.variations.push_back({"thrust", &TFlightInputs::thrustScale, vlUniform, 0.0, false, 0.5, 1.0});
    plan.count = 200;
    const TAltitudeBand band = AltitudeBand(plan, 200, 1.0);
    TFlightInputs weak = plan.nominal, strong = plan.nominal;
    weak.thrustScale = 0.5;
    TStageOnePoints low, high;
    RunFlight(weak, low);
    RunFlight(strong, high);
    ASSERT_GT(band.t.size(), 10u);
    // At 5 s every variant flies between the weakest and the strongest.
    const auto at = [](const TStageOnePoints& f, double t) {
        for (const auto& [time, z] : f.points)
            if (time >= t) return std::max(z, 0.0);
        return 0.0;
    };
    EXPECT_GE(band.low[5], at(low, 5.0));
    EXPECT_LE(band.high[5], at(high, 5.0));
    EXPECT_LT(band.low[5], band.high[5]);
    EXPECT_EQ(band.low.back(), 0.0);
}

TEST(Runner, OutcomesAreTheSameInIndexOrderWhateverTheThreads) {
    // 600 variants: two full chunks and a partial one.
    const auto one = Collect(Plan({"mass=3%", "launch-angle=1", "thrust=2%"}, 600, 1, true));
    for (unsigned threads : {2U, 3U}) {
        const auto many =
            Collect(Plan({"mass=3%", "launch-angle=1", "thrust=2%"}, 600, threads, true));
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            ASSERT_EQ(many[i].index, i);
            EXPECT_EQ(many[i].drawn, one[i].drawn);
            EXPECT_EQ(Bits(many[i].results), Bits(one[i].results)) << i;
        }
    }
}

// The runner flies a chunk's variants several at a time in each thread: every
// outcome is the one its variant comes to flown alone, failures and values
// that cannot be flown included, on any number of threads.
TEST(Runner, VariantsFlownTogetherComeToWhatEachComesToAlone) {
    // Masses down to nothing (some not flown), launch angles whose sine
    // cannot be had (those fail), winds and parachutes with their ballistic
    // twins: 300 variants, a full chunk and a partial one.
    TDispersionPlan plan = Plan(
        {"mass=-9.7..2", "launch-angle=-1e18..1e18", "wind=3", "parachute1=0..0,3"}, 300, 1);
    plan.nominal.timeStep = 0.05;
    plan.nominal.railLength = 0;
    std::vector<TVariantOutcome> alone;
    for (std::uint64_t i = 0; i < plan.count; ++i) alone.push_back(FlyVariant(plan, i));
    std::map<TOutcomeStatus, int> statuses;
    for (const TVariantOutcome& o : alone) ++statuses[o.status];
    ASSERT_GT(statuses[osFlown], 0);
    ASSERT_GT(statuses[osFailed], 0);
    ASSERT_GT(statuses[osImpossible], 0);
    const auto all = [](const TFlightResults& r) {
        std::vector<std::uint64_t> b = Bits(r);
        for (double v : {r.landingX1, r.landingSpeed1, r.flightTime1, r.ballisticLandingX1})
            b.push_back(std::bit_cast<std::uint64_t>(v));
        b.push_back(r.warnings * 2 + r.ballistic);
        return b;
    };
    for (unsigned threads : {1U, 2U, 3U}) {
        plan.threads = threads;
        const auto together = Collect(plan);
        ASSERT_EQ(together.size(), alone.size()) << threads;
        for (std::size_t i = 0; i < alone.size(); ++i) {
            ASSERT_EQ(together[i].index, i);
            EXPECT_EQ(together[i].status, alone[i].status) << threads << " threads, " << i;
            EXPECT_EQ(together[i].reason, alone[i].reason) << threads << " threads, " << i;
            EXPECT_EQ(together[i].drawn, alone[i].drawn) << threads << " threads, " << i;
            EXPECT_EQ(all(together[i].results), all(alone[i].results))
                << threads << " threads, " << i;
        }
    }
}

TEST(Runner, AFailingFlightIsCountedWithItsMessage) {
    // A light rocket with a long step and no rail divides by zero.
    TDispersionPlan plan = Plan({"cx=0"}, 3, 2);
    plan.nominal.mass = 0.473;
    plan.nominal.timeStep = 0.5;
    plan.nominal.railLength = 0;
    TDispersionSummary summary(1, false);
    for (const TVariantOutcome& o : Collect(plan)) summary.Add(o);
    EXPECT_EQ(summary.Flown(), 0u);
    EXPECT_EQ(summary.Failed().at("Division par zéro en virgule flottante"), 3u);
}

TEST(Statistics, MomentsAndQuantilesMatchAComputationFromTheSortedValues) {
    // A small dispersion, its apogees recomputed one by one here.
    const TDispersionPlan plan = Plan({"mass=5%", "cx=10%"}, 41, 2);
    TDispersionSummary summary(2, false);
    std::vector<double> apogees;
    for (const TVariantOutcome& o : Collect(plan)) summary.Add(o);
    for (std::uint64_t i = 0; i < 41; ++i)
        apogees.push_back(FlyVariant(plan, i).results.maxAltitude1);

    const double mean = std::accumulate(apogees.begin(), apogees.end(), 0.0) / 41.0;
    double ss = 0;
    for (double a : apogees) ss += (a - mean) * (a - mean);
    const double sd = std::sqrt(ss / 40.0);
    std::sort(apogees.begin(), apogees.end());

    const TResultStats& s = summary.Stats()[*FindResult("apogee", false)];
    EXPECT_NEAR(s.moments.Mean(), mean, 1e-9 * mean);
    EXPECT_NEAR(s.moments.StdDev(), sd, 1e-9 * sd);
    EXPECT_EQ(s.quantiles.Min(), apogees.front());
    EXPECT_EQ(s.quantiles.Max(), apogees.back());
    const double alpha = TQuantileSketch::kRelativeAccuracy;
    for (double q : {0.0, 0.01, 0.05, 0.5, 0.95, 0.99, 1.0}) {
        const double exact = apogees[static_cast<std::size_t>(std::floor(q * 40))];
        EXPECT_NEAR(s.quantiles.Quantile(q), exact, alpha * exact) << q;
    }
}

TEST(Statistics, QuantilesOfNegativeZeroAndPositiveValues) {
    TQuantileSketch sketch;
    const std::vector<double> values{-50, -2, -0.5, 0, 0, 0.001, 1, 3, 700, 12345};
    for (double v : values) sketch.Add(v);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double q = static_cast<double>(k) / 9.0;
        EXPECT_NEAR(sketch.Quantile(q), values[k], 0.001 * std::fabs(values[k]) + 1e-15) << q;
    }
    const auto histogram = sketch.Histogram(-50, 12345, 5);
    EXPECT_EQ(std::accumulate(histogram.begin(), histogram.end(), std::uint64_t{0}), 10u);
    EXPECT_EQ(histogram.back(), 1u);
}

TEST(Statistics, SensitivityOfAnExactLinearLawIsItsStandardizedSlopes) {
    // y = 3 x0 - 0.5 x1 + 0 x2, x2 constant: the fit is exact.
    TSensitivity sens(3, 1);
    TMoments x0, x1, y;
    TVariantRng rng(1, "test", 2);
    for (int i = 0; i < 500; ++i) {
        const double a = rng.Normal(), b = 4.0 * rng.Normal();
        const double out = 3.0 * a - 0.5 * b;
        x0.Add(a), x1.Add(b), y.Add(out);
        const double x[] = {a, b, 7.0};
        const double r[] = {out};
        sens.Add(x, r);
    }
    const auto c = sens.Coefficients();
    EXPECT_NEAR(c[0][0], 3.0 * x0.StdDev() / y.StdDev(), 1e-9);
    EXPECT_NEAR(c[0][1], -0.5 * x1.StdDev() / y.StdDev(), 1e-9);
    EXPECT_EQ(c[0][2], 0.0);
}

TEST(Statistics, TheThrustMattersMoreThanTheRailForTheApogee) {
    const TDispersionPlan plan = Plan({"rail-length=1%", "thrust=5%"}, 300, 2);
    TDispersionSummary summary(2, false);
    for (const TVariantOutcome& o : Collect(plan)) summary.Add(o);
    const auto c = summary.Sensitivity()[*FindResult("apogee", false)];
    EXPECT_GT(std::fabs(c[1]), 5 * std::fabs(c[0]));
    EXPECT_GT(c[1], 0.9);
}

TEST(Until, StopsAtTheSameChunkWithAnyThreadsOnceTheHalfWidthIsSmallEnough) {
    std::vector<TUntil> rules{{*FindResult("apogee", false), 2.0}};
    std::uint64_t stoppedAt[2] = {};
    for (unsigned threads : {1U, 2U}) {
        TDispersionPlan plan = Plan({"mass=2%"}, 100000, threads);
        TDispersionSummary summary(1, false);
        TRunHooks hooks;
        hooks.consume = [&](const TVariantOutcome& o) { summary.Add(o); };
        hooks.stopAfterChunk = [&](std::uint64_t) { return UntilMet(summary, rules); };
        stoppedAt[threads - 1] = RunVariants(plan, hooks);
        EXPECT_LT(MeanHalfWidth95(summary.Stats()[rules[0].result].moments), 2.0);
        // Judged at the end of a chunk.
        EXPECT_EQ(stoppedAt[threads - 1] % kChunk, 0u);
    }
    EXPECT_EQ(stoppedAt[0], stoppedAt[1]);
    EXPECT_LT(stoppedAt[0], 100000u);

    TDispersionSummary early(1, false);
    TVariantOutcome o;
    o.drawn = {1.0};
    for (int i = 0; i < 99; ++i) early.Add(o);  // identical flights: a zero half-width
    EXPECT_FALSE(UntilMet(early, rules));       // but fewer than the minimum
    early.Add(o);
    EXPECT_TRUE(UntilMet(early, rules));
}

TEST(Runner, AnInterruptStopsAfterTheChunksConsumed) {
    std::atomic<bool> interrupt{false};
    TDispersionPlan plan = Plan({"mass=1%"}, 1000000, 2);
    TRunHooks hooks;
    std::uint64_t seen = 0;
    hooks.consume = [&](const TVariantOutcome&) {
        if (++seen == kChunk) interrupt = true;
    };
    hooks.interrupt = &interrupt;
    EXPECT_EQ(RunVariants(plan, hooks), kChunk);
}

TEST(OrderedRunner, HandsBackInReadingOrderWithinItsWindowForAnyThreads) {
    for (unsigned threads : {1U, 2U, 5U}) {
        const std::uint64_t window = 3;
        std::uint64_t next = 0;
        std::atomic<std::uint64_t> consumed{0};
        std::uint64_t mostHeld = 0;
        std::vector<std::uint64_t> seen;
        TOrderedStages<std::uint64_t, std::uint64_t> stages;
        stages.read = [&](std::uint64_t& in) {
            mostHeld = std::max(mostHeld, next - consumed.load());
            in = next++;
            return in < 200;
        };
        stages.work = [](std::uint64_t& in, std::uint64_t) {
            // Uneven work: later items often finish first.
            std::this_thread::sleep_for(std::chrono::microseconds((in * 7919) % 300));
            return in * in;
        };
        stages.consume = [&](std::uint64_t& out, std::uint64_t index) {
            EXPECT_EQ(out, index * index);
            seen.push_back(out);
            ++consumed;
            return true;
        };
        EXPECT_EQ(RunOrdered(stages, threads, window), 200u) << threads;
        ASSERT_EQ(seen.size(), 200u);
        for (std::uint64_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i * i) << threads;
        EXPECT_LE(mostHeld, window) << threads;
    }
}

TEST(OrderedRunner, AReadThatWaitsForTheOutputOfThePreviousItemDoesNotHang) {
    // As a program that writes one line to volute-sim --batch and reads its
    // answer before writing the next.
    std::mutex mutex;
    std::condition_variable answered;
    std::uint64_t next = 0, consumed = 0;
    bool timedOut = false;
    TOrderedStages<std::uint64_t, std::uint64_t> stages;
    stages.read = [&](std::uint64_t& in) {
        std::unique_lock lock(mutex);
        if (!answered.wait_for(lock, std::chrono::seconds(10), [&] { return consumed == next; }))
            timedOut = true;
        in = next++;
        return in < 5 && !timedOut;
    };
    stages.work = [](std::uint64_t& in, std::uint64_t) { return in; };
    stages.consume = [&](std::uint64_t&, std::uint64_t) {
        std::lock_guard lock(mutex);
        ++consumed;
        answered.notify_all();
        return true;
    };
    for (unsigned threads : {1U, 2U}) {
        next = consumed = 0;
        EXPECT_EQ(RunOrdered(stages, threads, 64), 5u);
        EXPECT_FALSE(timedOut) << threads;
    }
}

}  // namespace

namespace {

// A sum of terms computed exactly by other means: integers (sums of
// integers below 2^53 are exact in a double while they stay below 2^53).
TEST(ExactSum, IsExactAndIndependentOfTheOrderAndOfTheSplit) {
    // Terms whose ordinary sum depends on the order: 1e16 + 1 - 1e16 gives 0
    // or 1 as a double; the exact sum is 1.
    {
        TExactSum a, b;
        for (double v : {1e16, 1.0, -1e16}) a.Add(v);
        for (double v : {1e16, -1e16, 1.0}) b.Add(v);
        EXPECT_EQ(a.Value(), 1.0);
        EXPECT_EQ(b.Value(), 1.0);
        EXPECT_EQ(a, b);
    }
    // Terms spread over the whole double range, tiny subnormals among them,
    // cancelling but for one: each order and each split gives the survivor.
    std::vector<double> terms;
    for (double v : {1e300, 3.5, -2.25e-300, 4.9e-324, 1e-10, 123456789.125, 0.1, 1e200})
        terms.push_back(v), terms.push_back(-v);
    terms.push_back(0.3);
    std::mt19937_64 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(terms.begin(), terms.end(), rng);
        TExactSum whole, left, right;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            whole.Add(terms[i]);
            (i < terms.size() / 3 ? left : right).Add(terms[i]);
        }
        left.Add(right);
        EXPECT_EQ(whole.Value(), 0.3);
        EXPECT_EQ(left.Text(), whole.Text());
    }
    // Products: (2^27 + 1)² = 2^54 + 2^28 + 1 is not a double; minus 2^54
    // and 2^28 leaves exactly 1.
    TExactSum p;
    const double x = 134217729.0;
    p.AddProduct(x, x);
    p.Add(-18014398509481984.0);
    p.Add(-268435456.0);
    EXPECT_EQ(p.Value(), 1.0);
    // 0.1 · 0.1 exactly is not the double 0.1 * 0.1: the difference survives.
    TExactSum q;
    q.AddProduct(0.1, 0.1);
    q.Add(-(0.1 * 0.1));
    EXPECT_EQ(q.Value(), std::fma(0.1, 0.1, -(0.1 * 0.1)));
}

TEST(ExactSum, RoundsOnceToNearestEvenAndReadsItsTextBack) {
    // 1 + 2^-53 is a tie between 1 and 1 + 2^-52: to even, 1; a hair more
    // (2^-80) and it rounds up; a hair less and it stays.
    const double half = std::ldexp(1.0, -53), hair = std::ldexp(1.0, -80);
    const auto sum = [](std::initializer_list<double> terms) {
        TExactSum s;
        for (double v : terms) s.Add(v);
        return s;
    };
    EXPECT_EQ(sum({1.0, half}).Value(), 1.0);
    EXPECT_EQ(sum({1.0, half, hair}).Value(), std::nextafter(1.0, 2.0));
    EXPECT_EQ(sum({1.0, half, -hair}).Value(), 1.0);
    EXPECT_EQ(sum({-1.0, -half, -hair}).Value(), -std::nextafter(1.0, 2.0));
    // 1 + 2^-52 + 2^-53 ties to the even 1 + 2^-51.
    EXPECT_EQ(sum({1.0, std::ldexp(1.0, -52), half}).Value(), 1.0 + std::ldexp(1.0, -51));
    // Beyond the doubles, infinity; below the smallest subnormal, to nearest.
    EXPECT_EQ(sum({1.7976931348623157e308, 1.7976931348623157e308}).Value(), INFINITY);
    EXPECT_EQ(sum({1.7976931348623157e308, 1.7976931348623157e308, -1.7976931348623157e308})
                  .Value(),
              1.7976931348623157e308);
    TExactSum tiny;
    tiny.AddProduct(4.9e-324, 0.75);  // 0.75 of the smallest subnormal
    EXPECT_EQ(tiny.Value(), 4.9e-324);
    TExactSum tie;
    tie.AddProduct(4.9e-324, 0.5);  // half of it: a tie, to the even 0
    EXPECT_EQ(tie.Value(), 0.0);
    // Non-finite terms are read instead of the finite total.
    EXPECT_EQ(sum({1.0, INFINITY, 2.0}).Value(), INFINITY);
    EXPECT_TRUE(std::isnan(sum({INFINITY, -INFINITY}).Value()));

    for (const TExactSum& s : {sum({}), sum({1.0, half, hair}), sum({-3.0, 1e-300, 1e300}),
                               sum({-0.1}), sum({-INFINITY}), tiny}) {
        const auto back = TExactSum::FromText(s.Text());
        ASSERT_TRUE(back) << s.Text();
        EXPECT_EQ(back->Text(), s.Text());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->Value()), std::bit_cast<std::uint64_t>(s.Value()));
    }
    EXPECT_EQ(sum({0.5}).Text(), "0x80000000p-32");
    EXPECT_EQ(sum({-3.0}).Text(), "-0x3p0");
    for (const char* bad : {"", "0x", "0xp3", "1p3", "0x1g", "0x1p", "0x1p3x", "--0x1p0"})
        EXPECT_FALSE(TExactSum::FromText(bad)) << bad;
    // Products of sums, exactly: (1e16 + 1)(1e16 - 1) = 1e32 - 1.
    const TExactSum product = sum({1e16, 1.0}) * sum({1e16, -1.0});
    TExactSum expected = sum({1e32});
    TExactSum rest;
    rest.AddProduct(1e16, 1e16);
    rest.Add(-1e32);
    expected.Add(rest);
    expected.Add(-1.0);
    EXPECT_EQ(product, expected);
}

TEST(ExactSum, StatisticsMergeToTheSameBitsAsOneRun) {
    // Values with a large mean and a small spread, where n Σx² - (Σx)² in
    // doubles would lose every digit: the exact form gives the spread.
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) values.push_back(1e9 + (i % 7) * 0.125);
    TMoments whole, a, b;
    TQuantileSketch sketch, s1, s2;
    for (std::size_t i = 0; i < values.size(); ++i) {
        whole.Add(values[i]);
        sketch.Add(values[i]);
        (i % 3 ? a : b).Add(values[i]);
        (i % 3 ? s1 : s2).Add(values[i]);
    }
    b.Merge(a);
    s2.Merge(s1);
    double mean = 0, m2 = 0;
    for (double v : values) mean += (v - 1e9) / 1000;
    for (double v : values) m2 += (v - 1e9 - mean) * (v - 1e9 - mean);
    EXPECT_NEAR(whole.StdDev(), std::sqrt(m2 / 999), 1e-12);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.StdDev()), std::bit_cast<std::uint64_t>(whole.StdDev()));
    EXPECT_EQ(b.Mean(), whole.Mean());
    EXPECT_EQ(b.State(), whole.State());
    EXPECT_EQ(s2.State(), sketch.State());
    EXPECT_EQ(TMoments::FromState(whole.State()).State(), whole.State());
    EXPECT_EQ(TQuantileSketch::FromState(sketch.State()).State(), sketch.State());
}

// The binomial distribution's tails, summed term by term in long double:
// the Clopper-Pearson bounds are where they equal 2.5 %.
long double BinomialAtMost(std::uint64_t k, std::uint64_t n, long double p) {
    long double term = std::pow(1.0L - p, static_cast<long double>(n)), total = term;
    for (std::uint64_t i = 1; i <= k; ++i) {
        term *= static_cast<long double>(n - i + 1) / static_cast<long double>(i) * p / (1.0L - p);
        total += term;
    }
    return total;
}

TEST(ClopperPearson, BoundsMatchClosedFormsAndTheBinomialTails) {
    for (std::uint64_t n : {1ULL, 10ULL, 2000ULL, 1000000ULL}) {
        const TInterval none = ClopperPearson95(0, n), all = ClopperPearson95(n, n);
        EXPECT_EQ(none.low, 0.0);
        EXPECT_NEAR(none.high, 1 - std::pow(0.025, 1.0 / static_cast<double>(n)), 1e-15);
        EXPECT_NEAR(all.low, std::pow(0.025, 1.0 / static_cast<double>(n)), 1e-15);
        EXPECT_EQ(all.high, 1.0);
    }
    // One success in ten: P(X >= 1) = 1 - (1 - p)^10 = 2.5 % at the lower
    // bound; nine: P(X <= 9) = 1 - p^10 = 2.5 % at the upper bound.
    EXPECT_NEAR(ClopperPearson95(1, 10).low, 1 - std::pow(0.975, 0.1), 1e-13);
    EXPECT_NEAR(ClopperPearson95(9, 10).high, std::pow(0.975, 0.1), 1e-13);
    // Five in ten, the textbook case: [0.187086, 0.812914].
    EXPECT_NEAR(ClopperPearson95(5, 10).low, 0.187086, 1e-6);
    EXPECT_NEAR(ClopperPearson95(5, 10).high, 0.812914, 1e-6);
    // Elsewhere, by the tails: P(X <= k | high) = P(X >= k | low) = 2.5 %.
    for (const auto& [k, n] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {1, 2}, {3, 7}, {2, 10}, {17, 50}, {1, 2000}, {1093, 2000}, {40, 100000}}) {
        const TInterval ci = ClopperPearson95(k, n);
        EXPECT_LT(ci.low, static_cast<double>(k) / static_cast<double>(n));
        EXPECT_GT(ci.high, static_cast<double>(k) / static_cast<double>(n));
        EXPECT_NEAR(static_cast<double>(BinomialAtMost(k, n, ci.high)), 0.025, 1e-9) << k << "/" << n;
        EXPECT_NEAR(static_cast<double>(1 - BinomialAtMost(k - 1, n, ci.low)), 0.025, 1e-9)
            << k << "/" << n;
        // k of n seen is n - k of n missed: the same interval mirrored.
        const TInterval mirror = ClopperPearson95(n - k, n);
        EXPECT_NEAR(ci.low, 1 - mirror.high, 1e-12) << k << "/" << n;
        EXPECT_NEAR(ci.high, 1 - mirror.low, 1e-12) << k << "/" << n;
    }
}

}  // namespace

namespace {

TStudySetup StudySetup(std::uint64_t asked, std::uint64_t first = 0, std::uint64_t end = 0) {
    TStudySetup s;
    s.nominal.twoStage = true;
    s.variations = Vary({"mass=3%", "cx=10%", "parachute1=0..2"});
    s.seed = 7;
    s.asked = asked;
    s.first = first;
    s.end = end;
    return s;
}

// The study's report and samples once it ran with `threads`.
std::pair<std::string, std::string> Ran(TDispersionStudy& study, unsigned threads) {
    std::string samples;
    TStudyRun run;
    run.threads = threads;
    run.samples = [&](const std::string& line) { samples += line; };
    study.Run(run);
    return {study.JsonText(), samples};
}

}  // namespace

// Parts flown apart (shards, or a run stopped and resumed) add up to the
// bytes of the whole study, and its samples put end to end to the whole's.
TEST(Study, ShardsAndAResumedRunGiveTheWholeStudysBytes) {
    TDispersionStudy whole(StudySetup(1000));
    const auto [report, samples] = Ran(whole, 2);
    EXPECT_EQ(whole.Done(), 1000U);
    EXPECT_FALSE(whole.Interrupted());

    // Three shards, each on its own thread count, their states added up.
    TDispersionStudy merged(StudySetup(1000));
    std::string shardSamples;
    for (const auto& [first, end, threads] :
         {std::tuple{0U, 333U, 1U}, std::tuple{333U, 666U, 3U}, std::tuple{666U, 1000U, 2U}}) {
        TDispersionStudy shard(StudySetup(1000, first, end));
        TStudyRun run;
        run.threads = threads;
        run.samplesHeader = first == 0;
        run.samples = [&](const std::string& line) { shardSamples += line; };
        shard.Run(run);
        ASSERT_EQ(shard.Done(), end - first);
        EXPECT_EQ(merged.AddPart(shard.SummaryState(), shard.Done(), false, false), "");
    }
    merged.Run({});  // nothing left to fly
    EXPECT_EQ(merged.JsonText(), report);
    EXPECT_EQ(shardSamples, samples);

    // A run interrupted from the start flies nothing and says so; once its
    // (empty) state is resumed the whole study comes out.
    std::atomic<bool> stop{true};
    TDispersionStudy stopped(StudySetup(1000));
    TStudyRun run;
    run.interrupt = &stop;
    stopped.Run(run);
    EXPECT_TRUE(stopped.Interrupted());
    EXPECT_NE(stopped.JsonText(), report);
    TDispersionStudy resumed(StudySetup(1000));
    EXPECT_EQ(resumed.AddPart(stopped.SummaryState(), stopped.Done(), false, true), "");
    EXPECT_EQ(Ran(resumed, 2).first, report);
}

// A study with a second design flies each variant on both with the same
// draws: its differences are those of each variant flown alone on each,
// counted only where both flew, and its own summary and samples are the
// study's without the second design.
TEST(Study, PairedDifferencesAreThoseOfEachVariantFlownAloneOnBothDesigns) {
    TStudySetup setup;
    // 3 kg either way: now and then no mass at all on a 4 kg rocket, all but
    // never on the nominal one.
    setup.variations = Vary({"mass=3", "thrust=0.9..1.1", "cx=5%"});
    setup.seed = 11;
    setup.asked = 600;
    TFlightInputs light = setup.nominal;
    light.mass = 4.0;

    TDispersionStudy paired(setup), alone(setup);
    paired.SetPaired(light, "light.volute");
    const auto [pairedReport, pairedSamples] = Ran(paired, 3);
    const auto [aloneReport, aloneSamples] = Ran(alone, 1);
    EXPECT_EQ(pairedSamples, aloneSamples);
    EXPECT_EQ(paired.SummaryState(), alone.SummaryState());
    EXPECT_FALSE(alone.PairedCopy());
    EXPECT_EQ(paired.HumanText(",").rfind(alone.HumanText(","), 0), 0u);

    TPairedDifferences expected(paired.Results());
    std::uint64_t firstOnly = 0;
    for (std::uint64_t i = 0; i < setup.asked; ++i) {
        TFlightInputs a = setup.nominal, b = light;
        std::vector<double> va(3), vb(3);
        if (DrawVariant(setup.nominal, setup.variations, setup.seed, i, a, va)) continue;
        TFlightResults first, second;
        try {
            first = RunFlight(a);
        } catch (const std::exception&) {
            continue;
        }
        if (DrawVariant(light, setup.variations, setup.seed, i, b, vb)) {
            ++firstOnly;
            continue;
        }
        EXPECT_EQ(vb[1], va[1]);  // the uniform law's value on both
        try {
            second = RunFlight(b);
        } catch (const std::exception&) {
            ++firstOnly;
            continue;
        }
        expected.Add(first, second);
    }
    ASSERT_GT(firstOnly, 10u);
    const auto differences = paired.PairedCopy();
    ASSERT_TRUE(differences);
    EXPECT_EQ(differences->Flown(), expected.Flown());
    EXPECT_EQ(differences->Flown() + firstOnly, paired.SummaryCopy().Flown());
    for (std::size_t k = 0; k < expected.Results().size(); ++k) {
        EXPECT_TRUE(differences->Differences()[k].Sum() == expected.Differences()[k].Sum())
            << expected.Results()[k].name;
        EXPECT_TRUE(differences->Differences()[k].Squares() == expected.Differences()[k].Squares())
            << expected.Results()[k].name;
    }
    // A lighter rocket climbs higher.
    const auto apogee = paired.SummaryCopy().Find("apogee");
    ASSERT_TRUE(apogee);
    EXPECT_GT(differences->Differences()[*apogee].Mean(), 0.0);
}

// A part that is not what it says it is adds nothing.
TEST(Study, APartWhoseCountsOrFormDifferIsRefused) {
    TDispersionStudy shard(StudySetup(300, 0, 100));
    shard.Run({});
    TDispersionStudy study(StudySetup(300));
    EXPECT_EQ(study.AddPart(shard.SummaryState(), 99, false, false), "comptes incohérents");
    EXPECT_EQ(study.AddPart(shard.SummaryState(), 100, true, true),
              "arrêt sur --until alors que la règle n'est pas atteinte");
    TStudySetup oneStage = StudySetup(300);
    oneStage.nominal.twoStage = false;
    TDispersionStudy other(oneStage);
    EXPECT_NE(other.AddPart(shard.SummaryState(), 100, false, false), "");
    EXPECT_EQ(study.Done(), 0U);
    EXPECT_EQ(other.Done(), 0U);
}
