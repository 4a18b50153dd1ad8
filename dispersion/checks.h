#pragma once
// The safety checklist over a dispersion: each variant flown judged by a
// rule set on its own inputs and results (RunChecks), the flights failing
// each rule and those it does not apply to counted. The counts are
// integers, so the parts of a study add up exactly, in any order.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "engine/flight.h"
#include "geo/field.h"
#include "results/checklist.h"

class TDispersionChecks {
  public:
    // `varied`: the input each drawn value of a variant replaces in
    // `nominal`, in the variations' order.
    TDispersionChecks(TRuleSet rules, TFlightInputs nominal,
                      std::vector<double TFlightInputs::*> varied);

    // A variant flown: its drawn values and results, its landings judged
    // against `field` for a field rule.
    void Add(const TFlightResults& results, std::span<const double> drawn,
             const TLandingField& field);
    // Whether `other` judges by the same rules (then Merge adds its counts).
    bool SameRules(const TDispersionChecks& other) const { return rules_ == other.rules_; }
    void Merge(const TDispersionChecks& other);

    // The counts as JSON, and read back for a part that flew `flown`
    // flights: LoadState throws std::runtime_error (French) when they do not
    // read or cannot be those of such a part.
    nlohmann::ordered_json State() const;
    void LoadState(const nlohmann::ordered_json& state, std::uint64_t flown);

    const TRuleSet& Rules() const { return rules_; }
    // The flights that failed rule `i`, and those it did not apply to.
    std::uint64_t Failed(std::size_t i) const { return failed_[i]; }
    std::uint64_t NotApplicable(std::size_t i) const { return notApplicable_[i]; }
    // The nominal flight's checklist, of its results.
    std::vector<TCheckResult> Nominal(const TFlightResults& results,
                                      const TLandingField& field) const;

  private:
    TRuleSet rules_;
    TFlightInputs nominal_;
    // The nominal inputs with the last variant's drawn values in them.
    TFlightInputs variant_;
    std::vector<double TFlightInputs::*> varied_;
    std::vector<std::uint64_t> failed_, notApplicable_;
};
