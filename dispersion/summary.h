#pragma once
// What a dispersion found, accumulated one outcome at a time in index
// order: the statistics of each result, the sensitivity of each result to
// each varied input, and the variants that were not flown or failed.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dispersion/runner.h"
#include "dispersion/stats.h"

// One result of a flight, by its machine name ("apogee", "range2").
struct TResultKind {
    std::string_view name;
    std::string_view label;  // French, with its unit
    double TFlightResults::*value;
};

// The results a dispersion reports: stage 1's, then stage 2's in two-stage
// mode.
std::vector<TResultKind> DispersionResults(bool twoStage);

// The result named `name` among DispersionResults(twoStage).
std::optional<std::size_t> FindResult(std::string_view name, bool twoStage);

struct TResultStats {
    TMoments moments;
    TQuantileSketch quantiles;
};

class TDispersionSummary {
  public:
    TDispersionSummary(std::size_t variations, bool twoStage);

    void Add(const TVariantOutcome& outcome);

    const std::vector<TResultKind>& Results() const { return results_; }
    const std::vector<TResultStats>& Stats() const { return stats_; }
    std::uint64_t Variants() const { return variants_; }
    std::uint64_t Flown() const { return sensitivity_.Count(); }
    // Not flown, by the name of the impossible value.
    const std::map<std::string, std::uint64_t>& Impossible() const { return impossible_; }
    // Failed, by the run's message.
    const std::map<std::string, std::uint64_t>& Failed() const { return failed_; }
    // sensitivity[result][variation]: standardized regression coefficients.
    std::vector<std::vector<double>> Sensitivity() const { return sensitivity_.Coefficients(); }

  private:
    std::vector<TResultKind> results_;
    std::vector<TResultStats> stats_;
    TSensitivity sensitivity_;
    std::vector<double> y_;
    std::uint64_t variants_ = 0;
    std::map<std::string, std::uint64_t> impossible_, failed_;
};

// The stopping rule: stop once the 95 % half-width of the mean of result
// `result` is below `halfWidth`, judged when at least kUntilMinimum flights
// were flown.
struct TUntil {
    std::size_t result = 0;
    double halfWidth = 0.0;
};
inline constexpr std::uint64_t kUntilMinimum = 100;

bool UntilMet(const TDispersionSummary& summary, std::span<const TUntil> rules);
