#pragma once
// The five result texts of a run, in the general number format with four
// significant digits.

#include <string>
#include <string_view>

#include "engine/flight.h"

// `value` with 4 significant digits, half away from zero, trailing zeros
// dropped; fixed notation from 0.0001 to 9999, scientific ("1,235E4")
// otherwise. `decimalSeparator` is the locale's.
std::string FormatResultValue(double value, std::string_view decimalSeparator);

struct TResultTexts {
    std::string vMaxRampe;    // LVMaxRampe, km/h
    std::string altitudeMax;  // LAltitudeMax, m
    std::string portee;       // LPortee, m
    std::string vMax;         // LVMax, km/h
    std::string culmination;  // LCulmination, s
};

// The texts of the result labels; in a two-stage run the last four show
// stage 1, " / ", stage 2.
TResultTexts ResultTexts(const TFlightResults& results, std::string_view decimalSeparator);

// Where and how each stage comes down, in the same format and, in a
// two-stage run, stage 1 " / " stage 2.
struct TLandingTexts {
    std::string pointChute;     // LPointChute, m
    std::string vitesseImpact;  // LVitesseImpact, m/s
    std::string dureeVol;       // LDureeVol, s
    std::string sansParachute;  // LSansParachute, m; empty without a parachute
};
TLandingTexts LandingTexts(const TFlightResults& results, std::string_view decimalSeparator);
