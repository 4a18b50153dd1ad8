/*
 * Reads typed tolerances into variations, checks them against the nominal wind, and draws each
 * variant's inputs. ReadTolerance builds one TVariation from text. WindVariationProblem judges the
 * whole set against the nominal inputs before any draw. DrawVariant then writes each variation's
 * drawn value into both a copy of the inputs and the `values` span, and asks CanFly of each one.
 * `values` must have a slot for every variation, since it is indexed by the variation's place.
 */
#include "dispersion/variation.h"

#include <cmath>

#include "dispersion/rng.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"

// Wind direction and wind scale are settled before the field table is read, so their fields' signs
// never apply to them.
bool CanFly(double TFlightInputs::*input, double value) {
    if (!std::isfinite(value)) return false;
    if (input == &TFlightInputs::windDirection) return true;
    if (input == &TFlightInputs::windScale) return value >= 0;
    // Any input that no decimal field in kFields points at keeps this default and must be above
    // zero.
    TFieldSign sign = fsPositive;  // the thrust factor
    for (const TField& field : kFields)
        if (field.kind == fkDecimal && field.number == input) sign = field.sign;
    // fsPositive leaves the switch and reaches the strict test below.
    switch (sign) {
        case fsAny:
            return true;
        case fsNotNegative:
            return value >= 0;
        case fsPositive:
            break;
    }
    return value > 0;
}

std::string WindVariationProblem(const TFlightInputs& nominal,
                                 std::span<const TVariation> variations) {
    // Whether a profile is in use is told only by a non-empty windProfile.
    const bool profile = !nominal.windProfile.empty();
    // Returns at the first variation that conflicts, so a message names one variation even when
    // several conflict.
    for (const TVariation& v : variations) {
        const bool ofProfile =
            v.input == &TFlightInputs::windScale || v.input == &TFlightInputs::windDirection;
        if (ofProfile && !profile)
            return v.name + " fait varier un profil de vent : donnez-en un (--wind-profile)";
        if (profile && (v.input == &TFlightInputs::wind || v.input == &TFlightInputs::crosswind))
            return v.name + " ne varie pas avec un profil de vent, qui le remplace : "
                            "variez wind-scale ou wind-direction";
    }
    return {};
}

std::optional<std::string> DrawVariant(const TFlightInputs& nominal,
                                       std::span<const TVariation> variations, std::uint64_t seed,
                                       std::uint64_t index, TFlightInputs& inputs,
                                       std::span<double> values) {
    // Holds only the first impossible name. Later variations are still drawn and written, so
    // `values` and `inputs` come back complete either way.
    std::optional<std::string> impossible;
    for (std::size_t k = 0; k < variations.size(); ++k) {
        const TVariation& v = variations[k];
        // A fresh generator for each variation, keyed by seed, name and index. This lets any
        // variant be drawn without drawing the ones before it, and a variation's numbers stay the
        // same when others are added or reordered.
        TVariantRng rng(seed, v.name, index);
        // The base comes from `nominal`, never from `inputs`, so a value drawn earlier cannot
        // shift another variation's base.
        const double base = nominal.*v.input;
        double drawn;
        if (v.law == vlUniform) {
            // The nominal value plays no part here: bounds 2..4 and a uniform number of 0.25 give
            // 2.5.
            drawn = v.low + (v.high - v.low) * rng.Uniform();
        } else {
            // In percent, the deviation scales the nominal magnitude. A 12 kg mass at 5 % gives sd
            // 0.6 kg. fabs keeps sd positive for a negative nominal value.
            const double sd = v.percent ? std::fabs(base) * v.deviation / 100.0 : v.deviation;
            drawn = base + sd * rng.Normal();
        }
        values[k] = drawn;
        inputs.*v.input = drawn;
        if (!impossible && !CanFly(v.input, drawn)) impossible = v.name;
    }
    return impossible;
}

namespace {

// A number of a tolerance: the active separator first, then a point.
double ReadToleranceNumber(std::string_view text, std::string_view decimalSeparator) {
    if (const auto v = ReadEitherSeparator(text, decimalSeparator)) return *v;
    throw TToleranceError("'" + std::string(text) + "' n'est pas un nombre");
}

}  // namespace

TVariation ReadTolerance(std::string name, double TFlightInputs::*input, std::string_view value,
                         std::string_view decimalSeparator) {
    TVariation v;
    v.name = std::move(name);
    v.input = input;
    // Any ".." selects the uniform law, and both sides must read as numbers. Equal bounds are
    // accepted; only low above high is refused.
    if (const auto dots = value.find(".."); dots != std::string_view::npos) {
        v.law = vlUniform;
        v.low = ReadToleranceNumber(value.substr(0, dots), decimalSeparator);
        v.high = ReadToleranceNumber(value.substr(dots + 2), decimalSeparator);
        if (v.low > v.high) throw TToleranceError("la borne basse dépasse la borne haute");
        return v;
    }
    // The % suffix is looked for only on the normal law's form: "5%" stores deviation 5 with
    // percent set.
    if (value.ends_with('%')) {
        v.percent = true;
        value.remove_suffix(1);
    }
    v.deviation = ReadToleranceNumber(value, decimalSeparator);
    // signbit also refuses "-0", which compares equal to zero.
    if (v.deviation < 0 || std::signbit(v.deviation))
        throw TToleranceError("l'écart type doit être positif ou nul");
    return v;
}
