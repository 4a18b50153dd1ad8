#pragma once
// The band of altitudes of a dispersion: at regular times, the altitudes
// that 5 % and 95 % of the flights stay under (stage 1, which is the whole
// rocket until the separation). It is drawn from the first variants of the
// plan, flown once more with their altitudes sampled, so that the dispersion
// itself keeps no point of any flight.

#include <atomic>
#include <cstdint>
#include <vector>

#include "dispersion/runner.h"

struct TAltitudeBand {
    std::vector<double> t, low, high;  // s, m, m
    std::uint64_t flights = 0;         // the flights it was drawn from
};

// The variants a band is drawn from, at most.
inline constexpr std::uint64_t kBandVariants = 1000;

// The band of variants 0 to `variants` - 1 of `plan` (those that could not
// be flown or failed left out), sampled every `interval` seconds from 0 until
// every flight is down, at most kMaxBandTimes times; a flight that is down
// counts at altitude 0. Empty when `*cancel` is set meanwhile or no variant
// flew.
inline constexpr std::size_t kMaxBandTimes = 4000;
TAltitudeBand AltitudeBand(const TDispersionPlan& plan, std::uint64_t variants, double interval,
                           const std::atomic<bool>* cancel = nullptr);
