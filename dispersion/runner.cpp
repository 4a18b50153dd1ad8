#include "dispersion/runner.h"

#include <algorithm>
#include <exception>

#include "dispersion/ordered_runner.h"
#include "engine/errors.h"

TVariantOutcome FlyVariant(const TDispersionPlan& plan, std::uint64_t index) {
    TVariantOutcome out;
    out.index = index;
    out.drawn.resize(plan.variations.size());
    TFlightInputs inputs = plan.nominal;
    if (auto impossible =
            DrawVariant(plan.nominal, plan.variations, plan.seed, index, inputs, out.drawn)) {
        out.status = osImpossible;
        out.reason = std::move(*impossible);
        return out;
    }
    try {
        out.results = RunFlight(inputs);
    } catch (const std::exception& e) {
        out.status = osFailed;
        out.reason = e.what();
    }
    return out;
}

std::uint64_t RunVariants(const TDispersionPlan& plan, const TRunHooks& hooks) {
    const std::uint64_t flown = plan.count > plan.first ? plan.count - plan.first : 0;
    const std::uint64_t chunks = (flown + kChunk - 1) / kChunk;
    const unsigned threads = std::max(1U, plan.threads);
    std::uint64_t next = 0, consumed = 0;
    TOrderedStages<std::uint64_t, std::vector<TVariantOutcome>> stages;
    stages.read = [&](std::uint64_t& chunk) {
        chunk = next++;
        return chunk < chunks;
    };
    stages.work = [&](std::uint64_t& chunk, std::uint64_t) {
        const std::uint64_t begin = plan.first + chunk * kChunk;
        const std::uint64_t end = std::min(plan.count, begin + kChunk);
        std::vector<TVariantOutcome> outcomes;
        outcomes.reserve(end - begin);
        for (std::uint64_t i = begin; i < end; ++i) outcomes.push_back(FlyVariant(plan, i));
        return outcomes;
    };
    stages.consume = [&](std::vector<TVariantOutcome>& outcomes, std::uint64_t) {
        for (const TVariantOutcome& o : outcomes) hooks.consume(o);
        consumed += outcomes.size();
        if (hooks.tick) hooks.tick(consumed);
        return !(hooks.stopAfterChunk && hooks.stopAfterChunk(consumed));
    };
    if (hooks.tick) stages.waiting = [&] { hooks.tick(consumed); };
    // Chunks flown ahead of the one consumed are bounded: memory stays flat.
    RunOrdered(stages, threads, 4ULL * threads, hooks.interrupt);
    return consumed;
}
