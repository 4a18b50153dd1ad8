#pragma once
// Flies the variants of a dispersion on several threads and hands their
// outcomes to the caller in index order, in chunks of kChunk variants, so
// that whatever is accumulated from them does not depend on the number of
// threads or on which thread finished first. Nothing of a flight's points
// is kept.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dispersion/variation.h"
#include "engine/flight.h"

inline constexpr std::uint64_t kChunk = 256;

enum TOutcomeStatus : std::uint8_t {
    osFlown,
    osImpossible,  // a drawn value cannot be flown; not flown
    osFailed,      // the run ended with an error
};

struct TVariantOutcome {
    std::uint64_t index = 0;
    TOutcomeStatus status = osFlown;
    std::string reason;         // the impossible value's name, or the run's message
    std::vector<double> drawn;  // one value per variation, in their order
    TFlightResults results;
    // With a second design (TDispersionPlan::paired): its results, when the
    // variant was flown on both.
    std::optional<TFlightResults> paired;
};

struct TDispersionPlan {
    TFlightInputs nominal;
    std::vector<TVariation> variations;
    std::uint64_t seed = 0;
    std::uint64_t count = 0;
    // The variants flown are first .. count - 1 (a part of a dispersion, or
    // the rest of one); their chunks start at first.
    std::uint64_t first = 0;
    unsigned threads = 1;
    // A second design's nominal inputs: each variant is flown on them too,
    // with the same draws applied to their own values.
    std::optional<TFlightInputs> paired;
};

// Draws and flies variant `index` of the plan (and on the second design,
// when it has one and the variant was flown).
TVariantOutcome FlyVariant(const TDispersionPlan& plan, std::uint64_t index);
// Variants first to end (excluded), in index order: each the outcome
// FlyVariant gives it, to the bit, flown several at a time in this thread
// (RunFlights), those on the second design with them.
std::vector<TVariantOutcome> FlyVariants(const TDispersionPlan& plan, std::uint64_t first,
                                         std::uint64_t end);

struct TRunHooks {
    // Each outcome, in index order, on the calling thread.
    std::function<void(const TVariantOutcome&)> consume;
    // After each chunk, with the number of outcomes consumed so far: true
    // stops the run there. Being asked at the same counts whatever the
    // threads, it stops every run of the plan at the same variant.
    std::function<bool(std::uint64_t consumed)> stopAfterChunk;
    // About five times a second while the run lasts, on the calling thread.
    std::function<void(std::uint64_t consumed)> tick;
    // When set, the run stops after the chunks already consumed.
    const std::atomic<bool>* interrupt = nullptr;
};

// Runs the plan; returns the number of outcomes consumed.
std::uint64_t RunVariants(const TDispersionPlan& plan, const TRunHooks& hooks);
