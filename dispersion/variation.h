#pragma once
// What varies between the variants of a dispersion: a field's number or the
// thrust scale, drawn from a normal law (a standard deviation, absolute or
// in percent of the nominal value) or a uniform law between two values.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/flight.h"

enum TVaryLaw : std::uint8_t { vlNormal, vlUniform };

struct TVariation {
    std::string name;  // the field's option ("mass") or "thrust"
    double TFlightInputs::*input = nullptr;
    TVaryLaw law = vlNormal;
    double deviation = 0.0;  // normal: the standard deviation, or a percentage
    bool percent = false;
    double low = 0.0, high = 0.0;  // uniform: the values' bounds
};

// A tolerance that cannot be read; the message is French and says why
// ("'x' n'est pas un nombre"), the caller says where.
class TToleranceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The inputs a dispersion varies that are no field: the thrust's factor and
// a wind profile's speed factor and direction offset.
struct TNamedVariable {
    std::string_view name;
    double TFlightInputs::*input;
};
inline constexpr TNamedVariable kNamedVariables[] = {
    {"thrust", &TFlightInputs::thrustScale},
    {"wind-scale", &TFlightInputs::windScale},
    {"wind-direction", &TFlightInputs::windDirection},
};

// Why `variations` cannot vary `nominal`'s wind, empty when they can: a
// profile's factor and offset need a profile, which replaces the wind along
// and across the plane.
std::string WindVariationProblem(const TFlightInputs& nominal,
                                 std::span<const TVariation> variations);

// Reads a tolerance of the variation named `name` (a decimal field's option
// or "thrust"), drawing `input`: "SD" (a normal law's absolute standard
// deviation), "P%" (in percent of the nominal value) or "A..B" (uniform
// between A and B). Numbers are read with `decimalSeparator`, or with a
// point. Throws TToleranceError.
TVariation ReadTolerance(std::string name, double TFlightInputs::*input, std::string_view text,
                         std::string_view decimalSeparator);

// Whether the model can fly `value` in `input`: a finite number of the sign
// the field table gives the field (any, above zero, zero and above); the
// thrust factor must be above zero.
bool CanFly(double TFlightInputs::*input, double value);

// Draws the values of variant `index` for every variation, in order, into
// `values`, and writes them into `inputs` (a copy of the nominal inputs).
// Each variation draws from its own sequence (TVariantRng of the seed, its
// name and the index): its standard normal or uniform number does not
// depend on the other variations, and is applied to `nominal`'s value.
// A drawn value the model cannot fly (CanFly) is not flown: the name of the
// first one is returned, none when all can.
std::optional<std::string> DrawVariant(const TFlightInputs& nominal,
                                       std::span<const TVariation> variations, std::uint64_t seed,
                                       std::uint64_t index, TFlightInputs& inputs,
                                       std::span<double> values);
