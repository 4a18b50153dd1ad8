#pragma once
// What a paired dispersion finds: each variant flown on the current inputs
// and on a second design's, with the same draws applied to each one's own
// nominal values, and the second's results minus the current ones. The
// differences are accumulated in exact sums (TMoments), so they do not
// depend on the order in which the variants are added nor on the threads.

#include <cstdint>
#include <vector>

#include "dispersion/stats.h"
#include "dispersion/summary.h"

class TPairedDifferences {
  public:
    // The results compared, those the dispersion's summary reports.
    explicit TPairedDifferences(std::vector<TResultKind> results);

    // One variant flown on both: `second`'s results minus `current`'s.
    void Add(const TFlightResults& current, const TFlightResults& second);

    const std::vector<TResultKind>& Results() const { return results_; }
    // The variants flown on both designs.
    std::uint64_t Flown() const { return flown_; }
    // differences[k]: of Results()[k], SI units.
    const std::vector<TMoments>& Differences() const { return differences_; }

  private:
    std::vector<TResultKind> results_;
    std::vector<TMoments> differences_;
    std::uint64_t flown_ = 0;
};
