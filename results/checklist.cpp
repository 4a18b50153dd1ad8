/*
 * Turns a flight's inputs and results into pass, fail or not-applicable verdicts against a set of
 * rules, and reads, writes and reports those rules. A set comes from DefaultRules, optionally
 * extended by AddCeiling and AddFieldRule, or from JSON. TRulesReader checks that JSON key by key,
 * throwing ERulesRefused with a French message at the first fault. RunChecks yields one result per
 * rule, in rule order, and ChecksText and ChecksJson walk rules and results side by side by index.
 * Two tables tie each value to its JSON name and dimension, and each unit to a dimension and
 * conversion factors.
 */
#include "results/checklist.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "engine/ground.h"
#include "files/boundedjson.h"
#include "files/linetext.h"
#include "files/readfile.h"
#include "results/format.h"

namespace {

using TJson = nlohmann::ordered_json;

// The value of a check that does not apply, and of one whose unit cannot be found.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// dmNone marks the field rule, which has no threshold or unit. dmRatio admits only the empty unit
// or "-".
enum TDimension : std::uint8_t { dmSpeed, dmLength, dmAngle, dmRatio, dmNone };

struct TValueRow {
    TCheckValue value;
    std::string_view name;
    TDimension dimension;
};

// The names are the JSON spellings read and written. The dimension decides which units a rule may
// use.
constexpr TValueRow kValues[] = {
    {cvRailExitSpeed, "rail-exit-speed", dmSpeed},
    {cvThrustToWeight, "thrust-to-weight", dmRatio},
    {cvLaunchAngle, "launch-angle", dmAngle},
    {cvWind, "wind", dmSpeed},
    {cvLandingSpeed, "landing-speed", dmSpeed},
    {cvApogee, "apogee", dmLength},
    {cvLandingDistance, "landing-distance", dmLength},
    {cvField, "field", dmNone},
};

// The units a rule may give its threshold in: a value kept in SI (degrees
// for an angle) is read in `unit` as value × multiply ÷ divide.
struct TUnitRow {
    std::string_view name;
    TDimension dimension;
    double multiply = 1.0;
    double divide = 1.0;
};

// 10 m/s read in km/h is 10 × 3.6 = 36; in ft/s it is 10 ÷ 0.3048 ≈ 32.8. Angles stay in degrees
// under either name.
constexpr TUnitRow kUnits[] = {
    {"m/s", dmSpeed},
    {"km/h", dmSpeed, 3.6},
    {"ft/s", dmSpeed, 1.0, 0.3048},
    {"mph", dmSpeed, 1.0, 0.44704},
    {"m", dmLength},
    {"km", dmLength, 1.0, 1000.0},
    {"ft", dmLength, 1.0, 0.3048},
    {"°", dmAngle},
    {"deg", dmAngle},
    {"", dmRatio},
    {"-", dmRatio},
};

// A value missing from the table falls back to the first row.
const TValueRow& RowOf(TCheckValue value) {
    for (const TValueRow& row : kValues)
        if (row.value == value) return row;
    return kValues[0];
}

// Name and dimension must both match, so "m" is not accepted for a speed.
const TUnitRow* FindUnit(std::string_view name, TDimension dimension) {
    for (const TUnitRow& row : kUnits)
        if (row.name == name && row.dimension == dimension) return &row;
    return nullptr;
}

// Lists the named units of a dimension for error messages; for a speed this gives "m/s, km/h,
// ft/s, mph".
std::string UnitsOf(TDimension dimension) {
    std::string list;
    for (const TUnitRow& row : kUnits) {
        if (row.dimension != dimension || row.name.empty()) continue;
        if (!list.empty()) list += ", ";
        list += row.name;
    }
    return list;
}

std::string Quoted(std::string_view text) {
    return "« " + std::string(text) + " »";
}

// Every refusal throws ERulesRefused, so reading stops at the first fault. Messages start with the
// file's name.
class TRulesReader {
  public:
    explicit TRulesReader(const std::string& file) : file_("Règles " + Quoted(QuotedStart(file))) {}

    [[noreturn]] void Refuse(const std::string& what) const { throw ERulesRefused(file_ + " : " + what); }
    // Names the rule by its 1-based number and, when a readable label was found, by that label.
    [[noreturn]] void Refuse(std::size_t index, const std::string& label, std::string_view key,
                             const std::string& what) const {
        std::string where = "règle " + std::to_string(index + 1);
        if (!label.empty()) where += " (" + Quoted(QuotedStart(label)) + ")";
        Refuse(where + ", clé " + Quoted(key) + " : " + what);
    }

    // Checks run in a fixed order: parsing, object shape, unknown top-level keys, format, version,
    // name, then the rules list and each rule in turn.
    TRuleSet Read(std::string_view text) const {
        TJson json;
        try {
            // A parse refusal is rethrown with the file's prefix.
            json = ParseBoundedJson(text, "le fichier est tronqué (le JSON s'arrête avant sa fin)");
        } catch (const TJsonRefused& e) {
            Refuse(e.what());
        }
        if (!json.is_object()) Refuse("un objet JSON est attendu");
        for (const auto& [key, v] : json.items())
            if (key != "format" && key != "version" && key != "name" && key != "rules")
                Refuse("clé " + Quoted(QuotedStart(key)) + " inconnue");
        if (!json.contains("format") || json["format"] != "volute-rules")
            Refuse("clé « format » : \"volute-rules\" est attendu");
        // is_number_integer refuses 1.0 and "1"; only the integer 1 passes.
        if (!json.contains("version") || !json["version"].is_number_integer() || json["version"] != 1)
            Refuse("clé « version » : la version 1 est attendue");
        TRuleSet set;
        set.name = Text(json, "name", [this](const std::string& what) { Refuse("clé « name » : " + what); });
        if (!json.contains("rules") || !json["rules"].is_array())
            Refuse("clé « rules » : une liste de règles est attendue");
        const TJson& rules = json["rules"];
        if (rules.empty()) Refuse("clé « rules » : la liste est vide");
        // An empty list, or one with more than kRulesMaxCount rules, is refused before any rule is
        // read.
        if (rules.size() > kRulesMaxCount)
            Refuse("clé « rules » : au plus " + std::to_string(kRulesMaxCount) + " règles");
        for (std::size_t i = 0; i < rules.size(); ++i) set.rules.push_back(Rule(rules[i], i));
        return set;
    }

  private:
    // Every refuse callback throws, so no step after a failed test runs. A missing key yields ""
    // only when optional, and an empty text is refused unless optional. Control characters below
    // 0x20 and DEL are refused, tabs and line breaks included, and the length limit counts bytes.
    template <class TRefuse>
    static std::string Text(const TJson& json, const char* key, TRefuse refuse, bool optional = false) {
        if (!json.contains(key)) {
            if (optional) return {};
            refuse("elle manque");
        }
        const TJson& v = json[key];
        if (!v.is_string()) refuse("un texte est attendu");
        const std::string text = v.get<std::string>();
        if (text.empty() && !optional) refuse("le texte est vide");
        if (text.size() > kRulesMaxText)
            refuse("texte trop long (plus de " + std::to_string(kRulesMaxText) + " octets)");
        if (std::any_of(text.begin(), text.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            refuse("le texte contient un caractère de contrôle");
        return text;
    }

    TCheckRule Rule(const TJson& json, std::size_t i) const {
        if (!json.is_object()) Refuse("règle " + std::to_string(i + 1) + " : un objet est attendu");
        // The label first, so that every other message can name the rule.
        std::string label;
        // Lenient: a label that is not a string, is too long, or holds control characters is left
        // out here, and Text refuses it properly below.
        if (json.contains("label") && json["label"].is_string()) {
            const std::string text = json["label"].get<std::string>();
            if (text.size() <= kRulesMaxText &&
                std::none_of(text.begin(), text.end(),
                             [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
                label = text;
        }
        // Builds, for each key, a refuse callback for Text that names this rule and key. label is
        // captured by reference.
        const auto refuse = [&](std::string_view key) {
            return [this, i, &label, key](const std::string& what) { Refuse(i, label, key, what); };
        };
        for (const auto& [key, v] : json.items())
            if (key != "value" && key != "compare" && key != "threshold" && key != "unit" &&
                key != "label" && key != "source")
                Refuse(i, label, QuotedStart(key), "clé inconnue");
        TCheckRule rule;
        rule.label = Text(json, "label", refuse("label"));
        rule.source = Text(json, "source", refuse("source"), true);
        const std::string name = Text(json, "value", refuse("value"));
        const TValueRow* row = nullptr;
        for (const TValueRow& r : kValues)
            if (r.name == name) row = &r;
        // An unmatched name leaves row null, and the refusal lists every known value name.
        if (!row) {
            std::string known;
            for (const TValueRow& r : kValues) known += (known.empty() ? "" : ", ") + std::string(r.name);
            Refuse(i, label, "value", Quoted(QuotedStart(name)) + " inconnue (valeurs : " + known + ")");
        }
        rule.value = row->value;
        // A field rule takes no compare, threshold or unit. It gets ccInside and an empty unit.
        if (row->dimension == dmNone) {
            for (const char* key : {"compare", "threshold", "unit"})
                if (json.contains(key))
                    Refuse(i, label, key, "une règle « field » n'a ni comparaison, ni seuil, ni unité");
            rule.compare = ccInside;
            return rule;
        }
        const std::string compare = Text(json, "compare", refuse("compare"));
        if (compare == ">=") rule.compare = ccAtLeast;
        else if (compare == "<=") rule.compare = ccAtMost;
        else Refuse(i, label, "compare", "\">=\" ou \"<=\" est attendu");
        if (!json.contains("threshold")) Refuse(i, label, "threshold", "elle manque");
        const TJson& threshold = json["threshold"];
        // Integers and reals are both accepted, but only finite ones.
        if (!threshold.is_number() || !std::isfinite(threshold.get<double>()))
            Refuse(i, label, "threshold", "un nombre fini est attendu");
        rule.threshold = threshold.get<double>();
        // The unit may be left out only for a ratio, where the resulting "" matches the unitless
        // row. So a thrust-to-weight rule with no unit is accepted.
        rule.unit = Text(json, "unit", refuse("unit"), row->dimension == dmRatio);
        // The unit must belong to the value's dimension: "km/h" is refused for the apogee.
        if (!FindUnit(rule.unit, row->dimension))
            Refuse(i, label, "unit",
                   row->dimension == dmRatio
                       ? std::string("un rapport n'a pas d'unité (\"-\" ou rien)")
                       : Quoted(QuotedStart(rule.unit)) + " ne convient pas (unités : " +
                             UnitsOf(row->dimension) + ")");
        return rule;
    }

    std::string file_;
};

// The value a rule judges, in SI (degrees for an angle); nothing when the
// rule does not apply to this flight.
std::optional<double> SiValue(TCheckValue value, const TFlightInputs& in, const TFlightResults& r) {
    switch (value) {
        case cvRailExitSpeed:
            return r.railExitSpeed;
        case cvThrustToWeight:
            return r.thrustToWeight;
        case cvLaunchAngle:
            return in.launchAngle;
        case cvWind: {
            // Without a profile, the magnitude of both components: a wind of 3 and a crosswind of
            // 4 give 5. With a profile, the fastest level times the scale's magnitude.
            if (in.windProfile.empty()) return std::hypot(in.wind, in.crosswind);
            double largest = 0.0;
            for (const TProfileLevel& level : in.windProfile) largest = std::max(largest, level.speed);
            return largest * std::fabs(in.windScale);
        }
        case cvLandingSpeed: {
            // Only stages with a parachute count, and the faster of them is judged. With none, the
            // rule does not apply. When only the second stage counts, value_or makes max compare
            // its speed with itself.
            std::optional<double> fastest;
            if (in.parachute1 != 0.0) fastest = r.landingSpeed1;
            if (r.twoStage && in.parachute2 != 0.0)
                fastest = std::max(fastest.value_or(r.landingSpeed2), r.landingSpeed2);
            return fastest;
        }
        case cvApogee:
            // A two-stage flight is judged by the larger figure of its two stages.
            return r.twoStage ? std::max(r.maxAltitude1, r.maxAltitude2) : r.maxAltitude1;
        case cvLandingDistance:
            return r.twoStage ? std::max(r.landingDistance1, r.landingDistance2) : r.landingDistance1;
        case cvField:
            break;
    }
    return std::nullopt;
}

std::string Number(double value, std::string_view sep) {
    return FormatResultValue(value, sep);
}

std::string WithUnit(std::string text, const std::string& unit) {
    // No unit is added for "" or "-", and the degree sign goes on without a space: "60" with "°"
    // gives "60°", while "15" with "m/s" gives "15 m/s".
    if (!unit.empty() && unit != "-") text += (unit == "°" ? "" : " ") + unit;
    return text;
}

}  // namespace

// Five fixed rules in SI or degrees. An apogee ceiling in metres is added when one is given, and a
// field rule when asked for.
TRuleSet DefaultRules(std::optional<double> ceiling, bool field) {
    TRuleSet set{"Règles générales",
                 {{cvRailExitSpeed, ccAtLeast, 15.0, "m/s", "Vitesse en sortie de rampe",
                   "valeur couramment retenue pour la stabilité par les ailerons (Planète "
                   "Sciences, NAR, Tripoli)"},
                  {cvThrustToWeight, ccAtLeast, 5.0, "", "Poussée / poids au décollage",
                   "rapport 5:1 couramment recommandé (NAR, Tripoli, Planète Sciences)"},
                  {cvLaunchAngle, ccAtLeast, 60.0, "°", "Angle de la rampe",
                   "pas plus de 30° de la verticale (codes de sécurité NAR et Tripoli)"},
                  {cvWind, ccAtMost, 9.0, "m/s", "Vent",
                   "environ 20 mph, code de sécurité de la NAR"},
                  {cvLandingSpeed, ccAtMost, 15.0, "m/s", "Vitesse à l'impact sous parachute",
                   "le seuil de l'avertissement de Volute"}}};
    if (ceiling) AddCeiling(set, *ceiling);
    if (field) AddFieldRule(set);
    return set;
}

void AddCeiling(TRuleSet& set, double ceiling) {
    // A ceiling the set already holds at least as low would change no verdict.
    for (const TCheckRule& rule : set.rules)
        if (rule.value == cvApogee && rule.compare == ccAtMost && rule.threshold <= ceiling) return;
    // A ceiling of 500 against an existing 300 is skipped. A ceiling of 200 is added, and the set
    // then holds both rules.
    set.rules.push_back({cvApogee, ccAtMost, ceiling, "m", "Altitude maximale (plafond)",
                         "le plafond donné pour le tir"});
}

void AddFieldRule(TRuleSet& set) {
    // An existing field rule means no second one is added.
    for (const TCheckRule& rule : set.rules)
        if (rule.value == cvField) return;
    set.rules.push_back({cvField, ccInside, 0.0, "", "Chute dans le terrain", "le terrain donné"});
}

// Writes the set in the shape TRulesReader reads: field rules have no compare, threshold or unit,
// and the source appears only when non-empty.
TJson RuleSetJson(const TRuleSet& set) {
    TJson rules = TJson::array();
    for (const TCheckRule& rule : set.rules) {
        TJson entry;
        entry["value"] = CheckValueName(rule.value);
        if (rule.value != cvField) {
            entry["compare"] = rule.compare == ccAtLeast ? ">=" : "<=";
            entry["threshold"] = rule.threshold;
            entry["unit"] = rule.unit;
        }
        entry["label"] = rule.label;
        if (!rule.source.empty()) entry["source"] = rule.source;
        rules.push_back(std::move(entry));
    }
    return {{"format", "volute-rules"}, {"version", 1}, {"name", set.name}, {"rules", std::move(rules)}};
}

TRuleSet ReadRuleSetText(std::string_view text, const std::string& file) {
    return TRulesReader(file).Read(text);
}

TRuleSet ReadRuleSetFile(const std::string& path) {
    // The read is capped at kRulesMaxFileBytes. A refusal becomes ERulesRefused carrying its
    // reason, and the path names the file in later messages.
    auto read = ReadRegularFile(path, kRulesMaxFileBytes);
    if (const auto* refused = std::get_if<TReadRefusal>(&read))
        throw ERulesRefused("Impossible de lire les règles " + Quoted(QuotedStart(path)) + " : " +
                            refused->reason + ".");
    return ReadRuleSetText(std::get<std::string>(read), path);
}

std::vector<TCheckResult> RunChecks(const TRuleSet& set, const TFlightInputs& inputs,
                                    const TFlightResults& results, const TLandingField* field) {
    std::vector<TCheckResult> checks;
    for (const TCheckRule& rule : set.rules) {
        // Each rule yields exactly one result, in order, which starts as not applicable with a NaN
        // value.
        TCheckResult check{cvNotApplicable, kNaN};
        if (rule.value == cvField) {
            // Without a field that is set, the field rule stays not applicable. Otherwise it fails
            // if any landing point lies outside, counting the second stage's point for a two-stage
            // flight. Its value is 1 on a pass and 0 on a fail.
            if (field && field->Set()) {
                const auto outside = [&](double x, double y) {
                    return field->Outside(GroundOf(x, y, inputs.launchAzimuth), DistanceOf(x, y));
                };
                const bool out = outside(results.landingX1, results.landingY1) ||
                                 (results.twoStage && outside(results.landingX2, results.landingY2));
                check = {out ? cvFailed : cvPassed, out ? 0.0 : 1.0};
            }
            checks.push_back(check);
            continue;
        }
        const std::optional<double> si = SiValue(rule.value, inputs, results);
        if (si) {
            const TUnitRow* unit = FindUnit(rule.unit, RowOf(rule.value).dimension);
            // The SI value is converted into the rule's unit before comparing: a rail exit speed
            // of 20 m/s against ≥ 50 km/h becomes 72 and passes. A NaN value fails either
            // comparison.
            const double value = unit ? *si * unit->multiply / unit->divide : kNaN;
            const bool passed = rule.compare == ccAtLeast ? value >= rule.threshold
                                                          : value <= rule.threshold;
            check = {passed ? cvPassed : cvFailed, value};
        }
        checks.push_back(check);
    }
    return checks;
}

// Not-applicable results do not count as failures.
bool AnyFailed(const std::vector<TCheckResult>& checks) {
    return std::any_of(checks.begin(), checks.end(),
                       [](const TCheckResult& c) { return c.verdict == cvFailed; });
}

std::string_view CheckValueName(TCheckValue value) {
    return RowOf(value).name;
}

std::string_view VerdictName(TCheckVerdict verdict) {
    switch (verdict) {
        case cvPassed:
            return "passed";
        case cvFailed:
            return "failed";
        case cvNotApplicable:
            break;
    }
    return "not-applicable";
}

std::string_view VerdictMark(TCheckVerdict verdict) {
    switch (verdict) {
        case cvPassed:
            return "OK";
        case cvFailed:
            return "ÉCHEC";
        case cvNotApplicable:
            break;
    }
    return "sans objet";
}

std::string CheckValueText(const TCheckRule& rule, const TCheckResult& check,
                           std::string_view sep) {
    // A check that does not apply prints no value.
    if (check.verdict == cvNotApplicable) return {};
    if (rule.value == cvField)
        return check.verdict == cvPassed ? "dans le terrain" : "hors du terrain";
    return WithUnit(Number(check.value, sep), rule.unit);
}

std::string CheckThresholdText(const TCheckRule& rule, std::string_view sep) {
    if (rule.value == cvField) return {};
    std::string text = rule.compare == ccAtLeast ? "≥ " : "≤ ";
    text += WithUnit(Number(rule.threshold, sep), rule.unit);
    return text;
}

std::string ChecksText(const TRuleSet& set, const std::vector<TCheckResult>& checks,
                       std::string_view sep) {
    std::string text = "Contrôles (" + set.name + ") :\n";
    // Rules and results are paired by index, up to the shorter list. Each line holds the label,
    // the value, the threshold in brackets (left out for the field rule), and the mark.
    for (std::size_t i = 0; i < set.rules.size() && i < checks.size(); ++i) {
        const TCheckRule& rule = set.rules[i];
        const TCheckResult& check = checks[i];
        text += "  " + rule.label + " : ";
        if (const std::string value = CheckValueText(rule, check, sep); !value.empty()) {
            text += value;
            text += ' ';
        }
        if (rule.value != cvField) {
            text += '(';
            text += CheckThresholdText(rule, sep);
            text += ") ";
        }
        text += VerdictMark(check.verdict);
        text += '\n';
    }
    return text;
}

// The rule's part of a result entry. Unlike RuleSetJson, it leaves out the source, which
// ChecksJson adds after the verdict.
nlohmann::ordered_json RuleEntryJson(const TCheckRule& rule) {
    TJson entry;
    entry["value"] = CheckValueName(rule.value);
    entry["label"] = rule.label;
    if (rule.value != cvField) {
        entry["compare"] = rule.compare == ccAtLeast ? ">=" : "<=";
        entry["threshold"] = rule.threshold;
        entry["unit"] = rule.unit;
    }
    return entry;
}

nlohmann::ordered_json ChecksJson(const TRuleSet& set, const std::vector<TCheckResult>& checks) {
    TJson out;
    out["name"] = set.name;
    TJson list = TJson::array();
    std::size_t failed = 0;
    for (std::size_t i = 0; i < set.rules.size() && i < checks.size(); ++i) {
        const TCheckRule& rule = set.rules[i];
        const TCheckResult& check = checks[i];
        TJson entry = RuleEntryJson(rule);
        // result is null for a check that does not apply or has a NaN value, and absent for the
        // field rule.
        if (rule.value != cvField)
            entry["result"] = check.verdict == cvNotApplicable || std::isnan(check.value)
                                  ? TJson(nullptr)
                                  : TJson(check.value);
        entry["verdict"] = VerdictName(check.verdict);
        if (!rule.source.empty()) entry["source"] = rule.source;
        if (check.verdict == cvFailed) ++failed;
        list.push_back(std::move(entry));
    }
    out["failed"] = failed;
    out["rules"] = std::move(list);
    return out;
}
