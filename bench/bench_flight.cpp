// Time of one flight, per step, recorded into a flight value that stores
// every point as the charts read them.

#include <benchmark/benchmark.h>

#include "engine/flight.h"
#include "results/flight.h"

namespace {

void RunStoredFlight(benchmark::State& state, const TFlightInputs& in) {
    TFlight flight;       // kept across runs: a run empties it, as the window's
    FlyInto(flight, in);  // the first run pays for the memory the flight then keeps
    std::size_t steps = 0;
    for (auto _ : state) {
        const TFlightResults r = FlyInto(flight, in);
        benchmark::DoNotOptimize(r);
        // The charts read the stage-1 path once the run is over.
        benchmark::DoNotOptimize(flight.series1.Points().data());
        steps += flight.series3.Count();  // one Series3 point per step
    }
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(steps) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps"] = static_cast<double>(flight.series3.Count());
}

void RunDefaultFlight(benchmark::State& state, bool twoStage, double timeStep) {
    TFlightInputs in;
    in.twoStage = twoStage;
    in.timeStep = timeStep;
    RunStoredFlight(state, in);
}

void BM_SingleStage(benchmark::State& state) {
    RunDefaultFlight(state, false, 0.01);
}
void BM_TwoStage(benchmark::State& state) {
    RunDefaultFlight(state, true, 0.01);
}
// The two-stage flight told to an observer that only counts the events.
void BM_TwoStageWithEvents(benchmark::State& state) {
    class TEventCounter final : public TFlightObserver {
      public:
        void OnEvent(const TFlightEvent&) override { ++count; }
        long count = 0;
    } counter;
    TFlightInputs in;
    in.twoStage = true;
    for (auto _ : state) benchmark::DoNotOptimize(RunFlight(in, counter));
    benchmark::DoNotOptimize(counter.count);
}
// A step in a wind, under a parachute: the same default flight with a 4 m/s
// wind and a 0.5 m² parachute opening 1 s after the apogee, told to nobody,
// beside the same flight in still air. A flight with a parachute is flown a
// second time without it for its ballistic landing point: the time per step
// counts the steps of both.
std::size_t StepsOf(const TFlightInputs& in) {
    class TStepCounter final : public TFlightObserver {
      public:
        void OnPoint(const TFlightPoint& p) override { steps += p.stage == 1; }
        std::size_t steps = 0;
    } counter;
    RunFlight(in, counter);
    return counter.steps;
}
void RunBareFlight(benchmark::State& state, const TFlightInputs& in) {
    std::size_t steps = StepsOf(in);
    if (in.parachute1 != 0.0) {
        TFlightInputs without = in;
        without.parachute1 = 0.0;
        steps += StepsOf(without);
    }
    for (auto _ : state) benchmark::DoNotOptimize(RunFlight(in));
    state.counters["ns_per_step"] = benchmark::Counter(
        static_cast<double>(steps * state.iterations()) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps"] = static_cast<double>(steps);
}
void BM_StillAir(benchmark::State& state) {
    RunBareFlight(state, TFlightInputs{});
}
void BM_WindAndParachute(benchmark::State& state) {
    TFlightInputs in;
    in.wind = 4.0;
    in.parachute1 = 0.5;
    in.deployDelay1 = 1.0;
    RunBareFlight(state, in);
}
// The same flight out of its plane: a wind across it as well, then a wind
// that changes with altitude. ns_per_step against BM_WindAndParachute's is
// what the third dimension costs a step.
void BM_CrossWindAndParachute(benchmark::State& state) {
    TFlightInputs in;
    in.wind = 4.0;
    in.crosswind = 3.0;
    in.parachute1 = 0.5;
    in.deployDelay1 = 1.0;
    RunBareFlight(state, in);
}
void BM_WindProfileAndParachute(benchmark::State& state) {
    TFlightInputs in;
    in.windProfile = {{0.0, 2.0, 200.0}, {100.0, 4.0, 215.0}, {300.0, 6.0, 240.0}, {800.0, 9.0, 275.0}};
    in.parachute1 = 0.5;
    in.deployDelay1 = 1.0;
    RunBareFlight(state, in);
}

// A step users try: about 3.1 million steps and 6.2 million stored points.
void BM_SingleStageFineStep(benchmark::State& state) {
    RunDefaultFlight(state, false, 0.00001);
}

// x goes forth then back: the rocket climbs a rail it never leaves, then
// slides back down it. About 303,000 steps; half the stage-1 points arrive
// below x already stored.
void BM_BackAndForth(benchmark::State& state) {
    TFlightInputs in;
    in.railLength = 1e9;
    in.cx = 0;
    in.timeStep = 0.00015625;
    RunStoredFlight(state, in);
}
// A forward flight of about as many steps, for comparison.
void BM_ForwardSameSteps(benchmark::State& state) {
    RunDefaultFlight(state, false, 0.0001021);
}

}  // namespace

BENCHMARK(BM_SingleStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoStageWithEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StillAir)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindAndParachute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossWindAndParachute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindProfileAndParachute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingleStageFineStep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BackAndForth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardSameSteps)->Unit(benchmark::kMillisecond);
