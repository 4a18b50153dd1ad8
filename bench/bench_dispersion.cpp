// Flights per second of a dispersion, per thread: flown several at a time in
// lockstep against back-to-back RunFlight calls that keep no point, and on
// two threads against one. Each figure pairs the two ways in every
// iteration, so that the ratio holds when the machine's speed drifts (its
// cores are shared).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "cli/vary.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"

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

}  // namespace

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
