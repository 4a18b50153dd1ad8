// The one flight driver. A single flight is a lockstep of one lane; a batch
// flies kLockstepFlights lanes in turn in one thread. Both run the same loop:
// the ground test, the step bound, the checkpoint and the replay of a failing
// step are written once, in StepLane.

#include <array>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <utility>
#include <vector>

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
template <int kLoop>
[[noreturn, gnu::cold, gnu::noinline]] void RaiseFirstFault(const TStepContext& ctx,
                                                            TFlightState state,
                                                            std::int64_t firstStep,
                                                            std::int64_t stepsBefore) {
    std::fexcept_t seen;
    std::fegetexceptflag(&seen, kFaultFlags);
    TFlightObserver none;
    const TMathFunctions quiet(none);
    for (std::int64_t i = 0; i < stepsBefore; ++i)
        Step<false, kLoop>(ctx, state, none, quiet, firstStep + i);
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        Step<true, kLoop>(ctx, state, none, quiet, firstStep + stepsBefore);
    } catch (const TStepFault&) {
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetexceptflag(&seen, kFaultFlags);
    RaiseFault();
}

// ---- The lanes.
//
// The floating-point flags belong to the thread, not to a flight. Between the
// steps of the flights flown together they are kept clear: after each step
// of a flight the faults it raised, if any, go to that flight's own record
// and the flags are cleared. A flight that fails is given back its own flags
// before its first fault is looked for, as it would have them flown alone.

// One place of the lockstep: the flight flying on it and where its steps
// have come to.
struct TLane {
    std::size_t index = 0;  // of the flight in the caller's inputs
    TFlightObserver* observer = nullptr;
    TStepContext ctx{};
    TFlightState state;
    TFlightState checkpoint;
    std::int64_t steps = 0;
    std::int64_t checkpointStep = 1;
    int loop = lpStill;
    int faults = 0;  // the fault flags this flight raised so far
    // Flying the ballistic twin of a flight with a parachute, whose own
    // results wait here.
    bool ballistic = false;
    TFlightResults results;
    TStageAhead ahead[2];
    // The flight's wind levels, which its steps read.
    std::vector<TWindLevel> levels;
};

// Puts `in` on the lane, up to its first step; its `ballistic` twin flies
// with its parachutes failed. Throws the refusal or the fault that ends the
// run before that step, the flags then cleared.
void StartLane(TLane& lane, const TFlightInputs& in, TFlightObserver& observer,
               bool ballistic = false) {
    const TRunMotors motors = AdmitRun(in);
    lane.observer = &observer;
    lane.faults = 0;
    try {
        const TMathFunctions math(observer, &lane.faults);
        WindLevels(in, lane.levels);
        ClearFaultFlags();  // of the levels' arithmetic, checked by what it gives
        for (const TWindLevel& l : lane.levels)
            if (!std::isfinite(l.wx) || !std::isfinite(l.wy))
                throw ERunRefused("Le profil de vent donne un vent trop fort pour être calculé");
        lane.ctx = MakeContext(in, *motors.motor1, *motors.motor2, math, lane.levels);
        if (ballistic) lane.ctx.stage1.parachute = lane.ctx.stage2.parachute = 0.0;
    } catch (...) {
        ClearFaultFlags();
        throw;
    }
    lane.faults = std::fetestexcept(kFaultFlags);
    ClearFaultFlags();
    observer.OnStart();
    lane.state = InitialState(in, lane.ctx);
    lane.loop = LoopOf(lane.ctx);
    lane.steps = 0;
    lane.ahead[0] = lane.ahead[1] = {};
    lane.checkpoint = lane.state;
    lane.checkpointStep = 1;
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowStepLimit() {
    throw EStepLimit(StepLimitMessage());
}

// A step of the lane's flight has found a fault: the flags are set to those
// the flight raised, and its first fault is found and thrown.
template <int kLoop>
[[noreturn, gnu::cold, gnu::noinline]] void FailLane(const TLane& lane) {
    const int seen = lane.faults | std::fetestexcept(kFaultFlags);
    ClearFaultFlags();
    if (seen != 0) std::feraiseexcept(seen);
    RaiseFirstFault<kLoop>(lane.ctx, lane.checkpoint, lane.checkpointStep,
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

// One pass of the loop on the lane: false once every stage is down. Throws
// what the step throws. With kSilent the lane's observer hears no point and
// no event of the step. With kAhead the angles and their cosines and sines
// were computed ahead (ComputeAhead); alone on its lane, a flight computes
// them in place.
template <int kLoop, bool kSilent, bool kAhead>
[[gnu::always_inline]] inline bool StepLane(TLane& lane) {
    TFlightState& state = lane.state;
    if constexpr (kAhead) {
        TakeAngle(state.s1, lane.ahead[0]);
        TakeAngle(state.s2, lane.ahead[1]);
    }
    if (!(state.s1.z > 0.0 || (lane.ctx.twoStage && state.s2.z > 0.0))) return false;
    if (++lane.steps > kMaxSteps) [[unlikely]]
        ThrowStepLimit();
    if ((lane.steps & (kCheckpointSteps - 1)) == 1) [[unlikely]] {
        lane.checkpoint = state;
        lane.checkpointStep = lane.steps;
    }
    TStageAhead* const ahead = kAhead ? lane.ahead : nullptr;
    const TMathFunctions math(*lane.observer, &lane.faults);
    try {
        if constexpr (kSilent) {
            TSilent silent;
            Step<false, kLoop, kAhead>(lane.ctx, state, silent, math, lane.steps, ahead);
        } else {
            Step<false, kLoop, kAhead>(lane.ctx, state, *lane.observer, math, lane.steps,
                                           ahead);
        }
    } catch (const TStepFault&) {
        FailLane<kLoop>(lane);
    }
    if (const int raised = StepFaults()) [[unlikely]] {
        lane.faults |= raised;
        ClearFaultFlags();
    }
    return true;
}

// The lane's flight has reached the ground: its last landings and results.
// A flight with a parachute then flies its ballistic twin on the same lane
// (true); else its outcome is written (false).
bool LandLane(TLane& lane, const TFlightInputs& in, TFlightOutcome& outcome,
              TFlightObserver& none) {
    ReportLastLandings(lane.state, lane.steps, *lane.observer);
    TFlightResults results = Results(lane.state, lane.ctx.twoStage, in.launchAzimuth);
    results.thrustToWeight = ThrustToWeight(in, *lane.ctx.stage1.motor);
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
    StartLane(lane, in, none, true);
    return true;
}

// Flies `inputs` on kLanes lanes, one step of each in turn; the flights are
// told to no one when kSilent. On more than one lane the slow mathematical
// functions of each step are taken ahead, for all the lanes in turn.
template <std::size_t kLanes, bool kSilent>
void FlyInLockstep(std::span<const TFlightInputs> inputs, std::span<TFlightOutcome> outcomes,
                   std::span<TFlightObserver* const> observers) {
    constexpr bool kAhead = kLanes > 1;
    TFlightObserver none;
    TLane lanes[kLanes];
    // The lanes in flight are order[0 .. active).
    std::array<std::size_t, kLanes> order{};
    std::size_t active = 0;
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
    for (std::size_t k = 0; k < kLanes && refill(lanes[k]); ++k) order[active++] = k;

    while (active > 0) {
        if constexpr (kAhead)
            for (std::size_t k = 0; k < active; ++k) ComputeAhead(lanes[order[k]]);
        for (std::size_t k = 0; k < active;) {
            TLane& lane = lanes[order[k]];
            bool flying;
            try {
                switch (lane.loop) {
                    case lpStill: flying = StepLane<lpStill, kSilent, kAhead>(lane); break;
                    case lpPlane: flying = StepLane<lpPlane, kSilent, kAhead>(lane); break;
                    default: flying = StepLane<lpSpace, kSilent, kAhead>(lane); break;
                }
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

// A flight alone: a lockstep of one lane, whose outcome is returned or thrown.
template <bool kSilent>
TFlightResults FlyAlone(const TFlightInputs& in, TFlightObserver* observer) {
    TFlightOutcome outcome;
    TFlightObserver* const observers[] = {observer};
    FlyInLockstep<1, kSilent>(std::span(&in, 1), std::span(&outcome, 1),
                              kSilent ? std::span<TFlightObserver* const>() : observers);
    if (outcome.error) std::rethrow_exception(outcome.error);
    return outcome.results;
}

}  // namespace
}  // namespace volute_engine

TFlightResults RunFlight(const TFlightInputs& in, TFlightObserver& observer) {
    return volute_engine::FlyAlone<false>(in, &observer);
}

TFlightResults RunFlight(const TFlightInputs& in) {
    return volute_engine::FlyAlone<true>(in, nullptr);
}

void RunFlights(std::span<const TFlightInputs> inputs, std::span<TFlightOutcome> outcomes,
                std::span<TFlightObserver* const> observers) {
    using volute_engine::FlyInLockstep;
    if (observers.empty())
        FlyInLockstep<kLockstepFlights, true>(inputs, outcomes, observers);
    else
        FlyInLockstep<kLockstepFlights, false>(inputs, outcomes, observers);
}
