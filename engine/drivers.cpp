// The flight drivers: a single run, and several flights in lockstep.

#include <array>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <utility>

#include "engine/errors.h"
#include "engine/faults.h"
#include "engine/flight.h"
#include "engine/run.h"
#include "engine/step.h"

namespace volute_engine {
namespace {

// A run keeps the state it had at the start of every this many steps, to
// replay a failing step from it.
constexpr std::int64_t kCheckpointSteps = 4096;

// A step has found a fault. Its flags may hold several faults, and the one
// they name first need not be the first to happen: the run is replayed from
// `state`, the checkpoint taken before step `firstStep`, through the
// `stepsBefore` steps that went through (the run is deterministic, so they
// go through again), then the failing step with a check after every
// operation. Nothing is emitted and no domain error or event is reported
// again. When no operation raises a flag, the fault is a NaN of a domain
// error, and the flags the step left tell it as before.
template <bool kRecovery>
[[noreturn, gnu::cold, gnu::noinline]] void RaiseFirstFault(const TStepContext& ctx,
                                                            TFlightState state,
                                                            std::int64_t firstStep,
                                                            std::int64_t stepsBefore) {
    constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    std::fexcept_t seen;
    std::fegetexceptflag(&seen, kFaults);
    TFlightObserver none;
    const TMathFunctions quiet(none);
    for (std::int64_t i = 0; i < stepsBefore; ++i)
        Step<false, kRecovery>(ctx, state, none, quiet, firstStep + i);
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        Step<true, kRecovery>(ctx, state, none, quiet, firstStep + stepsBefore);
    } catch (const TStepFault&) {
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetexceptflag(&seen, kFaults);
    RaiseFault();
}

// Steps the flight until every stage is down; returns the number of steps.
template <bool kRecovery>
std::int64_t RunSteps(const TStepContext& ctx, TFlightState& state, TFlightObserver& observer,
                      const TMathFunctions& math) {
    std::int64_t steps = 0;
    TFlightState checkpoint = state;
    std::int64_t checkpointStep = 1;  // the step that starts from the checkpoint
    try {
        while (state.s1.z > 0.0 || (ctx.twoStage && state.s2.z > 0.0)) {
            if (++steps > kMaxSteps) throw EStepLimit(StepLimitMessage());
            if ((steps & (kCheckpointSteps - 1)) == 1) {
                checkpoint = state;
                checkpointStep = steps;
            }
            Step<false, kRecovery>(ctx, state, observer, math, steps);
        }
    } catch (const TStepFault&) {
        RaiseFirstFault<kRecovery>(ctx, checkpoint, checkpointStep, steps - checkpointStep);
    }
    return steps;
}

// ---- Several flights in lockstep.
//
// The floating-point flags belong to the thread, not to a flight. Between the
// steps of the flights flown together they are kept clear: after each step
// of a flight the faults it raised, if any, go to that flight's own record
// and the flags are cleared. A flight that fails is given back its own flags
// before its first fault is looked for, as a single run has them.


// One place of the lockstep: the flight flying on it, in the state the loop
// of RunSteps keeps.
struct TLane {
    std::size_t index = 0;  // of the flight in the caller's inputs
    TFlightObserver* observer = nullptr;
    TStepContext ctx{};
    TFlightState state;
    TFlightState checkpoint;
    std::int64_t steps = 0;
    std::int64_t checkpointStep = 1;
    bool recovery = false;
    int faults = 0;  // the fault flags this flight raised so far
    // Flying the ballistic twin of a flight with a parachute, whose own
    // results wait here.
    bool ballistic = false;
    TFlightResults results;
    TStageAhead ahead[2];
};

// Puts `in` on the lane as RunFlight starts it, up to its first step. Throws
// what RunFlight throws before that step, the flags then cleared.
void StartLane(TLane& lane, const TFlightInputs& in, TFlightObserver& observer) {
    const TRunMotors motors = AdmitRun(in);
    lane.observer = &observer;
    lane.faults = 0;
    try {
        const TMathFunctions math(observer, &lane.faults);
        lane.ctx = MakeContext(in, *motors.motor1, *motors.motor2, math);
    } catch (...) {
        ClearFaultFlags();
        throw;
    }
    lane.faults = std::fetestexcept(kFaultFlags);
    ClearFaultFlags();
    observer.OnStart();
    lane.state = InitialState(in, lane.ctx);
    lane.recovery = NeedsRecovery(lane.ctx);
    lane.steps = 0;
    lane.ahead[0] = lane.ahead[1] = {};
    lane.checkpoint = lane.state;
    lane.checkpointStep = 1;
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowStepLimit() {
    throw EStepLimit(StepLimitMessage());
}

// A step of the lane's flight has found a fault: the flags are set to those
// the flight raised, and its first fault is found and thrown as RunSteps
// does.
template <bool kRecovery>
[[noreturn, gnu::cold, gnu::noinline]] void FailLane(const TLane& lane) {
    const int seen = lane.faults | std::fetestexcept(kFaultFlags);
    ClearFaultFlags();
    if (seen != 0) std::feraiseexcept(seen);
    RaiseFirstFault<kRecovery>(lane.ctx, lane.checkpoint, lane.checkpointStep,
                               lane.steps - lane.checkpointStep);
}

// The angle the stage's last update left to take, if it left one.
[[gnu::always_inline]] inline void TakeAngle(TStageState& st, TStageAhead& ahead) {
    if (ahead.acosPending) {
        st.angle = std::acos(ahead.acosArg);
        ahead.acosPending = false;
    }
}

// Before the lane's next step: each stage's angle that the last update left
// to take, then its cosine and sine, which the next update starts from
// unless the stage's phase changes its angle first. Neither call can fail on
// these arguments.
[[gnu::always_inline]] inline void ComputeAhead(TLane& lane) {
    TStageState* stages[2] = {&lane.state.s1, &lane.state.s2};
    for (int k = 0; k < 2; ++k) {
        TStageState& st = *stages[k];
        TStageAhead& ahead = lane.ahead[k];
        ahead.trigReady = ahead.acosPending;
        if (ahead.acosPending) {
            st.angle = std::acos(ahead.acosArg);
            ahead.acosPending = false;
            ::sincos(st.angle, &ahead.s, &ahead.c);
            ahead.trigAngle = st.angle;
        }
    }
}

// One pass of RunSteps' loop on the lane: false once every stage is down.
// Throws what the step throws. With kSilent the lane's observer hears no
// point and no event of the step.
template <bool kRecovery, bool kSilent>
[[gnu::always_inline]] inline bool StepLane(TLane& lane) {
    TFlightState& state = lane.state;
    TakeAngle(state.s1, lane.ahead[0]);
    TakeAngle(state.s2, lane.ahead[1]);
    if (!(state.s1.z > 0.0 || (lane.ctx.twoStage && state.s2.z > 0.0))) return false;
    if (++lane.steps > kMaxSteps) [[unlikely]]
        ThrowStepLimit();
    if ((lane.steps & (kCheckpointSteps - 1)) == 1) [[unlikely]] {
        lane.checkpoint = state;
        lane.checkpointStep = lane.steps;
    }
    const TMathFunctions math(*lane.observer, &lane.faults);
    try {
        if constexpr (kSilent) {
            TSilent silent;
            Step<false, kRecovery, true>(lane.ctx, state, silent, math, lane.steps, lane.ahead);
        } else {
            Step<false, kRecovery, true>(lane.ctx, state, *lane.observer, math, lane.steps,
                                         lane.ahead);
        }
    } catch (const TStepFault&) {
        FailLane<kRecovery>(lane);
    }
    if (const int raised = StepFaults()) [[unlikely]] {
        lane.faults |= raised;
        ClearFaultFlags();
    }
    return true;
}

// The lane's flight has reached the ground: its last landings and results,
// as RunFlight ends. A flight with a parachute then flies its ballistic twin
// on the same lane (true); else its outcome is written (false).
bool LandLane(TLane& lane, const TFlightInputs& in, TFlightOutcome& outcome,
              TFlightObserver& none) {
    ReportLastLandings(lane.state, lane.steps, *lane.observer);
    const TFlightResults results = Results(lane.state, lane.ctx.twoStage);
    if (lane.ballistic) {
        AddBallistic(lane.results, results);
        outcome.results = lane.results;
        return false;
    }
    if (!HasParachute(lane.ctx)) {
        outcome.results = results;
        return false;
    }
    lane.results = results;
    lane.ballistic = true;
    StartLane(lane, Ballistic(in), none);
    return true;
}

// RunFlights, whose flights are told to no one when kSilent.
template <bool kSilent>
void FlyInLockstep(std::span<const TFlightInputs> inputs, std::span<TFlightOutcome> outcomes,
                   std::span<TFlightObserver* const> observers) {
    TFlightObserver none;
    std::array<TLane, kLockstepFlights> lanes;
    // The lanes in flight are order[0 .. active).
    std::array<int, kLockstepFlights> order{};
    int active = 0;
    std::size_t next = 0;
    std::feclearexcept(FE_ALL_EXCEPT);

    // Starts the next flight that is not refused on `lane`; false when none
    // is left.
    const auto refill = [&](TLane& lane) {
        while (next < inputs.size()) {
            const std::size_t i = next++;
            outcomes[i] = {};
            lane.index = i;
            lane.ballistic = false;
            try {
                StartLane(lane, inputs[i], observers.empty() ? none : *observers[i]);
                return true;
            } catch (...) {
                outcomes[i].error = std::current_exception();
            }
        }
        return false;
    };
    for (int k = 0; k < kLockstepFlights && refill(lanes[k]); ++k) order[active++] = k;

    while (active > 0) {
        for (int k = 0; k < active; ++k) ComputeAhead(lanes[order[k]]);
        for (int k = 0; k < active;) {
            TLane& lane = lanes[order[k]];
            bool flying;
            try {
                flying = lane.recovery ? StepLane<true, kSilent>(lane)
                                       : StepLane<false, kSilent>(lane);
                if (!flying) flying = LandLane(lane, inputs[lane.index], outcomes[lane.index], none);
            } catch (...) {
                outcomes[lane.index].error = std::current_exception();
                ClearFaultFlags();
                flying = false;
            }
            if (flying || refill(lane)) {
                ++k;
            } else {
                std::swap(order[k], order[--active]);
            }
        }
    }
}

}  // namespace
}  // namespace volute_engine

using namespace volute_engine;

TFlightResults RunFlight(const TFlightInputs& in, TFlightObserver& observer) {
    const TRunMotors motors = AdmitRun(in);
    std::feclearexcept(FE_ALL_EXCEPT);
    const TMathFunctions math(observer);
    const TStepContext ctx = MakeContext(in, *motors.motor1, *motors.motor2, math);

    observer.OnStart();
    TFlightState state = InitialState(in, ctx);
    const std::int64_t steps = NeedsRecovery(ctx) ? RunSteps<true>(ctx, state, observer, math)
                                                  : RunSteps<false>(ctx, state, observer, math);

    ReportLastLandings(state, steps, observer);
    TFlightResults results = Results(state, ctx.twoStage);
    if (HasParachute(ctx)) AddBallistic(results, RunFlight(Ballistic(in)));
    return results;
}

TFlightResults RunFlight(const TFlightInputs& in) {
    TFlightObserver none;
    return RunFlight(in, none);
}

void RunFlights(std::span<const TFlightInputs> inputs, std::span<TFlightOutcome> outcomes,
                std::span<TFlightObserver* const> observers) {
    if (observers.empty())
        FlyInLockstep<true>(inputs, outcomes, observers);
    else
        FlyInLockstep<false>(inputs, outcomes, observers);
}
