#pragma once
// The safety checklist: a rule set (a club's, read from a small JSON file,
// or the default Règles générales) judged against a flight's inputs and
// results, rule by rule: passed, failed or not applicable.
//
// A rule set's file:
//   {"format": "volute-rules", "version": 1, "name": "Règles du club",
//    "rules": [{"value": "rail-exit-speed", "compare": ">=", "threshold": 15,
//               "unit": "m/s", "label": "Vitesse en sortie de rampe",
//               "source": "…"}, …]}
// "source" is optional; a "field" rule ("the landings inside the field")
// has no compare, threshold nor unit; a "thrust-to-weight" rule has no unit
// (or "-").

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/flight.h"
#include "geo/field.h"

// What a rule judges.
enum TCheckValue : std::uint8_t {
    cvRailExitSpeed,   // "rail-exit-speed", m/s
    cvThrustToWeight,  // "thrust-to-weight", the lift-off ratio
    cvLaunchAngle,     // "launch-angle", degrees above the horizontal
    cvWind,            // "wind", m/s: the wind's speed, a profile's largest
    cvLandingSpeed,    // "landing-speed", m/s, under a parachute: the fastest stage that has one
    cvApogee,          // "apogee", m: the highest of the stages
    cvLandingDistance, // "landing-distance", m from the pad: the farthest stage
    cvField,           // "field": every stage lands inside the field
};

enum TCheckCompare : std::uint8_t { ccAtLeast, ccAtMost, ccInside };
enum TCheckVerdict : std::uint8_t { cvPassed, cvFailed, cvNotApplicable };

struct TCheckRule {
    TCheckValue value = cvRailExitSpeed;
    TCheckCompare compare = ccAtLeast;
    double threshold = 0.0;  // in `unit`
    std::string unit;        // one of the value's units; empty for a ratio or the field
    std::string label;       // French
    std::string source;      // where the figure comes from; may be empty

    bool operator==(const TCheckRule&) const = default;
};

struct TRuleSet {
    std::string name;
    std::vector<TCheckRule> rules;

    bool operator==(const TRuleSet&) const = default;
};

// A rule set's file that does not read; the message is French and names
// the file, the rule (its number from 1 and its label) and the key.
class ERulesRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kRulesMaxFileBytes = 64 * 1024;
inline constexpr std::size_t kRulesMaxCount = 64;
inline constexpr std::size_t kRulesMaxText = 500;  // bytes of a name, label or source

// The default set, Règles générales: rail-exit speed ≥ 15 m/s, lift-off
// thrust-to-weight ≥ 5, launch angle ≥ 60°, wind ≤ 9 m/s, landing speed
// under a parachute ≤ 15 m/s; with a `ceiling` (m), apogee ≤ it; with
// `field`, the landings inside the field.
TRuleSet DefaultRules(std::optional<double> ceiling = std::nullopt, bool field = false);

// The rule set in `text`, read from `file` (named in the messages). Throws
// ERulesRefused.
TRuleSet ReadRuleSetText(std::string_view text, const std::string& file);
// Reads the regular file at `path`, at most kRulesMaxFileBytes. Throws
// ERulesRefused.
TRuleSet ReadRuleSetFile(const std::string& path);

// The rule set as its file holds it: ReadRuleSetText reads its text back
// into the same set.
nlohmann::ordered_json RuleSetJson(const TRuleSet& set);

// A rule with a ceiling added unless the set already holds a ceiling at
// least as low; the field's rule added unless the set already has one.
void AddCeiling(TRuleSet& set, double ceiling);
void AddFieldRule(TRuleSet& set);

struct TCheckResult {
    TCheckVerdict verdict = cvNotApplicable;
    double value = 0.0;  // in the rule's unit; NaN when not applicable
};

// Each rule of `set` judged against a flight: a value exactly at its
// threshold passes; a value that is not a number fails. `field` may be null
// (a field rule is then not applicable).
std::vector<TCheckResult> RunChecks(const TRuleSet& set, const TFlightInputs& inputs,
                                    const TFlightResults& results,
                                    const TLandingField* field = nullptr);
bool AnyFailed(const std::vector<TCheckResult>& checks);

// The names a rule file gives its values and verdicts.
std::string_view CheckValueName(TCheckValue value);
std::string_view VerdictName(TCheckVerdict verdict);  // "passed", "failed", "not-applicable"
// The mark a text gives a verdict: "OK", "ÉCHEC", "sans objet".
std::string_view VerdictMark(TCheckVerdict verdict);

// A rule's value as the checklist writes it ("28,3 m/s", "dans le
// terrain"; empty when the rule does not apply), and its threshold
// ("≥ 15 m/s"; empty for the field's rule).
std::string CheckValueText(const TCheckRule& rule, const TCheckResult& check,
                           std::string_view decimalSeparator);
std::string CheckThresholdText(const TCheckRule& rule, std::string_view decimalSeparator);
// The checklist as text: "Contrôles (NAME) :" then one line per rule,
// "  LABEL : VALUE UNIT (>= THRESHOLD UNIT) MARK"; numbers with
// FormatResultValue and `decimalSeparator`. The labels are the file's:
// a front end escapes them for its terminal.
std::string ChecksText(const TRuleSet& set, const std::vector<TCheckResult>& checks,
                       std::string_view decimalSeparator);
// A rule as the checklists' JSON names it: "value", "label", and but for the
// field's rule "compare", "threshold" and "unit".
nlohmann::ordered_json RuleEntryJson(const TCheckRule& rule);
// As JSON: {"name": …, "failed": n, "rules": [{"value", "label", "compare",
// "threshold", "unit", "result", "verdict", "source"}…]}.
nlohmann::ordered_json ChecksJson(const TRuleSet& set, const std::vector<TCheckResult>& checks);
