/*
 * Each compared result kind accumulates the second design's value minus the current one, once per
 * variant, and flown_ counts the variants added.
 */
#include "dispersion/paired.h"

#include <utility>

TPairedDifferences::TPairedDifferences(std::vector<TResultKind> results)
    : results_(std::move(results)), differences_(results_.size()) {}

void TPairedDifferences::Add(const TFlightResults& current, const TFlightResults& second) {
    for (std::size_t k = 0; k < results_.size(); ++k)
        differences_[k].Add(results_[k].Of(second) - results_[k].Of(current));
    ++flown_;
}
