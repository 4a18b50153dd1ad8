#include "inputs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "errors.h"

namespace {

[[noreturn]] void Refuse(std::string_view text) {
    throw EConvertError("'" + std::string(text) +
                        "' n'est pas une valeur en virgule flottante correcte");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

TFieldTexts DefaultFieldTexts() {
    return TFieldTexts{
        .cx2 = "0,4",
        .s2 = "0,002",
        .mass2 = "0,48",
        .motor2 = "Wapiti",
        .launchAngle = "85",
        .mass = "9,58",
        .railLength = "6",
        .cx = "1",
        .s = "0,0115",
        .timeStep = "0,01",
        .motor1 = "Chamois",
        .ignitionDelay2 = "0",
    };
}

TFieldTexts DefaultFieldTexts(std::string_view decimalSeparator) {
    TFieldTexts t = DefaultFieldTexts();
    for (std::string* field : {&t.cx2, &t.s2, &t.mass2, &t.mass, &t.s, &t.timeStep}) {
        std::string out;
        for (char c : *field) {
            if (c == ',')
                out += decimalSeparator;
            else
                out += c;
        }
        *field = out;
    }
    return t;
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
    if (!decimalSeparator.empty() && text.substr(i, decimalSeparator.size()) == decimalSeparator) {
        i += decimalSeparator.size();
        mantissa = true;
        while (i < n && IsDigit(text[i])) fraction += text[i++];
    }
    if (!mantissa) Refuse(text);
    number += integral.empty() ? "0" : integral;
    if (!fraction.empty()) number += "." + fraction;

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
    if (errno == ERANGE && std::isinf(wide)) Refuse(text);  // beyond even the wide format
    const double value = static_cast<double>(wide);
    if (std::isinf(value)) throw EOverflow();  // beyond the double range when stored
    return value;
}

TFlightInputs ReadFlightInputs(const TFieldTexts& texts, bool twoStage,
                               std::string_view decimalSeparator) {
    const auto number = [&](const std::string& text) { return StrToFloat(text, decimalSeparator); };
    // Read once each, in this order: the first refused text ends the reading.
    TFlightInputs in;
    in.cx2 = number(texts.cx2);
    in.s2 = number(texts.s2);
    in.mass2 = number(texts.mass2);
    in.motor2 = texts.motor2;
    in.launchAngle = number(texts.launchAngle);
    in.mass = number(texts.mass);
    in.railLength = number(texts.railLength);
    in.cx = number(texts.cx);
    in.s = number(texts.s);
    in.timeStep = number(texts.timeStep);
    in.motor1 = texts.motor1;
    in.ignitionDelay2 = number(texts.ignitionDelay2);
    in.twoStage = twoStage;
    return in;
}
