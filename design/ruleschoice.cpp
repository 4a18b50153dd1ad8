/*
 * Turns a design's rule choice into a rule set, and into JSON and back. RulesOfChoice reads the
 * ceiling text through ReadCeiling before it opens any rule file, then adds the ceiling and, when
 * asked, the field's rule. RulesChoiceJson writes only the members that are set, so a default
 * choice gives an empty object. RulesChoiceFromJson gives those members back and refuses an empty,
 * oversized or NUL-holding text or any other key.
 */
#include "design/ruleschoice.h"

#include <cmath>
#include <stdexcept>

#include "inputs/inputs.h"

std::optional<double> ReadCeiling(std::string_view text, std::string_view decimalSeparator,
                                  bool& valid) {
    valid = true;
    if (text.empty()) return std::nullopt;
    const auto ceiling = ReadEitherSeparator(text, decimalSeparator);
    // The negated comparison also refuses NaN, and isfinite refuses infinity: "0" or "-5" gives
    // nullopt with valid false, while "3000" gives 3000.
    if (!ceiling || !std::isfinite(*ceiling) || !(*ceiling > 0)) {
        valid = false;
        return std::nullopt;
    }
    return ceiling;
}

TRuleSet RulesOfChoice(const TRulesChoice& choice, bool field, std::string_view decimalSeparator) {
    bool valid = true;
    const auto ceiling = ReadCeiling(choice.ceiling, decimalSeparator, valid);
    // The ceiling is refused first, so a bad ceiling is named without the rule file being read.
    if (!valid) {
        std::string message = "Le plafond « ";
        message += choice.ceiling;
        message += " » n'est pas une altitude en mètres strictement positive.";
        throw ERulesRefused(message);
    }
    // An empty file name means Règles générales (DefaultRules); otherwise ReadRuleSetFile's
    // refusal passes through to the caller.
    TRuleSet set = choice.file.empty() ? DefaultRules() : ReadRuleSetFile(choice.file);
    if (ceiling) AddCeiling(set, *ceiling);
    if (field) AddFieldRule(set);
    return set;
}

nlohmann::ordered_json RulesChoiceJson(const TRulesChoice& choice) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Empty members are left out, which keeps a default choice as {}.
    if (!choice.file.empty()) json["file"] = choice.file;
    if (!choice.ceiling.empty()) json["ceiling"] = choice.ceiling;
    return json;
}

TRulesChoice RulesChoiceFromJson(const nlohmann::ordered_json& value) {
    const auto text = [](const nlohmann::ordered_json& member, const std::string& where) {
        if (!member.is_string()) throw std::invalid_argument(where + " attend un texte");
        std::string t = member.get<std::string>();
        // An empty text is refused because absence is how an unset member is written, and
        // RulesChoiceJson never writes one.
        if (t.empty()) throw std::invalid_argument(where + " est vide");
        if (t.size() > kRulesChoiceMaxText)
            throw std::invalid_argument(where + " dépasse " +
                                        std::to_string(kRulesChoiceMaxText) + " octets");
        if (t.find('\0') != std::string::npos)
            throw std::invalid_argument(where + " contient un caractère nul");
        return t;
    };
    if (!value.is_object())
        throw std::invalid_argument("un objet {\"file\", \"ceiling\"} est attendu");
    TRulesChoice choice;
    for (const auto& [key, member] : value.items()) {
        if (key == "file")
            choice.file = text(member, "\"file\"");
        else if (key == "ceiling")
            choice.ceiling = text(member, "\"ceiling\"");
        else
            throw std::invalid_argument("clé inconnue \"" + key + "\"");
    }
    return choice;
}
