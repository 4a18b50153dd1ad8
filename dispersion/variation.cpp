#include "dispersion/variation.h"

#include <cmath>

#include "dispersion/rng.h"
#include "inputs/fields.h"

bool CanFly(double TFlightInputs::*input, double value) {
    if (!std::isfinite(value)) return false;
    TFieldSign sign = fsPositive;  // the thrust factor
    for (const TField& field : kFields)
        if (field.kind == fkDecimal && field.number == input) sign = field.sign;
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

std::optional<std::string> DrawVariant(const TFlightInputs& nominal,
                                       std::span<const TVariation> variations, std::uint64_t seed,
                                       std::uint64_t index, TFlightInputs& inputs,
                                       std::span<double> values) {
    TVariantRng rng(seed, index);
    std::optional<std::string> impossible;
    for (std::size_t k = 0; k < variations.size(); ++k) {
        const TVariation& v = variations[k];
        const double base = nominal.*v.input;
        double drawn;
        if (v.law == vlUniform) {
            drawn = v.low + (v.high - v.low) * rng.Uniform();
        } else {
            const double sd = v.percent ? std::fabs(base) * v.deviation / 100.0 : v.deviation;
            drawn = base + sd * rng.Normal();
        }
        values[k] = drawn;
        inputs.*v.input = drawn;
        if (!impossible && !CanFly(v.input, drawn)) impossible = v.name;
    }
    return impossible;
}
