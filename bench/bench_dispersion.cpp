// Flights per second of a dispersion, per thread, against back-to-back
// RunFlight calls that keep no point.

#include <benchmark/benchmark.h>

#include "cli/vary.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"

namespace {

constexpr std::uint64_t kVariants = 2048;  // per iteration: eight chunks

TDispersionPlan Plan(bool twoStage, unsigned threads) {
    TDispersionPlan plan;
    plan.nominal.twoStage = twoStage;
    for (const char* v : {"mass=2%", "launch-angle=1", "cx=10%", "thrust=3%"})
        plan.variations.push_back(ParseVariation(v, "."));
    plan.seed = 1;
    plan.count = kVariants;
    plan.threads = threads;
    return plan;
}

// The baseline: one thread flying the nominal flight again and again (real
// time, as the dispersions are measured).
void BM_RunFlightNoPoints(benchmark::State& state) {
    TFlightInputs in;
    in.twoStage = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(RunFlight(in));
    state.counters["flights_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A whole dispersion with its statistics, on range(1) threads.
void BM_Dispersion(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(1));
    const TDispersionPlan plan = Plan(state.range(0) != 0, threads);
    for (auto _ : state) {
        TDispersionSummary summary(plan.variations.size(), plan.nominal.twoStage);
        TRunHooks hooks;
        hooks.consume = [&](const TVariantOutcome& o) { summary.Add(o); };
        benchmark::DoNotOptimize(RunVariants(plan, hooks));
    }
    const double flights = static_cast<double>(state.iterations() * kVariants);
    state.counters["flights_per_s"] = benchmark::Counter(flights, benchmark::Counter::kIsRate);
    state.counters["flights_per_s_per_thread"] =
        benchmark::Counter(flights / threads, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RunFlightNoPoints)
    ->ArgName("two_stage")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
// Real time: the work is on the runner's threads, not the calling one.
BENCHMARK(BM_Dispersion)
    ->ArgNames({"two_stage", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
