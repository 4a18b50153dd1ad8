#include "dispersion/variation.h"

#include <cmath>

#include "dispersion/rng.h"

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
        const bool crosses = !std::isfinite(drawn) || (base > 0 && drawn <= 0) ||
                             (base < 0 && drawn >= 0) || (base == 0 && drawn < 0);
        if (crosses && !impossible) impossible = v.name;
    }
    return impossible;
}
