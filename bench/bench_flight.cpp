// Time of one flight, per step, with a sink that stores every point as the
// charts do.

#include <benchmark/benchmark.h>

#include "flight.h"
#include "series.h"

namespace {

void RunDefaultFlight(benchmark::State& state, bool twoStage, double timeStep) {
    TFlightInputs in;
    in.twoStage = twoStage;
    in.timeStep = timeStep;
    TSeriesStore store;    // kept across runs: a run clears it, as the window's charts
    RunFlight(in, store);  // the first run pays for the memory the store then keeps
    std::size_t steps = 0;
    for (auto _ : state) {
        const TFlightResults r = RunFlight(in, store);
        benchmark::DoNotOptimize(r);
        steps += store.Series(siSeries3).Count();  // one Series3 point per step
    }
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(steps) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps"] = static_cast<double>(store.Series(siSeries3).Count());
}

void BM_SingleStage(benchmark::State& state) {
    RunDefaultFlight(state, false, 0.01);
}
void BM_TwoStage(benchmark::State& state) {
    RunDefaultFlight(state, true, 0.01);
}
// A step users try: about 3.1 million steps and 6.2 million stored points.
void BM_SingleStageFineStep(benchmark::State& state) {
    RunDefaultFlight(state, false, 0.00001);
}

}  // namespace

BENCHMARK(BM_SingleStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingleStageFineStep)->Unit(benchmark::kMillisecond)->Iterations(5);
