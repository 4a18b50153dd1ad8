/*
 * Turns field texts into numbers and a run's inputs. StrToFloat is the one number rule: it
 * rebuilds the text in C notation for strtold, throwing EConvertError on a malformed text and
 * EOverflow beyond the double range. ReadEitherSeparator retries it with a point, and
 * ReadFlightInputs applies it field by field in kFields order. FieldRefusalText words a refusal
 * for the window or the command line.
 */
#include "inputs/inputs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/errors.h"

namespace {

[[noreturn]] void Refuse(std::string_view text) {
    throw EConvertError("'" + std::string(text) +
                        "' n'est pas une valeur en virgule flottante correcte");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> ReadEitherSeparator(std::string_view text,
                                          std::string_view decimalSeparator) {
    // The given separator is tried first, then a point. Any exception, overflow included, gives
    // nullopt.
    for (std::string_view separator : {decimalSeparator, std::string_view(".")}) {
        try {
            return StrToFloat(text, separator);
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

std::string FieldRefusalText(const EFieldRefused& refused, const TFieldTexts& texts,
                             std::string_view separator, TFieldNaming naming) {
    const TField& field = refused.Field();
    const std::string name(field.option);
    // fnOption names the field as an option ("--mass : "); any other naming uses a quoted key
    // ("\"mass\" : ").
    std::string text = naming == fnOption ? "--" + name + " : " : "\"" + name + "\" : ";
    text += ErrorBoxText(refused.Message());
    bool notANumber = false;
    // The text is parsed again only to learn whether it was malformed. An overflow or a negative
    // value gets no separator hint.
    try {
        StrToFloat(texts.*field.text, separator);
    } catch (const EConvertError&) {
        notANumber = true;
    } catch (const std::exception&) {
    }
    if (notANumber) {
        // The hint takes the place of the message's final period.
        if (text.ends_with('.')) text.pop_back();
        text += " (séparateur décimal : « " + std::string(separator) + " »).";
    }
    return text;
}

double StrToFloat(std::string_view text, std::string_view decimalSeparator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;  // spaces only: a tab is not skipped

    // The value is rebuilt in the C locale's notation for strtold.
    std::string number;
    if (i < n && (text[i] == '+' || text[i] == '-')) number += text[i++];

    bool mantissa = false;  // at least one digit or the separator
    std::string integral, fraction;
    while (i < n && IsDigit(text[i])) integral += text[i++];
    mantissa = !integral.empty();
    // With separator ",", "3," gives 3 and ",5" gives 0.5, and a lone "," still counts as a
    // mantissa and reads as 0. With an empty separator, no fraction can be written.
    if (!decimalSeparator.empty() && text.substr(i, decimalSeparator.size()) == decimalSeparator) {
        i += decimalSeparator.size();
        mantissa = true;
        while (i < n && IsDigit(text[i])) fraction += text[i++];
    }
    if (!mantissa) Refuse(text);
    number += integral.empty() ? "0" : integral;
    if (!fraction.empty()) number += "." + fraction;

    // An exponent without digits, as in "2e", becomes e+0 and is accepted.
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        char sign = '+';
        if (i < n && (text[i] == '+' || text[i] == '-')) sign = text[i++];
        // Exponent digits are taken while the value stays below 500; a digit
        // that follows once it has reached 500 is left over.
        int exponent = 0;
        while (i < n && IsDigit(text[i]) && exponent < 500)
            exponent = exponent * 10 + (text[i++] - '0');
        number += 'e';
        number += sign;
        number += std::to_string(exponent);
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) Refuse(text);

    // Worked out with a 64-bit mantissa, then rounded to a double.
    errno = 0;
    const long double wide = std::strtold(number.c_str(), nullptr);
    // ERANGE on underflow is let through as a tiny or zero value; only an infinite result is
    // refused here.
    if (errno == ERANGE && std::isinf(wide)) Refuse(text);  // beyond even the wide format
    const double value = static_cast<double>(wide);
    // A value within the wide range but beyond the double's, such as 1e400 where long double is
    // wider, throws EOverflow instead of EConvertError.
    if (std::isinf(value)) throw EOverflow();  // beyond the double range when stored
    return value;
}

TFlightInputs ReadFlightInputs(const TFieldTexts& texts, bool twoStage,
                               std::string_view decimalSeparator) {
    TFlightInputs in;
    for (const TField& field : kFields) {
        const std::string& text = texts.*field.text;
        if (field.kind == fkMotor) {
            in.*field.motor = text;
            continue;
        }
        // A blank text (empty or only spaces) in an emptyIsNone field becomes kNoPosition without
        // being parsed.
        if (field.emptyIsNone && text.find_first_not_of(' ') == std::string::npos) {
            in.*field.number = kNoPosition;
            continue;
        }
        double value;
        try {
            value = StrToFloat(text, decimalSeparator);
        } catch (const EConvertError& e) {
            // Only EConvertError becomes a field refusal; EOverflow passes up unchanged.
            throw EFieldRefused(e.Message(), field);
        }
        // fsPositive is not checked here. Only a negative value in an fsNotNegative field is
        // refused, and -0 passes.
        if (field.sign == fsNotNegative && value < 0.0)
            throw EFieldRefused("'" + text + "' : la valeur de « " + std::string(field.caption) +
                                    " » ne peut pas être négative",
                                field);
        in.*field.number = value;
    }
    in.twoStage = twoStage;
    return in;
}
