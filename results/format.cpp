/*
 * Turns a run's results into display strings. FormatResultValue rounds any number to four
 * significant digits and picks fixed or scientific notation. ResultTexts walks kResults and writes
 * each shown row into its member of TResultTexts. Coordinates and fitted drag coefficients get
 * their own fixed-precision formats, and every formatter swaps the point for the caller's decimal
 * separator. ReportsGround and ReportsMap decide from the inputs which extra outputs apply, and
 * ResultLabel marks a label with its stage when another row shares its text member.
 */
#include "results/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "results/resulttable.h"

std::string FormatResultValue(double value, std::string_view decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0.0) return "0";

    std::string text = value < 0 ? "-" : "";
    // The decimal expansion to 18 significant digits: d.ddddddddddddddddde±x.
    char buf[40];
    // %.17e writes one digit, the point, 17 digits, then 'e' and a signed exponent, so buf[0] and
    // buf[2..18] are the 18 digits and buf + 20 is the exponent.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    std::string digits{buf[0]};
    digits.append(buf + 2, buf + 19);
    // The exponent is one more than the printed one: 1234.56 prints as 1.23456e+03, so exponent is
    // 4.
    int exponent = std::atoi(buf + 20) + 1;  // value = 0.d1d2... × 10^exponent

    // Four digits, a half rounded away from zero, the carry moving left.
    std::string kept = digits.substr(0, 4);
    // Worked example: 9999.5 keeps 9999, and the fifth digit 5 carries through all four nines.
    // That gives 1000 with exponent 5, so the result is 1E4 once the trailing zeros are dropped.
    if (digits[4] >= '5') {
        int k = 3;
        while (k >= 0 && kept[k] == '9') kept[k--] = '0';
        if (k >= 0) {
            ++kept[k];
        } else {
            kept = "1000";
            ++exponent;
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    const int n = static_cast<int>(kept.size());

    // Exponents -3 to 4 cover values from 0.0001 up to below 10000, which are shown in fixed
    // notation.
    if (exponent >= -3 && exponent <= 4) {
        if (exponent <= 0) {
            text += "0";
            text += decimalSeparator;
            // Example: 0.00012345 has exponent -3 and kept 1235, giving 0,0001235 with a comma
            // separator.
            text.append(static_cast<std::size_t>(-exponent), '0');
            text += kept;
        } else {
            text += kept.substr(0, static_cast<std::size_t>(std::min(exponent, n)));
            // Example: 1200 has kept 12 and exponent 4, so two zeros are padded to give 1200 with
            // no separator.
            if (exponent > n) text.append(static_cast<std::size_t>(exponent - n), '0');
            if (n > exponent) {
                text += decimalSeparator;
                text += kept.substr(static_cast<std::size_t>(exponent));
            }
        }
    } else {
        text += kept[0];
        if (n > 1) {
            text += decimalSeparator;
            text += kept.substr(1);
        }
        text += 'E';
        // The exponent counts for the 0.d form, so the d.ddd form shown takes one less: 12345
        // gives 1,235E4.
        text += std::to_string(exponent - 1);
    }
    return text;
}

TResultTexts ResultTexts(const TFlightResults& r, std::string_view sep) {
    TResultTexts t;
    for (const TResultRow& row : kResults) {
        if (!Shows(row, {.twoStage = r.twoStage,
                         .landing = true,
                         .ballistic = r.ballistic,
                         .space = true,
                         .map = true}))
            continue;
        // row.text is a pointer to a member of TResultTexts, so rows naming the same member build
        // one string.
        std::string& text = t.*row.text;
        // A stage-2 row is appended to whatever its member already holds, after " / ".
        if (row.stage == 2) text += " / ";
        // Coordinates keep 7 decimals. Every other value goes through ResultInUnit first, then to
        // four significant digits.
        text += row.format == rfCoordinate ? FormatCoordinate(r.*row.value, sep)
                                           : FormatResultValue(ResultInUnit(row, r.*row.value), sep);
        text += ' ';
        text += row.unit;
    }
    return t;
}

std::string FormatCoordinate(double degrees, std::string_view decimalSeparator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.7f", degrees);
    std::string out(text);
    if (const auto dot = out.find('.'); dot != std::string::npos)
        out.replace(dot, 1, decimalSeparator);
    return out;
}

bool ReportsGround(const TFlightInputs& in) {
    return in.crosswind != 0.0 || !in.windProfile.empty() || in.launchAzimuth != 0.0 ||
           ReportsMap(in);
}

bool ReportsMap(const TFlightInputs& in) {
    // A NaN in either pad coordinate means there is no map position.
    return !std::isnan(in.padLatitude) && !std::isnan(in.padLongitude);
}

std::string ResultLabel(const TResultRow& row, bool twoStage) {
    std::string label(row.label);
    // Paired means another row of kResults writes into the same member for the other stage.
    const auto paired = [&row](const TResultRow& other) {
        return other.text == row.text && other.stage != row.stage;
    };
    if (twoStage && std::any_of(kResults.begin(), kResults.end(), paired))
        label.insert(label.rfind(" ("), row.stage == 1 ? ", étage 1" : ", étage 2");
    return label;
}

std::string FormatFittedCx(double cx, std::string_view decimalSeparator) {
    char buffer[32];
    // %.6g can print in exponent form for very small or very large values; only the point is
    // replaced.
    std::snprintf(buffer, sizeof buffer, "%.6g", cx);
    std::string text = buffer;
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimalSeparator);
    return text;
}
