#pragma once
// What varies between the variants of a dispersion: a field's number or the
// thrust scale, drawn from a normal law (a standard deviation, absolute or
// in percent of the nominal value) or a uniform law between two values.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// Whether the model can fly `value` in `input`: a finite number of the sign
// the field table gives the field (any, above zero, zero and above); the
// thrust factor must be above zero.
bool CanFly(double TFlightInputs::*input, double value);

// Draws the values of variant `index` for every variation, in order, into
// `values`, and writes them into `inputs` (a copy of the nominal inputs).
// A drawn value the model cannot fly (CanFly) is not flown: the name of the
// first one is returned, none when all can.
std::optional<std::string> DrawVariant(const TFlightInputs& nominal,
                                       std::span<const TVariation> variations, std::uint64_t seed,
                                       std::uint64_t index, TFlightInputs& inputs,
                                       std::span<double> values);
