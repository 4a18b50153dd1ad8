/*
 * Counts, over the flights of a dispersion, how many fail each rule of a rule set and how many
 * each rule does not apply to, with one counter pair per rule. Add rebuilds a variant's inputs in
 * a reused copy of the nominal inputs, runs RunChecks on them and bumps the counters by verdict.
 * Merge adds another part's counts. State and LoadState write the counts as JSON and read them
 * back, checking them against the flights flown. Nominal judges the nominal inputs by the same
 * rules.
 */
#include "dispersion/checks.h"

#include <stdexcept>

// variant_ is copied from nominal_, so nominal_ must be initialised before it. The counters are
// sized to the rule count so that result i of RunChecks lands in counter i.
TDispersionChecks::TDispersionChecks(TRuleSet rules, TFlightInputs nominal,
                                     std::vector<double TFlightInputs::*> varied)
    : rules_(std::move(rules)),
      nominal_(std::move(nominal)),
      variant_(nominal_),
      varied_(std::move(varied)),
      failed_(rules_.rules.size(), 0),
      notApplicable_(rules_.rules.size(), 0) {}

// The write loop stops at the shorter of varied_ and drawn, so surplus drawn values are ignored.
void TDispersionChecks::Add(const TFlightResults& results, std::span<const double> drawn,
                            const TLandingField& field) {
    // The variant's inputs are the nominal ones with its drawn values
    // written in, as DrawVariant wrote them before the flight.
    for (std::size_t k = 0; k < varied_.size() && k < drawn.size(); ++k)
        variant_.*varied_[k] = drawn[k];
    const std::vector<TCheckResult> checks = RunChecks(rules_, variant_, results, &field);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (checks[i].verdict == cvFailed) ++failed_[i];
        if (checks[i].verdict == cvNotApplicable) ++notApplicable_[i];
    }
}

// Counts are added index by index over this part's rules, so both parts must judge by the same
// rules, which SameRules tells.
void TDispersionChecks::Merge(const TDispersionChecks& other) {
    for (std::size_t i = 0; i < failed_.size(); ++i) {
        failed_[i] += other.failed_[i];
        notApplicable_[i] += other.notApplicable_[i];
    }
}

nlohmann::ordered_json TDispersionChecks::State() const {
    return {{"failed", failed_}, {"notApplicable", notApplicable_}};
}

void TDispersionChecks::LoadState(const nlohmann::ordered_json& state, std::uint64_t flown) {
    if (!state.is_object() || state.size() != 2)
        throw std::runtime_error("contrôles illisibles");
    // Reads one per-rule array and rejects it on a wrong length, a non-unsigned entry or any count
    // above flown.
    const auto counts = [&](const char* key) {
        const auto it = state.find(key);
        if (it == state.end() || !it->is_array() || it->size() != rules_.rules.size())
            throw std::runtime_error("autres contrôles que ceux de l'étude");
        std::vector<std::uint64_t> read;
        for (const auto& n : *it) {
            // No more flights failing a rule, or out of its reach, than flown.
            if (!n.is_number_unsigned() || n.get<std::uint64_t>() > flown)
                throw std::runtime_error("comptes des contrôles incohérents");
            read.push_back(n.get<std::uint64_t>());
        }
        return read;
    };
    // Example: flown 10 with 4 not applicable allows at most 6 failures. notApplicable was already
    // bounded by flown, so flown - notApplicable cannot wrap.
    std::vector<std::uint64_t> failed = counts("failed"), notApplicable = counts("notApplicable");
    // A flight the rule does not apply to does not fail it.
    for (std::size_t i = 0; i < failed.size(); ++i)
        if (failed[i] > flown - notApplicable[i])
            throw std::runtime_error("comptes des contrôles incohérents");
    // The members are replaced only after both arrays pass, so a throw leaves the previous counts
    // untouched.
    failed_ = std::move(failed);
    notApplicable_ = std::move(notApplicable);
}

std::vector<TCheckResult> TDispersionChecks::Nominal(const TFlightResults& results,
                                                     const TLandingField& field) const {
    return RunChecks(rules_, nominal_, results, &field);
}
