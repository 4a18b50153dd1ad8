/*
 * Draws and flies variants one at a time (FlyVariant) or a chunk at a time (FlyVariants), the
 * batch path laying out one inputs vector so that RunFlights' results line up with the outcomes.
 * RunVariants hands chunk numbers to RunOrdered, which flies them and hands them back in chunk
 * order through the caller's hooks. A variant whose draw is impossible is never flown, and in both
 * paths a failed first flight leaves paired empty.
 */
#include "dispersion/runner.h"

#include <algorithm>
#include <exception>

#include "dispersion/ordered_runner.h"
#include "engine/errors.h"

namespace {

// Draws variant `index` of the plan into `out` and `inputs`; false when a
// drawn value cannot be flown (the outcome is then complete).
bool DrawOutcome(const TDispersionPlan& plan, std::uint64_t index, TVariantOutcome& out,
                 TFlightInputs& inputs) {
    out.index = index;
    out.drawn.resize(plan.variations.size());
    // Resetting to the nominal values first means a reused TFlightInputs carries nothing from an
    // earlier variant into this draw.
    inputs = plan.nominal;
    if (auto impossible =
            DrawVariant(plan.nominal, plan.variations, plan.seed, index, inputs, out.drawn)) {
        out.status = osImpossible;
        out.reason = std::move(*impossible);
        return false;
    }
    return true;
}

// Draws variant `index` of the plan on the second design's nominal inputs
// into `inputs`; false when a drawn value cannot be flown there.
bool DrawPaired(const TDispersionPlan& plan, std::uint64_t index, TFlightInputs& inputs,
                std::vector<double>& drawn) {
    inputs = *plan.paired;
    drawn.resize(plan.variations.size());
    // Only whether the draw can be flown matters here: the values drawn on the second design go
    // into the caller's scratch `drawn` and are not kept.
    return !DrawVariant(*plan.paired, plan.variations, plan.seed, index, inputs, drawn);
}

// What a flight that ended with `error` is counted as.
void Fail(TVariantOutcome& out, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        out.status = osFailed;
        out.reason = e.what();
    }
}

}  // namespace

TVariantOutcome FlyVariant(const TDispersionPlan& plan, std::uint64_t index) {
    TVariantOutcome out;
    TFlightInputs inputs;
    if (!DrawOutcome(plan, index, out, inputs)) return out;
    try {
        out.results = RunFlight(inputs);
    } catch (...) {
        Fail(out, std::current_exception());
        // Returning here skips the second design, so a failed first flight never has paired
        // results.
        return out;
    }
    std::vector<double> drawn;
    if (plan.paired && DrawPaired(plan, index, inputs, drawn)) {
        try {
            // An error on the second design is dropped: paired stays empty and the variant stays
            // osFlown with its first results.
            out.paired = RunFlight(inputs);
        } catch (...) {
        }
    }
    return out;
}

std::vector<TVariantOutcome> FlyVariants(const TDispersionPlan& plan, std::uint64_t first,
                                         std::uint64_t end) {
    // Outcomes are sized once and never resized, so the pointers kept in flown and paired stay
    // valid until the end.
    std::vector<TVariantOutcome> outcomes(end - first);
    std::vector<TFlightInputs> inputs;
    std::vector<TVariantOutcome*> flown;
    inputs.reserve(outcomes.size() * (plan.paired ? 2 : 1));
    flown.reserve(outcomes.size());
    for (std::uint64_t i = first; i < end; ++i) {
        TVariantOutcome& out = outcomes[i - first];
        // An impossible draw gives its slot back, so inputs[k] is always the first-design flight
        // of flown[k].
        if (DrawOutcome(plan, i, out, inputs.emplace_back())) {
            flown.push_back(&out);
        } else {
            inputs.pop_back();
        }
    }
    // On the second design, the variants drawn on the first, flown with them.
    std::vector<TVariantOutcome*> paired;
    if (plan.paired) {
        std::vector<double> drawn;
        paired.reserve(flown.size());
        for (TVariantOutcome* out : flown) {
            // Second-design inputs are appended after all first-design ones; for a chunk with 3
            // flyable variants of which 2 can be paired, inputs holds 3 entries then 2.
            if (DrawPaired(plan, out->index, inputs.emplace_back(), drawn)) {
                paired.push_back(out);
            } else {
                inputs.pop_back();
            }
        }
    }
    // Results are read at the positions of the inputs: the first flown.size() belong to the first
    // design, the paired ones follow.
    std::vector<TFlightOutcome> results(inputs.size());
    RunFlights(inputs, results);
    for (std::size_t k = 0; k < flown.size(); ++k) {
        if (results[k].error) {
            Fail(*flown[k], results[k].error);
        } else {
            flown[k]->results = results[k].results;
        }
    }
    for (std::size_t k = 0; k < paired.size(); ++k) {
        const TFlightOutcome& second = results[flown.size() + k];
        // Paired results are kept only when the first flight succeeded, as in FlyVariant, which
        // does not fly the second design after a failure.
        if (paired[k]->status == osFlown && !second.error) paired[k]->paired = second.results;
    }
    return outcomes;
}

std::uint64_t RunVariants(const TDispersionPlan& plan, const TRunHooks& hooks) {
    // With count at or below first nothing is flown; otherwise first 100 and count 700 give 600
    // variants and (600 + 255) / 256 = 3 chunks, the last one 612..699 since its end is capped at
    // count.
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
        return FlyVariants(plan, begin, std::min(plan.count, begin + kChunk));
    };
    stages.consume = [&](std::vector<TVariantOutcome>& outcomes, std::uint64_t) {
        for (const TVariantOutcome& o : outcomes) hooks.consume(o);
        consumed += outcomes.size();
        if (hooks.tick) hooks.tick(consumed);
        // Returning false stops the run after this chunk; consumed already includes it, so
        // RunVariants returns the number of outcomes passed to hooks.consume.
        return !(hooks.stopAfterChunk && hooks.stopAfterChunk(consumed));
    };
    if (hooks.tick) stages.waiting = [&] { hooks.tick(consumed); };
    // Chunks flown ahead of the one consumed are bounded: memory stays flat.
    RunOrdered(stages, threads, 4ULL * threads, hooks.interrupt);
    return consumed;
}
