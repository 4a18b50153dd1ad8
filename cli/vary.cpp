/*
 * Turns one --vary text into a variation. The name before '=' is matched against the named
 * variables and the decimal fields, and the text after it is read by ReadTolerance. VariableNames
 * builds the list of accepted names that each refusal message appends.
 */
#include "cli/vary.h"

#include <cmath>

#include "engine/errors.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"


std::string VariableNames() {
    std::string names;
    for (const TField& field : kFields)
        if (field.kind == fkDecimal && field.varies) names += std::string(field.option) + ", ";
    std::string others;
    for (const TNamedVariable& v : kNamedVariables)
        others += (others.empty() ? "" : ", ") + std::string(v.name);
    return names + others;
}

TVariation ParseVariation(std::string_view text, std::string_view decimalSeparator) {
    const auto eq = text.find('=');
    // Refuses a text with no '=', with an empty name such as "=5", or with an empty value such as
    // "mass=".
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size())
        throw TVaryError("--vary " + std::string(text) +
                         " : la forme attendue est NOM=ÉCART, NOM=P% ou NOM=A..B");
    TVariation v;
    v.name = std::string(text.substr(0, eq));
    for (const TNamedVariable& named : kNamedVariables)
        if (named.name == v.name) v.input = named.input;
    // This loop runs after the named variables, so a field whose option equals a named variable's
    // name sets the input instead.
    for (const TField& field : kFields) {
        if (field.option != v.name) continue;
        if (field.kind != fkDecimal)
            throw TVaryError("--vary " + std::string(text) + " : le moteur (" + v.name +
                             ") ne peut pas varier ; champs possibles : " + VariableNames());
        if (!field.varies)
            throw TVaryError("--vary " + std::string(text) + " : " + v.name +
                             " ne change pas le vol ; champs possibles : " + VariableNames());
        v.input = field.number;
    }
    if (!v.input)
        throw TVaryError("--vary " + std::string(text) + " : champ inconnu '" + v.name +
                         "' ; champs possibles : " + VariableNames());

    try {
        // A tolerance error is rethrown as TVaryError with the whole --vary text in front of its
        // message.
        return ReadTolerance(v.name, v.input, text.substr(eq + 1), decimalSeparator);
    } catch (const TToleranceError& e) {
        throw TVaryError("--vary " + std::string(text) + " : " + e.what());
    }
}
