#pragma once
// The safety rules a design is checked by: a club's rule file (Règles
// générales without one) and a ceiling for the apogee, kept in the design as
// "rules": {"file": "club.json", "ceiling": "3000"}; a design with the
// general rules and no ceiling has no "rules" key.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "results/checklist.h"

struct TRulesChoice {
    std::string file;     // a club's rule file; empty: Règles générales
    std::string ceiling;  // metres, as typed (either decimal separator); empty: none
    bool Default() const { return file.empty() && ceiling.empty(); }
    bool operator==(const TRulesChoice&) const = default;
};

// The ceiling's value: none for an empty text; nullopt with `valid` false
// when it is not a strictly positive number of metres.
std::optional<double> ReadCeiling(std::string_view text, std::string_view decimalSeparator,
                                  bool& valid);

// The rule set a choice gives: the file's or Règles générales, with the
// ceiling added and, with `field`, the field's rule. Throws ERulesRefused
// (the file's message, or the ceiling named when it is not a number).
TRuleSet RulesOfChoice(const TRulesChoice& choice, bool field, std::string_view decimalSeparator);

// As JSON, and back; FromJson throws std::invalid_argument with a French
// message naming the member ("\"ceiling\" attend un texte").
inline constexpr std::size_t kRulesChoiceMaxText = 4096;
nlohmann::ordered_json RulesChoiceJson(const TRulesChoice& choice);
TRulesChoice RulesChoiceFromJson(const nlohmann::ordered_json& value);
