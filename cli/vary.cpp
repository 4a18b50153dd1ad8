#include "cli/vary.h"

#include <cmath>

#include "engine/errors.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"

namespace {

// A number of a --vary text: the active separator first, then a point.
double ReadNumber(std::string_view text, std::string_view decimalSeparator,
                  std::string_view whole) {
    for (std::string_view separator : {decimalSeparator, std::string_view(".")}) {
        try {
            const double v = StrToFloat(text, separator);
            if (std::isfinite(v)) return v;
        } catch (const Exception&) {
        }
    }
    throw TVaryError("--vary " + std::string(whole) + " : '" + std::string(text) +
                     "' n'est pas un nombre");
}

}  // namespace

std::string VariableNames() {
    std::string names;
    for (const TField& field : kFields)
        if (field.kind == fkDecimal) names += std::string(field.option) + ", ";
    return names + "thrust";
}

TVariation ParseVariation(std::string_view text, std::string_view decimalSeparator) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size())
        throw TVaryError("--vary " + std::string(text) +
                         " : la forme attendue est NOM=ÉCART, NOM=P% ou NOM=A..B");
    TVariation v;
    v.name = std::string(text.substr(0, eq));
    if (v.name == "thrust") {
        v.input = &TFlightInputs::thrustScale;
    } else {
        for (const TField& field : kFields) {
            if (field.option != v.name) continue;
            if (field.kind != fkDecimal)
                throw TVaryError("--vary " + std::string(text) + " : le moteur (" + v.name +
                                 ") ne peut pas varier ; champs possibles : " + VariableNames());
            v.input = field.number;
        }
    }
    if (!v.input)
        throw TVaryError("--vary " + std::string(text) + " : champ inconnu '" + v.name +
                         "' ; champs possibles : " + VariableNames());

    std::string_view value = text.substr(eq + 1);
    if (const auto dots = value.find(".."); dots != std::string_view::npos) {
        v.law = vlUniform;
        v.low = ReadNumber(value.substr(0, dots), decimalSeparator, text);
        v.high = ReadNumber(value.substr(dots + 2), decimalSeparator, text);
        if (v.low > v.high)
            throw TVaryError("--vary " + std::string(text) +
                             " : la borne basse dépasse la borne haute");
        return v;
    }
    if (value.ends_with('%')) {
        v.percent = true;
        value.remove_suffix(1);
    }
    v.deviation = ReadNumber(value, decimalSeparator, text);
    if (v.deviation < 0 || std::signbit(v.deviation))
        throw TVaryError("--vary " + std::string(text) +
                         " : l'écart type doit être positif ou nul");
    return v;
}
