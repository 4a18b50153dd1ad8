// Flights per second of a dispersion, per thread: flown several at a time in
// lockstep against back-to-back RunFlight calls that keep no point, and on
// two threads against one. Each figure pairs the two ways in every
// iteration, so that the ratio holds when the machine's speed drifts (its
// cores are shared).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "cli/vary.h"
#include "dispersion/landing.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"
#include "results/checklist.h"

namespace {

constexpr std::uint64_t kVariants = 2048;  // per dispersion: eight chunks
constexpr std::size_t kFlights = 64;       // per paired iteration

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

TDispersionPlan Plan(bool twoStage, unsigned threads) {
    TDispersionPlan plan;
    plan.nominal.twoStage = twoStage;
    for (const char* v : {"mass=2%", "launch-angle=1", "thrust=3%"})
        plan.variations.push_back(ParseVariation(v, "."));
    plan.seed = 1;
    plan.count = kVariants;
    plan.threads = threads;
    return plan;
}

// The default flight (range(0) 0) or the two-stage one (1), kFlights times:
// back to back, one RunFlight after the other, then in lockstep. The time is
// the lockstep's; x_back_to_back is how many times faster it flies.
void BM_LockstepVsBackToBack(benchmark::State& state) {
    TFlightInputs in;
    in.twoStage = state.range(0) != 0;
    const std::vector<TFlightInputs> inputs(kFlights, in);
    std::vector<TFlightOutcome> outcomes(kFlights);
    double backToBack = 0.0, lockstep = 0.0;
    for (auto _ : state) {
        auto start = TClock::now();
        for (const TFlightInputs& flight : inputs) benchmark::DoNotOptimize(RunFlight(flight));
        backToBack += SecondsSince(start);
        start = TClock::now();
        RunFlights(inputs, outcomes);
        benchmark::DoNotOptimize(outcomes.data());
        const double seconds = SecondsSince(start);
        lockstep += seconds;
        state.SetIterationTime(seconds);
    }
    const double flights = static_cast<double>(state.iterations() * kFlights);
    state.counters["flights_per_s_back_to_back"] = flights / backToBack;
    state.counters["flights_per_s_lockstep"] = flights / lockstep;
    state.counters["x_back_to_back"] = backToBack / lockstep;
}

double TimeDispersion(const TDispersionPlan& plan) {
    const auto start = TClock::now();
    TDispersionSummary summary(plan.variations.size(), plan.nominal.twoStage);
    TRunHooks hooks;
    hooks.consume = [&](const TVariantOutcome& o) { summary.Add(o); };
    benchmark::DoNotOptimize(RunVariants(plan, hooks));
    return SecondsSince(start);
}

// A whole dispersion with its statistics, flown in lockstep, on one thread
// then on two. The time is the two threads'; x_one_thread is how many times
// faster they fly it than one thread.
void BM_DispersionTwoThreadsVsOne(benchmark::State& state) {
    const TDispersionPlan one = Plan(state.range(0) != 0, 1);
    const TDispersionPlan two = Plan(state.range(0) != 0, 2);
    double oneThread = 0.0, twoThreads = 0.0;
    for (auto _ : state) {
        oneThread += TimeDispersion(one);
        const double seconds = TimeDispersion(two);
        twoThreads += seconds;
        state.SetIterationTime(seconds);
    }
    const double flights = static_cast<double>(state.iterations() * kVariants);
    state.counters["flights_per_s_one_thread"] = flights / oneThread;
    state.counters["flights_per_s_two_threads"] = flights / twoThreads;
    state.counters["x_one_thread"] = oneThread / twoThreads;
}

// A dispersion whose stages land off the plane (a wind across it, a
// parachute) judged against a field (a circle, a concave polygon with a
// hole, a keep-out strip): its summary gathering the landing clouds, then
// the same summary without them. The time is the one with the clouds;
// x_without_zone is how many times longer it takes than without (the
// landing zone's share of a dispersion's time).
void BM_LandingZoneOverhead(benchmark::State& state) {
    TDispersionPlan plan = Plan(false, 1);
    plan.nominal.crosswind = 3;
    plan.nominal.parachute1 = 0.8;
    plan.variations.push_back(ParseVariation("crosswind=2", "."));
    TLandingField field;
    field.radius = 400;
    TGroundPolygon u;
    u.rings.push_back({{-300, -300}, {300, -300}, {300, 300}, {100, 300}, {100, -100},
                       {-100, -100}, {-100, 300}, {-300, 300}});
    u.rings.push_back({{150, 0}, {250, 0}, {250, 100}, {150, 100}});
    field.areas.push_back(u);
    TGroundPolygon road;
    road.rings.push_back({{-400, 50}, {400, 50}, {400, 60}, {-400, 60}});
    field.keepOut.push_back(road);
    const TLandingRows rows = LandingRows(plan.nominal, plan.variations, true);
    const auto time = [&](bool zone) {
        const auto start = TClock::now();
        TDispersionSummary summary(
            plan.variations.size(), false, rows, {},
            zone ? TLandingZone(CloudKinds(false, rows.landing, rows.ballistic), field, 0.0,
                                std::nullopt)
                 : TLandingZone());
        TRunHooks hooks;
        hooks.consume = [&](const TVariantOutcome& o) { summary.Add(o); };
        benchmark::DoNotOptimize(RunVariants(plan, hooks));
        return SecondsSince(start);
    };
    double with = 0.0, without = 0.0;
    for (auto _ : state) {
        without += time(false);
        const double seconds = time(true);
        with += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["x_without_zone"] = with / without;
}

// The checklist's share of a dispersion: the outcomes of kVariants flights
// (a cross-wind and a parachute, their landings judged against a field)
// added to a summary without rules, then to one judging each flight by the
// Règles générales with a ceiling and the field's rule. The time is the one
// with the rules; x_without_rules is how many times longer it takes than
// without, and of_flights the rules' time over the flights' own.
void BM_ChecklistOverhead(benchmark::State& state) {
    TDispersionPlan plan = Plan(false, 1);
    plan.nominal.crosswind = 3;
    plan.nominal.parachute1 = 0.8;
    plan.variations.push_back(ParseVariation("crosswind=2", "."));
    TLandingField field;
    field.radius = 400;
    const TLandingRows rows = LandingRows(plan.nominal, plan.variations, true);
    auto start = TClock::now();
    const std::vector<TVariantOutcome> outcomes = FlyVariants(plan, 0, plan.count);
    const double flights = SecondsSince(start);
    std::vector<double TFlightInputs::*> varied;
    for (const TVariation& v : plan.variations) varied.push_back(v.input);
    const auto time = [&](bool rules) {
        std::optional<TDispersionChecks> checks;
        if (rules) checks.emplace(DefaultRules(1000.0, true), plan.nominal, varied);
        TDispersionSummary summary(
            plan.variations.size(), false, rows, {},
            TLandingZone(CloudKinds(false, rows.landing, rows.ballistic), field, 0.0, std::nullopt),
            std::move(checks));
        const auto begin = TClock::now();
        for (const TVariantOutcome& o : outcomes) summary.Add(o);
        benchmark::DoNotOptimize(summary.Flown());
        return SecondsSince(begin);
    };
    double with = 0.0, without = 0.0;
    for (auto _ : state) {
        without += time(false);
        const double seconds = time(true);
        with += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["x_without_rules"] = with / without;
    state.counters["of_flights"] = (with - without) / iterations / flights;
}

// N landings (range(0)) added to one cloud: landings added a second, and what
// the cloud keeps, which stops growing: its points are capped and its
// sums and sketch grow with the spread of the distances, not their number.
void BM_LandingCloudMemory(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    std::size_t stateBytes = 0, points = 0;
    for (auto _ : state) {
        TLandingCloud cloud;
        std::uint64_t z = 42;
        for (std::uint64_t i = 0; i < n; ++i) {
            // Points spread over some 500 m, from a cheap generator.
            z = z * 6364136223846793005ULL + 1442695040888963407ULL;
            const double x = static_cast<double>(z >> 40) / 16777216.0 * 500 - 100;
            const double y = static_cast<double>((z >> 16) & 0xffffff) / 16777216.0 * 300 - 150;
            cloud.Add({x, y}, std::sqrt(x * x + y * y), x > 300);
        }
        benchmark::DoNotOptimize(cloud.Count());
        stateBytes = cloud.State().dump().size();
        points = cloud.Points().size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["state_bytes"] = static_cast<double>(stateBytes);
    state.counters["points_kept"] = static_cast<double>(points);
}

}  // namespace

BENCHMARK(BM_LandingZoneOverhead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChecklistOverhead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandingCloudMemory)
    ->ArgName("landings")
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LockstepVsBackToBack)
    ->ArgName("two_stage")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispersionTwoThreadsVsOne)
    ->ArgName("two_stage")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
