#pragma once
// volute-sim --check: the rule set read once before any flight, and the
// checklist of each flight (a single run's, each line's of a batch).

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/field.h"
#include "geo/map.h"
#include "results/checklist.h"

struct TCheckSetup {
    TRuleSet rules;
    std::optional<TLandingField> field;
    // Some flight failed a rule: the exit status is 3. Batch lines are
    // judged on several threads.
    std::atomic<bool> failed{false};
};

// The rules of --rules FILE, or the default set; --ceiling's ceiling and
// the field's rule added (the field read with `pad` when the flight gives
// one). Throws ERulesRefused or EAreaRefused.
std::shared_ptr<TCheckSetup> MakeCheckSetup(const std::optional<std::string>& rulesPath,
                                            std::optional<double> ceiling,
                                            const TFieldChoice& field,
                                            const std::optional<TPadPosition>& pad,
                                            std::string_view decimalSeparator);

// The checklist of one flight; `setup` is marked failed when a rule fails.
std::vector<TCheckResult> CheckFlight(TCheckSetup& setup, const TFlightInputs& inputs,
                                      const TFlightResults& results);
